#pragma once
// The simulator's fault options as text, e.g. "--refuse 1:data:4:3" (board 1, the 4th data
// command, error byte 3) or "--silent-from *:reset" (every board's reset command).

#include <optional>
#include <string_view>

#include "sim/sim_device.h"

namespace vexa::sim {

// BOARD:COMMAND[:CHUNK]:ERROR, BOARD being 0..3 or "*", COMMAND start|size|data|reset, CHUNK a
// 1-based data command number, ERROR a byte in decimal or 0x hexadecimal.
std::optional<CommandFault> parse_refusal(std::string_view text);
// BOARD:COMMAND[:CHUNK]
std::optional<CommandFault> parse_silence(std::string_view text);

}  // namespace vexa::sim
