// The fleet command: every device of a devices file updated, up to --jobs at once, on one boot
// server; a record per unit as it ends, on the screen and in the --report file.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "cli/cli_options.h"
#include "cli/fleet_report.h"
#include "cli/fleet_view.h"
#include "cli/signals.h"
#include "commands/fleet_command.h"
#include "commands/fleet_roster.h"
#include "commands/image_selection.h"
#include "commands/preflight.h"
#include "platform/image_file.h"

namespace vexa::cli {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// A devices file is a few lines per device; anything near this is no devices file.
constexpr std::uintmax_t largest_devices_file = 4 * 1024 * 1024;

// Reads the devices file; returns why it cannot be, empty when it was read.
std::string read_devices_file(const std::string& name, std::string& text) {
  const std::string option = "--devices " + name;
  std::error_code error;
  if (!fs::is_regular_file(name, error)) {
    return option + ": " + (fs::exists(name, error) ? "not a regular file" : "no such file");
  }
  if (fs::file_size(name, error) > largest_devices_file) return option + ": larger than 4 MiB";
  std::ifstream file(name, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  if (!file && !file.eof()) return option + ": cannot be read";
  text = contents.str();
  return "";
}

// Why an image cannot be served, in plain words; empty when it can. The same rules as --main
// and --channel of the program command: a regular file that opens, a main image of at least
// 100000 bytes whose size fits 32 bits.
std::string image_problem(ImageKind kind, const fs::path& path) {
  std::error_code error;
  const ImageFile file = ImageFile::open(path, error);
  if (error) {
    if (error == std::errc::no_such_file_or_directory && fs::exists(path, error)) {
      return "not a regular file";
    }
    return error.message();
  }
  if (kind == ImageKind::main && file.size() < commands::minimum_main_image_size) {
    return "a main image holds at least " + std::to_string(commands::minimum_main_image_size) +
           " bytes";
  }
  if (!file.fits_32_bits()) return "larger than 4 GiB";
  return "";
}

// The row's own image, or the option's; why neither serves, empty when one does.
std::string resolve_image(ImageKind kind, const std::optional<fs::path>& own,
                          const std::optional<fs::path>& option, const std::string& where,
                          fs::path& chosen) {
  const char* column = kind == ImageKind::main ? "main" : "channel";
  if (!own && !option) {
    return where + ": no " + column + " image: give --" + column + " or a " + column + " column";
  }
  chosen = own ? *own : *option;
  const std::string problem = image_problem(kind, chosen);
  if (problem.empty()) return "";
  return (own ? where + ": " + column + " image " : "--" + std::string(column) + " ") +
         chosen.string() + ": " + problem;
}

std::optional<fs::path> absolute_option(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::error_code error;
  const fs::path path = fs::absolute(*text, error);
  return error ? fs::path(*text) : path;
}

// What is shown before the run about a devices file that was read: each column passed over,
// each doubt of the reader.
struct DevicesFileNotes {
  std::vector<std::string> ignored_columns;
  std::vector<commands::DevicesFileWarning> warnings;
};

// The devices of the file with their images resolved and checked, or the usage error.
std::string plan_devices(const FleetOptions& fleet, std::vector<commands::FleetDevice>& devices,
                         DevicesFileNotes& notes) {
  std::string text;
  if (std::string refused = read_devices_file(fleet.devices_file, text); !refused.empty()) {
    return refused;
  }
  std::error_code error;
  const fs::path folder = fs::absolute(fleet.devices_file, error).parent_path();
  const commands::Roster roster = commands::read_roster(text, folder);
  if (roster.error) return fleet.devices_file + " " + commands::to_string(*roster.error);
  notes = {roster.ignored_columns, roster.warnings};
  const std::optional<fs::path> main_option = absolute_option(fleet.main);
  const std::optional<fs::path> channel_option = absolute_option(fleet.channel);
  for (const commands::FleetUnit& unit : roster.units) {
    commands::FleetDevice device;
    device.line = unit.line;
    device.name = unit.name;
    device.mac = unit.mac;
    device.address = unit.device;
    const std::string where = fleet.devices_file + " line " + std::to_string(unit.line);
    for (const auto& [kind, own, option, chosen] :
         {std::tuple{ImageKind::main, &unit.main_image, &main_option, &device.main_image},
          std::tuple{ImageKind::channel, &unit.channel_image, &channel_option,
                     &device.channel_image}}) {
      if (std::string refused = resolve_image(kind, *own, *option, where, *chosen);
          !refused.empty()) {
        return refused;
      }
    }
    devices.push_back(std::move(device));
  }
  return "";
}

}  // namespace

int run_fleet(const CommonOptions& options, const FleetOptions& fleet) {
  CommandOutput output("fleet", options);
  if (!output.log_error().empty()) return output.usage_error(output.log_error());

  commands::FleetRequest request;
  DevicesFileNotes notes;
  if (std::string refused = plan_devices(fleet, request.devices, notes); !refused.empty()) {
    return output.usage_error(refused);
  }
  for (const std::string& column : notes.ignored_columns) {
    const std::string detail = "column '" + column + "' of " + fleet.devices_file +
                               " is passed over: the fleet reads mac, device_ip, name, main "
                               "and channel";
    output.sink().check({"devices file", "warn", detail, ""});
  }
  for (const commands::DevicesFileWarning& warning : notes.warnings) {
    const std::string detail = fleet.devices_file + " " + commands::to_string(warning);
    output.sink().check({"devices file", "warn", detail, ""});
  }
  request.local = *Ipv4Address::parse(fleet.local_ip);
  request.jobs = fleet.jobs;

  // The report is opened before anything is sent: a run whose record cannot be kept is refused.
  // An earlier run's rows are kept: the new rows go after them.
  ReportFile report;
  if (!fleet.report_file.empty()) {
    report = open_report(fleet.report_file);
    if (!report.refused.empty()) {
      return output.usage_error("--report " + fleet.report_file + ": " + report.refused);
    }
  }

  // Once for the whole fleet: the boot server's ports are bound here and serve every device.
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
        "fleet: stopped before any device was touched", exit_status::failed);
  }

  // The fleet reads each of its images once itself, for every device that uses it.
  preflight.main_snapshot.reset();
  commands::FleetSettings settings;
  settings.boot_silence_limit =
      std::chrono::milliseconds(std::llround(fleet.boot_timeout_seconds * 1000));
  FleetView view(fleet_screen(options), request.devices, output, options.verbose,
                 report.file.get());
  const commands::FleetSummary summary = commands::run_fleet(
      request, std::move(*preflight.boot_sockets), view, settings, &stop_request());
  view.close();

  const bool ok = summary.all_done();
  return output.finish({{"units", request.devices.size()},
                        {"done", summary.done},
                        {"failed", summary.failed},
                        {"not_finished", summary.stopped},
                        {"wall_ms", summary.wall.count()},
                        {"ok", ok}},
                       "fleet: " + std::to_string(summary.done) + " of " +
                           std::to_string(request.devices.size()) + " devices updated, " +
                           std::to_string(summary.failed) + " failed, " +
                           std::to_string(summary.stopped) + " not finished",
                       ok ? exit_status::ok : exit_status::failed);
}

}  // namespace vexa::cli
