#pragma once
// What one run of the boot server ends with. The values are the protocol's own result codes:
// callers act on ok against the rest, and logs and the command line show the number.

#include <cstdint>

namespace vexa::netboot {

enum class [[nodiscard]] BootResult : std::uint8_t{
    ok = 0,              // the last block was acknowledged
    file_failed = 1,     // also: no socket library, no memory
    bootp_socket = 2,    // "Check host IP Address!\n"
    tftp_socket = 3,     // "Check host IP Address!\n"
    trigger_socket = 4,  // "Check host IP Address!\n"
    no_boot_loader = 5,  // "Check the MAC Address of the device!"
    stopped = 6,         // the stop request or the silence limit; the image was not served
};

constexpr unsigned code_of(BootResult result) {
  return static_cast<unsigned>(result);
}

}  // namespace vexa::netboot
