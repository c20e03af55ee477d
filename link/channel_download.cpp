#include "link/channel_download.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

#include "link/channel_frames.h"

namespace vexa::link {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The image cannot be opened, is too big for the size command, or shrank while it was sent.
constexpr std::string_view file_error_text = "ERR_PCH01";

using RefusalText = std::string (*)(std::uint8_t error);

class Download {
 public:
  Download(CommandLink& link, DisplayOperations& display, const DownloadRequest& request,
           const StopRequest* stop)
      : link_(link), display_(display), request_(request), stop_(stop) {}

  unsigned run();

 private:
  // Sends the command frame and judges the reply: nothing when the board acknowledged it,
  // otherwise the download's result (after writing the refusal's text into the label).
  std::optional<unsigned> command(unsigned refusal_result, RefusalText refusal_text);
  std::uint8_t error_byte() const { return link_.reply()[reply_error_byte]; }
  unsigned fail(unsigned result, std::string_view label) {
    display_.set_status_label(request_.board, label);
    return result;
  }
  unsigned send_chunks(std::FILE* file, std::uint64_t size);

  CommandLink& link_;
  DisplayOperations& display_;
  const DownloadRequest& request_;
  const StopRequest* stop_;
};

std::optional<unsigned> Download::command(unsigned refusal_result, RefusalText refusal_text) {
  if (stop_ != nullptr && stop_->is_raised()) return download_result::stopped;
  link_.send(request_.device_ip);  // a frame that did not leave shows up as a missing reply
  if (link_.receive(request_.device_ip) != receive_result::ok) return download_result::no_reply;
  if (link_.reply_acknowledges_command()) return std::nullopt;
  return fail(refusal_result, refusal_text(error_byte()));
}

unsigned Download::run() {
  link_.clear_reply_status();
  put_start_command(link_.command(), request_.board);
  if (const auto ended = command(download_result::start_refused, start_refusal_text)) {
    return *ended;
  }

  const File file(std::fopen(request_.image.c_str(), "rb"));
  if (!file) return fail(download_result::file_failed, file_error_text);
  // The size command has 32 bits for the size: a bigger image is refused before it is named.
  if (fseeko(file.get(), 0, SEEK_END) != 0) {
    return fail(download_result::file_failed, file_error_text);
  }
  const off_t end = ftello(file.get());
  if (end < 0 || static_cast<std::uint64_t>(end) > std::numeric_limits<std::uint32_t>::max() ||
      fseeko(file.get(), 0, SEEK_SET) != 0) {
    return fail(download_result::file_failed, file_error_text);
  }
  const auto size = static_cast<std::uint32_t>(end);

  put_size_command(link_.command(), size);
  if (const auto ended = command(download_result::size_refused, size_refusal_text)) {
    return *ended;
  }

  if (const unsigned result = send_chunks(file.get(), size); result != download_result::ok) {
    return result;
  }
  display_.set_progress(request_.board, 100);

  put_reset_command(link_.command());
  return command(download_result::refused, reset_refusal_text).value_or(download_result::ok);
}

// Streams the image straight from the file into bytes 4..63 of the command frame. A read that
// gives fewer bytes than the size promised means the file changed under us: the download ends
// rather than send stale frame bytes as image.
unsigned Download::send_chunks(std::FILE* file, std::uint64_t size) {
  Frame& frame = link_.command();
  std::uint8_t* const payload = frame.data() + data_offset;
  const std::uint64_t full_chunks = size / chunk_size;
  const auto remainder = static_cast<std::uint32_t>(size % chunk_size);

  put_data_header(frame, chunk_size);
  for (std::uint64_t chunk = 1; chunk <= full_chunks; ++chunk) {
    display_.set_progress(request_.board, chunk_progress(chunk, size));
    if (std::fread(payload, 1, chunk_size, file) != chunk_size) {
      return fail(download_result::file_failed, file_error_text);
    }
    if (const auto ended = command(download_result::refused, full_chunk_refusal_text)) {
      return *ended;
    }
  }
  if (remainder == 0) return download_result::ok;

  put_data_header(frame, remainder);
  std::fill(payload, frame.data() + frame_size, std::uint8_t{0});
  if (std::fread(payload, 1, remainder, file) != remainder) {
    return fail(download_result::file_failed, file_error_text);
  }
  return command(download_result::refused, partial_chunk_refusal_text)
      .value_or(download_result::ok);
}

}  // namespace

unsigned download_channel_board(CommandLink& link, DisplayOperations& display,
                                const DownloadRequest& request, const StopRequest* stop) {
  return Download(link, display, request, stop).run();
}

}  // namespace vexa::link
