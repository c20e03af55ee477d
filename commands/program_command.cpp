/*
 * Carries out one firmware update from image files to a finished report. The images are read
 * first, then the chosen channel boards are programmed one after another over the command link,
 * and the main board's step comes last. A single ProgramReport is filled in along the way, partly
 * through BoardRows, which sends each change of a board to the front end and records it in the
 * report. The stop request is looked at before each chosen board, and a run it ends returns the
 * report as filled so far. The report's own queries then work out from it which boards still need
 * programming.
 */
#include "commands/program_command.h"

#include <cstdio>
#include <string>

#include "commands/elapsed_time.h"
#include "commands/mac_check.h"

namespace vexa::commands {
namespace {

// The format must hold exactly one %u. snprintf cuts a text longer than 63 characters rather than
// overrun the buffer; the ones used here are well below that.
std::string numbered(const char* format, unsigned number) {
  char text[64];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

// The status a channel board ends with: the download words its own refusals, the run words
// success and silence; a download stopped between two commands shows nothing new.
std::string_view channel_status(const link::DownloadOutcome& outcome) {
  if (!outcome.label.empty()) return outcome.label;
  if (outcome.result == link::DownloadResult::ok) return "DONE!";
  if (outcome.result == link::DownloadResult::no_reply) return "BRD_TIMEOUT";
  return {};
}

// Tells the front end each board's phase and end, and keeps what the board shows for the report.
class BoardRows {
 public:
  BoardRows(CommandEvents& events, ProgramReport& report) : events_(events), report_(report) {}

  void phase(unsigned board, BoardPhase phase) {
    events_.board_phase(board, phase);
    report_.boards[board].status = status_text(phase);
    // Only the updating phase marks a board as attempted, so a row that was merely cleared still
    // counts as never reached.
    if (phase == BoardPhase::updating) report_.boards[board].attempted = true;
  }
  void end(unsigned board, unsigned result, std::string_view status) {
    events_.board_end({board, result, status});
    // An empty status keeps the text of the last phase in the report, though the front end still
    // gets the event with the empty status.
    if (!status.empty()) report_.boards[board].status = status;
  }

 private:
  CommandEvents& events_;
  ProgramReport& report_;
};

// The run's copies of its images, read before any board is touched.
struct RunImages {
  std::shared_ptr<const ImageSnapshot> main;
  std::shared_ptr<const ImageSnapshot> channel;
  // Why the main image could not be read: the main board's boot ends this way.
  std::optional<netboot::BootReport> main_refused;
};

// A copy already taken wins, and the path is then not opened at all. The identity is filled in
// either way, with the path alone after a failed read, so the report can name the file. The
// outcome is written only when the file is read here, so look at its failure only after a null
// return.
std::shared_ptr<const ImageSnapshot> snapshot_of(const std::shared_ptr<const ImageSnapshot>& taken,
                                                 const std::filesystem::path& path,
                                                 ImageIdentity& identity, const LogSink& log,
                                                 SnapshotOutcome& outcome) {
  if (taken) {
    identity = taken->identity();
    return taken;
  }
  outcome = take_snapshot(path);
  identity = outcome.image ? outcome.image->identity() : ImageIdentity{path, 0, {}};
  if (!outcome.image && log) log("image: " + outcome.detail + "\n");
  return outcome.image;
}

// Only the images of the boards chosen are read: the others may not even exist here.
RunImages read_images(const ProgramRequest& request, const LogSink& log, ProgramReport& report) {
  RunImages images;
  if (request.boards.any_channel()) {
    SnapshotOutcome channel;
    images.channel = snapshot_of(request.channel_snapshot, request.channel_image,
                                 report.channel_image, log, channel);
  }
  if (!request.boards.main()) return images;
  SnapshotOutcome main;
  images.main =
      snapshot_of(request.main_snapshot, request.main_image, report.main_image, log, main);
  if (!images.main) {
    // The refusal is kept, not acted on here: the channel boards are still programmed, and the
    // main board's step reports it when its turn comes.
    images.main_refused = netboot::BootReport{netboot::BootResult::file_failed,
                                              netboot::boot_end_of(main.failure), 0, main.detail};
  }
  return images;
}

void program_channel_board(unsigned board, const ProgramRequest& request, const RunImages& images,
                           CommandEvents& events, BoardRows& rows, link::CommandLink& link,
                           const ProgramSettings& settings, const StopRequest* stop,
                           ProgramReport& report) {
  Clock& clock = *settings.clock;
  events.pane_text(Pane::message, numbered("Programming CHANNEL %u BOARD...", board + 1));
  const Stopwatch watch(clock);
  // Sampled before the first frame, as the reading after a time-out means something only against
  // one from before the download.
  const netboot::LocalLinkSample link_before = settings.sample_local_link(request.local);
  rows.phase(board, BoardPhase::updating);
  // Stays without a value when the image could not be read, which the download can tell from an
  // image of zero bytes. The span points into the run's copy, which outlives the call.
  std::optional<std::span<const std::uint8_t>> image;
  if (images.channel) image = images.channel->view();
  const link::DownloadOutcome outcome = link::download_channel_board(
      link, {request.device, image, board},
      [&events, board](unsigned position) { events.board_progress(board, position); }, stop);
  report.channels[board] = outcome.result;
  BoardRun& run = report.boards[board];
  run.place = outcome.place;
  if (outcome.result == link::DownloadResult::no_reply) {
    const netboot::LocalLinkSample link_after = settings.sample_local_link(request.local);
    run.link_lost = netboot::local_link_loss_between(link_before, link_after);
    // False means the second sample had no link state, so a missing loss is then no proof that the
    // link held.
    run.link_checked = link_after.state.has_value();
  }
  rows.end(board, link::code_of(outcome.result), channel_status(outcome));
  report.boards[board].duration = std::chrono::milliseconds(watch.milliseconds());
  events.pane_text(Pane::time, elapsed_text(watch.milliseconds()));
  if (outcome.result == link::DownloadResult::ok) {
    events.pane_text(Pane::message, numbered("CHANNEL %u BOARD Programmed Succesfully", board + 1));
  }
}

// The main board's step as this run serves it: from the image read before the first board.
MainBoardStep main_board_step(const ProgramRequest& request, const RunImages& images,
                              const ProgramSettings& settings,
                              std::optional<netboot::BootSockets> boot_sockets) {
  MainBoardStep step;
  step.boot.mac = request.mac;
  step.boot.local = request.local;
  step.boot.device = request.device;
  step.boot.snapshot = images.main;
  step.boot.image = request.main_image;
  step.boot.silence_limit = settings.boot_silence_limit;
  step.boot.ports = settings.boot_ports;
  step.boot.log = settings.log;
  step.refused = images.main_refused;
  step.server = settings.main_board_server;
  step.sockets = std::move(boot_sockets);
  return step;
}

}  // namespace

bool ProgramReport::programmed(unsigned board) const {
  // Results start out as ok, so without this test a main board the run never reached would pass as
  // programmed.
  if (!boards[board].attempted) return false;
  if (board == main_board) return main.result == netboot::BootResult::ok;
  return channels[board] == link::DownloadResult::ok;
}

BoardSelection ProgramReport::not_programmed() const {
  BoardSelection left;
  for (unsigned board = 0; board < board_count; ++board) {
    // With boards 0, 2 and 4 chosen and board 2 timed out, only 2 is left; board 1, never chosen,
    // is not listed.
    if (chosen.includes(board) && !programmed(board)) left.add(board);
  }
  return left;
}

bool ProgramReport::all_programmed() const {
  // The stop is tested apart from the boards, so a run cut short is not called complete whatever
  // their results say.
  return !stopped && not_programmed().empty();
}

ProgramReport run_program(const ProgramRequest& request, CommandEvents& events,
                          link::CommandLink& link, const ProgramSettings& settings,
                          const StopRequest* stop,
                          std::optional<netboot::BootSockets> boot_sockets) {
  Clock& clock = *settings.clock;
  ProgramReport report;
  report.chosen = request.boards;
  const RunImages images = read_images(request, settings.log, report);
  BoardRows rows(events, report);
  mac_check(request.mac, events);
  // All chosen rows are cleared before the first download, so none shows an earlier run's result
  // while it waits its turn.
  for (unsigned board = 0; board < board_count; ++board) {
    if (!request.boards.includes(board)) continue;
    events.board_progress(board, 0);
    rows.phase(board, BoardPhase::cleared);
  }

  for (unsigned board = 0; board < channel_board_count; ++board) {
    if (!request.boards.includes(board)) continue;
    if (raised(stop)) {
      report.stopped = true;
      return report;
    }
    program_channel_board(board, request, images, events, rows, link, settings, stop, report);
    // The pause also follows the last channel board, ahead of the main board's step. A stop raised
    // during a download or pause is seen by the next check, here or below the loop.
    clock.pause(pause_after_board, stop);
  }
  if (!request.boards.main()) return report;  // no trigger: the main board is left as it is
  if (raised(stop)) {
    report.stopped = true;
    return report;
  }

  // The sockets are given away here, so they cannot be used afterwards; on the earlier returns
  // they are released with the parameter.
  const MainBoardOutcome main = run_main_board_step(
      main_board_step(request, images, settings, std::move(boot_sockets)), events, clock, stop);
  report.main = main.boot;
  // Replaces the whole row, including the cleared status. The board counts as attempted even when
  // its image was refused, and the boot result then shows that it was not programmed.
  report.boards[main_board] = {true, std::string(main.status), main.duration, {}, {}, false};
  report.stopped = main.stopped;
  return report;
}

}  // namespace vexa::commands
