#pragma once
// What the sub-commands share, and the exit status contract.

#include <memory>
#include <optional>
#include <string>

#include "cli/console_display.h"
#include "platform/stop_request.h"

namespace vexa::cli {

namespace exit_status {
inline constexpr int ok = 0;
inline constexpr int failed = 1;
inline constexpr int usage = 2;
inline constexpr int stopped = 130;  // SIGINT, as a shell reports it
}  // namespace exit_status

struct CommonOptions {
  bool json = false;
};

// Raised by SIGINT; the handler only sets the flag, the command ends at its next check.
StopRequest& interrupt_request();
void install_interrupt_handler();

// The sink for this run: JSON lines with --json, live bars on a terminal, plain lines otherwise.
std::unique_ptr<EventSink> make_sink(const CommonOptions& options);

struct ProgramOptions {
  std::string mac;
  std::string device_ip;
  std::string local_ip;
  std::optional<std::string> main;
  std::optional<std::string> channel;
  double boot_timeout_seconds = 30;
};

int run_connect(const CommonOptions& options, const std::string& device_ip);
int run_program(const CommonOptions& options, const ProgramOptions& program);
int run_reset_ip(const CommonOptions& options, const std::string& mac);

}  // namespace vexa::cli
