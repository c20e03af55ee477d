/*
 * Updates many devices in parallel while sharing one boot server and one copy of each image. The
 * run first takes a snapshot of every image, then hands the units to a pool, where each unit
 * checks its images, opens its own command link and goes through the ordinary device update. Only
 * the main board step is redirected, to the shared server. Live progress goes to the observer
 * through a locking wrapper, while the record of each unit is built from the typed report that the
 * update returns.
 */
#include "commands/fleet_command.h"

#include <algorithm>
#include <map>

#include "commands/fleet_reason.h"
#include "commands/locked_fleet_observer.h"
#include "commands/preflight.h"
#include "commands/unit_pool.h"
#include "commands/update_device.h"
#include "link/command_link.h"
#include "netboot/shared_boot_server.h"
#include "platform/image_snapshot.h"

namespace vexa::commands {
namespace {

namespace fs = std::filesystem;

// Strips a whole run of trailing CR and LF, so "abc\r\n" becomes "abc". The result is a view into
// the caller's text and lives no longer than that text.
std::string_view without_line_feed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// What one unit's run tells its front end: the running message and the bars go to the
// observer. Everything a record needs comes from the run's typed report instead.
class UnitEvents final : public CommandEvents {
 public:
  UnitEvents(std::size_t unit, FleetObserver& observer) : unit_(unit), observer_(observer) {}

  void board_phase(unsigned board, BoardPhase phase) override {
    if (phase == BoardPhase::updating) observer_.unit_board(unit_, board);
  }
  // Only a bar that moves is told: the observer is shared by every unit, behind one lock.
  void board_progress(unsigned board, unsigned position) override {
    // Board and position are compared together, so the same position on the next board still gets
    // through.
    if (board == last_board_ && position == last_position_) return;
    last_board_ = board;
    last_position_ = position;
    observer_.unit_progress(unit_, board, position);
  }
  void board_end(const BoardEnd&) override {}
  void pane_text(Pane pane, std::string_view text) override {
    if (pane == Pane::message) observer_.unit_phase(unit_, text);
  }
  void box(const Box&) override {}

 private:
  std::size_t unit_;
  FleetObserver& observer_;
  // As board_count is no board's index, the first report passes the filter even for board 0 at
  // position 0.
  unsigned last_board_ = board_count;  // none yet
  unsigned last_position_ = 0;
};

// The state shared by all units of one run. Request and settings are held by reference and must
// outlive it. Units have to reach the front end through observer_, the locked wrapper, or its
// calls could overlap.
class FleetRun {
 public:
  FleetRun(const FleetRequest& request, netboot::BootSockets sockets, FleetObserver& observer,
           const FleetSettings& settings, const StopRequest* stop)
      : request_(request),
        observer_(observer),
        settings_(settings),
        stop_(stop),
        server_(std::move(sockets), request.local, settings.trigger_port) {}

  FleetSummary run();

 private:
  UnitReport update(std::size_t unit);
  void program(std::size_t unit, UnitReport& report);
  // With diagnostics off the sink is empty. Otherwise it captures this, so it must not be called
  // once the FleetRun is gone.
  LogSink log_of(std::size_t unit) {
    if (!settings_.diagnostics) return {};
    return [this, unit](std::string_view line) {
      observer_.diagnostic(unit, without_line_feed(line));
    };
  }

  const FleetRequest& request_;
  LockedObserver observer_;
  const FleetSettings& settings_;
  const StopRequest* stop_;
  // Each image read once for every device that uses it.
  std::map<fs::path, SnapshotOutcome> main_images_;
  // Both maps are filled before the first unit starts and only read afterwards, which lets the
  // units share them without a lock.
  std::map<fs::path, SnapshotOutcome> channel_images_;
  netboot::SharedBootServer server_;
};

FleetSummary FleetRun::run() {
  // Each image once, whatever the number of devices that use it.
  for (const FleetDevice& device : request_.devices) {
    if (!main_images_.contains(device.main_image)) {
      main_images_.emplace(device.main_image, take_snapshot(device.main_image));
    }
    if (!channel_images_.contains(device.channel_image)) {
      channel_images_.emplace(device.channel_image, take_snapshot(device.channel_image));
    }
  }
  // Zero jobs would start nothing, so 0 becomes 1; a request above the boot server's limit is cut
  // down to that limit.
  const unsigned jobs = std::clamp<unsigned>(request_.jobs, 1, max_fleet_jobs());
  return run_units(
      request_.devices.size(), jobs, [this](std::size_t unit) { return update(unit); }, observer_);
}

// Yields a report for every unit, including one that never begins. Only a unit that passes all the
// checks here is announced with unit_started, so a front end can receive a final report for a unit
// it never saw start.
UnitReport FleetRun::update(std::size_t unit) {
  const FleetDevice& device = request_.devices[unit];
  UnitReport report;
  report.unit = unit;
  report.started = std::chrono::system_clock::now();
  const SnapshotOutcome& main = main_images_.at(device.main_image);
  const SnapshotOutcome& channel = channel_images_.at(device.channel_image);
  if (main.image) report.main_sha256 = main.image->sha256;
  if (channel.image) report.channel_sha256 = channel.image->sha256;
  // The outcome keeps its default, stopped, so only the reason is set. The later branches rely on
  // their order: both images must be known to exist before their bytes are looked at.
  if (raised(stop_)) {
    report.reason = "stopped before it began";
  } else if (!main.image || !channel.image) {
    report.outcome = UnitOutcome::failed;
    report.reason = !main.image ? main.detail : channel.detail;
  } else if (main.image->bytes.empty()) {
    report.outcome = UnitOutcome::failed;
    report.reason = empty_main_image_reason(device.main_image);
  } else if (channel.image->bytes.empty()) {
    report.outcome = UnitOutcome::failed;
    report.reason = empty_channel_image_reason(device.channel_image);
  } else {
    observer_.unit_started(unit);
    program(unit, report);
  }
  report.ended = std::chrono::system_clock::now();
  return report;
}

// Runs the update of one device and copies its result into the report, leaving the times and image
// hashes that update() sets.
void FleetRun::program(std::size_t unit, UnitReport& report) {
  const FleetDevice& device = request_.devices[unit];
  link::CommandLink link(log_of(unit), settings_.link_port);
  UnitEvents events(unit, observer_);
  UpdateSettings settings;
  settings.preflight = false;  // done once for the whole fleet
  settings.unjudged_bootp_rules = settings_.unjudged_bootp_rules;
  settings.program.boot_silence_limit = settings_.boot_silence_limit;
  settings.program.log = log_of(unit);
  // Replaces the main board's own server with the shared one, whose ports are bound once for the
  // run. The board's image is only a view, so the snapshot behind it must stay alive until boot
  // returns.
  settings.program.main_board_server = [this](const netboot::BootServerConfig& config,
                                              const StopRequest* stop) {
    netboot::BootBoard board;
    board.rules = {config.mac, config.device, config.silence_limit};
    board.image = config.snapshot->view();
    board.progress = config.progress;
    board.log = config.log;
    return server_.boot(board, stop);
  };
  // The snapshots are passed along with the paths, so the update works on the same bytes whose
  // hashes are in the report.
  const ProgramRequest request{device.mac,
                               device.address,
                               request_.local,
                               device.main_image,
                               device.channel_image,
                               main_images_.at(device.main_image).image,
                               channel_images_.at(device.channel_image).image};
  const UpdateReport done = update_device(request, events, link, settings, stop_);
  link.close();

  const ProgramReport& run = done.program;
  for (unsigned board = 0; board < channel_board_count; ++board) {
    // A board the run never reached has no result.
    if (run.boards[board].attempted) {
      report.boards[board] = {link::code_of(run.channels[board]), run.boards[board].duration};
    }
  }
  if (run.main_attempted()) {
    report.boards[main_board] = {netboot::code_of(run.main.result),
                                 run.boards[main_board].duration};
  }
  report.blocks_resent = run.main.resent_blocks;
  // A device that was not found counts as failed, unless a stop was raised: the search may then
  // have been cut short, so the unit counts as stopped. For other stages the run's own stopped
  // flag decides, so a stop raised after a finished update does not undo its success.
  report.outcome = done.ok() ? UnitOutcome::done
                   : done.stage == UpdateStage::no_device
                       ? (raised(stop_) ? UnitOutcome::stopped : UnitOutcome::failed)
                   : run.stopped ? UnitOutcome::stopped
                                 : UnitOutcome::failed;
  report.reason = unit_reason(done, request);
}

}  // namespace

std::string_view outcome_name(UnitOutcome outcome) {
  switch (outcome) {
    case UnitOutcome::done:
      return "done";
    case UnitOutcome::failed:
      return "failed";
    case UnitOutcome::stopped:
      break;
  }
  return "stopped";
}

unsigned max_fleet_jobs() {
  return static_cast<unsigned>(netboot::max_boards_at_once);
}

FleetSummary run_fleet(const FleetRequest& request, netboot::BootSockets sockets,
                       FleetObserver& observer, const FleetSettings& settings,
                       const StopRequest* stop) {
  // The temporary lasts until run() has returned its summary, then releases the server and the
  // snapshots.
  return FleetRun(request, std::move(sockets), observer, settings, stop).run();
}

}  // namespace vexa::commands
