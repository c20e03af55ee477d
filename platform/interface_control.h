#pragma once
// Takes a network interface down or brings it up, as `ip link set NAME down|up` does. Only the
// simulator uses it, to play a board whose link drops as it restarts; it needs the right to
// change interfaces (root, or CAP_NET_ADMIN), which tests have inside their own namespaces.

#include <string>
#include <system_error>

namespace vexa {

std::error_code set_interface_up(const std::string& name, bool up);

}  // namespace vexa
