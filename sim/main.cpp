// vexa-sim: a simulated VEXA device for tests, demos and training, or with --devices a whole
// bench of them in one process. Listens on the device addresses until SIGINT or SIGTERM and logs
// what it sees on standard error.

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ipv4_address.h"
#include "platform/log_sink.h"
#include "platform/mac_address.h"
#include "platform/stop_signals.h"
#include "sim/device_table.h"
#include "sim/fault_flags.h"
#include "sim/fault_options.h"
#include "sim/sim_device.h"
#include "version/version.h"

namespace {

constexpr int usage_status = 2;

constexpr const char* devices_help = R"(
With --devices FILE the process plays every device of FILE, the CSV file a fleet update reads:
a header line naming the columns (any order, other columns passed over), then one device a row
(blank lines and lines starting with # skipped).
  mac,device_ip   required: the MAC it answers to, the address it listens on
  name            optional: its folder inside --out (else its MAC, 02-00-00-00-01-0A) and
                  its tag in the log
  main,channel    the host's images; ignored here
  faults          optional: fault options as on this command line, apart by blanks, e.g.
                  "--refuse 1:start:3" or "--silent-after-bootp"; they are laid over the
                  fault options given on the command line, which apply to every device
A bad row is a usage error naming its line. Devices on one network can share an interface:
each boot loader takes only the triggers and BOOTP replies for its own MAC.)";

// Writing into a folder needs W and X on Linux; Windows' access() knows no X for folders.
#ifdef _WIN32
constexpr int folder_access = W_OK;
#else
constexpr int folder_access = W_OK | X_OK;
#endif

// The images are written into --out as each one is complete, so a folder that cannot take them
// is refused at the start rather than found out after a board has been programmed.
std::string writable_folder_error(const std::string& folder) {
  std::error_code error;
  if (folder.empty()) return "the folder name is empty";
  if (!std::filesystem::is_directory(folder, error)) return folder + " is not a folder";
  if (access(folder.c_str(), folder_access) != 0) {
    return folder + " cannot be written: " + std::generic_category().message(errno);
  }
  return "";
}

vexa::LogSink log_to_stderr(std::string tag) {
  return [tag = std::move(tag)](std::string_view line) {
    std::fprintf(stderr, "vexa-sim: %s%.*s", tag.c_str(), static_cast<int>(line.size()),
                 line.data());
  };
}

// The devices of --devices, each with a folder of its own inside --out (made here) and its name
// in front of its log lines. Empty with a message on standard error when the file is wrong.
std::vector<vexa::sim::TableDevice> devices_from(const std::string& file,
                                                 const vexa::sim::SimOptions& defaults,
                                                 const std::string& out_dir) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "vexa-sim: --devices: cannot read %s\n", file.c_str());
    return {};
  }
  vexa::sim::DeviceTable table = vexa::sim::read_device_table(in, defaults);
  if (!table.error.empty()) {
    std::fprintf(stderr, "vexa-sim: --devices: %s %s\n", file.c_str(), table.error.c_str());
    return {};
  }
  for (const std::string& warning : table.warnings)
    std::fprintf(stderr, "vexa-sim: warning: --devices: %s %s\n", file.c_str(), warning.c_str());
  for (vexa::sim::TableDevice& device : table.devices) {
    device.options.log = log_to_stderr(device.folder + ": ");
    if (out_dir.empty()) continue;
    device.options.out_dir = std::filesystem::path(out_dir) / device.folder;
    std::error_code error;
    std::filesystem::create_directories(device.options.out_dir, error);
    if (error) {
      std::fprintf(stderr, "vexa-sim: --out: cannot make %s: %s\n",
                   device.options.out_dir.string().c_str(), error.message().c_str());
      return {};
    }
  }
  return std::move(table.devices);
}

}  // namespace

int main(int argc, char** argv) {
  namespace sim = vexa::sim;
  CLI::App app{"vexa-sim: a simulated VEXA device (main board, four channel boards, boot loader)"};
  app.set_version_flag("--version", std::string("vexa-sim ") + vexa::version::number);
  app.footer(devices_help);
  std::string device_ip = "192.168.1.200";
  std::string mac = "00-1A-B6-00-00-01";
  std::string out_dir;
  std::string devices_file;
  sim::SimOptions options;
  auto* device_ip_option = app.add_option("--device-ip", device_ip, "address the device listens on")
                               ->check(sim::ipv4_validator());
  auto* mac_option = app.add_option("--mac", mac, "MAC address the device answers to")
                         ->check(sim::mac_validator());
  app.add_option("--devices", devices_file, "play every device of this CSV file (see below)")
      ->excludes(device_ip_option)
      ->excludes(mac_option);
  app.add_option("--out", out_dir,
                 "folder for the images the device received (with --devices, a folder for each "
                 "device inside it)");
  app.add_option("--link-port", options.link_port, "UDP port of the command link");
  sim::FaultFlags faults;
  faults.add_to(app, options);
  app.add_flag("--verbose", options.verbose, "log every data command too");
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    return app.exit(done);  // --help, --version
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "vexa-sim: %s (see --help)\n", error.what());
    return usage_status;
  }
  if (app.count("--out") > 0) {
    if (const std::string refused = writable_folder_error(out_dir); !refused.empty()) {
      std::fprintf(stderr, "vexa-sim: --out: %s\n", refused.c_str());
      return usage_status;
    }
  }
  faults.apply(options);

  std::vector<sim::TableDevice> devices;
  if (devices_file.empty()) {
    options.out_dir = out_dir;
    options.mac = *vexa::parse_mac_address(mac);
    options.device_ip = *vexa::Ipv4Address::parse(device_ip);
    options.log = log_to_stderr("");
    devices.push_back({0, "", options});
  } else {
    devices = devices_from(devices_file, options, out_dir);
    if (devices.empty()) return usage_status;
  }

  vexa::block_stop_signals();
  std::vector<std::unique_ptr<sim::SimDevice>> running;
  for (const sim::TableDevice& device : devices) {
    running.push_back(std::make_unique<sim::SimDevice>(device.options));
    if (const std::error_code error = running.back()->start()) return 1;
  }
  std::fprintf(stderr, "vexa-sim: ready\n");
  const int signal = vexa::wait_for_stop_signal();
  std::fprintf(stderr, "vexa-sim: stopping on signal %d\n", signal);
  return 0;
}
