#include "commands/program_command.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "commands/elapsed_time.h"
#include "commands/mac_check.h"
#include "display/control_ids.h"
#include "link/channel_download.h"

namespace vexa::commands {
namespace {

bool raised(const StopRequest* stop) {
  return stop != nullptr && stop->is_raised();
}

// Sleeps for `pause`, waking early when the stop request is raised.
void pause_unless_stopped(std::chrono::milliseconds pause, const StopRequest* stop) {
  constexpr std::chrono::milliseconds slice{20};
  const auto until = std::chrono::steady_clock::now() + pause;
  while (!raised(stop)) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, slice));
  }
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

}  // namespace

bool ProgramReport::all_programmed() const {
  return !stopped && main_attempted && main == netboot::BootResult::ok &&
         std::all_of(channels.begin(), channels.end(), [](unsigned r) { return r == 0; });
}

ProgramReport run_program(DisplayOperations& display, link::CommandLink& link,
                          const ImagePaths& images, const ProgramSettings& settings,
                          const StopRequest* stop) {
  ProgramReport report;
  const netboot::MacAddress mac = mac_check(display);
  const std::string device_ip = read_ip_field(display, control::device_ip_field);
  const std::string local_ip = read_ip_field(display, control::local_ip_field);
  const Ipv4Address local = address_of(local_ip);
  const Ipv4Address device = address_of(device_ip);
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
    const Stopwatch watch;
    display.set_status_label(board, "Updating...");
    const unsigned result =
        link::download_channel_board(link, display, {device_ip, images.channel, board}, stop);
    report.channels[board] = result;
    if (result == link::download_result::ok) display.set_status_label(board, "DONE!");
    if (result == link::download_result::no_reply) display.set_status_label(board, "BRD_TIMEOUT");
    display.set_status_pane(1, elapsed_text(watch.milliseconds()));
    if (result == link::download_result::ok) {
      display.set_status_pane(0, numbered("CHANNEL %u BOARD Programmed Succesfully", board + 1));
    }
    pause_unless_stopped(settings.pause_after_board, stop);
  }
  if (raised(stop)) {
    report.stopped = true;
    return report;
  }

  display.set_status_pane(0, "Programming MAIN BOARD...");
  display.set_progress(main_board, 1);
  const Stopwatch watch;
  display.set_status_label(main_board, "Updating...");
  netboot::BootServerConfig boot;
  boot.mac = mac;
  boot.local = local;
  boot.device = device;
  boot.image = images.main;
  boot.silence_limit = settings.boot_silence_limit;
  boot.ports = settings.boot_ports;
  boot.log = settings.log;
  boot.progress = [&display](unsigned position) { display.set_progress(main_board, position); };
  report.main_attempted = true;
  report.main = netboot::run_boot_server(boot, display, stop);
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
