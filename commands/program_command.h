#pragma once
// One complete firmware update of a connected device: channel boards 1 to 4 through the command
// link, then the main board through its network boot loader. A failed board never stops the run;
// the closing box depends on the main board alone.

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/board_selection.h"
#include "commands/main_board_step.h"
#include "display/command_events.h"
#include "link/channel_download.h"
#include "link/command_link.h"
#include "netboot/boot_server.h"
#include "netboot/local_link_watch.h"
#include "platform/clock.h"
#include "platform/firewall_rules.h"
#include "platform/image_snapshot.h"
#include "platform/ipv4_address.h"
#include "platform/stop_request.h"

namespace vexa::commands {

inline constexpr unsigned channel_board_count = 4;
// The pause after each channel board, which gives the board time to restart before the link
// carries the next one's commands.
inline constexpr std::chrono::milliseconds pause_after_board{1000};

// What the operator asked for, as the front end read it: the dialog's fields and chosen images,
// the command line's options, or a row of a fleet's devices file.
struct ProgramRequest {
  MacAddress mac{};
  Ipv4Address device;  // the connected device, and the address its main board boots with
  Ipv4Address local;   // this host's address on the device's network
  std::filesystem::path main_image;
  std::filesystem::path channel_image;
  // The images as already read for this run (the pre-flight's copies, or a fleet's shared ones).
  // An image without one is read when the run begins, before the first board; every board is
  // served from that one copy whatever happens to the file afterwards.
  std::shared_ptr<const ImageSnapshot> main_snapshot;
  std::shared_ptr<const ImageSnapshot> channel_snapshot;
  // The boards to update; the others get no frame, no trigger and no event, and their images are
  // not read (a run of the main board alone needs no channel image, and the reverse).
  BoardSelection boards = BoardSelection::all();
};

struct ProgramSettings {
  std::chrono::milliseconds boot_silence_limit = netboot::default_silence_limit;
  netboot::BootPorts boot_ports;  // the protocol's own; other values only for tests
  LogSink log;                    // the boot server's diagnostic lines
  // Times each board and takes the pauses between them; it must outlive the run.
  Clock* clock = &system_clock();
  // When empty, a boot server of the run's own serves the main board, on the sockets handed to
  // run_program or on sockets it opens; a fleet hands in its shared server.
  MainBoardServer main_board_server;
  // Looks at this host's side of the link, around each channel board: a time-out is told apart
  // from a pulled cable by it.
  netboot::LocalLinkWatch::Sampler sample_local_link = netboot::sample_local_link;
};

// One board's part of a run as the operator saw it.
struct BoardRun {
  bool attempted = false;
  std::string status;  // what its status showed at the end ("DONE!", "ERR_PGM02", "Updating...")
  std::chrono::milliseconds duration{0};
  // A channel board's: where its download ended, and, after a time-out, whether this host's link
  // dropped meanwhile (link_checked: whether that could be told at all).
  link::DownloadPlace place{};
  std::optional<netboot::LocalLinkLoss> link_lost{};
  bool link_checked = false;
};

struct ProgramReport {
  std::array<link::DownloadResult, channel_board_count> channels{};  // ok = programmed
  netboot::BootReport main{netboot::BootResult::ok, netboot::BootEnd::running, 0, {}};
  std::array<BoardRun, board_count> boards{};     // channel boards 1..4, then the main board
  bool stopped = false;                           // the stop request ended the run early
  BoardSelection chosen = BoardSelection::all();  // the boards the run was asked to update
  // The images the run served (or would have served): each board got these bytes or none.
  ImageIdentity main_image;
  ImageIdentity channel_image;
  // What the pre-flight could not judge of the firewall that may drop the BOOTP request.
  std::vector<FirewallFinding> unjudged_bootp_rules;
  bool main_attempted() const { return boards[main_board].attempted; }
  // Every board chosen was programmed (all five for a full update).
  bool all_programmed() const;
  // The chosen boards that were not programmed: failed, stopped or never reached.
  BoardSelection not_programmed() const;
  // A board of the run that was programmed.
  bool programmed(unsigned board) const;
};

// Program on a connected device. Uses the open command link for the channel boards, and reads
// `stop` between boards, during the pauses and inside the download and the boot server. The
// boot server runs on `boot_sockets` when the pre-flight bound them (see preflight.h), so the
// ports it found free are still this run's; otherwise it opens its own.
ProgramReport run_program(const ProgramRequest& request, CommandEvents& events,
                          link::CommandLink& link, const ProgramSettings& settings,
                          const StopRequest* stop,
                          std::optional<netboot::BootSockets> boot_sockets = std::nullopt);

}  // namespace vexa::commands
