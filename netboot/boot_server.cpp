#include "netboot/boot_server.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <random>
#include <vector>

#include "platform/host_addresses.h"
#include "platform/readiness.h"
#include "platform/socket_library.h"
#include "platform/udp_socket.h"

namespace vexa::netboot {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view check_host_address = "Check host IP Address!\n";
// Attempts at a data socket before a read request is given up as unanswerable.
constexpr int data_socket_attempts = 1000;

class BootServer {
 public:
  BootServer(const BootServerConfig& config, DisplayOperations& display, const StopRequest* stop)
      : config_(config), display_(display), stop_(stop), random_(std::random_device{}()) {}

  BootResult run();

 private:
  BootResult set_up();
  BootResult load_image();
  BootResult serve();
  bool stop_raised() const { return stop_ != nullptr && stop_->is_raised(); }

  void on_empty_wait();
  void handle_bootp();
  void handle_tftp_listen();
  // Returns true when the last block was acknowledged.
  bool handle_data();
  bool open_data_socket();
  void send_block();
  void heard_from_board() { last_heard_ = Clock::now(); }

  std::optional<UdpSocket> open_socket(std::optional<Endpoint> bind_to, bool broadcast,
                                       const char* role);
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
  std::array<std::uint8_t, packet_buffer_size> packet_{};
  int interface_index_ = 0;
  UdpSocket bootp_;
  UdpSocket tftp_listen_;
  UdpSocket trigger_;
  UdpSocket data_;

  bool reply_sent_ = false;
  bool given_up_ = false;
  bool fell_silent_ = false;
  std::uint32_t block_ = 0;
  unsigned empty_waits_ = 0;
  Endpoint client_;
  unsigned data_sockets_made_ = 0;
  Clock::time_point last_heard_;
};

BootResult BootServer::run() {
  if (const BootResult failed = set_up(); failed != BootResult::ok) return failed;
  send_boot_trigger(trigger_, config_.mac, config_.device, config_.ports.trigger);
  log("boot trigger sent to " +
      to_string(trigger_destination(config_.device, config_.ports.trigger)));
  if (stop_raised()) return BootResult::stopped;
  const BootResult result = serve();
  // The sockets and the image go before a box can hold the run open.
  data_.close();
  tftp_listen_.close();
  bootp_.close();
  trigger_.close();
  image_ = {};
  library_.reset();
  if (result == BootResult::no_boot_loader) error_box("Check the MAC Address of the device!");
  if (fell_silent_) error_box("The main board stopped answering.\n");
  return result;
}

BootResult BootServer::set_up() {
  library_ = SocketLibrary::start();
  if (!library_) return BootResult::file_failed;
  if (const BootResult failed = load_image(); failed != BootResult::ok) return failed;

  // The boot loader has no address yet and asks by limited broadcast, which a socket bound to a
  // unicast address never sees on Linux: listen on the wildcard address with packet info, and
  // take only what arrives on the interface that holds the local address.
  const std::optional<HostAddress> local = interface_holding(config_.local);
  if (!local) {
    log("no interface holds the local address " + config_.local.to_string());
    error_box(check_host_address);
    return BootResult::bootp_socket;
  }
  interface_index_ = local->interface_index;
  auto bootp = open_socket(Endpoint{Ipv4Address::any(), config_.ports.bootp}, true, "BOOTP");
  if (!bootp || bootp->enable_packet_info()) {
    error_box(check_host_address);
    return BootResult::bootp_socket;
  }
  bootp_ = std::move(*bootp);
  auto listen = open_socket(Endpoint{config_.local, config_.ports.tftp}, false, "TFTP");
  if (!listen) {
    error_box(check_host_address);
    return BootResult::tftp_socket;
  }
  tftp_listen_ = std::move(*listen);
  auto trigger = open_socket(std::nullopt, true, "trigger");
  if (!trigger) {
    error_box(check_host_address);
    return BootResult::trigger_socket;
  }
  trigger_ = std::move(*trigger);
  return BootResult::ok;
}

BootResult BootServer::load_image() {
  std::FILE* raw = std::fopen(config_.image.c_str(), "rb");
  if (raw == nullptr) {
    error_box("File not found!");
    return BootResult::file_failed;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(raw, &std::fclose);
  if (fseeko(raw, 0, SEEK_END) != 0) return BootResult::file_failed;
  const off_t size = ftello(raw);
  if (size < 0 || fseeko(raw, 0, SEEK_SET) != 0) return BootResult::file_failed;
  // The image's size is a 32-bit count: a bigger file is refused before anything is sent.
  if (static_cast<std::uint64_t>(size) > 0xFFFFFFFFu) {
    error_box("Image file is larger than 4 GiB!\n");
    return BootResult::file_failed;
  }
  try {
    image_.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    error_box("Cannot allocate memory for file\n");
    return BootResult::file_failed;
  }
  if (std::fread(image_.data(), 1, image_.size(), raw) != image_.size()) {
    log("the image gave fewer bytes than its size");
    return BootResult::file_failed;
  }
  return BootResult::ok;
}

std::optional<UdpSocket> BootServer::open_socket(std::optional<Endpoint> bind_to, bool broadcast,
                                                 const char* role) {
  std::error_code error;
  UdpSocket socket = UdpSocket::open(error);
  if (!error) error = socket.set_broadcast(broadcast);
  // Several boot servers may share the BOOTP port on one host (each takes its own board's
  // requests by MAC and interface).
  if (!error && bind_to && bind_to->address == Ipv4Address::any()) {
    error = socket.set_reuse_address(true);
  }
  if (!error && bind_to) error = socket.bind(*bind_to);
  if (error) {
    std::string reason = error.message();
    if (error.value() == EACCES) reason += " (ports below 1024 need root or CAP_NET_BIND_SERVICE)";
    log(std::string("cannot open the ") + role + " socket" +
        (bind_to ? " on " + to_string(*bind_to) : std::string()) + ": " + reason);
    return std::nullopt;
  }
  return socket;
}

BootResult BootServer::serve() {
  heard_from_board();
  for (;;) {
    if (given_up_) return BootResult::no_boot_loader;
    const Readiness ready = wait_readable({&bootp_, &tftp_listen_, &data_}, wait_slice);
    // A failed wait is taken as an empty one: the silence limit still ends a run that never
    // hears anything again.
    if (ready.error || ready.timed_out()) {
      on_empty_wait();
    } else {
      if (ready.is_ready(0)) handle_bootp();
      const unsigned data_socket_before = data_sockets_made_;
      if (ready.is_ready(1)) handle_tftp_listen();
      // A data socket made by a read request in this pass is not read in this pass.
      if (ready.is_ready(2) && data_sockets_made_ == data_socket_before && handle_data()) {
        log("the last block was acknowledged");
        return BootResult::ok;
      }
    }
    if (!given_up_ && stop_raised()) {
      log("stopped before the transfer ended");
      return BootResult::stopped;
    }
    if (!given_up_ && Clock::now() - last_heard_ >= config_.silence_limit) {
      log("the main board fell silent");
      fell_silent_ = true;
      return BootResult::stopped;
    }
  }
}

void BootServer::on_empty_wait() {
  ++empty_waits_;
  if (data_.is_open() && empty_waits_ >= 2) {
    send_block();  // the block or its ACK was lost: send it again, about once a second
    empty_waits_ = 0;
  }
  if (!reply_sent_) {
    send_boot_trigger(trigger_, config_.mac, config_.device, config_.ports.trigger);
    given_up_ = true;
    log("no boot loader answered; boot trigger sent once more");
  }
}

void BootServer::handle_bootp() {
  const ReceiveResult got = bootp_.receive_with_packet_info(packet_);
  if (got.error || got.truncated) return;
  if (got.interface_index != interface_index_) return;
  // A short request is judged and answered as if zeros followed it, never stale bytes.
  std::fill(
      packet_.begin() + static_cast<std::ptrdiff_t>(std::min(got.length, bootp::message_size)),
      packet_.begin() + bootp::message_size, std::uint8_t{0});
  const std::span<std::uint8_t, bootp::message_size> message(packet_.data(), bootp::message_size);
  if (!bootp::is_boot_loader_request(message, config_.mac)) return;
  heard_from_board();
  bootp::make_reply(message, config_.device, config_.local);
  reply_sent_ = true;
  bootp_.send_from(message, {Ipv4Address::limited_broadcast(), got.from.port}, config_.local,
                   interface_index_);
  log("BOOTP request answered: " + config_.device.to_string() + ", \"firmware.bin\"");
}

void BootServer::handle_tftp_listen() {
  const ReceiveResult got = tftp_listen_.receive_from(packet_);
  if (got.error || got.truncated) return;
  const std::span<const std::uint8_t> datagram(packet_.data(), got.length);
  if (!tftp::is_read_request(datagram)) {
    tftp_listen_.send_to(tftp::rrq_only_error, got.from);
    return;
  }
  // Only the board being booted is served (RFC 1350 section 4: the transfer is tied to the
  // requester's address and port).
  if (got.from.address != config_.device) {
    log("read request from " + to_string(got.from) + " ignored: not the device");
    return;
  }
  heard_from_board();
  if (!open_data_socket()) return;
  block_ = 1;
  client_ = got.from;
  log("read request from " + to_string(got.from) + ": serving " + std::to_string(image_.size()) +
      " bytes");
  send_block();
  empty_waits_ = 0;
}

bool BootServer::open_data_socket() {
  data_.close();
  for (int attempt = 0; attempt < data_socket_attempts; ++attempt) {
    const auto port =
        static_cast<std::uint16_t>(tftp::data_port_base + (random_() & tftp::data_port_mask));
    std::error_code error;
    UdpSocket socket = UdpSocket::open(error);
    if (!error) error = socket.set_broadcast(false);
    if (!error) error = socket.bind({config_.local, port});
    if (!error) {
      data_ = std::move(socket);
      ++data_sockets_made_;
      return true;
    }
  }
  log("no data socket could be opened on " + config_.local.to_string());
  return false;
}

bool BootServer::handle_data() {
  const ReceiveResult got = data_.receive_from(packet_);
  if (got.error || got.truncated) return false;
  // ACKs count only from the transfer's own peer, and only for the block in flight; a
  // repeated ACK of the previous block changes nothing.
  if (got.from != client_ ||
      !tftp::is_ack_of(std::span<const std::uint8_t>(packet_.data(), got.length), block_)) {
    return false;
  }
  heard_from_board();
  if (config_.progress) config_.progress(tftp::block_progress(block_, image_.size()));
  if (tftp::is_last_block(block_, image_.size())) return true;
  ++block_;
  send_block();
  empty_waits_ = 0;
  return false;
}

void BootServer::send_block() {
  const std::size_t length = tftp::put_data(packet_, block_, image_);
  data_.send_to(std::span<const std::uint8_t>(packet_.data(), length), client_);
}

}  // namespace

BootResult run_boot_server(const BootServerConfig& config, DisplayOperations& display,
                         const StopRequest* stop) {
  return BootServer(config, display, stop).run();
}

}  // namespace vexa::netboot
