// Dotted-decimal text as the dialog's address fields, the command line and the simulator hand it
// over. inet_pton(AF_INET) is the reference: both must agree on every text. inet_pton stops at a
// NUL, so it is given only texts without one; a text with a NUL inside is no address at all.
// An accepted text is written back unchanged, since a dotted quad without leading zeros has
// exactly one spelling.

#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ipv4_address.h"
#include "tests/fuzz/fuzz_check.h"

using vexa::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<vexa::Ipv4Address> parsed = vexa::Ipv4Address::parse(text);

  if (text.find('\0') != std::string_view::npos) {
    require(!parsed);
    return 0;
  }
  const std::string terminated(text);
  in_addr reference{};
  const bool accepted = inet_pton(AF_INET, terminated.c_str(), &reference) == 1;
  require(parsed.has_value() == accepted);
  if (!parsed) return 0;
  require(parsed->network_order() == reference.s_addr);
  require(parsed->to_string() == text);
  require(vexa::Ipv4Address::parse(parsed->to_string()) == parsed);
  return 0;
}
