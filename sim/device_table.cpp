#include "sim/device_table.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "commands/devices_file.h"
#include "platform/typed_text.h"
#include "sim/fault_flags.h"

namespace vexa::sim {
namespace {

// The simulator's own column: fault options for one device.
constexpr std::string_view own_columns[] = {"faults"};

// A folder name that stays inside --out and means the same on every system.
bool plain_folder_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
}

// The device a row describes, laid over the defaults; what is wrong, else empty.
std::string simulated(const commands::DeviceRow& row, TableDevice& device) {
  // 0.0.0.0 would have the device answer on every address, 255.255.255.255 on none of its own.
  if (row.device == Ipv4Address::any() || row.device == Ipv4Address::limited_broadcast()) {
    return "device_ip " + shown_text(row.device.to_string()) +
           " is not a device's IPv4 address: a device listens on one address of its own";
  }
  if (!plain_folder_name(row.name))
    return "name " + shown_text(row.name) + " cannot be a folder name";
  device.folder = row.name;
  device.options.mac = row.mac;
  device.options.device_ip = row.device;
  if (std::string wrong = parse_faults(row.own_fields.front(), device.options); !wrong.empty()) {
    return "faults: " + wrong;
  }
  return "";
}

}  // namespace

DeviceTable read_device_table(std::istream& in, const SimOptions& defaults) {
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // No images are read here, so no folder to take their paths from.
  const commands::DevicesFile file = commands::read_devices_file(text, {}, own_columns);
  if (file.error) return {{}, commands::to_string(*file.error), {}};
  DeviceTable table;
  for (const commands::DevicesFileWarning& warning : file.warnings)
    table.warnings.push_back(commands::to_string(warning));
  for (const commands::DeviceRow& row : file.rows) {
    TableDevice device{row.line, "", defaults};
    if (std::string wrong = simulated(row, device); !wrong.empty()) {
      return {{}, commands::to_string(commands::DevicesFileError{row.line, std::move(wrong)}), {}};
    }
    table.devices.push_back(std::move(device));
  }
  return table;
}

}  // namespace vexa::sim
