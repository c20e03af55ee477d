#pragma once
// Loads one firmware image into one channel board over the open command link: a start command
// naming the board, a size command, one data command per 60 image bytes, and a reset command.
// Each waits for its reply under the acknowledgement rule; the first refusal or silence ends the
// download, and nothing is ever sent twice.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "display/display_operations.h"
#include "link/command_link.h"
#include "platform/stop_request.h"

namespace vexa::link {

namespace download_result {
inline constexpr unsigned ok = 0;
inline constexpr unsigned start_refused = 1;  // "ERR_PGM02"
inline constexpr unsigned file_failed = 2;    // "ERR_PCH01"
inline constexpr unsigned size_refused = 3;   // "ERR_DNLD0xx"
inline constexpr unsigned refused = 4;        // a data or the reset command
inline constexpr unsigned no_reply = 10;
inline constexpr unsigned stopped = 11;  // the stop request was raised between two commands
}  // namespace download_result

struct DownloadRequest {
  std::string_view device_ip;
  std::filesystem::path image;
  std::uint32_t board = 0;  // 0..3 for channel boards 1..4
};

// Runs the download; writes the board's progress bar and, on a refusal or a bad file, its status
// label. The link stays open whatever happens. `stop` may be null.
unsigned download_channel_board(CommandLink& link, DisplayOperations& display,
                                const DownloadRequest& request, const StopRequest* stop);

}  // namespace vexa::link
