#pragma once
// A fleet unit's record as it is reported: the JSON object of its "unit" event and its row of
// the --report CSV file, both from the same fields.

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "commands/fleet_command.h"

namespace vexa::cli {

// {"event":"unit","name":...,"mac":...,"device_ip":...,"outcome":...,"reason":...,
//  "main_image":...,"main_sha256":...,"channel_image":...,"channel_sha256":...,"started":...,
//  "ended":...,"boards":[...]}; each board {"board":"channel 1","result":0,"ms":4012}, the main
// board with "blocks_resent" too; a board never reached has "result": null.
nlohmann::ordered_json unit_json(const commands::FleetDevice& device,
                                 const commands::UnitReport& report);

// The CSV header line and a unit's row (RFC 4180: a field with a comma, a quote or a line
// break is quoted), each ending in CRLF.
std::string csv_header();
std::string csv_row(const commands::FleetDevice& device, const commands::UnitReport& report);

// The --report file opened for rows to be added: a file that is new or empty gets the header
// first; a file that holds rows already keeps them, the new rows going after them, so that no
// run's record is lost to the next. A file whose first line is not the header is left untouched
// and refused, since rows of other columns would not read right beneath it.
struct ReportFile {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, &std::fclose};
  std::string refused;  // why the file is not used, in plain words; empty when it opened
};
ReportFile open_report(const std::string& name);

// A time as UTC in ISO 8601 with milliseconds: 2026-12-15T13:45:01.123Z.
std::string iso_utc(std::chrono::system_clock::time_point time);

}  // namespace vexa::cli
