#pragma once
// What one run of the boot server ends with. The values are the protocol's own result codes:
// callers act on ok against the rest, and logs and the command line show the number. The end
// says what was observed, finer than the code, so a caller can word it for the operator; the
// boot server itself shows nothing.

#include <cstdint>
#include <string>

namespace vexa::netboot {

enum class [[nodiscard]] BootResult : std::uint8_t{
    ok = 0,              // the last block was acknowledged
    file_failed = 1,     // also: no socket library, no memory
    bootp_socket = 2,    // the BOOTP socket could not be opened
    tftp_socket = 3,     // the TFTP socket could not be opened
    trigger_socket = 4,  // the trigger socket could not be opened
    no_boot_loader = 5,  // the boot loader never answered the trigger
    stopped = 6,         // the stop request or the silence limit; the image was not served
};

constexpr unsigned code_of(BootResult result) {
  return static_cast<unsigned>(result);
}

// How a boot ended, as observed; the result says the same in the protocol's codes.
enum class BootEnd : std::uint8_t {
  running,            // not yet ended
  last_ack,           // the last block was acknowledged (result 0)
  gave_up,            // no boot loader answered the trigger (result 5)
  stopped,            // the stop request (result 6)
  fell_silent,        // nothing accepted for the silence limit (result 6)
  image_unreadable,   // the image did not open (result 1)
  image_too_big,      // its size does not fit 32 bits (result 1)
  no_memory,          // no memory to hold it (result 1)
  image_short,        // it gave fewer bytes than its size (result 1)
  no_socket_library,  // (result 1)
  sockets_failed,     // a boot socket could not be opened or bound (result 2, 3 or 4)
};

struct BootReport {
  BootResult result = BootResult::stopped;
  BootEnd end = BootEnd::stopped;
  unsigned resent_blocks = 0;
  // What was observed, in plain words, for logs and reasons: e.g. the open error "cannot open X:
  // No such file or directory", or describe(BootSocketsFailure); empty when there is nothing to
  // add.
  std::string detail;
};

}  // namespace vexa::netboot
