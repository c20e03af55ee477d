#pragma once
// A simulated VEXA device on real sockets, run on a thread of its own: the main board's command
// link on UDP port 10 of the device address. Used in-process by the tests and by the vexa-sim
// program.

#include <cstdint>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/ipv4_address.h"
#include "platform/log_sink.h"

namespace vexa::sim {

struct LinkFaults {
  bool silent = false;                         // never answer
  std::optional<std::uint8_t> refusal;         // answer the connect request with this byte 0
  std::optional<Ipv4Address> foreign_first;    // send a decoy reply from this address first
  bool empty_reply = false;                    // answer with an empty datagram
  bool oversized_reply = false;                // answer with 65 bytes
};

struct SimOptions {
  Ipv4Address device_ip = Ipv4Address{192, 168, 1, 200};
  std::uint16_t link_port = 10;
  LinkFaults link_faults;
  LogSink log;  // what the device sees, one line each; none when empty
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

  // Number of connect requests seen so far.
  unsigned connect_requests() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexa::sim
