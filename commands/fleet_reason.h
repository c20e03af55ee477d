#pragma once
// Why a unit of a fleet did not end with five programmed boards, in plain words for its record,
// built from the run's typed report alone: each channel board that failed with the status it
// showed and its result code, the main board with how its boot ended.
//   "channel board 3: ERR_PGM02 (result 1)"
//   "main board: The main board stopped answering. (result 6)"

#include <string>
#include <string_view>

#include "commands/update_device.h"

namespace vexa::commands {

// The words a boot's end is recorded with; "boot failed" for an end with none of its own.
std::string_view boot_end_reason(netboot::BootEnd end);

// Empty when the unit was done. `device` names the address that did not answer.
std::string unit_reason(const UpdateReport& report, Ipv4Address device);

}  // namespace vexa::commands
