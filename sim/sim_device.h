#pragma once
// A simulated VEXA device on real sockets, run on a thread of its own: the main board's command
// link on UDP port 10 of the device address, with the four channel boards behind it. Used
// in-process by the tests and by the vexa-sim program.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ipv4_address.h"
#include "platform/log_sink.h"
#include "platform/mac_address.h"
#include "sim/boot_loader.h"

namespace vexa::sim {

enum class LinkCommand { start, size, data, reset };

// A refusal (with `refusal` as the device's error byte) or, without one, silence from this
// command on until the next start command.
struct CommandFault {
  LinkCommand command = LinkCommand::start;
  std::optional<unsigned> board;  // board index 0..3; every board when empty
  unsigned chunk = 0;             // data commands: the n-th of the download (1-based); 0 = every
  std::optional<std::uint8_t> refusal;
};

struct LinkFaults {
  bool silent = false;                       // never answer
  std::optional<std::uint8_t> refusal;       // answer the connect request with this byte 0
  std::optional<Ipv4Address> foreign_first;  // send a decoy reply from this address first
  bool empty_reply = false;                  // answer with an empty datagram
  bool oversized_reply = false;              // answer with 65 bytes
  std::vector<CommandFault> commands;
  // Frames lost on the way in, as a bad cable or a busy switch loses them: each is dropped
  // before the board sees it (no answer, no change of state). Every datagram on the link's port
  // counts, the connect request too.
  double lose_rate = 0;     // this share of frames, drawn from `seed`
  unsigned lose_frame = 0;  // the n-th frame received (1-based); 0 = none
  std::uint32_t seed = 1;
};

struct SimOptions {
  Ipv4Address device_ip = Ipv4Address{192, 168, 1, 200};
  std::uint16_t link_port = 10;
  LinkFaults link_faults;
  MacAddress mac{0x00, 0x1A, 0xB6, 0x00, 0x00, 0x01};  // the main board's
  bool boot_loader = true;                             // answer boot triggers naming `mac`
  BootPorts boot_ports;
  BootFaults boot_faults;
  std::filesystem::path out_dir;  // where received images are written; nowhere when empty
  LogSink log;                    // what the device sees, one line each; none when empty
  bool verbose = false;           // log every data command too
};

// What one command frame was, as the device understood it.
struct LinkRecord {
  std::uint8_t code = 0;
  unsigned board = 0;
  unsigned chunk = 0;  // data commands: 1-based within the download
  friend bool operator==(const LinkRecord&, const LinkRecord&) = default;
};

class SimDevice {
 public:
  explicit SimDevice(SimOptions options);
  ~SimDevice();
  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;

  // Binds the sockets and starts answering on a thread of its own.
  std::error_code start();
  // Stops answering and joins the thread; also done by the destructor.
  void stop();

  unsigned connect_requests() const;
  // The image a channel board took, complete once its reset command was acknowledged.
  std::optional<std::vector<std::uint8_t>> channel_image(unsigned board) const;
  // Frames that broke the layouts; empty when the host spoke the protocol exactly.
  std::vector<std::string> violations() const;
  std::vector<LinkRecord> history() const;
  BootReport boot_report() const;
  // False while the main board sits in its boot loader or is dark (its command link is silent).
  bool application_running() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexa::sim
