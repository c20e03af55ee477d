#include "netboot/boot_server.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "platform/host_addresses.h"
#include "platform/image_file.h"
#include "platform/readiness.h"
#include "platform/socket_library.h"
#include "platform/udp_socket.h"

namespace vexa::netboot {
namespace {

constexpr std::string_view check_host_address = "Check host IP Address!\n";
// Attempts at a data socket before a read request is given up as unanswerable.
constexpr int data_socket_attempts = 1000;

// Owns the sockets, the image and the waits; every rule is the transfer engine's.
class BootServer {
 public:
  BootServer(const BootServerConfig& config, DisplayOperations& display, const StopRequest* stop)
      : config_(config), display_(display), stop_(stop), random_(std::random_device{}()) {}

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
  std::array<std::uint8_t, packet_buffer_size> received_{};
  int interface_index_ = 0;
  UdpSocket bootp_;
  UdpSocket tftp_listen_;
  UdpSocket trigger_;
  UdpSocket data_;
  unsigned data_sockets_made_ = 0;
};

BootResult BootServer::run() {
  if (const BootResult failed = set_up(); failed != BootResult::ok) return failed;
  BootRules rules;
  rules.mac = config_.mac;
  rules.local = config_.local;
  rules.device = config_.device;
  rules.interface_index = interface_index_;
  rules.trigger = config_.ports.trigger;
  rules.silence_limit = config_.silence_limit;
  BootTransfer transfer(rules, image_, config_.log);
  apply(transfer, transfer.start(BootClock::now()));
  // Once the stop request is raised nothing more is sent, not even a second trigger.
  const BootResult result =
      stop_raised() ? transfer.on_stop().result.value_or(BootResult::stopped) : serve(transfer);
  // The sockets and the image go before a box can hold the run open.
  close_all();
  if (transfer.end() == BootEnd::gave_up) error_box("Check the MAC Address of the device!");
  if (transfer.end() == BootEnd::fell_silent) error_box("The main board stopped answering.\n");
  return result;
}

void BootServer::close_all() {
  data_.close();
  tftp_listen_.close();
  bootp_.close();
  trigger_.close();
  image_ = {};
  library_.reset();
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
    const Readiness ready = wait_readable({&bootp_, &tftp_listen_, &data_}, wait);
    if (ready.error && ready.error != std::errc::interrupted) {
      // A wait that fails cannot be trusted to have waited: pause instead of spinning.
      std::this_thread::sleep_for(wait);
    } else if (!ready.error) {
      if (ready.is_ready(0)) receive(transfer, BootSocket::bootp, bootp_);
      const unsigned data_sockets_before = data_sockets_made_;
      if (ready.is_ready(1) && !transfer.finished()) {
        receive(transfer, BootSocket::tftp_listen, tftp_listen_);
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

// One datagram from a socket the wait reported. A receive that fails, or a datagram too long
// for the packet buffer, is passed over.
void BootServer::receive(BootTransfer& transfer, BootSocket which, UdpSocket& socket) {
  const ReceiveResult got = which == BootSocket::bootp ? socket.receive_with_packet_info(received_)
                                                       : socket.receive_from(received_);
  if (got.error || got.truncated) return;
  BootArrival arrival;
  arrival.socket = which;
  arrival.from = got.from;
  arrival.bytes = std::span<const std::uint8_t>(received_.data(), got.length);
  arrival.interface_index = got.interface_index;
  apply(transfer, transfer.on_datagram(arrival, BootClock::now()));
}

// Carries out what the engine asked for. Sends are not checked: a datagram that did not leave
// is sent again only by the engine's own rules.
void BootServer::apply(BootTransfer& transfer, const BootStep& step) {
  if (step.new_data_socket && !open_data_socket()) {
    transfer.on_data_socket_failed();
    return;
  }
  if (step.progress && config_.progress) config_.progress(*step.progress);
  if (!step.send) return;
  const BootSend& send = *step.send;
  switch (send.socket) {
    case BootSocket::bootp:
      // From the local address, port 67, on the device's interface, whatever the wildcard
      // socket would choose.
      bootp_.send_from(send.bytes, send.to, config_.local, interface_index_);
      break;
    case BootSocket::tftp_listen:
      tftp_listen_.send_to(send.bytes, send.to);
      break;
    case BootSocket::trigger:
      trigger_.send_to(send.bytes, send.to);
      break;
    case BootSocket::data:
      data_.send_to(send.bytes, send.to);
      break;
  }
}

// A fresh transfer identifier: a port drawn from 32768..40959 on the local address, drawn again
// while the port is taken.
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
  return false;
}

}  // namespace

BootResult run_boot_server(const BootServerConfig& config, DisplayOperations& display,
                           const StopRequest* stop) {
  return BootServer(config, display, stop).run();
}

}  // namespace vexa::netboot
