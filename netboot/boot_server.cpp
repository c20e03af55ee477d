/*
 * Prepares one boot and hands it to the shared boot server, whose report it returns. The socket
 * library comes first, then the image, then the sockets, and a failure at one step returns a
 * report at once without trying the next. The image is settled before any socket is opened here,
 * so an unusable file costs no socket work.
 */
#include "netboot/boot_server.h"

#include <string>

#include "netboot/boot_socket_io.h"
#include "netboot/shared_boot_server.h"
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

// The image the config names, in memory, or why not. Its size is a 32-bit count: a bigger file
// is refused before anything is sent.
std::shared_ptr<const ImageSnapshot> image_of(const BootServerConfig& config,
                                              std::optional<BootReport>& refused) {
  // A snapshot already in the config wins, and the file is then not read.
  if (config.snapshot) return config.snapshot;
  SnapshotOutcome taken = take_snapshot(config.image);
  if (taken.image) return std::move(taken.image);
  // Logged before the next statement moves the text into the report.
  log(config, taken.detail);
  refused = failed(BootResult::file_failed, boot_end_of(taken.failure), std::move(taken.detail));
  return nullptr;
}

}  // namespace

BootEnd boot_end_of(SnapshotFailure failure) {
  switch (failure) {
    case SnapshotFailure::too_big:
      return BootEnd::image_too_big;
    case SnapshotFailure::no_memory:
      return BootEnd::no_memory;
    case SnapshotFailure::short_read:
      return BootEnd::image_short;
    // Both leave the switch for the general answer below, so a value with no case of its own also
    // reads as an unreadable image.
    case SnapshotFailure::none:
    case SnapshotFailure::unreadable:
      break;
  }
  return BootEnd::image_unreadable;
}

BootReport run_boot_server(const BootServerConfig& config, const StopRequest* stop,
                           std::optional<BootSockets> handed) {
  // Taken before the sockets are held here, so it is released after they are closed.
  const std::optional<SocketLibrary> library = SocketLibrary::start();
  std::optional<BootSockets> sockets = std::move(handed);
  if (!library) {
    return failed(BootResult::file_failed, BootEnd::no_socket_library,
                  "the socket library did not start");
  }
  std::optional<BootReport> refused;
  const std::shared_ptr<const ImageSnapshot> image = image_of(config, refused);
  // A null image means image_of has filled the refusal, so it can be dereferenced here.
  if (!image) return std::move(*refused);
  if (sockets) {
    // Sockets handed in were open before this run and may hold older datagrams, which must not
    // pass for answers to this boot.
    drop_waiting_datagrams(*sockets);
  } else {
    BootSocketsFailure failure;
    sockets = open_boot_sockets(config.local, config.ports, failure);
    if (!sockets) {
      const std::string why = describe(failure, config.local);
      // The same text goes to the log and the report, while the failure itself supplies the result
      // code for the socket concerned.
      log(config, why);
      return failed(failure.result, BootEnd::sockets_failed, why);
    }
  }
  BootBoard board;
  // Filled by position, so the order must match the fields of the rules.
  board.rules = {config.mac, config.device, config.silence_limit, config.first_request_wait,
                 config.wait_until_transfer};
  // Only a view: the local shared pointer keeps the bytes alive until boot_one has returned.
  board.image = image->view();
  board.progress = config.progress;
  board.wait_left = config.wait_left;
  board.log = config.log;
  return SharedBootServer::boot_one(std::move(*sockets), config.local, config.ports.trigger, board,
                                    stop);
}

}  // namespace vexa::netboot
