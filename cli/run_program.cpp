#include <chrono>
#include <filesystem>

#include "app/file_selection.h"
#include "cli/cli_options.h"
#include "commands/device_connection.h"
#include "commands/program_command.h"

namespace vexa::cli {
namespace {

std::string results_json(const commands::ProgramReport& report) {
  std::string json = "\"channels\":[";
  for (std::size_t board = 0; board < report.channels.size(); ++board) {
    json += (board > 0 ? "," : "") + std::to_string(link::code_of(report.channels[board]));
  }
  json += "],\"main\":";
  json += report.main_attempted ? std::to_string(netboot::code_of(report.main)) : "null";
  return json;
}

// --main and --channel are checked as the Browse buttons check a picked file.
bool take_image(ImageKind kind, const std::optional<std::string>& picked, ImagePaths& images,
                ConsoleDisplay& display) {
  if (!picked) return true;
  const std::filesystem::path path = std::filesystem::absolute(*picked);
  return choose_image(kind, path, images, display) == ChoiceOutcome::accepted;
}

}  // namespace

int run_program(const CommonOptions& options, const ProgramOptions& program) {
  ConsoleDisplay display(make_sink(options));

  // The images the dialog would start with, taken unchecked, unless the options name others.
  ImagePaths images;
  startup_scan(std::filesystem::current_path(), images, display);
  if (!take_image(ImageKind::main, program.main, images, display) ||
      !take_image(ImageKind::channel, program.channel, images, display)) {
    return exit_status::usage;
  }

  const commands::ProgramRequest request{program.mac, program.device_ip, program.local_ip,
                                         images.main, images.channel};

  link::CommandLink link(stderr_log());
  commands::DeviceConnection connection(link);
  if (connection.on_connect_button(request.device_ip, display) !=
      commands::ConnectOutcome::connected) {
    display.sink().result("\"command\":\"program\",\"connected\":false,\"ok\":false",
                          "program: no device at " + program.device_ip);
    return interrupt_request().is_raised() ? exit_status::stopped : exit_status::failed;
  }

  commands::ProgramSettings settings;
  settings.boot_silence_limit = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::duration<double>(program.boot_timeout_seconds));
  settings.log = stderr_log();
  const commands::ProgramReport report =
      commands::run_program(request, display, link, settings, &interrupt_request());
  link.close();

  const bool ok = report.all_programmed();
  display.sink().result("\"command\":\"program\",\"connected\":true," + results_json(report) +
                            ",\"stopped\":" + (report.stopped ? "true" : "false") +
                            ",\"ok\":" + (ok ? "true" : "false"),
                        ok               ? "program: all five boards programmed"
                        : report.stopped ? "program: stopped"
                                         : "program: not every board was programmed");
  if (report.stopped || interrupt_request().is_raised()) return exit_status::stopped;
  return ok ? exit_status::ok : exit_status::failed;
}

}  // namespace vexa::cli
