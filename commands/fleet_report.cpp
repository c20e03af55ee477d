#include "commands/fleet_report.h"

#include <cerrno>
#include <ctime>
#include <system_error>
#include <vector>

#include "platform/mac_address.h"

namespace vexa::commands {

std::vector<std::pair<std::string, std::string>> record_fields(const FleetDevice& device,
                                                               const UnitReport& report) {
  return {
      {"name", device.name},
      {"mac", hyphenated(device.mac)},
      {"device_ip", device.address.to_string()},
      {"outcome", std::string(outcome_name(report.outcome))},
      {"reason", report.reason},
      {"main_image", device.main_image.string()},
      {"main_sha256", report.main_sha256},
      {"channel_image", device.channel_image.string()},
      {"channel_sha256", report.channel_sha256},
      {"started", iso_utc(report.started)},
      {"ended", iso_utc(report.ended)},
  };
}

namespace {

// The columns of the CSV file, in order: the opening fields, then each board's result and
// milliseconds (empty for a board never reached), then the blocks resent.
std::vector<std::pair<std::string, std::string>> columns(const FleetDevice& device,
                                                         const UnitReport& report) {
  std::vector<std::pair<std::string, std::string>> row = record_fields(device, report);
  for (unsigned board = 0; board < board_count; ++board) {
    const BoardRecord& record = report.boards[board];
    const std::string name =
        board == main_board ? std::string("main") : "channel" + std::to_string(board + 1);
    row.emplace_back(name, record.result ? std::to_string(*record.result) : "");
    row.emplace_back(name + "_ms",
                     record.result ? std::to_string(record.duration.count()) : std::string());
  }
  // A main board never reached resent nothing, which is not the same as a board that resent
  // no block: its count is left empty like its result.
  const bool main_reached = report.boards[main_board].result.has_value();
  row.emplace_back("blocks_resent", main_reached ? std::to_string(report.blocks_resent) : "");
  return row;
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace

std::string iso_utc(std::chrono::system_clock::time_point time) {
  const auto since_epoch = time.time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch - seconds);
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  // std::gmtime's result is shared: the fleet's observer calls come one at a time.
  const std::tm utc = *std::gmtime(&whole);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(millis.count()));
  return text;
}

std::string csv_header() {
  std::string line;
  for (const auto& [name, value] : columns({}, {}))
    line += (line.empty() ? "" : ",") + name;
  return line + "\r\n";
}

std::string csv_row(const FleetDevice& device, const UnitReport& report) {
  std::string line;
  bool first = true;
  for (const auto& [name, value] : columns(device, report)) {
    line += (first ? "" : ",") + csv_field(value);
    first = false;
  }
  return line + "\r\n";
}

void append_row(std::FILE* report, const FleetDevice& device, const UnitReport& report_of_unit) {
  std::fputs(csv_row(device, report_of_unit).c_str(), report);
  std::fflush(report);
}

ReportFile open_report(const std::string& name) {
  ReportFile report;
  // One open for both the look at the first line and the rows: "a+" reads from anywhere and
  // writes only at the end, so nothing already in the file can be overwritten.
  report.file.reset(std::fopen(name.c_str(), "a+b"));
  if (!report.file) {
    report.refused = "cannot be written: " + std::generic_category().message(errno);
    return report;
  }
  std::FILE* file = report.file.get();
  const std::string header = csv_header();
  // A pipe or a terminal cannot be looked back into, and holds no earlier run's rows.
  const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  std::string before;
  if (size > 0) {
    std::rewind(file);
    // One character more than the header, so that a longer first line is told from it.
    std::string first(header.size() + 1, '\0');
    first.resize(std::fread(first.data(), 1, first.size(), file));
    // A header ending in a bare line feed (a file saved again by an editor) is still this one.
    const std::string bare = header.substr(0, header.size() - 2) + "\n";
    if (!first.starts_with(header) && !first.starts_with(bare)) {
      report.refused =
          "its first line is not this program's report header (name,mac,...): "
          "give a new file or one an earlier fleet run wrote";
      report.file.reset();
      return report;
    }
    // A row cut short by a run that was killed while writing it ends here, so that the new
    // rows start on lines of their own.
    std::fseek(file, -1, SEEK_END);
    if (std::fgetc(file) != '\n') before = "\r\n";
    std::fseek(file, 0, SEEK_END);
  } else {
    before = header;
  }
  if (std::fputs(before.c_str(), file) == EOF || std::fflush(file) != 0) {
    report.refused = "cannot be written: " + std::generic_category().message(errno);
    report.file.reset();
  }
  return report;
}

}  // namespace vexa::commands
