/*
 * Recovers a list of main boards over one shared boot server. The constructor snapshots the images
 * before a unit begins; run() then has run_units call serve() for each device, serve() boots its
 * board through the server, and judge() turns the boot's end into an outcome and a reason.
 * Concurrent units share the server, the locked observer and the image map, which is not changed
 * after construction, so they look images up without a lock.
 */
#include "commands/recover_fleet.h"

#include <algorithm>
#include <map>

#include "commands/locked_fleet_observer.h"
#include "commands/preflight.h"
#include "commands/run_reason.h"
#include "commands/unit_pool.h"
#include "netboot/shared_boot_server.h"
#include "platform/image_snapshot.h"

namespace vexa::commands {
namespace {

// Returns a view into the caller's text, not a copy, so it is valid only as long as that text.
// "ready\r\n" becomes "ready", and a text of nothing but line ends becomes empty.
std::string_view without_line_feed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

class RecoverFleetRun {
 public:
  RecoverFleetRun(const RecoverFleetRequest& request, netboot::BootSockets sockets,
                  FleetObserver& observer, const RecoverFleetSettings& settings,
                  const StopRequest* stop)
      : request_(request),
        observer_(observer),
        stop_(stop),
        server_(std::move(sockets), request.local, settings.trigger_port),
        silence_limit_(settings.boot_silence_limit) {
    // Each image once, for every device that uses it.
    for (const FleetDevice& device : request.devices) {
      // Testing first keeps take_snapshot from reading a file again for each device that shares
      // it, since emplace's arguments are evaluated even when the key exists. A failed snapshot is
      // stored as well, so a bad image fails just the devices that name it.
      if (!images_.contains(device.main_image))
        images_.emplace(device.main_image, take_snapshot(device.main_image));
    }
  }

  FleetSummary run() {
    // Up to `jobs` devices wait at the same time, never more than the server watches at once.
    const unsigned jobs = std::clamp<unsigned>(request_.jobs, 1, max_fleet_jobs());
    // With 0 jobs requested the clamp gives 1, so the units still run.
    return run_units(
        request_.devices.size(), jobs, [this](std::size_t unit) { return serve(unit); }, observer_);
  }

 private:
  UnitReport serve(std::size_t unit) {
    const FleetDevice& device = request_.devices[unit];
    UnitReport report;
    report.unit = unit;
    report.started = std::chrono::system_clock::now();
    // at() finds an entry for every unit, because the constructor walked the same device list.
    const SnapshotOutcome& image = images_.at(device.main_image);
    if (image.image) report.main_sha256 = image.image->sha256;
    // Checked ahead of the image, so after a stop a waiting unit is reported as stopped even when
    // its image is also unreadable.
    if (raised(stop_)) {
      report.reason = "stopped before it began";
    } else if (!image.image) {
      report.outcome = UnitOutcome::failed;
      report.reason = image.detail;
    } else if (image.image->bytes.empty()) {
      report.outcome = UnitOutcome::failed;
      report.reason = empty_main_image_reason(device.main_image);
    } else {
      observer_.unit_started(unit);
      observer_.unit_phase(unit, "Waiting for the MAIN BOARD's boot loader...");
      observer_.unit_board(unit, main_board);
      netboot::BootBoard board;
      board.rules = {device.mac, device.address, silence_limit_, request_.wait, true};
      board.image = image.image->view();
      board.progress = [this, unit](unsigned position) {
        observer_.unit_progress(unit, main_board, position);
      };
      board.log = [this, unit](std::string_view line) {
        observer_.diagnostic(unit, without_line_feed(line));
      };
      // The steady clock times the boot, so a change of the system time cannot distort the
      // duration; started and ended are wall-clock times for the record.
      const auto watch = std::chrono::steady_clock::now();
      const netboot::BootReport boot = server_.boot(board, stop_);
      report.boards[main_board] = {netboot::code_of(boot.result),
                                   std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - watch)};
      report.blocks_resent = boot.resent_blocks;
      judge(device, *image.image, boot, report);
    }
    report.ended = std::chrono::system_clock::now();
    return report;
  }

  void judge(const FleetDevice& device, const ImageSnapshot& image, const netboot::BootReport& boot,
             UnitReport& report) {
    if (boot.result == netboot::BootResult::ok) {
      report.outcome = UnitOutcome::done;
      return;
    }
    if (boot.end == netboot::BootEnd::gave_up) {
      report.outcome = UnitOutcome::stopped;  // not finished: it never asked
      report.reason = std::string(no_request_reason);
      return;
    }
    if (boot.end == netboot::BootEnd::stopped) {
      report.outcome = UnitOutcome::stopped;
      report.reason = "stopped";
      return;
    }
    // recover_reasons gives nothing unless the stage is served, and a new RecoverReport starts as
    // preflight_failed, so the stage has to be set here.
    RecoverReport recovered;
    recovered.stage = RecoverStage::served;
    recovered.boot = boot;
    recovered.main_image = image.identity();
    const RecoverRequest asked{device.mac, device.address, request_.local, device.main_image,
                               request_.wait};
    report.outcome = UnitOutcome::failed;
    report.reason = joined_reasons(recover_reasons(recovered, asked));
    // A boot can fail with no reason found, for example when BOOTP was not answered, no link was
    // lost and no other board was heard; the result code then keeps the failure from going
    // unexplained.
    if (report.reason.empty())
      report.reason = "the boot ended with result " + std::to_string(netboot::code_of(boot.result));
  }

  // A reference, so the caller's request must outlive the run.
  const RecoverFleetRequest& request_;
  LockedObserver observer_;
  const StopRequest* stop_;
  netboot::SharedBootServer server_;
  std::chrono::milliseconds silence_limit_;
  std::map<std::filesystem::path, SnapshotOutcome> images_;
};

}  // namespace

FleetSummary run_recover_fleet(const RecoverFleetRequest& request, netboot::BootSockets sockets,
                               FleetObserver& observer, const RecoverFleetSettings& settings,
                               const StopRequest* stop) {
  RecoverFleetRun run(request, std::move(sockets), observer, settings, stop);
  return run.run();
}

}  // namespace vexa::commands
