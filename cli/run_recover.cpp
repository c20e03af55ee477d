// `recover`: serves the main image to a main board left in its boot loader by an update that was
// cut short. No command link is opened and no channel board is touched.

#include <chrono>
#include <cmath>
#include <filesystem>

#include "cli/cli_options.h"
#include "cli/fleet_report.h"
#include "cli/fleet_view.h"
#include "cli/image_options.h"
#include "cli/signals.h"
#include "commands/boot_loader_listen.h"
#include "commands/fleet_session.h"
#include "commands/preflight.h"
#include "commands/recover_command.h"
#include "commands/recover_fleet.h"
#include "commands/recover_hint.h"
#include "commands/run_reason.h"
#include "platform/mac_address.h"

namespace vexa::cli {
namespace {

using Json = nlohmann::ordered_json;

// What was served from the image: its size and SHA-256, null when it could not be read.
Json served_image_json(const ImageIdentity& image) {
  const bool read = !image.sha256.empty();
  return {{"main_bytes", read ? Json(image.size) : Json(nullptr)},
          {"main_sha256", read ? Json(image.sha256) : Json(nullptr)}};
}

// Seconds since listening began, to the millisecond.
double seconds_since(std::chrono::steady_clock::duration since) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count()) /
         1000.0;
}

// --listen: each boot loader's line as its first request comes (a check line, so the plain,
// terminal and JSON forms all show it), and the whole list with its counts in the result.
int listen(CommandOutput& output, const RecoverOptions& recover) {
  commands::ListenRequest request;
  request.local = recover.local;
  request.wait = std::chrono::milliseconds(std::llround(recover.wait_seconds * 1000));
  commands::ListenSettings settings;
  settings.log = output.diagnostics();
  // Each fix is the whole command that serves that board the image recover finds here.
  const std::filesystem::path image = working_folder_main_image(output.events());
  settings.heard = [&output, &recover, &image](const netboot::AskingBootLoader& loader) {
    const std::string mac = hyphenated(loader.mac);
    const std::string detail = mac + " (" + loader.server_name + ") from " +
                               to_string(loader.from) + ": its main board waits for an image";
    const std::string fix = commands::recover_command(
        commands::for_boot_loader(loader, {loader.mac, image, recover.device, recover.local}));
    output.sink().check({"boot loader", "warn", detail, fix});
  };
  const commands::ListenReport report =
      commands::listen_for_boot_loaders(request, settings, &stop_request());
  if (!report.listened) {
    return output.finish({{"listened", false}, {"reason", report.detail}, {"ok", false}},
                         "recover: " + report.detail, exit_status::failed);
  }
  Json loaders = Json::array();
  for (const netboot::AskingBootLoader& loader : report.boot_loaders) {
    loaders.push_back({{"mac", hyphenated(loader.mac)},
                       {"server_name", loader.server_name},
                       {"from", to_string(loader.from)},
                       {"requests", loader.requests},
                       {"first_s", seconds_since(loader.first - report.started)},
                       {"last_s", seconds_since(loader.last - report.started)}});
  }
  const std::string summary = "recover: " + std::to_string(report.boot_loaders.size()) +
                              " boot loader(s) asked; none was answered";
  return output.finish({{"listened", true}, {"boot_loaders", loaders}, {"ok", true}}, summary,
                       exit_status::ok);
}

// --devices: every device of the file is triggered once and waited for; each one's record as it
// ends, as `fleet` shows them (the channel boards' results stay empty).
int recover_devices(CommandOutput& output, const CommonOptions& options,
                    const RecoverOptions& recover) {
  commands::FleetPlan plan = commands::plan_fleet(*recover.devices_file, recover.main, std::nullopt,
                                                  false, *recover.devices_file);
  if (!plan.refused.empty()) return output.usage_error(plan.refused);
  show_warnings(plan.doubts, output.sink());
  commands::RecoverFleetRequest request;
  request.devices = std::move(plan.devices);
  request.local = recover.local;
  request.wait = std::chrono::milliseconds(std::llround(recover.wait_seconds * 1000));
  if (recover.jobs) request.jobs = *recover.jobs;
  commands::ReportFile report;
  if (const std::string refused = open_report_option(recover.report_file, report);
      !refused.empty()) {
    return output.usage_error(refused);
  }

  // Once for all the devices: the boot server's ports are bound here and serve every one.
  commands::PreflightRequest check;
  check.main_image = request.devices.front().main_image;
  check.local = request.local;
  check.device = request.devices.front().address;
  commands::Preflight preflight = commands::run_preflight(check);
  show_warnings(preflight.checks, output.sink());
  if (!preflight.passed()) {
    commands::show_preflight_failure(preflight, output.events());
    return output.finish(
        {{"preflight", "failed"}, {"units", request.devices.size()}, {"ok", false}},
        "recover: stopped before anything was sent", exit_status::failed);
  }
  preflight.main_snapshot.reset();  // each image is read once by the run, for all its devices
  FleetView view(fleet_screen(options), request.devices, output, options.verbose,
                 report.file.get());
  const commands::FleetSummary summary = commands::run_recover_fleet(
      request, std::move(*preflight.boot_sockets), view, {}, &stop_request());
  view.close();
  return finish_units(output, summary, request.devices.size(), "recover", "main boards served");
}

}  // namespace

int run_recover(const CommonOptions& options, const RecoverOptions& recover) {
  CommandOutput output("recover", options);
  if (!output.log_error().empty()) return output.usage_error(output.log_error());
  if (!recover.devices_file && (recover.jobs || !recover.report_file.empty())) {
    return output.usage_error(
        "--jobs and --report go with --devices: they bound and record its units");
  }
  if (recover.listen && (recover.mac || recover.main || recover.devices_file)) {
    return output.usage_error("--listen answers no board: it takes no --mac, --main or --devices");
  }
  if (recover.listen) return listen(output, recover);
  if (recover.devices_file && recover.mac) {
    return output.usage_error("--devices names the boards itself: it takes no --mac");
  }
  if (recover.devices_file) return recover_devices(output, options, recover);
  if (!recover.mac) {
    return output.usage_error("--mac is needed: the MAC of the main board to recover");
  }
  ConsoleEvents& events = output.events();

  commands::ImagePaths images;
  if (const std::string refused = choose_images(recover.main, std::nullopt, images, events);
      !refused.empty()) {
    return output.usage_error(refused);
  }

  commands::RecoverRequest request;
  request.mac = *recover.mac;
  request.device = recover.device;
  request.local = recover.local;
  request.main_image = images.main;
  request.wait = std::chrono::milliseconds(std::llround(recover.wait_seconds * 1000));
  commands::RecoverSettings settings;
  settings.log = output.diagnostics();
  // A warning is shown and the run goes on; a failure is told by its box.
  settings.preflight_checked = [&output](const std::vector<commands::Check>& checks) {
    show_warnings(checks, output.sink());
  };
  const commands::RecoverReport report =
      commands::run_recover(request, events, settings, &stop_request());

  Json fields = {{"mac", hyphenated(request.mac)}, {"main_image", images.main.string()}};
  if (report.stage == commands::RecoverStage::preflight_failed) {
    fields["preflight"] = "failed";
    fields["ok"] = false;
    return output.finish(fields, "recover: stopped before anything was sent", exit_status::failed);
  }
  const std::vector<std::string> reasons = commands::recover_reasons(report, request);
  for (const std::string& reason : reasons)
    output.sink().reason(reason);
  fields["main"] = netboot::code_of(report.boot.result);
  fields.update(served_image_json(report.main_image));
  if (!reasons.empty()) fields["reason"] = commands::joined_reasons(reasons);
  fields["stopped"] = report.stopped;
  fields["ok"] = report.ok();
  return output.finish(fields,
                       report.ok()      ? "recover: the main board was served its whole image"
                       : report.stopped ? "recover: stopped"
                                        : "recover: the main board was not served",
                       report.ok() ? exit_status::ok : exit_status::failed);
}

}  // namespace vexa::cli
