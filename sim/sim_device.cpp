#include "sim/sim_device.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "link/command_frame.h"
#include "platform/readiness.h"
#include "platform/udp_socket.h"
#include "sim/link_responder.h"

namespace vexa::sim {
namespace {
// How often the device thread looks at its stop flag while idle.
constexpr std::chrono::milliseconds idle_poll{50};
}  // namespace

struct SimDevice::State {
  explicit State(SimOptions o) : options(std::move(o)), responder(options.link_faults) {}

  void log(const std::string& line) const {
    if (options.log) options.log(line + '\n');
  }
  void serve();
  void handle_link_datagram();

  SimOptions options;
  UdpSocket link_socket;
  UdpSocket stranger_socket;
  mutable std::mutex mutex;
  LinkResponder responder;
  std::atomic<bool> stopping{false};
  std::thread thread;
};

SimDevice::SimDevice(SimOptions options) : state_(std::make_unique<State>(std::move(options))) {}

SimDevice::~SimDevice() { stop(); }

std::error_code SimDevice::start() {
  State& s = *state_;
  std::error_code error;
  s.link_socket = UdpSocket::open(error);
  if (!error) error = s.link_socket.set_reuse_address(true);
  if (!error) error = s.link_socket.bind({s.options.device_ip, s.options.link_port});
  if (!error && s.options.link_faults.foreign_first) {
    s.stranger_socket = UdpSocket::open(error);
    if (!error) error = s.stranger_socket.bind({*s.options.link_faults.foreign_first, 0});
  }
  if (error) {
    s.log("cannot listen on " + to_string(Endpoint{s.options.device_ip, s.options.link_port}) +
          ": " + error.message());
    return error;
  }
  s.log("command link on " + to_string(Endpoint{s.options.device_ip, s.options.link_port}));
  s.thread = std::thread([&s] { s.serve(); });
  return {};
}

void SimDevice::stop() {
  state_->stopping = true;
  if (state_->thread.joinable()) state_->thread.join();
}

unsigned SimDevice::connect_requests() const {
  const std::lock_guard lock(state_->mutex);
  return state_->responder.connect_requests();
}

void SimDevice::State::serve() {
  while (!stopping) {
    const Readiness readiness = wait_readable({&link_socket}, idle_poll);
    if (readiness.is_ready(0)) handle_link_datagram();
  }
}

void SimDevice::State::handle_link_datagram() {
  std::array<std::uint8_t, 1500> buffer{};
  const ReceiveResult got = link_socket.receive_from(buffer);
  if (got.error) return;
  const std::span<const std::uint8_t> request(buffer.data(), std::min(got.length, buffer.size()));
  LinkAnswer answer;
  {
    const std::lock_guard lock(mutex);
    answer = responder.answer(request);
  }
  char code[8] = "--";
  if (!request.empty()) std::snprintf(code, sizeof code, "%02X", request[0]);
  log("link: " + std::to_string(got.length) + "-byte command 0x" + code + " from " +
      to_string(got.from) + (answer.send ? "" : ", no answer"));
  if (!answer.send) return;
  if (answer.from_stranger_first) {
    const std::array<std::uint8_t, 2> decoy{0xFF, 0x00};
    stranger_socket.send_to(decoy, got.from);
  }
  link_socket.send_to(answer.datagram, got.from);
}

}  // namespace vexa::sim
