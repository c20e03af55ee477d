/*
 * Turns a devices file into a FleetPlan by way of plan_devices(), and words the closing count of
 * units. The reader's notes become warn checks, ignored columns and doubts in separate lists, and
 * they are passed on even when the plan is refused.
 */
#include "commands/fleet_session.h"

namespace vexa::commands {
namespace {

Check devices_file_warning(std::string detail) {
  return {"devices file", Verdict::warn, std::move(detail), ""};
}

}  // namespace

FleetPlan plan_fleet(const std::string& devices_file, const std::optional<std::string>& main,
                     const std::optional<std::string>& channel, bool with_channel,
                     std::string_view file_shown) {
  FleetPlan plan;
  DevicesFileNotes notes;
  plan.refused = plan_devices(devices_file, main, channel, with_channel, plan.devices, notes);
  // plan_devices() is handed the plan's own list, so it is emptied on refusal: a refused plan
  // carries no units.
  if (!plan.refused.empty()) plan.devices.clear();
  // With file_shown "units.csv" a note reads "column 'x' of units.csv is passed over" and a doubt
  // opens with "units.csv "; when it is empty, both pieces vanish.
  const std::string of_file = file_shown.empty() ? "" : " of " + std::string(file_shown);
  const std::string file_first = file_shown.empty() ? "" : std::string(file_shown) + " ";
  for (const std::string& column : notes.ignored_columns) {
    plan.passed_over.push_back(devices_file_warning(
        "column '" + column + "'" + of_file +
        " is passed over: the fleet reads mac, device_ip, name, main and channel"));
  }
  for (const DevicesFileWarning& warning : notes.warnings)
    plan.doubts.push_back(devices_file_warning(file_first + to_string(warning)));
  return plan;
}

std::string fleet_tally(unsigned done, std::size_t units, std::string_view done_words,
                        unsigned failed, unsigned stopped) {
  return std::to_string(done) + " of " + std::to_string(units) + " " + std::string(done_words) +
         ", " + std::to_string(failed) + " failed, " + std::to_string(stopped) + " not finished";
}

}  // namespace vexa::commands
