/*
 * Gathers an interface's state from small one-line kernel files in sysfs and procfs. Only the
 * flags file is required: without it there is no result, while the other readings fall back one by
 * one to an empty value or "unknown".
 */
#include "platform/interface_state.h"

#include <net/if.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vexa {
namespace {

std::optional<std::string> first_line(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  return line;
}

// stoi throws on text that starts with no number and on one too big for an int; both become
// nothing, as does a file that cannot be read.
std::optional<int> number_in(const std::filesystem::path& path) {
  const std::optional<std::string> line = first_line(path);
  if (!line) return std::nullopt;
  try {
    return std::stoi(*line);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<InterfaceState> interface_state(const std::string& name) {
  // A name with a slash or a dot path would leave /sys/class/net.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    return std::nullopt;
  }
  const std::filesystem::path device = std::filesystem::path("/sys/class/net") / name;
  const std::optional<int> flags = [&]() -> std::optional<int> {
    const std::optional<std::string> text = first_line(device / "flags");
    if (!text) return std::nullopt;
    try {
      // Base 16 accepts the 0x prefix: "0x1003" gives 4099, whose lowest bit is IFF_UP, so the
      // interface counts as up.
      return std::stoi(*text, nullptr, 16);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }();
  if (!flags) return std::nullopt;
  InterfaceState state;
  state.up = (*flags & IFF_UP) != 0;
  state.operstate = first_line(device / "operstate").value_or("unknown");
  // Reading the carrier of an interface that is down fails: the kernel cannot tell.
  if (const std::optional<int> carrier = number_in(device / "carrier"))
    state.carrier = *carrier != 0;
  // A negative count is refused, since the cast to unsigned would make it huge.
  if (const std::optional<int> drops = number_in(device / "carrier_down_count");
      drops && *drops >= 0)
    state.carrier_down_count = static_cast<std::uint64_t>(*drops);
  const std::filesystem::path conf = "/proc/sys/net/ipv4/conf";
  const std::optional<int> all = number_in(conf / "all" / "rp_filter");
  const std::optional<int> own = number_in(conf / name / "rp_filter");
  // Needs both settings, as one alone could understate the filter. With all = 1 and own = 2 the
  // result is 2, loose.
  if (all && own) state.rp_filter = std::max(*all, *own);
  return state;
}

}  // namespace vexa
