// Windows changes an interface's state through its own management tools, not through a call a
// simulator could make: taking a link down is not played there.

#include "platform/interface_control.h"

namespace vexa {

std::error_code set_interface_up(const std::string& /*name*/, bool /*up*/) {
  return std::make_error_code(std::errc::operation_not_supported);
}

}  // namespace vexa
