#include "commands/devices_plan.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <tuple>

#include "commands/fleet_roster.h"
#include "commands/image_selection.h"
#include "platform/image_file.h"

namespace vexa::commands {
namespace {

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
  if (kind == ImageKind::main && file.size() < minimum_main_image_size) {
    return "a main image holds at least " + std::to_string(minimum_main_image_size) + " bytes";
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

}  // namespace

std::string plan_devices(const std::string& devices_file, const std::optional<std::string>& main,
                         const std::optional<std::string>& channel, bool with_channel,
                         std::vector<FleetDevice>& devices, DevicesFileNotes& notes) {
  std::string text;
  if (std::string refused = read_devices_file(devices_file, text); !refused.empty()) {
    return refused;
  }
  std::error_code error;
  const fs::path folder = fs::absolute(devices_file, error).parent_path();
  const Roster roster = read_roster(text, folder);
  if (roster.error) return devices_file + " " + to_string(*roster.error);
  notes = {roster.ignored_columns, roster.warnings};
  const std::optional<fs::path> main_option = absolute_option(main);
  const std::optional<fs::path> channel_option = absolute_option(channel);
  for (const FleetUnit& unit : roster.units) {
    FleetDevice device;
    device.line = unit.line;
    device.name = unit.name;
    device.mac = unit.mac;
    device.address = unit.device;
    const std::string where = devices_file + " line " + std::to_string(unit.line);
    for (const auto& [kind, own, option, chosen] :
         {std::tuple{ImageKind::main, &unit.main_image, &main_option, &device.main_image},
          std::tuple{ImageKind::channel, &unit.channel_image, &channel_option,
                     &device.channel_image}}) {
      if (kind == ImageKind::channel && !with_channel) continue;
      if (std::string refused = resolve_image(kind, *own, *option, where, *chosen);
          !refused.empty()) {
        return refused;
      }
    }
    devices.push_back(std::move(device));
  }
  return "";
}

}  // namespace vexa::commands
