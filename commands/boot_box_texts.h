#pragma once
// The boxes a main board's boot that cannot be served shows, shared by the pre-flight and the
// Program command so the operator meets the same words whether the failure is found before the
// run or during it; a fleet's records and the reasons say a boot's end in the same words.

#include <optional>
#include <string_view>

#include "netboot/boot_result.h"

namespace vexa::commands::boot_box {

inline constexpr std::string_view file_not_found = "File not found!";
inline constexpr std::string_view image_too_big = "Image file is larger than 4 GiB!\n";
inline constexpr std::string_view no_memory = "Cannot allocate memory for file\n";
inline constexpr std::string_view check_host_address = "Check host IP Address!\n";
inline constexpr std::string_view check_mac_address = "Check the MAC Address of the device!";
inline constexpr std::string_view stopped_answering = "The main board stopped answering.\n";

// The text of the box a boot that ended this way shows; none after the last ACK, a stop, or an
// end the operator cannot act on.
constexpr std::optional<std::string_view> end_text(netboot::BootEnd end) {
  switch (end) {
    case netboot::BootEnd::gave_up:
      return check_mac_address;
    case netboot::BootEnd::fell_silent:
      return stopped_answering;
    case netboot::BootEnd::image_unreadable:
      return file_not_found;
    case netboot::BootEnd::image_too_big:
      return image_too_big;
    case netboot::BootEnd::no_memory:
      return no_memory;
    case netboot::BootEnd::sockets_failed:
      return check_host_address;
    case netboot::BootEnd::running:
    case netboot::BootEnd::last_ack:
    case netboot::BootEnd::stopped:
    case netboot::BootEnd::image_short:
    case netboot::BootEnd::no_socket_library:
      break;
  }
  return std::nullopt;
}

}  // namespace vexa::commands::boot_box
