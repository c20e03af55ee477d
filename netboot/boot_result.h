#pragma once
// What one run of the boot server ends with. The values are the protocol's own result codes:
// callers act on ok against the rest, and logs and the command line show the number. The end
// says what was observed, finer than the code, so a caller can word it for the operator; the
// boot server itself shows nothing.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ipv4_address.h"
#include "platform/mac_address.h"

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

// How the host's own side of the link failed while a board was booted: the interface that holds
// the local address went down or lost its carrier (a cable pulled, a switch port off), or the
// address left it (a DHCP lease lost, a network manager reconfiguring).
enum class LocalLinkFault : std::uint8_t { interface_down, no_carrier, address_gone };

struct LocalLinkLoss {
  LocalLinkFault fault = LocalLinkFault::no_carrier;
  std::string interface_name;  // as the host names it ("eth0"); empty when it was never seen
  friend bool operator==(const LocalLinkLoss&, const LocalLinkLoss&) = default;
};

struct BootReport {
  BootResult result = BootResult::stopped;
  BootEnd end = BootEnd::stopped;
  unsigned resent_blocks = 0;
  // What was observed, in plain words, for logs and reasons: e.g. the open error "cannot open X:
  // No such file or directory", or describe(BootSocketsFailure); empty when there is nothing to
  // add.
  std::string detail;
  // What was seen during the boot, for the reason a failure is told with:
  // the board's own boot loader was answered, so it has left its firmware and waits for an image;
  bool bootp_answered = false;
  // while the board's boot loader was awaited, another board's boot loader asked (the first one
  // seen): often the very board, under a MAC that was typed wrong;
  std::optional<MacAddress> other_boot_loader{};
  // the host's side of the link failed while the board was served (the first failure seen);
  std::optional<LocalLinkLoss> local_link_lost{};
  // a read request came from another address than the device's, and was ignored (the first).
  std::optional<Ipv4Address> foreign_read_request{};
  // The image's blocks the board acknowledged, in the last transfer it began (a read request
  // starts the image again from its first block); all of them when the boot succeeded.
  std::uint64_t acknowledged_blocks = 0;
};

}  // namespace vexa::netboot
