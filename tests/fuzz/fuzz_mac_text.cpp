// The MAC text the operator types, read as "%X-%X-%X-%X-%X-%X" reads it. The C library's sscanf
// is the reference wherever the two are meant to agree: texts whose every "x" follows a zero and
// comes before a hexadecimal digit (the C library and the dialog's reading differ on a bare "0x")
// and whose digit runs fit 64 bits (the C library saturates beyond that, the reading keeps the
// low bits). A NUL ends the text for both. Any six bytes written in the forms an operator uses
// read back as themselves.
//
// The strict reading (the command line, the devices file, the simulator) takes only six hex pairs
// joined all by '-' or all by ':'. What it accepts is written back the same way and reads back
// as the same bytes, and the dialog's reading finds the same bytes in it once ':' becomes '-'.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "commands/mac_check.h"
#include "platform/mac_address.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using vexa::MacAddress;
using vexa::fuzz::require;

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Where the dialog's reading and glibc's scanf are both defined and the same.
bool scanf_agrees_on(std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == 'x' || c == 'X') {
      if (i == 0 || text[i - 1] != '0' || i + 1 == text.size() || !is_hex(text[i + 1])) {
        return false;
      }
    }
    run = is_hex(c) ? run + 1 : 0;
    if (run > 16) return false;
  }
  return true;
}

MacAddress scanned_by_libc(const std::string& text) {
  unsigned fields[6] = {};
  std::sscanf(text.c_str(), "%X-%X-%X-%X-%X-%X", &fields[0], &fields[1], &fields[2], &fields[3],
              &fields[4], &fields[5]);
  MacAddress mac{};
  for (std::size_t i = 0; i < mac.size(); ++i)
    mac[i] = static_cast<std::uint8_t>(fields[i]);
  return mac;
}

// The six bytes in one of the forms an operator types: two digits or as few as needed, either
// case, with or without "0x", with white space before a field.
std::string written(const MacAddress& mac, std::uint8_t form) {
  std::string text;
  for (std::size_t i = 0; i < mac.size(); ++i) {
    if (i > 0) text += '-';
    if ((form & 0x01) != 0) text += (i % 2 == 0) ? " " : "\t";
    if ((form & 0x02) != 0) text += (form & 0x04) != 0 ? "0X" : "0x";
    char field[4];
    std::snprintf(field, sizeof field, (form & 0x08) != 0 ? "%02x" : "%X", mac[i]);
    text += field;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const MacAddress scanned = vexa::commands::scan_mac_text(text);

  const std::string_view before_nul = text.substr(0, text.find('\0'));
  require(vexa::commands::scan_mac_text(before_nul) == scanned);
  if (scanf_agrees_on(before_nul)) require(scanned_by_libc(std::string(before_nul)) == scanned);

  FuzzedDataProvider provider(data, size);
  MacAddress mac{};
  for (auto& byte : mac)
    byte = provider.ConsumeIntegral<std::uint8_t>();
  const auto form = provider.ConsumeIntegral<std::uint8_t>();
  require(vexa::commands::scan_mac_text(written(mac, form)) == mac);

  if (const std::optional<MacAddress> strict = vexa::parse_mac_address(text)) {
    require(text.size() == 17);
    const char separator = text[2];
    for (std::size_t at = 2; at < text.size(); at += 3)
      require(text[at] == separator);
    require(vexa::parse_mac_address(vexa::hyphenated(*strict)) == strict);
    std::string hyphens(text);
    for (char& c : hyphens)
      if (c == ':') c = '-';
    require(vexa::commands::scan_mac_text(hyphens) == *strict);
  }
  return 0;
}
