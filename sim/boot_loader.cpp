#include "sim/boot_loader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "netboot/boot_trigger.h"
#include "netboot/bootp.h"
#include "netboot/tftp.h"
#include "platform/host_addresses.h"
#include "platform/interface_control.h"
#include "platform/readiness.h"

namespace vexa::sim {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace bootp = netboot::bootp;
namespace tftp = netboot::tftp;

constexpr auto poll_slice = 50ms;
constexpr std::chrono::milliseconds bootp_wait = 2s;
// The server sends a lost block again after about a second; give up well after that.
constexpr auto transfer_silence = 5s;

std::uint16_t be16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

std::array<std::uint8_t, 4> ack(std::uint16_t block) {
  return {0x00, tftp::opcode::ack, static_cast<std::uint8_t>(block >> 8),
          static_cast<std::uint8_t>(block)};
}

std::vector<std::uint8_t> request(std::uint16_t opcode) {
  std::vector<std::uint8_t> bytes{0x00, static_cast<std::uint8_t>(opcode)};
  for (const char* text : {bootp::boot_file_name, "octet"}) {
    bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
  }
  return bytes;
}

// Every socket allows the address to be shared: the boot loaders of several devices in one
// process (vexa-sim --devices) all listen on the trigger port of one directed broadcast address
// and on the BOOTP client port. A broadcast reaches each of them, and each takes only the
// trigger and the BOOTP reply (chaddr and xid) that are its own; its TFTP socket is bound to its
// own address, so the server's DATA reach that device alone.
UdpSocket open_socket(const Endpoint& local, bool broadcast, std::error_code& error) {
  UdpSocket socket = UdpSocket::open(error);
  if (!error) error = socket.set_reuse_address(true);
  if (!error) error = socket.set_broadcast(broadcast);
  if (!error) error = socket.set_receive_timeout(poll_slice);
  if (!error) error = socket.bind(local);
  return socket;
}

}  // namespace

BootLoader::BootLoader(Ipv4Address device, MacAddress mac, BootPorts ports, BootFaults faults,
                       LogSink log)
    : device_(device),
      mac_(mac),
      ports_(ports),
      faults_(std::move(faults)),
      log_(std::move(log)),
      random_(faults_.seed),
      board_(faults_.board),
      application_running_(board_.application_running()) {}

BootLoader::~BootLoader() {
  stop();
}

std::error_code BootLoader::start() {
  // The trigger goes to the directed broadcast address of the device's /24; listening on that
  // address (not the wildcard) keeps simulators on other networks of one host apart.
  const Endpoint listen = netboot::trigger_destination(device_, ports_.trigger);
  std::error_code error;
  trigger_socket_ = open_socket(listen, false, error);
  if (!error) error = trigger_socket_.enable_packet_info();
  if (error) {
    log("cannot listen for triggers on " + to_string(listen) + ": " + error.message());
    return error;
  }
  // IP reset packets come to the limited broadcast address: only a wildcard socket hears them.
  reset_socket_ = open_socket({Ipv4Address::any(), ports_.trigger}, false, error);
  if (error) {
    log("cannot listen for IP reset packets on port " + std::to_string(ports_.trigger) + ": " +
        error.message());
    return error;
  }
  log("listening for boot triggers on " + to_string(listen));
  if (!board_.application_running()) {
    log("starting in the boot loader (no application: the command link is silent)");
  }
  thread_ = std::thread([this] { serve(); });
  return {};
}

void BootLoader::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

BootReport BootLoader::report() const {
  const std::lock_guard lock(mutex_);
  return report_;
}

void BootLoader::serve() {
  int ask_interface = 0;  // the interface the last trigger came on; 0: the address's own
  while (!stopping_) {
    const Readiness ready = wait_readable({&trigger_socket_, &reset_socket_}, poll_slice);
    if (ready.is_ready(1)) take_reset_packet();
    int interface_index = 0;
    const bool triggered = ready.is_ready(0) && take_trigger(interface_index);
    if (board_.power_back(Clock::now())) {
      log("back in the boot loader (no application: the command link is silent)");
    }
    if (triggered) {
      ask_interface = interface_index;
      if (board_.application_running()) {
        restart();
      } else {
        board_.triggered();  // a trigger only hurries the boot loader's next request
      }
    }
    if (board_.patience_over(Clock::now())) {
      log("no image served: the application runs again");
      application_running_ = true;
      continue;
    }
    if (!board_.request_due(Clock::now())) continue;
    board_.requested(Clock::now());
    if (faults_.no_bootp) continue;
    log("asking by BOOTP");
    // The next request is due when the interval is over, so the reply is awaited that long at
    // most.
    boot(ask_interface, std::min(bootp_wait, faults_.board.request_interval));
  }
}

// The application hears the trigger and restarts into the boot loader; on the way the board's
// own link may go down for a while, as a real board's does on a direct cable.
void BootLoader::restart() {
  application_running_ = false;
  log("restarting into the boot loader (the command link is silent)");
  if (faults_.board.restart_link_flap > 0ms) flap_link(faults_.board.restart_link_flap);
  board_.restart(Clock::now());
}

void BootLoader::flap_link(std::chrono::milliseconds down_for) {
  const std::optional<HostAddress> holder = interface_holding(device_);
  if (!holder) {
    log("the link cannot be taken down: no interface holds " + device_.to_string());
    return;
  }
  const std::string& name = holder->interface_name;
  if (const std::error_code error = set_interface_up(name, false)) {
    log("the link of " + name + " cannot be taken down: " + error.message());
    return;
  }
  log("link of " + name + " down for " + std::to_string(down_for.count()) + " ms (restart)");
  const Clock::time_point until = Clock::now() + down_for;
  while (!stopping_ && Clock::now() < until) {
    std::this_thread::sleep_for(std::min<Clock::duration>(poll_slice, until - Clock::now()));
  }
  if (const std::error_code error = set_interface_up(name, true)) {
    log("the link of " + name + " cannot be brought up: " + error.message());
    return;
  }
  log("link of " + name + " up again");
}

// A trigger that reached the boot loader while it read its image is not the new application's
// to hear.
void BootLoader::drop_waiting_triggers() {
  std::array<std::uint8_t, 64> buffer{};
  for (int bounded = 0; bounded < 64; ++bounded) {
    if (!wait_readable({&trigger_socket_}, 0ms).is_ready(0)) return;
    static_cast<void>(trigger_socket_.receive_from(buffer));
  }
}

void BootLoader::take_reset_packet() {
  std::array<std::uint8_t, 64> buffer{};
  const ReceiveResult got = reset_socket_.receive_from(buffer);
  const netboot::MagicPacket reset = netboot::magic_packet(netboot::ip_reset_preamble, mac_);
  if (board_.mode() == BoardMode::powered_off || got.error || got.length != reset.size() ||
      !std::equal(reset.begin(), reset.end(), buffer.begin())) {
    return;
  }
  update([&](BootReport& r) { r.ip_resets_from.push_back(got.from); });
  log("IP reset packet from " + to_string(got.from));
}

bool BootLoader::take_trigger(int& interface_index) {
  std::array<std::uint8_t, 64> buffer{};
  const ReceiveResult got = trigger_socket_.receive_with_packet_info(buffer);
  const netboot::MagicPacket trigger = netboot::magic_packet(netboot::boot_trigger_preamble, mac_);
  if (got.error) return false;
  if (got.length != trigger.size() || !std::equal(trigger.begin(), trigger.end(), buffer.begin())) {
    update([](BootReport& r) { ++r.other_datagrams; });
    return false;
  }
  if (board_.mode() == BoardMode::powered_off) {
    log("boot trigger from " + to_string(got.from) + " not heard: the power is off");
    return false;
  }
  update([](BootReport& r) { ++r.triggers; });
  log("boot trigger from " + to_string(got.from));
  interface_index = got.interface_index;
  return true;
}

void BootLoader::boot(int interface_index, std::chrono::milliseconds reply_wait) {
  if (faults_.no_bootp) return;
  Ipv4Address server;
  if (!ask_bootp(interface_index, reply_wait, server)) return;
  if (faults_.silent_after_bootp) {
    log("staying silent after the BOOTP reply (injected)");
    return;
  }
  read_image(server);
}

void BootLoader::cut_power(unsigned block) {
  board_.power_cut(Clock::now());
  application_running_ = false;
  update([](BootReport& r) { ++r.power_cuts; });
  log("power cut at block " + std::to_string(block));
}

void BootLoader::take_image(const std::vector<std::uint8_t>& image) {
  log("image of " + std::to_string(image.size()) + " bytes complete");
  if (on_image_) on_image_(image);
  update([&](BootReport& r) { r.image = image; });
  if (!board_.application_running()) {
    board_.image_taken();
    drop_waiting_triggers();
    application_running_ = true;
    log("application running (the command link answers)");
  }
}

bool BootLoader::ask_bootp(int interface_index, std::chrono::milliseconds reply_wait,
                           Ipv4Address& server) {
  std::error_code error;
  UdpSocket socket = open_socket({Ipv4Address::any(), ports_.bootp_client}, true, error);
  if (error) {
    log("cannot open the BOOTP client socket: " + error.message());
    return false;
  }
  std::array<std::uint8_t, bootp::message_size> message{};
  message[bootp::op] = bootp::boot_request;
  message[bootp::htype] = bootp::ethernet;
  message[bootp::hlen] = bootp::ethernet_address_length;
  const auto xid = static_cast<std::uint32_t>(random_());
  for (std::size_t i = 0; i < 4; ++i)
    message[bootp::xid + i] = static_cast<std::uint8_t>(xid >> (24 - 8 * i));
  const MacAddress chaddr = faults_.chaddr.value_or(mac_);
  std::copy(chaddr.begin(), chaddr.end(), message.begin() + bootp::chaddr);
  const std::size_t name_length = std::min(faults_.sname.size(), bootp::sname_size);
  std::memcpy(message.data() + bootp::sname, faults_.sname.data(), name_length);
  socket.send_from(message, {Ipv4Address::limited_broadcast(), ports_.bootp_server}, device_,
                   interface_index);
  update([](BootReport& r) { ++r.bootp_requests; });
  log("BOOTP request sent (sname \"" + faults_.sname + "\")");

  std::array<std::uint8_t, 700> reply{};
  const Clock::time_point deadline = Clock::now() + reply_wait;
  while (!stopping_ && Clock::now() < deadline) {
    const ReceiveResult got = socket.receive_from(reply);
    if (got.error || got.length < bootp::message_size || reply[bootp::op] != bootp::boot_reply ||
        !std::equal(message.begin() + bootp::xid, message.begin() + bootp::xid + 4,
                    reply.begin() + bootp::xid) ||
        !std::equal(chaddr.begin(), chaddr.end(), reply.begin() + bootp::chaddr)) {
      continue;
    }
    const Ipv4Address yiaddr{reply[16], reply[17], reply[18], reply[19]};
    server = Ipv4Address{reply[20], reply[21], reply[22], reply[23]};
    const std::string file(reinterpret_cast<const char*>(reply.data() + bootp::file));
    update([](BootReport& r) { ++r.bootp_replies; });
    log("BOOTP reply from " + to_string(got.from) + ": address " + yiaddr.to_string() +
        ", server " + server.to_string() + ", file \"" + file + "\"");
    return true;
  }
  log("no BOOTP reply");
  return false;
}

void BootLoader::send_to_port69(Ipv4Address server, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  UdpSocket socket = open_socket({device_, 0}, false, error);
  if (error) return;
  socket.send_to(bytes, {server, ports_.tftp});
  std::array<std::uint8_t, 700> answer{};
  const ReceiveResult got = socket.receive_from(answer);
  if (!got.error && got.length >= 2 && be16(answer, 0) == tftp::opcode::error) {
    update([](BootReport& r) { ++r.error_packets; });
    log("ERROR from " + to_string(got.from) + ": " +
        std::string(reinterpret_cast<const char*>(answer.data() + 4),
                    got.length > 5 ? got.length - 5 : 0));
  }
}

void BootLoader::read_image(Ipv4Address server) {
  std::error_code error;
  UdpSocket socket = open_socket({device_, 0}, false, error);
  if (error) return;
  const Endpoint listen{server, ports_.tftp};
  socket.send_to(request(tftp::opcode::read_request), listen);
  update([](BootReport& r) { ++r.read_requests; });

  std::vector<std::uint8_t> image;
  std::uint32_t expected = 1;
  std::optional<Endpoint> peer;
  std::set<unsigned> fired;  // each injected fault fires once
  enum Tag : unsigned { lose_data, second_rrq, wrq, stray_ack, lose_ack, repeat_ack };
  const auto first_time = [&](unsigned block, unsigned at, Tag tag) {
    return at != 0 && block == at && fired.insert(at * 8 + tag).second;
  };
  Clock::time_point dropped_at{};  // when the deliberately lost block was dropped
  bool dropped = false;
  std::array<std::uint8_t, 1024> buffer{};
  Clock::time_point last = Clock::now();
  while (!stopping_ && Clock::now() - last < transfer_silence) {
    const ReceiveResult got = socket.receive_from(buffer);
    if (got.error || got.truncated || got.from.address != server || got.length < 4 ||
        be16(buffer, 0) != tftp::opcode::data) {
      continue;
    }
    last = Clock::now();
    const std::uint16_t wire_block = be16(buffer, 2);
    const std::span<const std::uint8_t> payload(buffer.data() + 4, got.length - 4);
    if (!peer && wire_block == 1) {
      peer = got.from;  // the server's transfer port (RFC 1350 section 4)
      update([&](BootReport& r) { r.data_ports.push_back(got.from.port); });
    }
    if (!peer || got.from != *peer) continue;
    if (wire_block == static_cast<std::uint16_t>(expected - 1)) {
      // Our ACK was lost (or the server was slow): acknowledge the block again.
      update([](BootReport& r) { ++r.resent_blocks; });
      socket.send_to(ack(wire_block), *peer);
      continue;
    }
    if (wire_block != static_cast<std::uint16_t>(expected)) continue;
    // Gone before the block could be kept or acknowledged: nothing more of this transfer.
    if (board_.power_fails_at(expected)) {
      cut_power(expected);
      return;
    }

    if (first_time(expected, faults_.lose_data_block, lose_data) ||
        chance(faults_.lose_data_rate)) {
      if (expected == faults_.lose_data_block) {
        dropped_at = Clock::now();
        dropped = true;
      }
      log("DATA " + std::to_string(expected) + " lost (injected)");
      continue;
    }
    if (dropped && expected == faults_.lose_data_block) {
      const auto after =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - dropped_at);
      update([&](BootReport& r) { r.lost_block_resent_after = after; });
      dropped = false;
    }
    update([](BootReport& r) { ++r.data_packets; });
    if (first_time(expected, faults_.second_rrq_block, second_rrq)) {
      log("asking again at block " + std::to_string(expected) + " (injected)");
      socket.send_to(request(tftp::opcode::read_request), listen);
      update([](BootReport& r) { ++r.read_requests; });
      image.clear();
      expected = 1;
      peer.reset();
      continue;
    }
    if (first_time(expected, faults_.wrq_block, wrq))
      send_to_port69(server, request(tftp::opcode::write_request));
    if (first_time(expected, faults_.stray_ack_block, stray_ack)) send_to_port69(server, ack(1));
    image.insert(image.end(), payload.begin(), payload.end());
    const bool complete = payload.size() < tftp::block_size;
    // The image is kept before the last ACK leaves, so whoever sees the server finish sees it.
    if (complete) take_image(image);
    const bool drop_ack =
        first_time(expected, faults_.lose_ack_block, lose_ack) || chance(faults_.lose_ack_rate);
    if (!drop_ack) socket.send_to(ack(wire_block), *peer);
    if (first_time(expected, faults_.repeat_ack_block, repeat_ack)) {
      socket.send_to(ack(wire_block), *peer);
    }
    ++expected;
    if (complete) return;
  }
  log("the transfer stopped at block " + std::to_string(expected));
}

}  // namespace vexa::sim
