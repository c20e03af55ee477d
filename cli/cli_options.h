#pragma once
// The sub-commands and what the command line gives them, already checked: a MAC that read as
// six bytes, addresses that read as IPv4, a boot time-out within its range.

#include <optional>
#include <string>

#include "cli/command_output.h"
#include "netboot/boot_trigger.h"

namespace vexa::cli {

struct ProgramOptions {
  netboot::MacAddress mac{};
  std::string device_ip;
  std::string local_ip;
  std::optional<std::string> main;  // as typed; checked as the Browse button checks a file
  std::optional<std::string> channel;
  double boot_timeout_seconds = 30;
};

struct DoctorOptions {
  std::string device_ip;
  std::string local_ip;
  std::optional<netboot::MacAddress> mac;  // checked only when given
};

int run_connect(const CommonOptions& options, const std::string& device_ip);
int run_program(const CommonOptions& options, const ProgramOptions& program);
int run_reset_ip(const CommonOptions& options, const netboot::MacAddress& mac);
int run_doctor(const CommonOptions& options, const DoctorOptions& doctor);

}  // namespace vexa::cli
