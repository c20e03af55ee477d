#pragma once
// The images a command starts with: those the dialog would find at start-up (the scan of the
// working folder), unless --main or --channel name others, checked as the Browse buttons check a
// picked file.

#include <filesystem>
#include <optional>
#include <string>

#include "cli/console_events.h"
#include "commands/image_selection.h"

namespace vexa::cli {

// Fills `images`; returns the usage error in plain words, empty when there is none. A main image
// is required unless the run leaves the main board alone (`main_needed` false); a missing channel
// image is the channel boards' failure, not a usage error.
std::string choose_images(const std::optional<std::string>& main,
                          const std::optional<std::string>& channel, commands::ImagePaths& images,
                          ConsoleEvents& events, bool main_needed = true);

// The main image `recover` would serve when run from here with no --main: the working folder's
// VEXAmain*.bin as the scan finds it; empty when there is none (or no working folder).
std::filesystem::path working_folder_main_image(ConsoleEvents& events);

}  // namespace vexa::cli
