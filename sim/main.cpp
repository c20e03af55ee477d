// vexa-sim: a simulated VEXA device for tests, demos and training. Listens on the device address
// until SIGINT or SIGTERM and logs what it sees on standard error.

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ipv4_address.h"
#include "platform/log_sink.h"
#include "sim/fault_options.h"
#include "sim/sim_device.h"
#include "version/version.h"

namespace {

std::optional<vexa::Ipv4Address> parse_address(const std::string& text) {
  return vexa::Ipv4Address::parse(text);
}

constexpr int usage_status = 2;

// One address reader for every program: the core's.
CLI::Validator ipv4_address() {
  return CLI::Validator(
      [](std::string& text) {
        return parse_address(text) ? std::string() : "'" + text + "' is not an IPv4 address";
      },
      "IPV4");
}

CLI::Validator mac_address() {
  return CLI::Validator(
      [](std::string& text) {
        return vexa::sim::parse_mac(text)
                   ? std::string()
                   : "'" + text + "' is not a MAC address: six hex pairs joined by - or :";
      },
      "MAC");
}

// The images are written into --out as each one is complete, so a folder that cannot take them
// is refused at the start rather than found out after a board has been programmed.
std::string writable_folder_error(const std::string& folder) {
  std::error_code error;
  if (folder.empty()) return "the folder name is empty";
  if (!std::filesystem::is_directory(folder, error)) return folder + " is not a folder";
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    return folder + " cannot be written: " + std::generic_category().message(errno);
  }
  return "";
}

// Blocks the stop signals in every thread, so the one sigwait below takes them.
sigset_t block_stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

}  // namespace

int main(int argc, char** argv) {
  namespace sim = vexa::sim;
  CLI::App app{"vexa-sim: a simulated VEXA device (main board, four channel boards, boot loader)"};
  app.set_version_flag("--version", std::string("vexa-sim ") + vexa::version::number);
  std::string device_ip = "192.168.1.200";
  std::string mac = "00-1A-B6-00-00-01";
  std::string out_dir;
  vexa::sim::SimOptions options;
  std::string foreign;
  unsigned refusal = 0;
  app.add_option("--device-ip", device_ip, "address the device listens on")->check(ipv4_address());
  app.add_option("--mac", mac, "MAC address the device answers to")->check(mac_address());
  app.add_option("--out", out_dir, "folder for the images the device received");
  app.add_option("--link-port", options.link_port, "UDP port of the command link");
  app.add_flag("--silent", options.link_faults.silent, "never answer on the command link");
  auto* refuse =
      app.add_option("--refuse-connect", refusal, "answer the connect request with this byte 0")
          ->check(CLI::Range(0, 255));
  app.add_option("--foreign-reply-from", foreign,
                 "send a decoy reply from this (local) address before each answer")
      ->check(ipv4_address());
  app.add_flag("--empty-reply", options.link_faults.empty_reply, "answer with empty datagrams");
  app.add_flag("--oversized-reply", options.link_faults.oversized_reply,
               "answer the connect request with a 65-byte datagram");
  std::vector<std::string> refusals;
  std::vector<std::string> silences;
  app.add_option("--refuse", refusals,
                 "refuse a channel-board command: BOARD:COMMAND[:CHUNK]:ERROR, e.g. 1:data:4:3 "
                 "(BOARD 0-3 or *, COMMAND start|size|data|reset, CHUNK the n-th data command)")
      ->check([](const std::string& text) {
        return vexa::sim::parse_refusal(text) ? "" : "expected BOARD:COMMAND[:CHUNK]:ERROR";
      });
  app.add_option("--silent-from", silences,
                 "stop answering a board from this command on: BOARD:COMMAND[:CHUNK]")
      ->check([](const std::string& text) {
        return vexa::sim::parse_silence(text) ? "" : "expected BOARD:COMMAND[:CHUNK]";
      });
  app.add_flag("--verbose", options.verbose, "log every data command too");
  sim::BootFaults& boot = options.boot_faults;
  std::string bootp_mac;
  app.add_option("--sname", boot.sname, "server name in the BOOTP request (default stellaris)");
  app.add_option("--bootp-mac", bootp_mac, "another MAC in the BOOTP request's chaddr")
      ->check(mac_address());
  app.add_flag("--no-bootp", boot.no_bootp, "take boot triggers but never ask by BOOTP");
  app.add_flag("--silent-after-bootp", boot.silent_after_bootp,
               "take the BOOTP reply but never send the read request");
  app.add_option("--lose-data-rate", boot.lose_data_rate, "drop this share of DATA packets")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--lose-ack-rate", boot.lose_ack_rate, "do not send this share of ACKs")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--lose-data-block", boot.lose_data_block, "drop the first arrival of block N");
  app.add_option("--lose-ack-block", boot.lose_ack_block, "do not send the first ACK of block N");
  app.add_option("--repeat-ack-block", boot.repeat_ack_block, "send the ACK of block N twice");
  app.add_option("--second-rrq-block", boot.second_rrq_block,
                 "at block N send a new read request instead of the ACK");
  app.add_option("--wrq-block", boot.wrq_block, "at block N send a write request to port 69");
  app.add_option("--stray-ack-block", boot.stray_ack_block, "at block N send an ACK to port 69");
  app.add_option("--seed", boot.seed, "seed of the loss generator");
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

  for (const std::string& text : refusals) {
    options.link_faults.commands.push_back(*vexa::sim::parse_refusal(text));
  }
  for (const std::string& text : silences) {
    options.link_faults.commands.push_back(*vexa::sim::parse_silence(text));
  }
  options.out_dir = out_dir;
  options.mac = *sim::parse_mac(mac);
  if (!bootp_mac.empty()) boot.chaddr = sim::parse_mac(bootp_mac);

  options.device_ip = *parse_address(device_ip);
  if (refuse->count() > 0) options.link_faults.refusal = static_cast<std::uint8_t>(refusal);
  if (!foreign.empty()) options.link_faults.foreign_first = parse_address(foreign);
  options.log = [](std::string_view line) {
    std::fprintf(stderr, "vexa-sim: %.*s", static_cast<int>(line.size()), line.data());
  };

  const sigset_t stop_signals = block_stop_signals();
  vexa::sim::SimDevice device(options);
  if (const std::error_code error = device.start()) return 1;
  std::fprintf(stderr, "vexa-sim: ready\n");
  int signal = 0;
  sigwait(&stop_signals, &signal);
  std::fprintf(stderr, "vexa-sim: stopping on signal %d\n", signal);
  return 0;
}
