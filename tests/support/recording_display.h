#pragma once
// The main dialog's display operations written down one line each ("progress 0 50", "label 0
// DONE!", "text 1000 Connect Device", "box Program|Code Download Successful|information"), with
// the texts of the controls kept, so a test can type into a field and read what a handler did.

#include <map>
#include <string>
#include <vector>

#include "app/display_operations.h"

namespace vexa::testing {

class RecordingDisplay final : public DisplayOperations {
 public:
  void set_progress(unsigned board, unsigned position) override {
    lines.push_back("progress " + std::to_string(board) + " " + std::to_string(position));
  }
  void set_status_label(unsigned board, std::string_view text) override {
    lines.push_back("label " + std::to_string(board) + " " + std::string(text));
  }
  void set_status_pane(unsigned pane, std::string_view text) override {
    lines.push_back("pane " + std::to_string(pane) + " " + std::string(text));
  }
  void set_control_enabled(int control_id, bool enabled) override {
    lines.push_back((enabled ? "enable " : "disable ") + std::to_string(control_id));
  }
  void set_control_text(int control_id, std::string_view text) override {
    lines.push_back("text " + std::to_string(control_id) + " " + std::string(text));
    texts[control_id] = std::string(text);
  }
  std::string control_text(int control_id) override {
    const auto found = texts.find(control_id);
    return found == texts.end() ? std::string() : found->second;
  }
  void message_box(std::string_view text, std::string_view caption, MessageIcon icon,
                   MessageOwner owner, std::string_view details) override {
    lines.push_back("box " + std::string(caption) + "|" + std::string(text) + "|" +
                    std::string(icon_name(icon)) + (owner == MessageOwner::none ? "|unowned" : "") +
                    (details.empty() ? "" : "|details: " + std::string(details)));
  }

  std::vector<std::string> lines;
  // What each control holds; a test sets the fields the operator would have typed into.
  std::map<int, std::string> texts;
};

}  // namespace vexa::testing
