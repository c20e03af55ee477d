#pragma once
// The command line's strict readings of what the operator types. The dialog keeps its lenient
// fields (a MAC scanned as "%X-%X-%X-%X-%X-%X", address fields that always hold four numbers);
// an option that does not read exactly is refused before anything is sent.

#include <optional>
#include <string>
#include <string_view>

#include "platform/mac_address.h"

namespace vexa::cli {

// Six pairs of hexadecimal digits (either case) joined by '-' or by ':', the same separator
// throughout: 12-34-56-78-9A-BC or 12:34:56:78:9a:bc.
std::optional<MacAddress> parse_mac_option(std::string_view text);

inline constexpr double shortest_boot_timeout_seconds = 1;
inline constexpr double longest_boot_timeout_seconds = 3600;

// A decimal number of seconds within the boot time-out's range; nothing for anything else (no
// number, trailing text, nan, infinity, out of range).
std::optional<double> parse_boot_timeout(std::string_view text);

// The reasons an option is refused, as the usage error shows them; empty when the text reads.
std::string mac_option_error(const std::string& text);
std::string ipv4_option_error(const std::string& text);
std::string boot_timeout_error(const std::string& text);

}  // namespace vexa::cli
