#include "app/main_dialog_controller.h"

#include <utility>
#include <vector>

#include "app/control_ids.h"
#include "app/dialog_events.h"
#include "commands/boot_loader_listen.h"
#include "commands/mac_check.h"
#include "commands/main_board_step.h"
#include "commands/no_device_reason.h"
#include "commands/recover_hint.h"
#include "commands/run_reason.h"
#include "commands/update_device.h"
#include "platform/mac_address.h"

namespace vexa {
namespace {

// The box tells the operator; the log keeps every failed check for whoever reads it later. (The
// checks' fixes are worded for the command line, so they stay out.)
std::function<void(const std::vector<commands::Check>&)> log_preflight_failures(LogSink log) {
  return [log = std::move(log)](const std::vector<commands::Check>& checks) {
    if (!log) return;
    for (const commands::Check& check : checks) {
      if (check.verdict != commands::Verdict::fail) continue;
      log("pre-flight: " + check.name + ": " + check.detail + "\n");
    }
  };
}

// The boot ports bound for Connect's listening, or none (the log says why: not root, or held).
std::optional<netboot::BootSockets> listening_sockets(Ipv4Address local,
                                                      const netboot::BootPorts& ports,
                                                      const LogSink& log) {
  netboot::BootSocketsFailure failure;
  std::optional<netboot::BootSockets> sockets = netboot::open_boot_sockets(local, ports, failure);
  if (!sockets && log) {
    log("connect: not listening for boot loaders: " + netboot::describe(failure, local) + "\n");
  }
  return sockets;
}

void log_reasons(const std::vector<std::string>& reasons, const LogSink& log) {
  if (!log) return;
  for (const std::string& reason : reasons)
    log("reason: " + reason + "\n");
}

// The boxes stay as they always were; what was seen behind them (which MAC asked, where the
// command link fell silent, a main board left in its boot loader) goes with the box that ended
// the run as its details, one reason a line, and to the log.
void tell_reasons(const std::vector<std::string>& reasons, DialogEvents& events,
                  const LogSink& log) {
  std::string details;
  for (const std::string& reason : reasons)
    details += (details.empty() ? "" : "\n") + reason;
  events.show_held_box(details);
  log_reasons(reasons, log);
}

// What Recover Main Board will do, for the operator to confirm: the board is named by the MAC
// as typed, the image by its path.
std::string recover_question(const std::string& mac, const std::filesystem::path& image,
                             std::chrono::milliseconds wait) {
  const std::string shown = image.empty() ? "(no MAIN FW image chosen)" : image.string();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
  return "Recover the main board with MAC " + mac +
         "?\n\n"
         "Use this when an update was cut short and the main board stays in its boot loader. A "
         "boot trigger is sent, then the main board's boot loader is awaited for up to " +
         std::to_string(seconds) + " seconds and served this image:\n" + shown +
         "\n\n"
         "The channel boards are not touched.";
}

}  // namespace

std::string recovery_offer_question(const netboot::AskingBootLoader& heard,
                                    const std::filesystem::path& main_image) {
  const std::string shown = main_image.empty() ? "(no MAIN FW image chosen)" : main_image.string();
  return "No device answered, but the boot loader of the main board with MAC " +
         hyphenated(heard.mac) +
         " is asking for an image: an update of that board was cut short.\n\n"
         "Recover it now with this MAIN FW image?\n" +
         shown;
}

MainDialogController::MainDialogController(DisplayOperations& display, CommandRunner& runner,
                                           OperatorQuestions& questions, LogSink log)
    : display_(display), runner_(runner), questions_(questions), link_(log), connection_(link_) {
  program_settings_.log = log;
  reset_ip_settings_.log = log;
  recover_settings_.log = std::move(log);
}

void MainDialogController::scan_for_images(const std::filesystem::path& directory) {
  DialogEvents events(display_);
  commands::startup_scan(directory, image_paths_, events);
}

// The fields always hold four numbers; a text that is no address is handed on as 0.0.0.0, as
// the Program command itself does.
Ipv4Address MainDialogController::field_address(int control_id) {
  return Ipv4Address::parse(read_ip_field(display_, control_id)).value_or(Ipv4Address::any());
}

MacAddress MainDialogController::field_mac() {
  return commands::scan_mac_text(display_.control_text(control::mac_field));
}

// The handlers read the fields here, on the user-interface thread, when the button is pressed;
// the command runs on the worker with what they held. Nothing can change them meanwhile, as the
// window takes no input until the command ends.
//
// A device that does not answer may be a main board left in its boot loader, whose application
// (and so its command link) does not run while the boot loader asks by BOOTP every few seconds.
// So the boot ports are bound before the connect request goes, and what asked during its wait is
// read once it has passed: the wait grows no longer. What was heard goes with the "No Device
// Found" box as its details; a boot loader with the MAC field's MAC is offered for recovery once
// the command has ended (offer_recovery).
void MainDialogController::connect_clicked() {
  commands::SilentDevice silent{field_address(control::device_ip_field),
                                field_address(control::local_ip_field),
                                field_mac(),
                                image_paths_.main,
                                {}};
  runner_.start([this, silent = std::move(silent), ports = program_settings_.boot_ports,
                 log = program_settings_.log](const StopRequest&) mutable {
    DialogEvents events(display_);
    events.hold_error_boxes();
    std::optional<netboot::BootSockets> sockets;
    if (!connection_.connected()) sockets = listening_sockets(silent.local, ports, log);
    if (connection_.toggle(silent.device, events) != ConnectOutcome::no_device) {
      events.show_held_box({});
      return;
    }
    if (sockets) {
      silent.boot_loaders =
          commands::read_waiting_boot_loaders(*sockets, {ports, log, {}}).boot_loaders;
      sockets.reset();  // the ports are free again before anything else is asked
    }
    tell_reasons(commands::no_device_reasons(silent), events, log);
    const std::lock_guard lock(offer_mutex_);
    for (const netboot::AskingBootLoader& heard : silent.boot_loaders) {
      if (heard.mac == silent.mac) recovery_offer_ = heard;
    }
  });
}

// Once a Connect that found no device has ended: a boot loader asking with the MAC field's MAC
// is this device's main board, left without complete firmware; the operator is asked whether to
// recover it now with the MAIN FW image.
void MainDialogController::offer_recovery() {
  std::optional<netboot::AskingBootLoader> heard;
  {
    const std::lock_guard lock(offer_mutex_);
    heard = std::exchange(recovery_offer_, std::nullopt);
  }
  if (!heard || runner_.running() || closing_) return;
  if (!questions_.confirm_recover(recovery_offer_question(*heard, image_paths_.main))) return;
  // Served at the address it asked from, when its request tells one.
  start_recover(heard->mac,
                commands::asking_address(*heard, field_address(control::device_ip_field)));
}

// Needs no connection and leaves the command link alone, so an open link stays usable.
void MainDialogController::reset_ip_clicked() {
  runner_.start([this, mac = field_mac(), settings = reset_ip_settings_](const StopRequest&) {
    DialogEvents events(display_);
    commands::run_reset_ip(mac, events, settings);
  });
}

// On the user-interface thread rather than the runner's: picking and measuring a file is quick,
// and the file dialog must run there anyway.
void MainDialogController::browse_clicked(ImageKind kind) {
  DialogEvents events(display_);
  commands::choose_image(kind, questions_.pick_image_file(), image_paths_, events);
}

// The run uses the link that Connect opened. It gets its own copy of the request and the
// settings, so the worker never reads what the user-interface thread owns.
//
// Before anything reaches the device, the pre-flight finds what would make the main board fail
// (no main image, a local address this host does not hold, boot ports it cannot bind, a firewall
// that certainly drops the boot); then the run ends with the box the boot server would have
// shown, and the channel boards keep the firmware they have.
void MainDialogController::program_clicked() {
  commands::ProgramRequest request;
  request.mac = field_mac();
  request.device = field_address(control::device_ip_field);
  request.local = field_address(control::local_ip_field);
  request.main_image = image_paths_.main;
  request.channel_image = image_paths_.channel;
  commands::UpdateSettings settings;
  settings.program = program_settings_;
  settings.connect = false;  // the link Connect opened
  settings.preflight_checked = log_preflight_failures(settings.program.log);
  runner_.start([this, request = std::move(request),
                 settings = std::move(settings)](const StopRequest& stop) {
    DialogEvents events(display_);
    events.hold_error_boxes();
    const commands::UpdateReport report =
        commands::update_device(request, events, link_, settings, &stop);
    // The log names exactly what the boards were sent, whatever became of the files since.
    const LogSink& log = settings.program.log;
    if (report.stage == commands::UpdateStage::programmed && log) {
      log(report.program.main_attempted()
              ? commands::main_image_log_line(report.program.main_image, report.program.main)
              : "main image not sent: the run ended before the main board\n");
      log("channel image sent: " + describe(report.program.channel_image) + "\n");
    }
    tell_reasons(commands::update_reasons(report, request), events, log);
  });
}

// A main board left in its boot loader by a cut-short update has no application to answer the
// command link, so Recover needs no connection and leaves the link alone; only the MAIN row
// moves. The fields are read once the operator has confirmed.
void MainDialogController::recover_clicked() {
  if (runner_.running()) return;
  const std::string question =
      recover_question(display_.control_text(control::mac_field), image_paths_.main, recover_wait_);
  if (!questions_.confirm_recover(question)) return;
  start_recover(field_mac(), field_address(control::device_ip_field));
}

void MainDialogController::start_recover(const MacAddress& mac, Ipv4Address device) {
  commands::RecoverRequest request;
  request.mac = mac;
  request.device = device;
  request.local = field_address(control::local_ip_field);
  request.main_image = image_paths_.main;
  request.wait = recover_wait_;
  commands::RecoverSettings settings = recover_settings_;
  settings.show_wait = true;  // the wait may be minutes: the message pane counts it down
  settings.preflight_checked = log_preflight_failures(settings.log);
  runner_.start([this, request = std::move(request),
                 settings = std::move(settings)](const StopRequest& stop) {
    DialogEvents events(display_);
    events.hold_error_boxes();
    const commands::RecoverReport report = commands::run_recover(request, events, settings, &stop);
    if (report.stage == commands::RecoverStage::served && settings.log) {
      settings.log(commands::main_image_log_line(report.main_image, report.boot));
    }
    tell_reasons(commands::recover_reasons(report, request), events, settings.log);
  });
}

void MainDialogController::stop_clicked() {
  if (!runner_.running() || closing_ || asking_to_stop_) return;
  asking_to_stop_ = true;
  const bool stop = questions_.confirm_stop(std::string(stop_command_question));
  asking_to_stop_ = false;
  if (stop && runner_.running()) runner_.request_stop();
}

// Never waits for the command: it may itself be waiting for the user-interface thread (a box).
CloseAnswer MainDialogController::close_requested() {
  if (!runner_.running()) return CloseAnswer::close;
  if (closing_ || asking_to_stop_) return CloseAnswer::stay_open;
  asking_to_stop_ = true;
  const bool stop = questions_.confirm_stop(std::string(stop_question));
  asking_to_stop_ = false;
  if (!stop) return CloseAnswer::stay_open;
  if (!runner_.running()) return CloseAnswer::close;  // it ended while the question was up
  closing_ = true;
  return CloseAnswer::close_later;
}

void MainDialogController::set_program_settings(const commands::ProgramSettings& settings) {
  program_settings_ = settings;
}

void MainDialogController::set_reset_ip_settings(const commands::ResetIpSettings& settings) {
  reset_ip_settings_ = settings;
}

void MainDialogController::set_recover_settings(const commands::RecoverSettings& settings,
                                                std::chrono::milliseconds wait) {
  recover_settings_ = settings;
  recover_wait_ = wait;
}

}  // namespace vexa
