#pragma once
// Why a unit of a fleet did not end with five programmed boards, in plain words for its record,
// built from the run's typed report alone: each channel board that failed with the status it
// showed and its result code, the main board with how its boot ended, then the causes that were
// observed behind them (run_reason.h).
//   "channel board 3: ERR_PGM02 (result 1)"
//   "main board: The main board stopped answering. (result 6)"
//   "main board: Check the MAC Address of the device! (result 5); no BOOTP request came from MAC
//    12-34-56-78-9A-BC; a boot loader with MAC 02-00-00-00-00-07 asked: is the MAC right?"

#include <string>
#include <string_view>

#include "commands/update_device.h"

namespace vexa::commands {

// The words a boot's end is recorded with: the text of the box it shows (commands/boot_box_texts.h)
// without its line feed; "boot failed" for an end that shows none.
std::string_view boot_end_reason(netboot::BootEnd end);

// Empty when the unit was done. The request's device names the address that did not answer, its
// MAC the board the observed causes speak of.
std::string unit_reason(const UpdateReport& report, const ProgramRequest& request);

}  // namespace vexa::commands
