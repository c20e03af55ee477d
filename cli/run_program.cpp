#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/file_selection.h"
#include "cli/cli_options.h"
#include "cli/option_parsers.h"
#include "cli/signals.h"
#include "commands/device_connection.h"
#include "commands/preflight.h"
#include "commands/program_command.h"
#include "platform/image_file.h"

namespace vexa::cli {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

Json results_json(const commands::ProgramReport& report) {
  Json channels = Json::array();
  for (const link::DownloadResult result : report.channels)
    channels.push_back(link::code_of(result));
  return {{"channels", channels},
          {"main", report.main_attempted ? Json(netboot::code_of(report.main)) : Json(nullptr)}};
}

const char* option_of(ImageKind kind) {
  return kind == ImageKind::main ? "--main" : "--channel";
}

// --main and --channel are checked as the Browse buttons check a picked file, whose box the
// display shows. Returns why the file was refused, in plain words; empty when it was taken.
std::string take_image(ImageKind kind, const std::optional<std::string>& picked, ImagePaths& images,
                       ConsoleDisplay& display) {
  if (!picked) return "";
  const std::string option = option_of(kind);
  if (picked->empty()) return option + ": the file name is empty";
  std::error_code error;
  const fs::path path = fs::absolute(*picked, error);
  if (error) return option + " " + *picked + ": " + error.message();
  // The box says "File Not Found" for every file that does not open; the line says why.
  std::error_code open_error;
  static_cast<void>(ImageFile::open(path, open_error));
  const ChoiceOutcome outcome = choose_image(kind, path, images, display);
  if (outcome == ChoiceOutcome::accepted) return "";
  if (outcome == ChoiceOutcome::too_short) {
    return option + " " + *picked + ": a main image holds at least " +
           std::to_string(minimum_main_image_size) + " bytes";
  }
  std::string why = open_error ? open_error.message() : "cannot be read";
  if (open_error == std::errc::no_such_file_or_directory && fs::exists(path, error)) {
    why = "not a regular file";
  }
  return option + " " + *picked + ": " + why;
}

// The images the dialog would start with (the start-up scan of the working folder), unless the
// options name others. Returns the usage error, empty when there is none.
std::string choose_images(const ProgramOptions& program, ImagePaths& images,
                          ConsoleDisplay& display) {
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  if (error) {
    return "the working folder cannot be read (" + error.message() +
           "): change to a folder that exists";
  }
  startup_scan(folder, images, display);
  for (const auto& [kind, picked] : {std::pair{ImageKind::main, &program.main},
                                     std::pair{ImageKind::channel, &program.channel}}) {
    std::string refused = take_image(kind, *picked, images, display);
    if (!refused.empty()) return refused;
  }
  if (images.main.empty()) {
    return "no VEXAmain*.bin in " + folder.string() + " and no --main: name the main image";
  }
  return "";
}

// What can be known before the device is touched, so that a failure sends nothing at all. A
// warning is shown and the run goes on; a failure is told by the caller, in its box.
commands::Preflight run_preflight(const ProgramOptions& program, const ImagePaths& images,
                                  CommandOutput& output) {
  commands::PreflightRequest check;
  check.main_image = images.main;
  check.local = *Ipv4Address::parse(program.local_ip);
  check.device = *Ipv4Address::parse(program.device_ip);
  commands::Preflight preflight = commands::run_preflight(check);
  for (const commands::Check& found : preflight.checks) {
    if (found.verdict != commands::Verdict::warn) continue;
    output.sink().check(
        {found.name, commands::verdict_name(found.verdict), found.detail, found.fix});
  }
  return preflight;
}

}  // namespace

int run_program(const CommonOptions& options, const ProgramOptions& program) {
  CommandOutput output("program", options);
  if (!output.log_error().empty()) return output.usage_error(output.log_error());
  ConsoleDisplay& display = output.display();

  ImagePaths images;
  if (const std::string refused = choose_images(program, images, display); !refused.empty()) {
    return output.usage_error(refused);
  }
  const Json image_fields = {{"main_image", images.main.string()},
                             {"channel_image", images.channel.string()}};

  commands::Preflight preflight = run_preflight(program, images, output);
  if (!preflight.passed()) {
    commands::show_preflight_failure(preflight, display);
    Json fields = {{"preflight", "failed"}, {"connected", false}};
    fields.update(image_fields);
    fields["ok"] = false;
    return output.finish(fields, "program: stopped before the device was touched",
                         exit_status::failed);
  }

  const commands::ProgramRequest request{hyphenated(program.mac), program.device_ip,
                                         program.local_ip, images.main, images.channel};
  link::CommandLink link(output.diagnostics());
  commands::DeviceConnection connection(link);
  if (connection.on_connect_button(request.device_ip, display) !=
      commands::ConnectOutcome::connected) {
    Json fields = {{"connected", false}};
    fields.update(image_fields);
    fields["ok"] = false;
    return output.finish(fields, "program: no device at " + program.device_ip, exit_status::failed);
  }

  commands::ProgramSettings settings;
  settings.boot_silence_limit =
      std::chrono::milliseconds(std::llround(program.boot_timeout_seconds * 1000));
  settings.log = output.diagnostics();
  const commands::ProgramReport report = commands::run_program(
      request, display, link, settings, &stop_request(), std::move(preflight.boot_sockets));
  link.close();

  const bool ok = report.all_programmed();
  Json fields = {{"connected", true}};
  fields.update(results_json(report));
  fields.update(image_fields);
  fields["stopped"] = report.stopped;
  fields["ok"] = ok;
  return output.finish(fields,
                       ok               ? "program: all five boards programmed"
                       : report.stopped ? "program: stopped"
                                        : "program: not every board was programmed",
                       ok ? exit_status::ok : exit_status::failed);
}

}  // namespace vexa::cli
