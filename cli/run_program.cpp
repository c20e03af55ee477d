/*
 * Updates one device and turns the report of that run into reasons, a JSON result, one closing
 * line and an exit status. run_program chooses the images, fills the settings and the request, and
 * hands both to update_device; the helpers above it only read the report. The report's stage then
 * picks the ending: a failed pre-flight or a silent device finishes early with "connected" false,
 * and a run that reached the boards goes on to per-board results and image hashes. Reasons go to
 * the sink before the result that closes the command.
 */
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_options.h"
#include "cli/image_options.h"
#include "cli/signals.h"
#include "commands/no_device_reason.h"
#include "commands/run_reason.h"
#include "commands/update_device.h"

namespace vexa::cli {
namespace {

using Json = nlohmann::ordered_json;

// Each channel board keeps its place in the array, so a reader can go by position: with only
// boards 1 and 3 chosen it is [code, null, code, null].
Json results_json(const commands::ProgramReport& report) {
  Json channels = Json::array();
  // A board left out of the run (--boards) has no result, as a board never reached.
  for (unsigned board = 0; board < commands::channel_board_count; ++board) {
    // Both arms are wrapped in Json because the conditional operator needs one common type for a
    // code and a null.
    channels.push_back(report.chosen.includes(board) ? Json(link::code_of(report.channels[board]))
                                                     : Json(nullptr));
  }
  return {{"channels", channels},
          {"main",
           report.main_attempted() ? Json(netboot::code_of(report.main.result)) : Json(nullptr)}};
}

// What was sent from each image: its size and SHA-256, null for an image that could not be read.
Json sent_images_json(const commands::ProgramReport& report) {
  Json fields;
  // The pairs hold pointers, so neither image is copied. The names become key prefixes, giving
  // main_bytes, main_sha256, channel_bytes and channel_sha256, in that order.
  for (const auto& [name, image] :
       {std::pair{"main", &report.main_image}, std::pair{"channel", &report.channel_image}}) {
    const bool read = !image->sha256.empty();
    fields[std::string(name) + "_bytes"] = read ? Json(image->size) : Json(nullptr);
    fields[std::string(name) + "_sha256"] = read ? Json(image->sha256) : Json(nullptr);
  }
  return fields;
}

// The closing line of a run that got as far as the boards.
std::string summary_line(const commands::UpdateReport& report) {
  const commands::BoardSelection& chosen = report.program.chosen;
  // Success is tested before the stop flag, so a report with both set closes as programmed; the
  // stop is tested before the failure wording, so an interrupted run is not described as a failed
  // one.
  if (report.ok() && chosen.is_all()) return "program: all five boards programmed";
  if (report.ok()) return "program: every board chosen was programmed (" + chosen.text() + ")";
  if (report.program.stopped) return "program: stopped";
  return chosen.is_all() ? "program: not every board was programmed"
                         : "program: not every board chosen was programmed (" + chosen.text() + ")";
}

}  // namespace

int run_program(const CommonOptions& options, const ProgramOptions& program) {
  CommandOutput output("program", options);
  if (!output.log_error().empty()) return output.usage_error(output.log_error());
  ConsoleEvents& events = output.events();

  commands::ImagePaths images;
  if (const std::string refused =
          choose_images(program.main, program.channel, images, events, program.boards.main());
      !refused.empty()) {
    return output.usage_error(refused);
  }
  // Built once and merged into all three endings, so even a run that never reached the device
  // names the images it would have used.
  const Json image_fields = {{"main_image", images.main.string()},
                             {"channel_image", images.channel.string()}};

  commands::UpdateSettings settings;
  // 2.5 seconds becomes 2500 ms. The same limit is passed to redo_reason after the run.
  settings.program.boot_silence_limit =
      std::chrono::milliseconds(std::llround(program.boot_timeout_seconds * 1000));
  settings.program.log = output.diagnostics();
  // A warning is shown and the run goes on; a failure is told by its box.
  settings.preflight_checked = [&output](const std::vector<commands::Check>& checks) {
    show_warnings(checks, output.sink());
  };
  // A device silent on its command link may be a main board left in its boot loader.
  settings.boot_loader_wait = commands::boot_loader_listen_wait;
  link::CommandLink link(output.diagnostics());
  commands::ProgramRequest request;
  request.mac = program.mac;
  request.device = program.device;
  request.local = program.local;
  // Copied rather than moved: the no-device ending still reads images.main.
  request.main_image = images.main;
  request.channel_image = images.channel;
  request.boards = program.boards;
  const commands::UpdateReport report =
      commands::update_device(request, events, link, settings, &stop_request());

  Json fields;
  if (report.stage == commands::UpdateStage::preflight_failed) {
    fields = {{"preflight", "failed"}, {"connected", false}};
    fields.update(image_fields);
    fields["ok"] = false;
    return output.finish(fields, "program: stopped before the device was touched",
                         exit_status::failed);
  }
  if (report.stage == commands::UpdateStage::no_device) {
    fields = {{"connected", false}};
    fields.update(image_fields);
    // The fields go by position: device, local address, MAC, main image, boot loaders. The boot
    // loaders are those the update itself reported, so nothing is listened for again here.
    const std::vector<std::string> reasons = commands::no_device_reasons(
        {request.device, request.local, request.mac, images.main, report.boot_loaders});
    for (const std::string& reason : reasons)
      output.sink().reason(reason);
    fields["reason"] = commands::joined_reasons(reasons);
    fields["ok"] = false;
    return output.finish(fields, "program: no device at " + program.device.to_string(),
                         exit_status::failed);
  }
  const bool ok = report.ok();
  std::vector<std::string> reasons = commands::update_reasons(report, request);
  // Added last, so the advice on running again follows the reasons for what went wrong; an empty
  // optional adds nothing.
  if (std::optional<std::string> redo =
          commands::redo_reason(report.program, request, settings.program.boot_silence_limit)) {
    reasons.push_back(std::move(*redo));
  }
  for (const std::string& reason : reasons)
    output.sink().reason(reason);
  fields = {{"connected", true}};
  // Each update appends its keys to an ordered object, so the order of these calls is the order of
  // the fields in the output.
  fields.update(results_json(report.program));
  fields.update(image_fields);
  fields.update(sent_images_json(report.program));
  // Written for a partial selection only: a result without "boards" means that all were chosen.
  // "reason" is left out in the same way when there is none.
  if (!program.boards.is_all()) fields["boards"] = program.boards.text();
  if (!reasons.empty()) fields["reason"] = commands::joined_reasons(reasons);
  fields["stopped"] = report.program.stopped;
  fields["ok"] = ok;
  return output.finish(fields, summary_line(report), ok ? exit_status::ok : exit_status::failed);
}

}  // namespace vexa::cli
