#include "cli/fleet_report.h"

#include <ctime>
#include <vector>

#include "netboot/mac_text.h"

namespace vexa::cli {
namespace {

using Json = nlohmann::ordered_json;

std::string board_name(unsigned board) {
  return board == main_board ? "main" : "channel " + std::to_string(board + 1);
}

// What both forms of a unit's record open with, in their order.
std::vector<std::pair<std::string, std::string>> opening_fields(
    const commands::FleetDevice& device, const commands::UnitReport& report) {
  return {
      {"name", device.name},
      {"mac", netboot::hyphenated(device.mac)},
      {"device_ip", device.address.to_string()},
      {"outcome", std::string(commands::outcome_name(report.outcome))},
      {"reason", report.reason},
      {"main_image", device.main_image.string()},
      {"main_sha256", report.main_sha256},
      {"channel_image", device.channel_image.string()},
      {"channel_sha256", report.channel_sha256},
      {"started", iso_utc(report.started)},
      {"ended", iso_utc(report.ended)},
  };
}

// The columns of the CSV file, in order: the opening fields, then each board's result and
// milliseconds (empty for a board never reached), then the blocks resent.
std::vector<std::pair<std::string, std::string>> columns(const commands::FleetDevice& device,
                                                         const commands::UnitReport& report) {
  std::vector<std::pair<std::string, std::string>> row = opening_fields(device, report);
  for (unsigned board = 0; board < board_count; ++board) {
    const commands::BoardRecord& record = report.boards[board];
    const std::string name =
        board == main_board ? std::string("main") : "channel" + std::to_string(board + 1);
    row.emplace_back(name, record.result ? std::to_string(*record.result) : "");
    row.emplace_back(name + "_ms",
                     record.result ? std::to_string(record.duration.count()) : std::string());
  }
  row.emplace_back("blocks_resent", std::to_string(report.blocks_resent));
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

Json unit_json(const commands::FleetDevice& device, const commands::UnitReport& report) {
  Json boards = Json::array();
  for (unsigned board = 0; board < board_count; ++board) {
    const commands::BoardRecord& record = report.boards[board];
    Json entry = {{"board", board_name(board)},
                  {"result", record.result ? Json(*record.result) : Json(nullptr)},
                  {"ms", record.duration.count()}};
    if (board == main_board) entry["blocks_resent"] = report.blocks_resent;
    boards.push_back(std::move(entry));
  }
  Json record = {{"event", "unit"}};
  for (auto& [name, value] : opening_fields(device, report))
    record[name] = std::move(value);
  record["boards"] = std::move(boards);
  return record;
}

std::string csv_header() {
  std::string line;
  for (const auto& [name, value] : columns({}, {}))
    line += (line.empty() ? "" : ",") + name;
  return line + "\r\n";
}

std::string csv_row(const commands::FleetDevice& device, const commands::UnitReport& report) {
  std::string line;
  bool first = true;
  for (const auto& [name, value] : columns(device, report)) {
    line += (first ? "" : ",") + csv_field(value);
    first = false;
  }
  return line + "\r\n";
}

}  // namespace vexa::cli
