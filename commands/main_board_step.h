#pragma once
// The main board's part of an update, written once for Program and for recover: the MAIN row
// marked as being updated, the image served through the network boot loader, and the end shown
// with the same words and boxes whichever command served it.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "display/command_events.h"
#include "netboot/boot_server.h"
#include "netboot/boot_sockets.h"
#include "platform/clock.h"
#include "platform/image_snapshot.h"
#include "platform/stop_request.h"

namespace vexa::commands {

// Serves the main board's image for a run and says how the boot ended.
using MainBoardServer =
    std::function<netboot::BootReport(const netboot::BootServerConfig&, const StopRequest*)>;

struct MainBoardStep {
  // What the boot server is told; the step sets its progress sink to the MAIN row's bar.
  netboot::BootServerConfig boot;
  // How the boot ended before it began (a main image that could not be read): nothing is served.
  std::optional<netboot::BootReport> refused;
  // When empty, a boot server of the step's own serves the board, on `sockets` when given (the
  // pre-flight's) or on sockets it opens; a fleet hands in its shared server.
  MainBoardServer server;
  std::optional<netboot::BootSockets> sockets;
  // The message pane tells whose boot loader the boot waits for and the seconds left (a long
  // wait, Recover's, in the dialog).
  bool show_wait = false;
};

struct MainBoardOutcome {
  netboot::BootReport boot;
  std::chrono::milliseconds duration{0};  // from the row's "Updating..." to the boot's end
  bool stopped = false;                   // the stop request ended the boot
  std::string_view status;                // what the MAIN row ended with: "DONE!" or "ERROR"
};

// The box a main board's boot that ended this way shows (caption "Error", owned by no window);
// none after the last ACK, a stop, or an end the operator cannot act on.
std::optional<Box> boot_end_box(netboot::BootEnd end);

// The diagnostic log's line of what the main board got: the image, once the board acknowledged
// its last block; otherwise how many of its blocks the board acknowledged and how the boot ended.
//   "main image sent: VEXAmain1.bin, 250000 bytes, SHA-256 ..."
//   "main image not sent whole: 0 of 489 blocks acknowledged (VEXAmain1.bin, 250000 bytes,
//    SHA-256 ...); the boot ended: stopped"
std::string main_image_log_line(const ImageIdentity& image, const netboot::BootReport& boot);

// The message pane while a boot waits for its board's boot loader:
//   "Waiting for the boot loader of 12-34-56-78-9A-BC: 287 s left"
std::string waiting_text(std::string_view mac, std::chrono::seconds left);

// Runs the step on the calling thread: "Programming MAIN BOARD...", the row at 1 and updating,
// the boot, then either the end's box and "ERROR", or "DONE!", the time taken, "MAIN BOARD
// Programmed Succesfully" and "Code Download Successful". `clock` times the boot.
MainBoardOutcome run_main_board_step(MainBoardStep step, CommandEvents& events, Clock& clock,
                                     const StopRequest* stop);

}  // namespace vexa::commands
