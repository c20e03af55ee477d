#pragma once
// A fleet unit's record as the command line's JSON output carries it: the "unit" event, opening
// with the fields of its report row (commands/fleet_report.h).

#include <nlohmann/json.hpp>

#include <string>

#include "commands/fleet_command.h"
#include "commands/fleet_report.h"

namespace vexa::cli {

// {"event":"unit","name":...,"mac":...,"device_ip":...,"outcome":...,"reason":...,
//  "main_image":...,"main_sha256":...,"channel_image":...,"channel_sha256":...,"started":...,
//  "ended":...,"boards":[...]}; each board {"board":"channel 1","result":0,"ms":4012}, the main
// board with "blocks_resent" too; a board never reached has "result": null.
nlohmann::ordered_json unit_json(const commands::FleetDevice& device,
                                 const commands::UnitReport& report);

// Opens the --report FILE of a run over many devices (`fleet`, `recover --devices`) before
// anything is sent: a run whose records cannot be kept is refused. An earlier run's rows are
// kept: the new rows go after them. No file is opened when `file` is empty. Returns the usage
// error, empty when there is none.
std::string open_report_option(const std::string& file, commands::ReportFile& report);

}  // namespace vexa::cli
