#pragma once
// The two firmware image paths and how they are chosen: the start-up scan of the working
// directory, and a file picked by the operator (the Browse buttons, or --main/--channel on the
// command line). No Qt here: the dialog only supplies the path a person picked.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "display/command_events.h"

namespace vexa::commands {

// Held for the whole program; set only by the functions below and read by the Program command.
struct ImagePaths {
  std::filesystem::path main;  // a bare name found by the scan, or a picked full path
  std::filesystem::path channel;
};

// A main image picked by hand must hold at least this many bytes; a channel image has no rule.
inline constexpr std::uint64_t minimum_main_image_size = 100000;

// The box a main image picked too short draws (no icon); the pre-flight shows it, with its
// reason, for an empty main image that no Browse check saw (one found by the start-up scan).
inline constexpr std::string_view file_selection_caption = "File Selection";
inline constexpr std::string_view main_image_too_short_text =
    "Error Code 0x00 : Wrong file uploaded!";

inline constexpr std::string_view main_image_prefix = "VEXAmain";
inline constexpr std::string_view channel_image_prefix = "VEXAchan";

// Looks directly in `directory` for regular files named *.bin (any case), in name order,
// skipping names that start with "." and directories; "VEXAchan..." sets the channel path and
// "VEXAmain..." the main path (prefixes compared case-sensitively at the start of the name), a
// later match replacing an earlier one. Each path keeps the bare name and is told to the front
// end as its full path. Images are neither opened nor measured.
void startup_scan(const std::filesystem::path& directory, ImagePaths& paths, CommandEvents& events);

enum class ChoiceOutcome { cancelled, accepted, not_found, too_short, failed };

struct ImageChoice {
  ChoiceOutcome outcome = ChoiceOutcome::cancelled;
  // Why the file did not open (not_found; what is no regular file reads as
  // no_such_file_or_directory, as ImageFile has it) or could not be measured (failed).
  std::error_code error;
  bool operator==(ChoiceOutcome other) const { return outcome == other; }
};

// The operator picked `chosen` (nothing when the file dialog was cancelled). Opens and measures
// the file (64-bit length); on success sets the path and tells the front end. Failures show
// their box (caption "File Selection"): "ERR_PCH00 : File Not Found" (error icon; the path is
// emptied), "Error Code 0x00 : Wrong file uploaded!" (main image under 100000 bytes; no icon;
// nothing changes), "Error Code 0x00 : Unknown Error in File Operations" (no icon; nothing
// changes).
ImageChoice choose_image(ImageKind kind, const std::optional<std::filesystem::path>& chosen,
                         ImagePaths& paths, CommandEvents& events);

}  // namespace vexa::commands
