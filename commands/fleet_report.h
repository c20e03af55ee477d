#pragma once
// A fleet unit's record as the report file keeps it: a row of CSV per unit, appended as each
// unit ends. The command line's `fleet --report` and the fleet window write the same file the
// same way; the command line's JSON event (cli/fleet_report.h) opens with the same fields.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/fleet_command.h"

namespace vexa::commands {

// What every form of a unit's record opens with, in their order: name, mac, device_ip,
// outcome, reason, main_image, main_sha256, channel_image, channel_sha256, started, ended.
std::vector<std::pair<std::string, std::string>> record_fields(const FleetDevice& device,
                                                               const UnitReport& report);

// The CSV header line and a unit's row (RFC 4180: a field with a comma, a quote or a line
// break is quoted), each ending in CRLF.
std::string csv_header();
std::string csv_row(const FleetDevice& device, const UnitReport& report);

// The report file opened for rows to be added: a file that is new or empty gets the header
// first; a file that holds rows already keeps them, the new rows going after them, so that no
// run's record is lost to the next. A file whose first line is not the header is left untouched
// and refused, since rows of other columns would not read right beneath it.
struct ReportFile {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, &std::fclose};
  std::string refused;  // why the file is not used, in plain words; empty when it opened
};
ReportFile open_report(const std::string& name);

// Adds a unit's row at the end of an open report and flushes it, so that a run cut short keeps
// every row of the units that ended.
void append_row(std::FILE* report, const FleetDevice& device, const UnitReport& report_of_unit);

// A time as UTC in ISO 8601 with milliseconds: 2026-12-15T13:45:01.123Z.
std::string iso_utc(std::chrono::system_clock::time_point time);

}  // namespace vexa::commands
