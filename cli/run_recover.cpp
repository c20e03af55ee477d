// `recover`: serves the main image to a main board left in its boot loader by an update that was
// cut short. No command link is opened and no channel board is touched.

#include <chrono>
#include <cmath>

#include "cli/cli_options.h"
#include "cli/image_options.h"
#include "cli/signals.h"
#include "commands/recover_command.h"
#include "commands/run_reason.h"
#include "netboot/mac_text.h"

namespace vexa::cli {
namespace {

using Json = nlohmann::ordered_json;

// What was served from the image: its size and SHA-256, null when it could not be read.
Json served_image_json(const ImageIdentity& image) {
  const bool read = !image.sha256.empty();
  return {{"main_bytes", read ? Json(image.size) : Json(nullptr)},
          {"main_sha256", read ? Json(image.sha256) : Json(nullptr)}};
}

}  // namespace

int run_recover(const CommonOptions& options, const RecoverOptions& recover) {
  CommandOutput output("recover", options);
  if (!output.log_error().empty()) return output.usage_error(output.log_error());
  if (recover.listen) return output.usage_error("recover --listen is not built yet");
  if (recover.devices_file) return output.usage_error("recover --devices is not built yet");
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
  request.device = *Ipv4Address::parse(recover.device_ip);
  request.local = *Ipv4Address::parse(recover.local_ip);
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

  Json fields = {{"mac", netboot::hyphenated(request.mac)}, {"main_image", images.main.string()}};
  if (report.stage == commands::RecoverStage::preflight_failed) {
    fields["preflight"] = "failed";
    fields["ok"] = false;
    return output.finish(fields, "recover: stopped before anything was sent", exit_status::failed);
  }
  const std::vector<std::string> reasons =
      commands::recover_reasons(report, request.mac, request.wait);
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
