#pragma once
// What an operator typed, shown back in a refusal, and the refusals worded once for every place
// the same thing is typed (a command-line option, a row of a devices file).

#include <string>
#include <string_view>

namespace vexa {

// The text in single quotes as an operator can read it back in a one-line message: printable
// ASCII kept, every other byte shown as \xNN.
std::string shown_text(std::string_view text);

// "'12:34' is not a MAC address: six hex pairs joined by - or :, e.g. 12-34-56-78-9A-BC"
std::string not_a_mac_text(std::string_view text);
// "'1.2.3' is not an IPv4 address: four numbers 0-255 joined by dots, e.g. 192.168.1.200"
std::string not_an_ipv4_text(std::string_view text);

}  // namespace vexa
