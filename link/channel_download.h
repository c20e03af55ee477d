#pragma once
// Loads one firmware image, from memory, into one channel board over the open command link: a start
// command naming the board, a size command, one data command per 60 image bytes, and a reset
// command. Each waits for its reply under the acknowledgement rule; the first refusal or silence
// ends the download, and nothing is ever sent twice.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "display/progress_sink.h"
#include "link/command_link.h"
#include "platform/ipv4_address.h"
#include "platform/stop_request.h"

namespace vexa::link {

// The download's results, with the protocol's numbers.
enum class [[nodiscard]] DownloadResult : std::uint8_t{
    ok = 0,
    start_refused = 1,  // "ERR_PGM02"
    file_failed = 2,    // "ERR_PCH01"
    size_refused = 3,   // "ERR_DNLD0xx"
    refused = 4,        // a data or the reset command
    no_reply = 10,
    stopped = 11,  // the stop request was raised between two commands
};

constexpr unsigned code_of(DownloadResult result) {
  return static_cast<unsigned>(result);
}

struct DownloadRequest {
  Ipv4Address device;
  // The image as read once for the run; none when its file could not be read, which the board
  // is told as "ERR_PCH01" after its start command.
  std::optional<std::span<const std::uint8_t>> image;
  std::uint32_t board = 0;  // 0..3 for channel boards 1..4
};

enum class ChannelCommand : std::uint8_t { start, size, data, reset };

// Where a download ended: the command last sent, or about to be when the stop came, and how many
// commands the board had acknowledged before it (all of those before, as nothing is sent twice).
struct DownloadPlace {
  ChannelCommand command = ChannelCommand::start;
  std::uint64_t chunk = 0;   // data commands: which one, from 1
  std::uint64_t chunks = 0;  // data commands: how many the image takes
  std::uint64_t replies = 0;
};

struct [[nodiscard]] DownloadOutcome {
  DownloadResult result = DownloadResult::ok;
  // The board's own error code for its status label, after a refusal ("ERR_DNLD103"...) or a
  // file that cannot be sent ("ERR_PCH01"). Empty for the results the caller words itself.
  std::string label;
  DownloadPlace place;
};

// Runs the download, moving `progress` (which may be empty) from the first full chunk to 100.
// The link stays open whatever happens. `stop` may be null.
DownloadOutcome download_channel_board(CommandLink& link, const DownloadRequest& request,
                                       const ProgressSink& progress, const StopRequest* stop);

}  // namespace vexa::link
