#include "netboot/boot_server.h"

#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "netboot/boot_socket_io.h"
#include "netboot/shared_boot_server.h"
#include "platform/image_file.h"
#include "platform/socket_library.h"

namespace vexa::netboot {
namespace {

void log(const BootServerConfig& config, const std::string& line) {
  if (config.log) config.log("boot server: " + line + "\n");
}

BootReport failed(BootResult result, BootEnd end, std::string detail) {
  BootReport report;
  report.result = result;
  report.end = end;
  report.detail = std::move(detail);
  return report;
}

// The whole image in memory, or why not. Its size is a 32-bit count: a bigger file is refused
// before anything is sent.
std::optional<BootReport> load_image(const BootServerConfig& config,
                                     std::vector<std::uint8_t>& image) {
  const std::string path = config.image.string();
  std::error_code error;
  ImageFile file = ImageFile::open(config.image, error);
  if (error) {
    log(config, "cannot open the image " + path + ": " + error.message());
    return failed(BootResult::file_failed, BootEnd::image_unreadable,
                  "cannot open " + path + ": " + error.message());
  }
  if (!file.fits_32_bits()) {
    return failed(BootResult::file_failed, BootEnd::image_too_big, path + " is larger than 4 GiB");
  }
  try {
    image.resize(static_cast<std::size_t>(file.size()));
  } catch (const std::bad_alloc&) {
    return failed(BootResult::file_failed, BootEnd::no_memory, "no memory for " + path);
  }
  if (file.read(image) != image.size()) {
    log(config, "the image gave fewer bytes than its size");
    return failed(BootResult::file_failed, BootEnd::image_short,
                  path + " gave fewer bytes than its size");
  }
  return std::nullopt;
}

}  // namespace

BootReport run_boot_server(const BootServerConfig& config, const StopRequest* stop,
                           std::optional<BootSockets> handed) {
  // Taken before the sockets are held here, so it is released after they are closed.
  const std::optional<SocketLibrary> library = SocketLibrary::start();
  std::optional<BootSockets> sockets = std::move(handed);
  if (!library) {
    return failed(BootResult::file_failed, BootEnd::no_socket_library,
                  "the socket library did not start");
  }
  std::vector<std::uint8_t> image;
  if (std::optional<BootReport> refused = load_image(config, image)) return std::move(*refused);
  if (sockets) {
    drop_waiting_datagrams(*sockets);
  } else {
    BootSocketsFailure failure;
    sockets = open_boot_sockets(config.local, config.ports, failure);
    if (!sockets) {
      const std::string why = describe(failure, config.local);
      log(config, why);
      return failed(failure.result, BootEnd::sockets_failed, why);
    }
  }
  BootBoard board;
  board.rules = {config.mac, config.device, config.silence_limit};
  board.image = image;
  board.progress = config.progress;
  board.log = config.log;
  return SharedBootServer::boot_one(std::move(*sockets), config.local, config.ports.trigger, board,
                                    stop);
}

}  // namespace vexa::netboot
