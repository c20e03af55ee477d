#include "sim/sim_device.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/udp_socket.h"
#include "sim/link_responder.h"

namespace vexa::sim {
namespace {
// How often the device thread looks at its stop flag while nothing arrives.
constexpr std::chrono::milliseconds idle_poll{50};
}  // namespace

struct SimDevice::State {
  explicit State(SimOptions o)
      : options(std::move(o)), responder(options.link_faults, options.log, options.verbose) {}

  void log(const std::string& line) const {
    if (options.log) options.log(line + '\n');
  }
  void serve();
  bool application_running() const { return !boot_loader || boot_loader->application_running(); }
  void handle_link_datagram(const ReceiveResult& got);
  void write_image(const std::string& name, const std::vector<std::uint8_t>& image) const;

  SimOptions options;
  UdpSocket link_socket;
  UdpSocket stranger_socket;
  std::array<std::uint8_t, 1500> buffer{};
  mutable std::mutex mutex;
  LinkResponder responder;
  std::atomic<bool> stopping{false};
  std::thread thread;
  std::optional<BootLoader> boot_loader;
};

SimDevice::SimDevice(SimOptions options) : state_(std::make_unique<State>(std::move(options))) {}

SimDevice::~SimDevice() {
  stop();
}

std::error_code SimDevice::start() {
  State& s = *state_;
  const Endpoint link_endpoint{s.options.device_ip, s.options.link_port};
  std::error_code error;
  s.link_socket = UdpSocket::open(error);
  // No SO_REUSEADDR: a UDP port is free again as soon as its socket closes, so a restarted device
  // does not need it, and without it a second device on the same address fails here, loudly,
  // instead of silently taking the first one's commands.
  if (!error) error = s.link_socket.bind(link_endpoint);
  // A blocking read bounded by a short time-out: one system call per frame, and the stop flag
  // is still seen promptly.
  if (!error) error = s.link_socket.set_receive_timeout(idle_poll);
  if (!error && s.options.link_faults.foreign_first) {
    s.stranger_socket = UdpSocket::open(error);
    if (!error) error = s.stranger_socket.bind({*s.options.link_faults.foreign_first, 0});
  }
  if (error) {
    s.log("cannot listen on " + to_string(link_endpoint) + ": " + error.message());
    return error;
  }
  s.log("command link on " + to_string(link_endpoint));
  if (s.options.boot_loader) {
    s.boot_loader.emplace(s.options.device_ip, s.options.mac, s.options.boot_ports,
                          s.options.boot_faults, s.options.log);
    s.boot_loader->on_image(
        [&s](const std::vector<std::uint8_t>& image) { s.write_image("main.bin", image); });
    if (const std::error_code boot_error = s.boot_loader->start()) {
      s.boot_loader.reset();
      return boot_error;
    }
  }
  s.thread = std::thread([&s] { s.serve(); });
  return {};
}

void SimDevice::stop() {
  state_->stopping = true;
  if (state_->thread.joinable()) state_->thread.join();
  if (state_->boot_loader) state_->boot_loader->stop();
}

bool SimDevice::application_running() const {
  return state_->application_running();
}

BootReport SimDevice::boot_report() const {
  return state_->boot_loader ? state_->boot_loader->report() : BootReport{};
}

unsigned SimDevice::connect_requests() const {
  const std::lock_guard lock(state_->mutex);
  return state_->responder.connect_requests();
}

std::optional<std::vector<std::uint8_t>> SimDevice::channel_image(unsigned board) const {
  const std::lock_guard lock(state_->mutex);
  return state_->responder.channel_image(board);
}

std::vector<std::string> SimDevice::violations() const {
  const std::lock_guard lock(state_->mutex);
  return state_->responder.violations();
}

std::vector<LinkRecord> SimDevice::history() const {
  const std::lock_guard lock(state_->mutex);
  return state_->responder.history();
}

void SimDevice::State::serve() {
  while (!stopping) {
    const ReceiveResult got = link_socket.receive_from(buffer);
    // With no application running (the board sits in its boot loader, or is dark) nothing on
    // the board reads the command link: every frame is lost without an answer.
    if (!got.error && application_running()) handle_link_datagram(got);
  }
}

void SimDevice::State::handle_link_datagram(const ReceiveResult& got) {
  const std::span<const std::uint8_t> request(buffer.data(), std::min(got.length, buffer.size()));
  LinkAnswer answer;
  std::optional<unsigned> completed;
  {
    const std::lock_guard lock(mutex);
    answer = responder.answer(request);
    completed = responder.take_completed_board();
    if (completed)
      write_image("channel" + std::to_string(*completed + 1) + ".bin",
                  *responder.channel_image(*completed));
  }
  if (!answer.send) return;
  if (answer.from_stranger_first) {
    const std::array<std::uint8_t, 2> decoy{0xFF, 0x00};
    stranger_socket.send_to(decoy, got.from);
  }
  link_socket.send_to(answer.datagram, got.from);
}

void SimDevice::State::write_image(const std::string& name,
                                   const std::vector<std::uint8_t>& image) const {
  if (options.out_dir.empty()) return;
  const std::filesystem::path path = options.out_dir / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  if (!out) log("cannot write " + path.string());
}

}  // namespace vexa::sim
