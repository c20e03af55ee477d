#pragma once
// The sub-commands and what the command line gives them, already checked: a MAC that read as
// six bytes, addresses that read as IPv4, a boot time-out within its range.

#include <optional>
#include <string>

#include "cli/command_output.h"
#include "platform/mac_address.h"

namespace vexa::cli {

struct ProgramOptions {
  MacAddress mac{};
  std::string device_ip;
  std::string local_ip;
  std::optional<std::string> main;  // as typed; checked as the Browse button checks a file
  std::optional<std::string> channel;
  double boot_timeout_seconds = 30;
};

struct RecoverOptions {
  std::optional<MacAddress> mac;  // required unless --listen or --devices
  std::string device_ip;
  std::string local_ip;
  std::optional<std::string> main;          // as typed; checked as the Browse button checks a file
  double wait_seconds = 300;                // for the boot loader's first request
  bool listen = false;                      // list the boot loaders that ask, answering none
  std::optional<std::string> devices_file;  // serve every listed MAC that asks
};

struct DoctorOptions {
  std::string device_ip;
  std::string local_ip;
  std::optional<MacAddress> mac;  // checked only when given
};

struct FleetOptions {
  std::string devices_file;
  unsigned jobs = 8;
  std::string report_file;          // empty: no report file
  std::optional<std::string> main;  // for the rows without an image of their own
  std::optional<std::string> channel;
  std::string local_ip;
  double boot_timeout_seconds = 30;
};

int run_connect(const CommonOptions& options, const std::string& device_ip);
int run_program(const CommonOptions& options, const ProgramOptions& program);
int run_recover(const CommonOptions& options, const RecoverOptions& recover);
int run_reset_ip(const CommonOptions& options, const MacAddress& mac);
int run_doctor(const CommonOptions& options, const DoctorOptions& doctor);
int run_fleet(const CommonOptions& options, const FleetOptions& fleet);

}  // namespace vexa::cli
