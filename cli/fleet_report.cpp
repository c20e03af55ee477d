/*
 * Builds the JSON record for one unit of a fleet run and opens the optional report file, turning a
 * refusal into a message for the command line.
 */
#include "cli/fleet_report.h"

#include "commands/fleet_report.h"

namespace vexa::cli {
namespace {

using Json = nlohmann::ordered_json;

std::string board_name(unsigned board) {
  // Board indexes count from 0 and channel names from 1, so index 0 reads "channel 1".
  return board == main_board ? "main" : "channel " + std::to_string(board + 1);
}

}  // namespace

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
  for (auto& [name, value] : commands::record_fields(device, report))
    record[name] = std::move(value);
  record["boards"] = std::move(boards);
  return record;
}

std::string open_report_option(const std::string& file, commands::ReportFile& report) {
  // An empty name leaves `report` as it was; an empty return means nothing was refused.
  if (file.empty()) return "";
  report = commands::open_report(file);
  return report.refused.empty() ? "" : "--report " + file + ": " + report.refused;
}

}  // namespace vexa::cli
