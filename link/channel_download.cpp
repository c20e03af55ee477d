#include "link/channel_download.h"

#include <algorithm>
#include <optional>

#include "link/channel_frames.h"
#include "platform/image_file.h"  // largest_image_size

namespace vexa::link {
namespace {

// The image could not be read for the run, or is too big for the size command.
constexpr std::string_view file_error_text = "ERR_PCH01";

using RefusalText = std::string (*)(std::uint8_t error);

class Download {
 public:
  Download(CommandLink& link, const DownloadRequest& request, const ProgressSink& progress,
           const StopRequest* stop)
      : link_(link), request_(request), progress_(progress), stop_(stop) {}

  DownloadOutcome run();

 private:
  // Sends the command frame and judges the reply: nothing when the board acknowledged it,
  // otherwise how the download ends (with the refusal's text for the label).
  std::optional<DownloadOutcome> command(DownloadResult refusal_result, RefusalText refusal_text);
  std::uint8_t error_byte() const { return link_.reply()[reply_error_byte]; }
  DownloadOutcome fail(DownloadResult result, std::string_view label = {}) const {
    return {result, std::string(label), place_};
  }
  void at(ChannelCommand command, std::uint64_t chunk = 0) {
    place_.command = command;
    place_.chunk = chunk;
  }
  // The bar is told only when it moves: a few hundred calls for an image of any size.
  void show_progress(unsigned position) {
    if (!progress_ || position == shown_) return;
    shown_ = position;
    progress_(position);
  }
  DownloadOutcome send_chunks(std::span<const std::uint8_t> image);

  CommandLink& link_;
  const DownloadRequest& request_;
  const ProgressSink& progress_;
  const StopRequest* stop_;
  std::optional<unsigned> shown_;
  DownloadPlace place_;
};

std::optional<DownloadOutcome> Download::command(DownloadResult refusal_result,
                                                 RefusalText refusal_text) {
  if (raised(stop_)) return fail(DownloadResult::stopped);
  // A frame that did not leave shows up as a missing reply.
  static_cast<void>(link_.send(request_.device));
  if (link_.receive(request_.device) != LinkReceiveResult::ok) {
    return fail(DownloadResult::no_reply);
  }
  if (link_.reply_acknowledges_command()) {
    ++place_.replies;
    return std::nullopt;
  }
  return fail(refusal_result, refusal_text(error_byte()));
}

DownloadOutcome Download::run() {
  link_.clear_reply_status();
  at(ChannelCommand::start);
  put_start_command(link_.command(), request_.board);
  if (auto ended = command(DownloadResult::start_refused, start_refusal_text)) return *ended;

  // The size command has 32 bits for the size: a bigger image is refused before it is named.
  if (!request_.image || request_.image->size() > largest_image_size) {
    return fail(DownloadResult::file_failed, file_error_text);
  }
  const std::span<const std::uint8_t> image = *request_.image;

  at(ChannelCommand::size);
  put_size_command(link_.command(), static_cast<std::uint32_t>(image.size()));
  if (auto ended = command(DownloadResult::size_refused, size_refusal_text)) return *ended;

  if (DownloadOutcome sent = send_chunks(image); sent.result != DownloadResult::ok) {
    return sent;
  }
  show_progress(100);

  at(ChannelCommand::reset);
  put_reset_command(link_.command());
  return command(DownloadResult::refused, reset_refusal_text).value_or(fail(DownloadResult::ok));
}

// Copies the image into bytes 4..63 of the command frame, a chunk per command; the last chunk
// is padded with zeros.
DownloadOutcome Download::send_chunks(std::span<const std::uint8_t> image) {
  Frame& frame = link_.command();
  std::uint8_t* const payload = frame.data() + data_offset;
  const std::uint64_t size = image.size();
  const std::uint64_t full_chunks = size / chunk_size;
  const auto remainder = static_cast<std::uint32_t>(size % chunk_size);
  place_.chunks = full_chunks + (remainder == 0 ? 0 : 1);

  put_data_header(frame, chunk_size);
  for (std::uint64_t chunk = 1; chunk <= full_chunks; ++chunk) {
    at(ChannelCommand::data, chunk);
    show_progress(chunk_progress(chunk, size));
    const auto piece =
        image.subspan(static_cast<std::size_t>((chunk - 1) * chunk_size), chunk_size);
    std::copy(piece.begin(), piece.end(), payload);
    if (auto ended = command(DownloadResult::refused, full_chunk_refusal_text)) return *ended;
  }
  if (remainder == 0) return {};

  at(ChannelCommand::data, place_.chunks);
  put_data_header(frame, remainder);
  std::fill(payload, frame.data() + frame_size, std::uint8_t{0});
  const auto last = image.last(remainder);
  std::copy(last.begin(), last.end(), payload);
  return command(DownloadResult::refused, partial_chunk_refusal_text).value_or(DownloadOutcome{});
}

}  // namespace

DownloadOutcome download_channel_board(CommandLink& link, const DownloadRequest& request,
                                       const ProgressSink& progress, const StopRequest* stop) {
  return Download(link, request, progress, stop).run();
}

}  // namespace vexa::link
