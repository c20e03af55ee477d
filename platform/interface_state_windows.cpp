// Windows has neither /sys nor a reverse-path filter setting to read: an interface's state is
// unknown there, and the network doctor reports its link checks as not checked.

#include "platform/interface_state.h"

namespace vexa {

std::optional<InterfaceState> interface_state(const std::string& /*name*/) {
  return std::nullopt;
}

}  // namespace vexa
