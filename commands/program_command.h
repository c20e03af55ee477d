#pragma once
// One complete firmware update: channel boards 1 to 4 through the command link, then the main
// board through its network boot loader. A failed board never stops the run; the closing box
// depends on the main board alone.

#include <array>
#include <chrono>

#include "app/file_selection.h"
#include "display/display_operations.h"
#include "link/command_link.h"
#include "netboot/boot_server.h"
#include "platform/stop_request.h"

namespace vexa::commands {

inline constexpr unsigned channel_board_count = 4;

struct ProgramSettings {
  // The pause after each channel board, which gives the board time to restart.
  std::chrono::milliseconds pause_after_board{1000};
  std::chrono::milliseconds boot_silence_limit = netboot::default_silence_limit;
  netboot::BootPorts boot_ports;  // the protocol's own; other values only for tests
  LogSink log;                    // the boot server's diagnostic lines
};

struct ProgramReport {
  std::array<unsigned, channel_board_count> channels{};  // download results (0 = programmed)
  netboot::BootResult main = netboot::BootResult::ok;    // boot server result
  bool main_attempted = false;
  bool stopped = false;  // the stop request ended the run early
  bool all_programmed() const;
};

// The Program button (control 1011). Reads the MAC and address fields through `display`, uses the
// open command link for the channel boards, and reads `stop` between boards, during the pauses
// and inside the download and the boot server.
ProgramReport run_program(DisplayOperations& display, link::CommandLink& link,
                          const ImagePaths& images, const ProgramSettings& settings,
                          const StopRequest* stop);

}  // namespace vexa::commands
