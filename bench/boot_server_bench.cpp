// Measures the boot server's TFTP transfer on loopback against tftpd-hpa serving the same file
// to the same client (curl, with a bare read request), and against a plain lock-step ping-pong
// of 516-byte DATA-sized datagrams whose server side waits with poll before each read, as the
// boot server does; the client of that ratio is the minimal bench device (it acknowledges and
// keeps nothing). With --clients N, the shared boot server serving N boards at once, each
// fetched by its own curl, against tftpd-hpa serving N curls at once: aggregate blocks per
// second. Prints blocks per second, the ratios and the bench's peak resident memory.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "netboot/boot_server.h"
#include "netboot/shared_boot_server.h"
#include "platform/image_snapshot.h"
#include "platform/udp_socket.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vexa;

struct Options {
  std::uint64_t size = 4u << 20;
  int repeats = 5;
  bool compare_tftpd = true;
  std::string device = "vexa_bench_device";
  int clients = 0;  // the many-clients measure instead of the others, when set
};

bool root() {
  return geteuid() == 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs curl once and returns its own measure of the transfer time, in seconds.
double curl_seconds(const std::string& url, const std::string& interface_address,
                    const std::filesystem::path& out) {
  const std::string command = "curl -sS --tftp-no-options --interface " + interface_address +
                              " -o " + out.string() + " -w '%{time_total}' " + url;
  std::FILE* pipe = popen(command.c_str(), "r");
  char text[64] = {};
  const bool read = pipe != nullptr && std::fgets(text, sizeof text, pipe) != nullptr;
  const int status = pipe != nullptr ? pclose(pipe) : -1;
  if (!read || status != 0) {
    std::fprintf(stderr, "curl failed: %s\n", command.c_str());
    std::exit(1);
  }
  return std::strtod(text, nullptr);
}

double boot_server_rate(const Options& options, const std::filesystem::path& image,
                        const std::filesystem::path& out) {
  netboot::BootServerConfig config;
  config.mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x77};
  config.local = Ipv4Address{127, 0, 77, 1};
  config.device = Ipv4Address{127, 0, 77, 200};
  config.image = image;
  // curl may start slowly on a busy machine: its read request is waited for longer than a
  // triggered board's half second, which only the boot loader's own timing calls for.
  config.first_request_wait = std::chrono::seconds(10);
  const std::uint16_t tftp_port = geteuid() == 0 ? 69 : 20069;
  config.ports = {static_cast<std::uint16_t>(geteuid() == 0 ? 67 : 20067), tftp_port,
                  static_cast<std::uint16_t>(geteuid() == 0 ? 9 : 20009)};
  const std::string url = "tftp://127.0.77.1:" + std::to_string(tftp_port) + "/firmware.bin";
  std::vector<double> rates;
  for (int run = 0; run < options.repeats; ++run) {
    std::future<netboot::BootReport> server =
        std::async(std::launch::async, [&] { return netboot::run_boot_server(config, nullptr); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the sockets are open
    const double seconds = curl_seconds(url, "127.0.77.200", out);
    if (server.get().result != netboot::BootResult::ok ||
        std::filesystem::file_size(out) != options.size) {
      std::fprintf(stderr, "the boot server's transfer failed\n");
      std::exit(1);
    }
    rates.push_back(static_cast<double>(netboot::tftp::block_count(options.size)) / seconds);
  }
  return median(rates);
}

// The minimal bench device's TFTP client from `local`: blocks per second, from the first block
// to the last ACK.
double device_client_rate(const Options& options, const Endpoint& server, Ipv4Address local) {
  const std::string command = options.device + " tftp " + server.address.to_string() + " " +
                              std::to_string(server.port) + " " + local.to_string();
  std::FILE* pipe = popen(command.c_str(), "r");
  unsigned long blocks = 0;
  double seconds = 0;
  const bool read = pipe != nullptr && std::fscanf(pipe, "%lu %lf", &blocks, &seconds) == 2;
  const int status = pipe != nullptr ? pclose(pipe) : -1;
  if (!read || status != 0 || blocks != netboot::tftp::block_count(options.size)) {
    std::fprintf(stderr, "the bench device's transfer failed: %s\n", command.c_str());
    std::exit(1);
  }
  return static_cast<double>(blocks - 1) / seconds;
}

struct LeanResult {
  double rate = 0;
  long server_peak_kib = 0;
};

// The boot server runs in a child process (so its peak memory is its own) and the lean client
// here.
LeanResult boot_server_lean(const Options& options, const std::filesystem::path& image) {
  netboot::BootServerConfig config;
  config.mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x76};
  config.local = Ipv4Address{127, 0, 76, 1};
  config.device = Ipv4Address{127, 0, 76, 200};
  config.image = image;
  const bool root = geteuid() == 0;
  config.ports = {static_cast<std::uint16_t>(root ? 67 : 20067),
                  static_cast<std::uint16_t>(root ? 69 : 20069),
                  static_cast<std::uint16_t>(root ? 9 : 20009)};
  LeanResult result;
  std::vector<double> rates;
  for (int run = 0; run < options.repeats; ++run) {
    const pid_t child = fork();
    if (child == 0) {
      _exit(static_cast<int>(netboot::code_of(netboot::run_boot_server(config, nullptr).result)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    rates.push_back(device_client_rate(options, {config.local, config.ports.tftp}, config.device));
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "the boot server's transfer failed\n");
      std::exit(1);
    }
    result.server_peak_kib = std::max(result.server_peak_kib, usage.ru_maxrss);
  }
  result.rate = median(rates);
  return result;
}

// tftpd-hpa serving `folder` on its own loopback address while `measure` (given that address)
// runs options.repeats times: the median of the rates it returns, 0 without tftpd-hpa.
double tftpd_median(const Options& options, const std::filesystem::path& folder,
                    const std::function<double(const std::string&)>& measure) {
  const std::string address = "127.0.78.1:6969";
  std::vector<std::string> args{"in.tftpd", "--foreground", "--listen",     "--address",
                                address,    "--secure",     folder.string()};
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "in.tftpd", nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "in.tftpd (tftpd-hpa) is not installed\n");
    return 0;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<double> rates;
  for (int run = 0; run < options.repeats; ++run)
    rates.push_back(measure(address));
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return median(rates);
}

double tftpd_rate(const Options& options, const std::filesystem::path& folder,
                  const std::filesystem::path& out) {
  return tftpd_median(options, folder, [&](const std::string& address) {
    const double seconds = curl_seconds("tftp://" + address + "/VEXAmain.bin", "127.0.78.200", out);
    return static_cast<double>(netboot::tftp::block_count(options.size)) / seconds;
  });
}

// The server side sends a 516-byte block and waits with poll for the 4-byte answer before each
// read; the client answers each block, as the lean TFTP client does.
double ping_pong_rate(const Options& options) {
  const Endpoint server{Ipv4Address{127, 0, 79, 1}, 20079};
  const Endpoint client{Ipv4Address{127, 0, 79, 200}, 20080};
  const std::uint64_t blocks = netboot::tftp::block_count(options.size);
  std::error_code error;
  UdpSocket answering = UdpSocket::open(error);
  if (error || answering.bind(client)) std::exit(1);
  const pid_t child = fork();
  if (child == 0) {
    std::array<std::uint8_t, 600> buffer{};
    for (;;) {
      const ReceiveResult got = answering.receive_from(buffer);
      if (got.error) continue;
      if (got.length == 1) _exit(0);
      answering.send_to(std::span(buffer.data(), 4), got.from);
    }
  }
  answering.close();
  UdpSocket sending = UdpSocket::open(error);
  if (error || sending.bind(server)) std::exit(1);
  std::array<std::uint8_t, 516> block{};
  std::array<std::uint8_t, 600> ack{};
  std::vector<double> rates;
  for (int run = 0; run < options.repeats; ++run) {
    const Clock::time_point start = Clock::now();
    for (std::uint64_t i = 0; i < blocks; ++i) {
      sending.send_to(block, client);
      pollfd wait{sending.native_handle(), POLLIN, 0};
      ::poll(&wait, 1, 500);
      sending.receive_from(ack);
    }
    const std::chrono::duration<double> took = Clock::now() - start;
    rates.push_back(static_cast<double>(blocks) / took.count());
  }
  const std::array<std::uint8_t, 1> quit{0};
  sending.send_to(quit, client);
  waitpid(child, nullptr, 0);
  return median(rates);
}

// N curls at once, each from its own address 127.0.B.(200 + i), fetching `url_of(i)`: the
// aggregate blocks per second, from the first start to the last end.
template <typename UrlOf>
double many_curls_rate(const Options& options, std::uint8_t block, const UrlOf& url_of,
                       const std::filesystem::path& work) {
  const auto start = Clock::now();
  std::vector<std::future<double>> curls;
  for (int i = 0; i < options.clients; ++i) {
    const std::string local = "127.0." + std::to_string(block) + "." + std::to_string(200 + i);
    const std::filesystem::path out = work / ("fetched-" + std::to_string(i) + ".bin");
    curls.push_back(std::async(std::launch::async, [url = url_of(i), local, out] {
      return curl_seconds(url, local, out);
    }));
  }
  for (auto& curl : curls)
    curl.get();
  const std::chrono::duration<double> took = Clock::now() - start;
  return static_cast<double>(netboot::tftp::block_count(options.size)) * options.clients /
         took.count();
}

// The shared boot server, as a fleet runs it, with one board per client.
double shared_server_rate(const Options& options, const std::filesystem::path& image,
                          const std::filesystem::path& work) {
  const Ipv4Address local{127, 0, 77, 1};
  const netboot::BootPorts ports{static_cast<std::uint16_t>(root() ? 67 : 20067),
                                 static_cast<std::uint16_t>(root() ? 69 : 20069),
                                 static_cast<std::uint16_t>(root() ? 9 : 20009)};
  const SnapshotOutcome taken = take_snapshot(image);
  if (!taken.image) std::exit(1);
  std::vector<double> rates;
  for (int run = 0; run < options.repeats; ++run) {
    netboot::BootSocketsFailure failure;
    std::optional<netboot::BootSockets> sockets = netboot::open_boot_sockets(local, ports, failure);
    if (!sockets) {
      std::fprintf(stderr, "%s\n", netboot::describe(failure, local).c_str());
      std::exit(1);
    }
    netboot::SharedBootServer server(std::move(*sockets), local, ports.trigger);
    std::vector<std::future<netboot::BootReport>> boards;
    for (int i = 0; i < options.clients; ++i) {
      netboot::BootBoard board;
      board.rules.mac = {0x02, 0x00, 0x00, 0x00, 0x01, static_cast<std::uint8_t>(i)};
      board.rules.device = Ipv4Address{127, 0, 77, static_cast<std::uint8_t>(200 + i)};
      board.rules.first_request_wait = std::chrono::seconds(20);
      board.image = taken.image->view();
      boards.push_back(
          std::async(std::launch::async, [&server, board] { return server.boot(board, nullptr); }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // every board is waiting
    const std::string url = "tftp://127.0.77.1:" + std::to_string(ports.tftp) + "/firmware.bin";
    rates.push_back(many_curls_rate(
        options, 77, [&](int) { return url; }, work));
    for (auto& board : boards) {
      if (board.get().result != netboot::BootResult::ok) {
        std::fprintf(stderr, "a board's transfer failed\n");
        std::exit(1);
      }
    }
  }
  return median(rates);
}

double many_tftpd_rate(const Options& options, const std::filesystem::path& folder,
                       const std::filesystem::path& work) {
  return tftpd_median(options, folder, [&](const std::string& address) {
    return many_curls_rate(
        options, 78, [&](int) { return "tftp://" + address + "/VEXAmain.bin"; }, work);
  });
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--size" && i + 1 < argc)
      options.size = std::strtoull(argv[++i], nullptr, 10);
    else if (name == "--repeats" && i + 1 < argc)
      options.repeats = std::atoi(argv[++i]);
    else if (name == "--no-tftpd")
      options.compare_tftpd = false;
    else if (name == "--device" && i + 1 < argc)
      options.device = argv[++i];
    else if (name == "--clients" && i + 1 < argc)
      options.clients = std::atoi(argv[++i]);
  }
  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("vexa-boot-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  // tftpd-hpa drops to its own user: the folder and the file must be readable to others.
  chmod(work.c_str(), 0755);
  const std::filesystem::path image = work / "VEXAmain.bin";
  {
    std::ofstream out(image, std::ios::binary);
    for (std::uint64_t i = 0; i < options.size; ++i)
      out.put(static_cast<char>(i * 13 + 5));
  }
  chmod(image.c_str(), 0644);
  const std::filesystem::path out = work / "fetched.bin";

  if (options.clients > 0) {
    const double ours = shared_server_rate(options, image, work);
    const double tftpd = many_tftpd_rate(options, work, work);
    std::filesystem::remove_all(work);
    std::printf("%d clients at once (curl --tftp-no-options), %llu blocks each, median of %d:\n",
                options.clients,
                static_cast<unsigned long long>(netboot::tftp::block_count(options.size)),
                options.repeats);
    std::printf("  boot server      %10.0f blocks/s in all\n", ours);
    if (tftpd > 0) {
      std::printf("  tftpd-hpa        %10.0f blocks/s in all   boot server / tftpd-hpa = %.3f\n",
                  tftpd, ours / tftpd);
    }
    return 0;
  }

  const LeanResult lean = boot_server_lean(options, image);
  const double ping_pong = ping_pong_rate(options);
  const double ours = options.compare_tftpd ? boot_server_rate(options, image, out) : 0;
  const double tftpd = options.compare_tftpd ? tftpd_rate(options, work, out) : 0;
  std::filesystem::remove_all(work);

  std::printf("image %llu bytes, %llu blocks, median of %d runs\n",
              static_cast<unsigned long long>(options.size),
              static_cast<unsigned long long>(netboot::tftp::block_count(options.size)),
              options.repeats);
  std::printf("with a minimal client:\n");
  std::printf("  boot server      %10.0f blocks/s\n", lean.rate);
  std::printf("  poll ping-pong   %10.0f blocks/s   boot server / ping-pong = %.3f\n", ping_pong,
              lean.rate / ping_pong);
  if (ours > 0 && tftpd > 0) {
    std::printf("with curl --tftp-no-options:\n");
    std::printf("  boot server      %10.0f blocks/s\n", ours);
    std::printf("  tftpd-hpa        %10.0f blocks/s   boot server / tftpd-hpa = %.3f\n", tftpd,
                ours / tftpd);
  }
  std::printf("boot server peak RSS %8ld KiB\n", lean.server_peak_kib);
  return 0;
}
