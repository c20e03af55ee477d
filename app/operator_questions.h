#pragma once
// What the dialog asks the operator, beside the commands' own message boxes: a firmware file to
// use, and the yes-or-no questions of its handlers. Each front end answers with its own dialogs;
// tests answer with recorded replies.

#include <filesystem>
#include <optional>
#include <string>

namespace vexa {

class OperatorQuestions {
 public:
  virtual ~OperatorQuestions() = default;

  // A firmware image file picked by the operator; nothing when cancelled. The file need not
  // exist: a name typed in for a missing file is reported as missing when it fails to open.
  virtual std::optional<std::filesystem::path> pick_image_file() = 0;
  // Whether Recover Main Board may go on, given what it will do.
  virtual bool confirm_recover(const std::string& question) = 0;
  // Whether the running command may be stopped so that the program can close.
  virtual bool confirm_stop(const std::string& question) = 0;
};

}  // namespace vexa
