#pragma once
// A board's Ethernet (MAC) address, six bytes in the order they go on the wire, and its text the
// strict way: what the command line's --mac option, the fleet's devices file and the simulator
// accept, so an address that one takes the others take too. The dialog's lenient field is read
// elsewhere (commands/mac_check.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

using MacAddress = std::array<std::uint8_t, 6>;

// Six pairs of hexadecimal digits (either case) joined by '-' or by ':', the same separator
// throughout: 12-34-56-78-9A-BC or 12:34:56:78:9a:bc. Nothing else, not even white space.
std::optional<MacAddress> parse_mac_address(std::string_view text);

// The MAC as the dialog's field would hold it (12-34-56-78-9A-BC), which both the strict reading
// above and the dialog's lenient one read back as the same six bytes.
std::string hyphenated(const MacAddress& mac);

}  // namespace vexa
