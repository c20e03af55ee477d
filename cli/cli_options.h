#pragma once
// The sub-commands and what the command line gives them, already read: a MAC as six bytes,
// addresses as IPv4 addresses, a boot time-out within its range. The defaults are the dialog's.

#include <optional>
#include <string>

#include "cli/command_output.h"
#include "commands/board_selection.h"
#include "display/dialog_texts.h"
#include "platform/ipv4_address.h"
#include "platform/mac_address.h"

namespace vexa::cli {

// The dialog's defaults, which read by construction.
inline const MacAddress default_mac = *parse_mac_address(texts::default_mac);
inline const Ipv4Address default_device_ip = *Ipv4Address::parse(texts::default_device_ip);
inline const Ipv4Address default_local_ip = *Ipv4Address::parse(texts::default_local_ip);

struct ProgramOptions {
  MacAddress mac = default_mac;
  Ipv4Address device = default_device_ip;
  Ipv4Address local = default_local_ip;
  std::optional<std::string> main;  // as typed; checked as the Browse button checks a file
  std::optional<std::string> channel;
  double boot_timeout_seconds = 30;
  commands::BoardSelection boards = commands::BoardSelection::all();  // --boards
};

struct RecoverOptions {
  std::optional<MacAddress> mac;  // required unless --listen or --devices
  Ipv4Address device = default_device_ip;
  Ipv4Address local = default_local_ip;
  std::optional<std::string> main;          // as typed; checked as the Browse button checks a file
  double wait_seconds = 300;                // for the boot loader's first request
  bool listen = false;                      // list the boot loaders that ask, answering none
  std::optional<std::string> devices_file;  // serve every listed MAC that asks
  // With --devices, as for a fleet: units served at once (none: all of them), the report file.
  std::optional<unsigned> jobs;
  std::string report_file;  // empty: no report file
};

struct DoctorOptions {
  Ipv4Address device = default_device_ip;
  Ipv4Address local = default_local_ip;
  std::optional<MacAddress> mac;  // checked only when given
};

struct FleetOptions {
  std::string devices_file;
  unsigned jobs = 8;
  std::string report_file;          // empty: no report file
  std::optional<std::string> main;  // for the rows without an image of their own
  std::optional<std::string> channel;
  Ipv4Address local = default_local_ip;
  double boot_timeout_seconds = 30;
};

int run_connect(const CommonOptions& options, Ipv4Address device);
int run_program(const CommonOptions& options, const ProgramOptions& program);
int run_recover(const CommonOptions& options, const RecoverOptions& recover);
int run_reset_ip(const CommonOptions& options, const MacAddress& mac);
int run_doctor(const CommonOptions& options, const DoctorOptions& doctor);
int run_fleet(const CommonOptions& options, const FleetOptions& fleet);

}  // namespace vexa::cli
