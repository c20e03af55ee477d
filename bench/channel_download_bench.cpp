// Measures the channel board download on loopback against the minimal bench device (which only
// acknowledges: the utility's own cost) and against vexa-sim (which checks and keeps every
// frame), and beside them a plain lock-step ping-pong of 64-byte datagrams between two
// processes: the most one outstanding request can do on this machine. Prints exchanges per
// second, the ratios to the ping-pong, and the bench's peak resident memory. Run it pinned to
// one CPU (taskset -c 0) and unpinned.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/channel_download.h"
#include "link/channel_frames.h"
#include "link/command_link.h"
#include "platform/image_snapshot.h"
#include "tests/support/test_network.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vexa;
using vexa::testing::Suite;
using vexa::testing::test_net;

// The bench's own loopback blocks, apart from every test's (see test_network.h).
constexpr vexa::testing::TestNet download_net = test_net(Suite::channel_download_bench, 0);
constexpr vexa::testing::TestNet ping_pong_net = test_net(Suite::channel_download_bench, 1);
constexpr vexa::testing::TestNet device_net = test_net(Suite::channel_download_bench, 2);

struct Options {
  std::string sim = "vexa-sim";
  std::string device = "vexa_bench_device";
  std::uint64_t size = 1u << 20;
  int repeats = 5;
};

std::uint16_t link_port() {
  return geteuid() == 0 ? link::device_port : 20010;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::uint64_t exchanges_for(std::uint64_t size) {
  return 3 + size / link::chunk_size + (size % link::chunk_size != 0 ? 1 : 0);
}

pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // The simulator's own log would only disturb the figures.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  return pid;
}

void wait_for_device(link::CommandLink& link, Ipv4Address device) {
  link.set_receive_timeout_for_testing(std::chrono::milliseconds(100));
  for (int attempt = 0; attempt < 100; ++attempt) {
    link::put_connect_request(link.command());
    static_cast<void>(link.send(device));
    if (link.receive(device) == link::LinkReceiveResult::ok && link.reply_acknowledges_command()) {
      link.set_receive_timeout_for_testing(link::receive_timeout);
      return;
    }
  }
  std::fprintf(stderr, "the device did not answer\n");
  std::exit(1);
}

// The download's rate against the device `device_args` starts on `device`.
double download_rate(const Options& options, const std::filesystem::path& image, Ipv4Address device,
                     const std::vector<std::string>& device_args) {
  const pid_t sim = spawn(device_args);
  // No diagnostic lines, as the command line runs without -v and --log: nothing is built for them.
  link::CommandLink link(LogSink{}, link_port());
  if (link.open() != link::LinkOpenResult::ok) std::exit(1);
  wait_for_device(link, device);
  // Read once, as a run reads it before its first board: the rate is the link's alone.
  const SnapshotOutcome taken = take_snapshot(image);
  if (!taken.image) {
    std::fprintf(stderr, "%s\n", taken.detail.c_str());
    std::exit(1);
  }
  std::vector<double> rates;
  for (int run = 0; run < options.repeats; ++run) {
    const Clock::time_point start = Clock::now();
    const link::DownloadOutcome outcome = link::download_channel_board(
        link, {device, taken.image->view(), 0}, ProgressSink{}, nullptr);
    const std::chrono::duration<double> took = Clock::now() - start;
    if (outcome.result != link::DownloadResult::ok) {
      std::fprintf(stderr, "download failed with result %u\n", link::code_of(outcome.result));
      std::exit(1);
    }
    rates.push_back(static_cast<double>(exchanges_for(options.size)) / took.count());
  }
  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
  return median(rates);
}

// The echo side of the ping-pong, in a child process like the simulator.
[[noreturn]] void echo_server(UdpSocket& socket) {
  std::array<std::uint8_t, 64> buffer{};
  for (;;) {
    const ReceiveResult got = socket.receive_from(buffer);
    if (got.error) continue;
    if (got.length == 1) _exit(0);
    socket.send_to(std::span(buffer.data(), got.length), got.from);
  }
}

double ping_pong_rate(const Options& options) {
  const Endpoint server{ping_pong_net.device(), 20011};
  std::error_code error;
  UdpSocket echo = UdpSocket::open(error);
  if (error || echo.bind(server)) std::exit(1);
  const pid_t child = fork();
  if (child == 0) echo_server(echo);
  echo.close();

  UdpSocket client = UdpSocket::open(error);
  std::array<std::uint8_t, 64> frame{};
  const std::uint64_t exchanges = exchanges_for(options.size);
  std::vector<double> rates;
  for (int run = 0; run < options.repeats; ++run) {
    const Clock::time_point start = Clock::now();
    for (std::uint64_t i = 0; i < exchanges; ++i) {
      client.send_to(frame, server);
      client.receive_from(frame);
    }
    const std::chrono::duration<double> took = Clock::now() - start;
    rates.push_back(static_cast<double>(exchanges) / took.count());
  }
  const std::array<std::uint8_t, 1> quit{0};
  client.send_to(quit, server);
  waitpid(child, nullptr, 0);
  return median(rates);
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--sim")
      options.sim = argv[i + 1];
    else if (name == "--device")
      options.device = argv[i + 1];
    else if (name == "--size")
      options.size = std::strtoull(argv[i + 1], nullptr, 10);
    else if (name == "--repeats")
      options.repeats = std::atoi(argv[i + 1]);
  }
  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("vexa-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  const std::filesystem::path image = work / "VEXAchan.bin";
  {
    std::ofstream out(image, std::ios::binary);
    for (std::uint64_t i = 0; i < options.size; ++i)
      out.put(static_cast<char>(i * 7 + 3));
  }

  const std::string sim_ip = download_net.device_text();
  const double download = download_rate(options, image, download_net.device(),
                                        {options.sim, "--device-ip", sim_ip, "--link-port",
                                         std::to_string(link_port()), "--out", work.string()});
  const std::string device_ip = device_net.device_text();
  const double minimal =
      download_rate(options, image, device_net.device(),
                    {options.device, "link", device_ip, std::to_string(link_port())});
  const double ping_pong = ping_pong_rate(options);
  const bool same = std::filesystem::file_size(work / "channel1.bin") == options.size;
  std::filesystem::remove_all(work);

  std::printf("image %llu bytes, %llu exchanges per download, median of %d runs\n",
              static_cast<unsigned long long>(options.size),
              static_cast<unsigned long long>(exchanges_for(options.size)), options.repeats);
  std::printf("ping-pong                    %10.0f exchanges/s\n", ping_pong);
  std::printf("download, minimal device    %10.0f exchanges/s   / ping-pong = %.3f\n", minimal,
              minimal / ping_pong);
  std::printf("download, vexa-sim          %10.0f exchanges/s   / ping-pong = %.3f\n", download,
              download / ping_pong);
  std::printf("peak RSS                    %10ld KiB\n", peak_rss_kib());
  if (!same) {
    std::fprintf(stderr, "the simulator's image differs in size from the file\n");
    return 1;
  }
  return 0;
}
