#include "netboot/boot_server.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "netboot/boot_socket_io.h"
#include "platform/image_file.h"
#include "platform/readiness.h"
#include "platform/socket_library.h"
#include "platform/udp_socket.h"

namespace vexa::netboot {
namespace {

constexpr std::string_view check_host_address = "Check host IP Address!\n";

// Owns the sockets, the image and the waits; every rule is the transfer engine's.
class BootServer {
 public:
  BootServer(const BootServerConfig& config, DisplayOperations& display, const StopRequest* stop,
             std::optional<BootSockets> sockets)
      : config_(config),
        display_(display),
        stop_(stop),
        random_(std::random_device{}()),
        sockets_(std::move(sockets)) {}

  BootResult run();

 private:
  BootResult set_up();
  BootResult load_image();
  BootResult serve(BootTransfer& transfer);
  void receive(BootTransfer& transfer, BootSocket which, UdpSocket& socket);
  void apply(BootTransfer& transfer, const BootStep& step);
  bool open_data_socket();
  void close_all();
  bool stop_raised() const { return stop_ != nullptr && stop_->is_raised(); }

  void drain_stale_datagrams();
  void error_box(std::string_view text) {
    display_.message_box(text, "Error", MessageIcon::error, MessageOwner::none);
  }
  void log(const std::string& line) const {
    if (config_.log) config_.log("boot server: " + line + "\n");
  }

  const BootServerConfig& config_;
  DisplayOperations& display_;
  const StopRequest* stop_;
  std::minstd_rand random_;

  std::optional<SocketLibrary> library_;
  std::vector<std::uint8_t> image_;
  std::array<std::uint8_t, packet_buffer_size> received_{};
  std::optional<BootSockets> sockets_;
  UdpSocket data_;
  std::uint16_t data_port_ = 0;  // the current or last transfer's port
  unsigned data_sockets_made_ = 0;
};

BootResult BootServer::run() {
  if (const BootResult failed = set_up(); failed != BootResult::ok) return failed;
  BootRules rules;
  rules.mac = config_.mac;
  rules.local = config_.local;
  rules.device = config_.device;
  rules.interface_index = sockets_->interface_index;
  rules.trigger = config_.ports.trigger;
  rules.silence_limit = config_.silence_limit;
  BootTransfer transfer(rules, image_, config_.log);
  apply(transfer, transfer.start(BootClock::now()));
  // Once the stop request is raised nothing more is sent, not even a second trigger.
  const BootResult result =
      stop_raised() ? transfer.on_stop().result.value_or(BootResult::stopped) : serve(transfer);
  // The sockets and the image go before a box can hold the run open.
  close_all();
  show_boot_end_box(transfer.end(), display_);
  return result;
}

void BootServer::close_all() {
  data_.close();
  sockets_.reset();
  image_ = {};
  library_.reset();
}

BootResult BootServer::set_up() {
  library_ = SocketLibrary::start();
  if (!library_) return BootResult::file_failed;
  if (const BootResult failed = load_image(); failed != BootResult::ok) return failed;
  if (!sockets_) {
    BootSocketsFailure failure;
    sockets_ = open_boot_sockets(config_.local, config_.ports, failure);
    if (!sockets_) {
      log(describe(failure, config_.local));
      error_box(check_host_address);
      return failure.result;
    }
  } else {
    drain_stale_datagrams();
  }
  return BootResult::ok;
}

// Sockets opened long before the run (during the channel boards) may hold datagrams from then:
// they were meant for nobody this run serves.
void BootServer::drain_stale_datagrams() {
  constexpr int most = 10000;
  for (int drained = 0; drained < most; ++drained) {
    const Readiness ready =
        wait_readable({&sockets_->bootp, &sockets_->tftp_listen}, std::chrono::milliseconds(0));
    if (ready.error || ready.timed_out()) return;
    if (ready.is_ready(0)) sockets_->bootp.receive_from(received_);
    if (ready.is_ready(1)) sockets_->tftp_listen.receive_from(received_);
  }
}

BootResult BootServer::load_image() {
  std::error_code error;
  ImageFile file = ImageFile::open(config_.image, error);
  if (error) {
    log("cannot open the image " + config_.image.string() + ": " + error.message());
    error_box("File not found!");
    return BootResult::file_failed;
  }
  // The image's size is a 32-bit count: a bigger file is refused before anything is sent.
  if (!file.fits_32_bits()) {
    error_box("Image file is larger than 4 GiB!\n");
    return BootResult::file_failed;
  }
  try {
    image_.resize(static_cast<std::size_t>(file.size()));
  } catch (const std::bad_alloc&) {
    error_box("Cannot allocate memory for file\n");
    return BootResult::file_failed;
  }
  if (file.read(image_) != image_.size()) {
    log("the image gave fewer bytes than its size");
    return BootResult::file_failed;
  }
  return BootResult::ok;
}

// Waits for datagrams until the engine's next deadline, but never longer than one wait slice,
// so the stop request is read at least that often. Whatever arrives is handed to the engine,
// which alone decides what counts; deadlines are checked against the clock after every wait, so
// traffic that keeps the sockets busy cannot postpone them.
BootResult BootServer::serve(BootTransfer& transfer) {
  while (!transfer.finished()) {
    const BootTime now = BootClock::now();
    const auto until_deadline =
        std::chrono::ceil<std::chrono::milliseconds>(transfer.deadline() - now);
    const auto wait = std::clamp(until_deadline, std::chrono::milliseconds::zero(),
                                 std::chrono::duration_cast<std::chrono::milliseconds>(wait_slice));
    const Readiness ready = wait_readable({&sockets_->bootp, &sockets_->tftp_listen, &data_}, wait);
    if (ready.error && ready.error != std::errc::interrupted) {
      // A wait that fails cannot be trusted to have waited: pause instead of spinning.
      std::this_thread::sleep_for(wait);
    } else if (!ready.error) {
      if (ready.is_ready(0)) receive(transfer, BootSocket::bootp, sockets_->bootp);
      const unsigned data_sockets_before = data_sockets_made_;
      if (ready.is_ready(1) && !transfer.finished()) {
        receive(transfer, BootSocket::tftp_listen, sockets_->tftp_listen);
      }
      // A data socket made by a read request in this pass has not been waited on.
      if (ready.is_ready(2) && !transfer.finished() && data_sockets_made_ == data_sockets_before) {
        receive(transfer, BootSocket::data, data_);
      }
    }
    if (transfer.finished()) break;
    if (stop_raised()) {
      apply(transfer, transfer.on_stop());
      break;
    }
    const BootTime later = BootClock::now();
    if (later >= transfer.deadline()) apply(transfer, transfer.on_deadline(later));
  }
  return transfer.result().value_or(BootResult::stopped);
}

// One datagram from a socket the wait reported.
void BootServer::receive(BootTransfer& transfer, BootSocket which, UdpSocket& socket) {
  if (const auto arrival = receive_boot_datagram(socket, which, received_)) {
    apply(transfer, transfer.on_datagram(*arrival, BootClock::now()));
  }
}

// Carries out what the engine asked for.
void BootServer::apply(BootTransfer& transfer, const BootStep& step) {
  if (step.new_data_socket && !open_data_socket()) {
    transfer.on_data_socket_failed();
    return;
  }
  if (step.progress && config_.progress) config_.progress(*step.progress);
  if (step.send) send_boot_datagram(*sockets_, data_, *step.send, config_.local);
}

bool BootServer::open_data_socket() {
  data_.close();
  std::optional<DataSocket> opened = netboot::open_data_socket(config_.local, data_port_, random_);
  if (!opened) return false;
  data_ = std::move(opened->socket);
  data_port_ = opened->port;
  ++data_sockets_made_;
  return true;
}

}  // namespace

void show_boot_end_box(BootEnd end, DisplayOperations& display) {
  const auto box = [&display](std::string_view text) {
    display.message_box(text, "Error", MessageIcon::error, MessageOwner::none);
  };
  if (end == BootEnd::gave_up) box("Check the MAC Address of the device!");
  if (end == BootEnd::fell_silent) box("The main board stopped answering.\n");
}

BootResult run_boot_server(const BootServerConfig& config, DisplayOperations& display,
                           const StopRequest* stop) {
  return BootServer(config, display, stop, std::nullopt).run();
}

BootResult run_boot_server(const BootServerConfig& config, DisplayOperations& display,
                           const StopRequest* stop, BootSockets sockets) {
  return BootServer(config, display, stop, std::move(sockets)).run();
}

}  // namespace vexa::netboot
