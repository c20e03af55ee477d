#pragma once
// The command line's strict readings of what the operator types. The dialog keeps its lenient
// fields (a MAC scanned as "%X-%X-%X-%X-%X-%X", address fields that always hold four numbers);
// an option that does not read exactly is refused before anything is sent. Each option is read
// once, where it is typed: the commands get the values, never the text.

#include <optional>
#include <string>
#include <string_view>

#include "commands/board_selection.h"
#include "platform/ipv4_address.h"
#include "platform/mac_address.h"

namespace vexa::cli {

// An option's text as read: its value, or why it is refused.
template <typename T>
struct OptionReading {
  std::optional<T> value;
  std::string refusal;  // as the usage error shows it; empty when the text reads
};

// Six pairs of hexadecimal digits (either case) joined by '-' or by ':', the same separator
// throughout: 12-34-56-78-9A-BC or 12:34:56:78:9a:bc (platform/mac_address.h).
OptionReading<MacAddress> read_mac_option(std::string_view text);
// Dotted decimal as the core reads it (platform/ipv4_address.h).
OptionReading<Ipv4Address> read_ipv4_option(std::string_view text);

inline constexpr double shortest_boot_timeout_seconds = 1;
inline constexpr double longest_boot_timeout_seconds = 3600;

// A decimal number of seconds within the boot time-out's range; refused for anything else (no
// number, trailing text, nan, infinity, out of range).
OptionReading<double> read_seconds_option(std::string_view text);

// A comma-separated list of the boards to update: channel boards "1" to "4" and "main", a board
// named twice taken once (commands/board_selection.h).
OptionReading<commands::BoardSelection> read_boards_option(std::string_view text);

}  // namespace vexa::cli
