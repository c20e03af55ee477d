#include "commands/program_command.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "commands/elapsed_time.h"
#include "commands/mac_check.h"
#include "display/control_ids.h"

namespace vexa::commands {
namespace {

bool raised(const StopRequest* stop) {
  return stop != nullptr && stop->is_raised();
}

Ipv4Address address_of(const std::string& text) {
  // The fields always hold four numbers; a text that is no address is passed on as 0.0.0.0.
  return Ipv4Address::parse(text).value_or(Ipv4Address::any());
}

std::string numbered(const char* format, unsigned number) {
  char text[64];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

// The box a boot that ended this way shows: none after the last ACK, a stop request, a short
// image or a socket library that did not start.
void show_boot_end_box(netboot::BootEnd end, DisplayOperations& display) {
  std::string_view text;
  switch (end) {
    case netboot::BootEnd::image_unreadable:
      text = "File not found!";
      break;
    case netboot::BootEnd::image_too_big:
      text = "Image file is larger than 4 GiB!\n";
      break;
    case netboot::BootEnd::no_memory:
      text = "Cannot allocate memory for file\n";
      break;
    case netboot::BootEnd::sockets_failed:
      text = "Check host IP Address!\n";
      break;
    case netboot::BootEnd::gave_up:
      text = "Check the MAC Address of the device!";
      break;
    case netboot::BootEnd::fell_silent:
      text = "The main board stopped answering.\n";
      break;
    default:
      return;
  }
  display.message_box(text, "Error", MessageIcon::error, MessageOwner::none);
}

}  // namespace

bool ProgramReport::all_programmed() const {
  return !stopped && main_attempted && main == netboot::BootResult::ok &&
         std::all_of(channels.begin(), channels.end(),
                     [](link::DownloadResult r) { return r == link::DownloadResult::ok; });
}

ProgramReport run_program(const ProgramRequest& request, DisplayOperations& display,
                          link::CommandLink& link, const ProgramSettings& settings,
                          const StopRequest* stop,
                          std::optional<netboot::BootSockets> boot_sockets) {
  Clock& clock = *settings.clock;
  ProgramReport report;
  const netboot::MacAddress mac = mac_check(request.mac, display);
  const Ipv4Address local = address_of(request.local_ip);
  const Ipv4Address device = address_of(request.device_ip);
  for (unsigned board = 0; board < board_count; ++board) {
    display.set_progress(board, 0);
    display.set_status_label(board, "");
  }

  for (unsigned board = 0; board < channel_board_count; ++board) {
    if (raised(stop)) {
      report.stopped = true;
      return report;
    }
    display.set_status_pane(0, numbered("Programming CHANNEL %u BOARD...", board + 1));
    const Stopwatch watch(clock);
    display.set_status_label(board, "Updating...");
    const link::DownloadOutcome outcome = link::download_channel_board(
        link, {request.device_ip, request.channel_image, board},
        [&display, board](unsigned position) { display.set_progress(board, position); }, stop);
    report.channels[board] = outcome.result;
    // The download words its own refusals; the caller words success and silence.
    if (!outcome.label.empty()) display.set_status_label(board, outcome.label);
    if (outcome.result == link::DownloadResult::ok) display.set_status_label(board, "DONE!");
    if (outcome.result == link::DownloadResult::no_reply) {
      display.set_status_label(board, "BRD_TIMEOUT");
    }
    report.durations[board] = std::chrono::milliseconds(watch.milliseconds());
    display.set_status_pane(1, elapsed_text(watch.milliseconds()));
    if (outcome.result == link::DownloadResult::ok) {
      display.set_status_pane(0, numbered("CHANNEL %u BOARD Programmed Succesfully", board + 1));
    }
    clock.pause(pause_after_board, stop);
  }
  if (raised(stop)) {
    report.stopped = true;
    return report;
  }

  display.set_status_pane(0, "Programming MAIN BOARD...");
  display.set_progress(main_board, 1);
  const Stopwatch watch(clock);
  display.set_status_label(main_board, "Updating...");
  netboot::BootServerConfig boot;
  boot.mac = mac;
  boot.local = local;
  boot.device = device;
  boot.image = request.main_image;
  boot.silence_limit = settings.boot_silence_limit;
  boot.ports = settings.boot_ports;
  boot.log = settings.log;
  boot.progress = [&display](unsigned position) { display.set_progress(main_board, position); };
  report.main_attempted = true;
  if (settings.main_board_server) {
    report.main = settings.main_board_server(boot, display, stop);
  } else {
    const netboot::BootReport booted =
        netboot::run_boot_server(boot, stop, std::move(boot_sockets));
    show_boot_end_box(booted.end, display);
    report.main = booted.result;
  }
  report.durations[main_board] = std::chrono::milliseconds(watch.milliseconds());
  report.stopped = report.main == netboot::BootResult::stopped && raised(stop);
  if (report.main != netboot::BootResult::ok) {
    display.set_status_label(main_board, "ERROR");
    return report;
  }
  display.set_status_label(main_board, "DONE!");
  display.set_status_pane(1, elapsed_text(watch.milliseconds()));
  display.set_status_pane(0, "MAIN BOARD Programmed Succesfully");
  display.message_box("Code Download Successful", "Program", MessageIcon::information);
  return report;
}

}  // namespace vexa::commands
