#include "sim/device_table.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string_view>

#include "netboot/mac_text.h"
#include "sim/fault_flags.h"

namespace vexa::sim {
namespace {

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// The fields of one line: comma-separated, blanks around a field dropped; a field in double
// quotes may hold commas, and "" inside it is one quote (RFC 4180 section 2). Nothing on an
// unterminated quote or on text after a closing one.
std::optional<std::vector<std::string>> split_fields(std::string_view line) {
  std::vector<std::string> fields;
  while (true) {
    const std::string_view rest = trim(line);
    std::string field;
    if (!rest.empty() && rest.front() == '"') {
      std::size_t at = 1;
      for (;; ++at) {
        if (at >= rest.size()) return std::nullopt;
        if (rest[at] != '"') {
          field += rest[at];
        } else if (at + 1 < rest.size() && rest[at + 1] == '"') {
          field += '"';
          ++at;
        } else {
          break;
        }
      }
      line = trim(rest.substr(at + 1));
      if (!line.empty() && line.front() != ',') return std::nullopt;
    } else {
      const std::size_t comma = line.find(',');
      field = trim(line.substr(0, comma));
      line = comma == std::string_view::npos ? std::string_view() : line.substr(comma);
    }
    fields.push_back(std::move(field));
    if (line.empty()) return fields;
    line.remove_prefix(1);  // the comma
  }
}

// A folder name that stays inside --out and means the same on every system.
bool plain_folder_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
}

struct Columns {
  std::map<std::string, std::size_t, std::less<>> index;
  std::size_t count = 0;
  const std::string* find(const std::vector<std::string>& fields, std::string_view name) const {
    const auto at = index.find(name);
    return at == index.end() ? nullptr : &fields[at->second];
  }
};

std::string read_header(std::string_view line, Columns& columns) {
  const auto fields = split_fields(line);
  if (!fields) return "the header does not read as CSV";
  for (std::size_t i = 0; i < fields->size(); ++i) {
    std::string name = (*fields)[i];
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!columns.index.emplace(name, i).second) return "column '" + name + "' twice";
  }
  for (const char* required : {"mac", "device_ip"}) {
    if (!columns.index.contains(std::string_view(required))) {
      return std::string("the header has no '") + required + "' column";
    }
  }
  columns.count = fields->size();
  return "";
}

// Checks one row and fills `device`; what is wrong, else empty.
std::string read_row(const std::vector<std::string>& fields, const Columns& columns,
                     TableDevice& device) {
  if (fields.size() != columns.count) {
    return std::to_string(fields.size()) + " fields where the header has " +
           std::to_string(columns.count);
  }
  const std::string& mac = *columns.find(fields, "mac");
  const auto parsed_mac = netboot::parse_mac_pairs(mac);
  if (!parsed_mac) return "'" + mac + "' is not a MAC address: six hex pairs joined by - or by :";
  device.options.mac = *parsed_mac;
  const std::string& address = *columns.find(fields, "device_ip");
  const auto parsed_address = Ipv4Address::parse(address);
  if (!parsed_address || *parsed_address == Ipv4Address::any() ||
      *parsed_address == Ipv4Address::limited_broadcast()) {
    return "'" + address + "' is not a device's IPv4 address";
  }
  device.options.device_ip = *parsed_address;
  const std::string* name = columns.find(fields, "name");
  device.folder = name != nullptr && !name->empty() ? *name : netboot::hyphenated(*parsed_mac);
  if (!plain_folder_name(device.folder)) {
    return "name '" + device.folder + "' cannot be a folder name";
  }
  if (const std::string* faults = columns.find(fields, "faults")) {
    if (std::string wrong = parse_faults(*faults, device.options); !wrong.empty()) {
      return "faults: " + wrong;
    }
  }
  return "";
}

// The line of an earlier device that already has this one's MAC, address or folder.
std::string taken(const std::vector<TableDevice>& earlier, const TableDevice& device) {
  for (const TableDevice& other : earlier) {
    const std::string on = " already on line " + std::to_string(other.line);
    if (other.options.mac == device.options.mac)
      return "MAC " + netboot::hyphenated(device.options.mac) + on;
    if (other.options.device_ip == device.options.device_ip) {
      return "address " + device.options.device_ip.to_string() + on;
    }
    if (other.folder == device.folder) return "name " + device.folder + on;
  }
  return "";
}

}  // namespace

DeviceTable read_device_table(std::istream& in, const SimOptions& defaults) {
  DeviceTable table;
  const auto fail = [&](unsigned line, const std::string& why) {
    table.devices.clear();
    table.error = "line " + std::to_string(line) + ": " + why;
    return table;
  };
  Columns columns;
  std::string text;
  unsigned line = 0;
  while (std::getline(in, text)) {
    ++line;
    std::string_view view = text;
    if (line == 1 && view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);  // a UTF-8 BOM
    if (trim(view).empty() || trim(view).starts_with('#')) continue;
    if (columns.count == 0) {
      if (std::string wrong = read_header(view, columns); !wrong.empty()) return fail(line, wrong);
      continue;
    }
    const auto fields = split_fields(view);
    if (!fields) return fail(line, "the row does not read as CSV (a quote left open?)");
    TableDevice device{line, {}, defaults};
    if (std::string wrong = read_row(*fields, columns, device); !wrong.empty()) {
      return fail(line, wrong);
    }
    if (std::string wrong = taken(table.devices, device); !wrong.empty()) return fail(line, wrong);
    table.devices.push_back(std::move(device));
  }
  if (columns.count == 0) return fail(line == 0 ? 1 : line, "no header");
  if (table.devices.empty()) return fail(line, "no devices");
  return table;
}

}  // namespace vexa::sim
