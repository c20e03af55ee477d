#pragma once
// The boxes a main board's boot that cannot be served shows, shared by the pre-flight and the
// Program command so the operator meets the same words whether the failure is found before the
// run or during it.

#include <string_view>

namespace vexa::commands::boot_box {

inline constexpr std::string_view file_not_found = "File not found!";
inline constexpr std::string_view image_too_big = "Image file is larger than 4 GiB!\n";
inline constexpr std::string_view no_memory = "Cannot allocate memory for file\n";
inline constexpr std::string_view check_host_address = "Check host IP Address!\n";
inline constexpr std::string_view check_mac_address = "Check the MAC Address of the device!";
inline constexpr std::string_view stopped_answering = "The main board stopped answering.\n";

}  // namespace vexa::commands::boot_box
