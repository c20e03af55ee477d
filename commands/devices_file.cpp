#include "commands/devices_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>

#include "platform/mac_address.h"
#include "platform/typed_text.h"

namespace vexa::commands {
namespace {

constexpr std::string_view blanks = " \t";
constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// The columns read here; a caller's own columns come on top.
constexpr std::string_view read_here[] = {"mac", "device_ip", "name", "main", "channel"};

std::string_view trimmed(std::string_view text, std::string_view dropped = blanks) {
  const std::size_t first = text.find_first_not_of(dropped);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(dropped) - first + 1);
}

std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A line of the file that holds something: neither blank nor a comment.
struct Line {
  unsigned number = 0;
  std::string_view text;
};

std::vector<Line> content_lines(std::string_view text) {
  if (text.starts_with(utf8_bom)) text.remove_prefix(utf8_bom.size());
  std::vector<Line> lines;
  unsigned number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view content = trimmed(line);
    if (content.empty() || content.front() == '#') continue;
    lines.push_back({number, line});
  }
  return lines;
}

// How the fields of a line are written. Spreadsheets save CSV with the separator of the system's
// list setting, a semicolon where the comma is the decimal point, or with tabs; one file keeps
// one throughout.
struct Dialect {
  char separator = ',';
  std::string_view blanks;  // dropped around a field: a tab is none where it separates fields
};

// In the order tried on the header: a header that reads with a comma reads as it always has.
constexpr Dialect dialects[] = {{',', blanks}, {';', blanks}, {'\t', " "}};

struct Fields {
  std::vector<std::string> values;
  std::string error;  // empty when the line reads
};

// One quoted field from just after its opening quote; `at` ends just after the closing quote.
std::optional<std::string> quoted_field(std::string_view line, std::size_t& at) {
  std::string value;
  while (at < line.size()) {
    const char c = line[at++];
    if (c != '"') {
      value += c;
    } else if (at < line.size() && line[at] == '"') {
      value += '"';
      ++at;
    } else {
      return value;
    }
  }
  return std::nullopt;
}

// The fields of one line, blanks around a field dropped (inside quotes they are kept).
Fields split_fields(std::string_view line, const Dialect& dialect) {
  Fields fields;
  std::size_t at = 0;
  while (true) {
    const std::size_t number = fields.values.size() + 1;
    while (at < line.size() && dialect.blanks.find(line[at]) != std::string_view::npos)
      ++at;
    const std::size_t separator = line.find(dialect.separator, at);
    if (at < line.size() && line[at] == '"') {
      ++at;
      std::optional<std::string> value = quoted_field(line, at);
      if (!value) {
        fields.error = "the quote opening field " + std::to_string(number) +
                       " is never closed (a quoted field ends on its own line)";
        return fields;
      }
      const std::size_t after = line.find(dialect.separator, at);
      if (!trimmed(line.substr(at, after - at), dialect.blanks).empty()) {
        fields.error = "text after the closing quote of field " + std::to_string(number);
        return fields;
      }
      fields.values.push_back(std::move(*value));
      at = after;
    } else {
      fields.values.emplace_back(trimmed(line.substr(at, separator - at), dialect.blanks));
      at = separator;
    }
    if (at == std::string_view::npos) return fields;
    ++at;
  }
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Where each column read here or asked for sits in a row; other columns belong to other tools.
struct Columns {
  std::size_t count = 0;
  std::size_t mac = 0;
  std::size_t device_ip = 0;
  std::optional<std::size_t> name;
  std::optional<std::size_t> main;
  std::optional<std::size_t> channel;
  std::vector<std::optional<std::size_t>> own;  // in the order the caller asked
  std::vector<std::string> ignored;             // as the header writes them
  std::vector<std::size_t> unnamed;             // counted from 1, as a spreadsheet's user counts
};

bool listed(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

struct HeaderLine {
  Dialect dialect;
  Fields fields;
};

// The header read with the dialect that finds more of the two needed columns in it, the earlier
// on a tie: a header missing one is still split as it was meant to be, for the message naming
// its columns.
HeaderLine read_header_line(std::string_view line) {
  std::optional<HeaderLine> best;
  int best_found = -1;
  for (const Dialect& dialect : dialects) {
    Fields fields = split_fields(line, dialect);
    const auto names = [&](std::string_view column) {
      return std::any_of(fields.values.begin(), fields.values.end(),
                         [&](const std::string& name) { return lower_case(name) == column; });
    };
    const int found = fields.error.empty() ? int{names("mac")} + int{names("device_ip")} : 0;
    if (found > best_found) {
      best_found = found;
      best = HeaderLine{dialect, std::move(fields)};
    }
  }
  return std::move(*best);
}

std::optional<Columns> read_header(const std::vector<std::string>& names,
                                   std::span<const std::string_view> own_columns,
                                   std::string& error) {
  std::map<std::string, std::size_t, std::less<>> found;
  Columns columns;
  columns.count = names.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name = lower_case(names[i]);
    if (name.empty()) {
      columns.unnamed.push_back(i + 1);
      continue;
    }
    if (!listed(read_here, name) && !listed(own_columns, name)) {
      columns.ignored.push_back(names[i]);
      continue;
    }
    if (!found.emplace(name, i).second) {
      error = "the header names the " + name + " column twice";
      return std::nullopt;
    }
  }
  for (const char* required : {"mac", "device_ip"}) {
    if (found.contains(required)) continue;
    error = std::string("the header has no ") + required +
            " column (it needs mac and device_ip); the columns found are: " + joined(names);
    return std::nullopt;
  }
  const auto column = [&](std::string_view name) -> std::optional<std::size_t> {
    const auto it = found.find(name);
    if (it == found.end()) return std::nullopt;
    return it->second;
  };
  columns.mac = *column("mac");
  columns.device_ip = *column("device_ip");
  columns.name = column("name");
  columns.main = column("main");
  columns.channel = column("channel");
  for (const std::string_view name : own_columns)
    columns.own.push_back(column(name));
  return columns;
}

// Paths are written in UTF-8 whatever the system's code page, and a relative one is taken from
// the devices file's folder so the file can travel with its images.
std::optional<std::filesystem::path> image_path(const std::vector<std::string>& values,
                                                std::optional<std::size_t> column,
                                                const std::filesystem::path& base_folder) {
  if (!column || values[*column].empty()) return std::nullopt;
  std::u8string utf8;
  for (const char c : values[*column])
    utf8 += static_cast<char8_t>(c);
  const std::filesystem::path written(utf8);
  if (written.is_absolute()) return written;
  return base_folder / written;
}

std::optional<std::string> read_row(std::vector<std::string>& values, const Columns& columns,
                                    const std::filesystem::path& base_folder, DeviceRow& row) {
  if (values.size() != columns.count) {
    return std::to_string(values.size()) + " fields where the header has " +
           std::to_string(columns.count);
  }
  const std::string& mac_text = values[columns.mac];
  const std::optional<MacAddress> mac = parse_mac_address(mac_text);
  if (!mac) return "MAC " + not_a_mac_text(mac_text);
  const std::string& address_text = values[columns.device_ip];
  const std::optional<Ipv4Address> device = Ipv4Address::parse(address_text);
  if (!device) return "device_ip " + not_an_ipv4_text(address_text);
  row.mac = *mac;
  row.device = *device;
  row.name = columns.name ? values[*columns.name] : std::string();
  if (row.name.empty()) row.name = hyphenated(row.mac);
  row.main_image = image_path(values, columns.main, base_folder);
  row.channel_image = image_path(values, columns.channel, base_folder);
  for (const std::optional<std::size_t> column : columns.own)
    row.own_fields.push_back(column ? std::move(values[*column]) : std::string());
  return std::nullopt;
}

// The first line each MAC, address and name was seen on.
struct Seen {
  std::map<MacAddress, unsigned> macs;
  std::map<std::uint32_t, unsigned> addresses;
  std::map<std::string, unsigned> names;
};

std::optional<std::string> repeated(const DeviceRow& row, Seen& seen) {
  const auto at = [&](unsigned line) { return " is already on line " + std::to_string(line); };
  if (const auto [it, fresh] = seen.macs.emplace(row.mac, row.line); !fresh) {
    return "MAC " + hyphenated(row.mac) + at(it->second);
  }
  if (const auto [it, fresh] = seen.addresses.emplace(row.device.host_order(), row.line); !fresh) {
    return "device_ip " + row.device.to_string() + at(it->second);
  }
  if (const auto [it, fresh] = seen.names.emplace(row.name, row.line); !fresh) {
    return "name " + shown_text(row.name) + at(it->second);
  }
  return std::nullopt;
}

// Spreadsheets write every line as wide as the widest: a line of empty fields is a row left
// blank, and empty fields past the header's last column are no fields.
bool holds_nothing(const Fields& fields) {
  return fields.error.empty() &&
         std::all_of(fields.values.begin(), fields.values.end(),
                     [](const std::string& value) { return value.empty(); });
}

// Above the header, whose separator is not known yet: empty fields with any separator.
bool left_blank(std::string_view line) {
  return std::any_of(std::begin(dialects), std::end(dialects), [&](const Dialect& dialect) {
    return holds_nothing(split_fields(line, dialect));
  });
}

void drop_empty_past(std::vector<std::string>& values, std::size_t count) {
  while (values.size() > count && values.back().empty())
    values.pop_back();
}

DevicesFile refused(unsigned line, std::string text) {
  return DevicesFile{{}, DevicesFileError{line, std::move(text)}, {}, {}};
}

// "column 3" or "columns 2, 4 and 5", as the warning about them names them.
std::string column_numbers(const std::vector<std::size_t>& numbers) {
  std::string text = numbers.size() == 1 ? "column " : "columns ";
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
    text += std::to_string(numbers[i]);
  }
  return text;
}

// One warning for all of them: a header with three blank cells is one slip to fix, not three.
DevicesFileWarning unnamed_columns(unsigned header_line, const std::vector<std::size_t>& numbers) {
  return {header_line, "the header leaves " + column_numbers(numbers) + " unnamed: " +
                           (numbers.size() == 1 ? "its" : "their") + " fields are passed over"};
}

}  // namespace

std::string to_string(const DevicesFileError& error) {
  if (error.line == 0) return error.text;
  return "line " + std::to_string(error.line) + ": " + error.text;
}

std::string to_string(const DevicesFileWarning& warning) {
  return to_string(DevicesFileError{warning.line, warning.text});
}

DevicesFile read_devices_file(std::string_view text, const std::filesystem::path& base_folder,
                              std::span<const std::string_view> own_columns) {
  const std::vector<Line> lines = content_lines(text);
  std::size_t at = 0;
  while (at < lines.size() && left_blank(lines[at].text))
    ++at;
  if (at == lines.size())
    return refused(0, "the file is empty: it needs a header line such as mac,device_ip");
  HeaderLine header = read_header_line(lines[at].text);
  const unsigned header_line = lines[at].number;
  if (!header.fields.error.empty()) return refused(header_line, header.fields.error);
  drop_empty_past(header.fields.values, 0);
  std::string error;
  std::optional<Columns> columns = read_header(header.fields.values, own_columns, error);
  if (!columns) return refused(header_line, error);

  DevicesFile file;
  file.ignored_columns = std::move(columns->ignored);
  if (!columns->unnamed.empty())
    file.warnings.push_back(unnamed_columns(header_line, columns->unnamed));
  Seen seen;
  for (++at; at < lines.size(); ++at) {
    const Line& line = lines[at];
    Fields fields = split_fields(line.text, header.dialect);
    if (!fields.error.empty()) return refused(line.number, fields.error);
    if (holds_nothing(fields)) continue;
    drop_empty_past(fields.values, columns->count);
    DeviceRow row;
    row.line = line.number;
    if (auto problem = read_row(fields.values, *columns, base_folder, row)) {
      return refused(line.number, std::move(*problem));
    }
    if (auto problem = repeated(row, seen)) return refused(line.number, std::move(*problem));
    file.rows.push_back(std::move(row));
  }
  if (file.rows.empty()) return refused(0, "no devices: the file has a header but no rows");
  return file;
}

}  // namespace vexa::commands
