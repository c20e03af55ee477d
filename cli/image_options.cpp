#include "cli/image_options.h"

#include <filesystem>
#include <system_error>

namespace vexa::cli {
namespace {

namespace fs = std::filesystem;

const char* option_of(ImageKind kind) {
  return kind == ImageKind::main ? "--main" : "--channel";
}

// --main and --channel are checked as the Browse buttons check a picked file, whose box the
// display shows. Returns why the file was refused, in plain words; empty when it was taken.
std::string take_image(ImageKind kind, const std::optional<std::string>& picked,
                       commands::ImagePaths& images, ConsoleEvents& events) {
  if (!picked) return "";
  const std::string option = option_of(kind);
  if (picked->empty()) return option + ": the file name is empty";
  std::error_code error;
  const fs::path path = fs::absolute(*picked, error);
  if (error) return option + " " + *picked + ": " + error.message();
  // The box says "File Not Found" for every file that does not open; the line says why.
  const commands::ImageChoice choice = commands::choose_image(kind, path, images, events);
  if (choice == commands::ChoiceOutcome::accepted) return "";
  if (choice == commands::ChoiceOutcome::too_short) {
    return option + " " + *picked + ": a main image holds at least " +
           std::to_string(commands::minimum_main_image_size) + " bytes";
  }
  std::string why = choice.error ? choice.error.message() : "cannot be read";
  if (choice.error == std::errc::no_such_file_or_directory && fs::exists(path, error)) {
    why = "not a regular file";
  }
  return option + " " + *picked + ": " + why;
}

}  // namespace

std::string choose_images(const std::optional<std::string>& main,
                          const std::optional<std::string>& channel, commands::ImagePaths& images,
                          ConsoleEvents& events, bool main_needed) {
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  if (error) {
    return "the working folder cannot be read (" + error.message() +
           "): change to a folder that exists";
  }
  commands::startup_scan(folder, images, events);
  for (const auto& [kind, picked] :
       {std::pair{ImageKind::main, &main}, std::pair{ImageKind::channel, &channel}}) {
    std::string refused = take_image(kind, *picked, images, events);
    if (!refused.empty()) return refused;
  }
  if (images.main.empty() && main_needed) {
    return "no VEXAmain*.bin in " + folder.string() + " and no --main: name the main image";
  }
  return "";
}

fs::path working_folder_main_image(ConsoleEvents& events) {
  // With neither option given, the scan of the working folder alone chooses.
  commands::ImagePaths images;
  if (!choose_images(std::nullopt, std::nullopt, images, events).empty()) return {};
  std::error_code error;
  return fs::absolute(images.main, error);
}

}  // namespace vexa::cli
