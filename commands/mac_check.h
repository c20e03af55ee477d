#pragma once
// The MAC address the operator typed, read the way "%X-%X-%X-%X-%X-%X" scans it. An address of
// all zeros or all ones draws a warning, never a refusal: the command goes on with it.

#include <string_view>

#include "display/command_events.h"
#include "platform/mac_address.h"

namespace vexa::commands {

// Each field is a hexadecimal number (leading white space skipped, either case, as many digits
// as come) and each hyphen must follow its number directly. The scan stops at the first
// character that does not fit; the fields after it stay 0. Byte k is the low 8 bits of field k.
MacAddress scan_mac_text(std::string_view text);

bool is_invalid_mac(const MacAddress& mac);

// Warns with "Invalid MAC Address" (caption "Error", error icon) for all 0x00 or all 0xFF; the
// command goes on with the bytes whatever they are.
void mac_check(const MacAddress& mac, CommandEvents& events);

}  // namespace vexa::commands
