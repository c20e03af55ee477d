#pragma once
// The main board's network boot loader: a boot trigger naming its MAC restarts the board into
// it; it asks for its address by BOOTP (limited broadcast from port 68), then reads
// "firmware.bin" by TFTP from the server the reply named, acknowledging each block, and keeps
// the image. It asks every interval until an image is served whole or, when the board has an
// application to go back to, until its patience runs out (main_board_state.h); meanwhile its
// command link is silent. A board with no application asks that way without a trigger.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipv4_address.h"
#include "platform/log_sink.h"
#include "platform/mac_address.h"
#include "platform/udp_socket.h"
#include "sim/main_board_state.h"

namespace vexa::sim {

struct BootFaults {
  std::string sname = "stellaris";   // the server name the request carries
  std::optional<MacAddress> chaddr;  // another MAC in the request
  bool no_bootp = false;             // take the trigger but never ask
  bool silent_after_bootp = false;   // take the reply but never read the image
  double lose_data_rate = 0;         // drop this share of arriving DATA packets
  double lose_ack_rate = 0;          // do not send this share of ACKs
  unsigned lose_data_block = 0;      // drop the first arrival of this block
  unsigned lose_ack_block = 0;       // do not send the first ACK of this block
  unsigned repeat_ack_block = 0;     // send the ACK of this block twice
  unsigned second_rrq_block = 0;     // at this block, ask again instead of ACKing
  unsigned wrq_block = 0;            // at this block, send a write request to port 69
  unsigned stray_ack_block = 0;      // at this block, send an ACK to port 69
  std::uint32_t seed = 1;
  // With no application (--in-boot-loader) from the start, and a power cut at a block.
  BoardPlan board;
};

struct BootPorts {
  std::uint16_t trigger = 9;
  std::uint16_t bootp_server = 67;
  std::uint16_t bootp_client = 68;
  std::uint16_t tftp = 69;
};

// What the boot loader saw, for tests.
struct BootReport {
  unsigned triggers = 0;
  // Datagrams read on the trigger port that name another board or none: a test sends one to
  // know that everything that came before it has been read.
  unsigned other_datagrams = 0;
  unsigned bootp_requests = 0;  // requests sent, after a trigger or on the boot loader's own
  unsigned power_cuts = 0;
  unsigned bootp_replies = 0;
  unsigned read_requests = 0;
  unsigned data_packets = 0;
  unsigned resent_blocks = 0;             // DATA that arrived again for a block already taken
  unsigned error_packets = 0;             // ERROR answers to what was sent to port 69
  std::vector<std::uint16_t> data_ports;  // the server's transfer ports, in order
  // Time from a deliberately lost DATA to the same block arriving again.
  std::optional<std::chrono::milliseconds> lost_block_resent_after;
  std::optional<std::vector<std::uint8_t>> image;  // complete transfers only
  std::vector<Endpoint> ip_resets_from;            // sources of IP reset packets naming us
};

class BootLoader {
 public:
  BootLoader(Ipv4Address device, MacAddress mac, BootPorts ports, BootFaults faults, LogSink log);
  ~BootLoader();

  std::error_code start();
  void stop();
  BootReport report() const;
  // False while the board sits in its boot loader or is dark: its command link is then silent.
  bool application_running() const { return application_running_; }
  // Called with the image whenever a transfer completes.
  void on_image(std::function<void(const std::vector<std::uint8_t>&)> callback) {
    on_image_ = std::move(callback);
  }

 private:
  void serve();
  void restart();
  void flap_link(std::chrono::milliseconds down_for);
  void drop_waiting_triggers();
  bool take_trigger(int& interface_index);
  void take_reset_packet();
  void boot(int interface_index, std::chrono::milliseconds reply_wait);
  bool ask_bootp(int interface_index, std::chrono::milliseconds reply_wait, Ipv4Address& server);
  void read_image(Ipv4Address server);
  void cut_power(unsigned block);
  void take_image(const std::vector<std::uint8_t>& image);
  bool take_data(std::span<const std::uint8_t> datagram, const Endpoint& from);
  void send_to_port69(Ipv4Address server, std::span<const std::uint8_t> bytes);
  bool chance(double rate) {
    return rate > 0 && std::uniform_real_distribution<>(0, 1)(random_) < rate;
  }
  void log(const std::string& line) const {
    if (log_) log_("boot loader: " + line + "\n");
  }
  template <typename F>
  void update(F&& change) {
    const std::lock_guard lock(mutex_);
    change(report_);
  }

  Ipv4Address device_;
  MacAddress mac_;
  BootPorts ports_;
  BootFaults faults_;
  LogSink log_;
  std::function<void(const std::vector<std::uint8_t>&)> on_image_;
  std::mt19937 random_;
  UdpSocket trigger_socket_;
  UdpSocket reset_socket_;
  std::atomic<bool> stopping_{false};
  MainBoardState board_;  // the boot loader's thread alone
  std::atomic<bool> application_running_;
  std::thread thread_;
  mutable std::mutex mutex_;
  BootReport report_;
};

}  // namespace vexa::sim
