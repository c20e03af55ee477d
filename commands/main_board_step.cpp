/*
 * Runs a main board's network boot and reports it to the front end through CommandEvents.
 * run_main_board_step() hooks the MAIN row and the message pane onto the boot's callbacks, lets
 * serve() pick who serves, then turns the BootReport into the row's end, a box and the returned
 * outcome. The call blocks until serve() returns.
 */
#include "commands/main_board_step.h"

#include <utility>

#include "commands/boot_box_texts.h"
#include "commands/elapsed_time.h"
#include "commands/fleet_reason.h"
#include "netboot/tftp.h"
#include "platform/mac_address.h"

namespace vexa::commands {
namespace {

netboot::BootReport serve(MainBoardStep& step, const StopRequest* stop) {
  // A refusal comes first, so that no server is called and no sockets are used; its report then
  // takes the same path as that of a boot that ran.
  if (step.refused) return *step.refused;
  if (step.server) return step.server(step.boot, stop);
  // The sockets move into the boot server, so a step can be served only once.
  return netboot::run_boot_server(step.boot, stop, std::move(step.sockets));
}

}  // namespace

std::optional<Box> boot_end_box(netboot::BootEnd end) {
  const std::optional<std::string_view> text = boot_box::end_text(end);
  if (!text) return std::nullopt;
  return Box{"Error", *text, MessageIcon::error, MessageOwner::none};
}

std::string main_image_log_line(const ImageIdentity& image, const netboot::BootReport& boot) {
  if (boot.result == netboot::BootResult::ok) return "main image sent: " + describe(image) + "\n";
  const std::string_view end =
      boot.end == netboot::BootEnd::stopped ? "stopped" : boot_end_reason(boot.end);
  // 250000 bytes make 488 full TFTP blocks of 512 and one of 144, hence "of 489".
  return "main image not sent whole: " + std::to_string(boot.acknowledged_blocks) + " of " +
         std::to_string(netboot::tftp::block_count(image.size)) + " blocks acknowledged (" +
         describe(image) + "); the boot ended: " + std::string(end) + "\n";
}

std::string waiting_text(std::string_view mac, std::chrono::seconds left) {
  return "Waiting for the boot loader of " + std::string(mac) + ": " +
         std::to_string(left.count()) + " s left";
}

MainBoardOutcome run_main_board_step(MainBoardStep step, CommandEvents& events, Clock& clock,
                                     const StopRequest* stop) {
  events.pane_text(Pane::message, "Programming MAIN BOARD...");
  events.board_progress(main_board, 1);
  const Stopwatch watch(clock);
  events.board_phase(main_board, BoardPhase::updating);
  // Replaces any sink the caller set. events is held by reference and must outlive the boot.
  step.boot.progress = [&events](unsigned position) {
    events.board_progress(main_board, position);
  };
  if (step.show_wait) {
    // The address is copied into the callback as text; an empty left puts the ordinary message
    // back.
    step.boot.wait_left =
        [&events, mac = hyphenated(step.boot.mac)](std::optional<std::chrono::seconds> left) {
          events.pane_text(Pane::message,
                           left ? waiting_text(mac, *left) : "Programming MAIN BOARD...");
        };
  }

  MainBoardOutcome outcome;
  outcome.boot = serve(step, stop);
  outcome.duration = std::chrono::milliseconds(watch.milliseconds());
  // Both must hold: a boot that ends as stopped while the request is not raised does not count
  // here.
  outcome.stopped = outcome.boot.result == netboot::BootResult::stopped && raised(stop);
  const unsigned result = netboot::code_of(outcome.boot.result);
  if (outcome.boot.result != netboot::BootResult::ok) {
    // Some ends have no box; the row still ends with "ERROR".
    if (const std::optional<Box> box = boot_end_box(outcome.boot.end)) events.box(*box);
    outcome.status = "ERROR";
    events.board_end({main_board, result, outcome.status});
    return outcome;
  }
  outcome.status = "DONE!";
  events.board_end({main_board, result, outcome.status});
  events.pane_text(Pane::time, elapsed_text(watch.milliseconds()));
  events.pane_text(Pane::message, "MAIN BOARD Programmed Succesfully");
  events.box({"Program", "Code Download Successful", MessageIcon::information});
  return outcome;
}

}  // namespace vexa::commands
