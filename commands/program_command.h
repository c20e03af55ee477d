#pragma once
// One complete firmware update: channel boards 1 to 4 through the command link, then the main
// board through its network boot loader. A failed board never stops the run; the closing box
// depends on the main board alone.

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "display/control_ids.h"
#include "display/display_operations.h"
#include "link/channel_download.h"
#include "link/command_link.h"
#include "netboot/boot_server.h"
#include "platform/clock.h"
#include "platform/stop_request.h"

namespace vexa::commands {

inline constexpr unsigned channel_board_count = 4;
// The pause after each channel board, which gives the board time to restart before the link
// carries the next one's commands.
inline constexpr std::chrono::milliseconds pause_after_board{1000};

// What the operator asked for, as the front end read it: the dialog's fields and chosen images,
// or the command line's options.
struct ProgramRequest {
  std::string mac;        // the MAC text, read as the MAC check scans it
  std::string device_ip;  // dotted decimal: the connected device, and the address it boots with
  std::string local_ip;   // dotted decimal: this host's address on the device's network
  std::filesystem::path main_image;
  std::filesystem::path channel_image;
};

struct ProgramSettings {
  std::chrono::milliseconds boot_silence_limit = netboot::default_silence_limit;
  netboot::BootPorts boot_ports;  // the protocol's own; other values only for tests
  LogSink log;                    // the boot server's diagnostic lines
  // Times each board and takes the pauses between them; it must outlive the run.
  Clock* clock = &system_clock();
  // Serves the main board's image. When empty, a boot server of the run's own does, on the
  // sockets handed to run_program or on sockets it opens; a fleet hands in its shared server.
  std::function<netboot::BootResult(const netboot::BootServerConfig&, DisplayOperations&,
                                    const StopRequest*)>
      main_board_server;
};

struct ProgramReport {
  std::array<link::DownloadResult, channel_board_count> channels{};  // ok = programmed
  netboot::BootResult main = netboot::BootResult::ok;                // boot server result
  bool main_attempted = false;
  bool stopped = false;  // the stop request ended the run early
  // How long each board took, channel boards 1..4 then the main board; 0 when not attempted.
  std::array<std::chrono::milliseconds, board_count> durations{};
  bool all_programmed() const;
};

// The Program button (control 1011). Uses the open command link for the channel boards, and
// reads `stop` between boards, during the pauses and inside the download and the boot server.
// The boot server runs on `boot_sockets` when the pre-flight bound them (see preflight.h), so
// the ports it found free are still this run's; otherwise it opens its own.
ProgramReport run_program(const ProgramRequest& request, DisplayOperations& display,
                          link::CommandLink& link, const ProgramSettings& settings,
                          const StopRequest* stop,
                          std::optional<netboot::BootSockets> boot_sockets = std::nullopt);

}  // namespace vexa::commands
