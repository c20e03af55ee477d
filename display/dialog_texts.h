#pragma once
// Texts and defaults the main dialog starts with, shared by the dialog and the command-line
// program (which plays the same dialog without a window).

#include <array>
#include <string_view>

#include "display/command_events.h"

namespace vexa::texts {

inline constexpr std::string_view dialog_caption = "VEXA Firmware Update Utility v2.0";
inline constexpr std::string_view about_caption = "VEXA Firmware Update Utility";
inline constexpr std::string_view about_version_line = "VEXA Firmware Update Utility, Version 2.0";
inline constexpr std::string_view about_notice_line =
    "Copyright (C) 2026 VEXA. All rights reserved.";
inline constexpr std::string_view about_menu_item = "&About Fennick";
inline constexpr std::string_view recover_menu_item = "Recover Main Board...";
// The context menu's only item while a command runs.
inline constexpr std::string_view stop_menu_item = "Stop";
inline constexpr std::string_view sockets_init_failed = "Windows sockets initialization failed.";

// The caption of each board's row, by board.
inline constexpr std::array<std::string_view, board_count> board_captions{
    "CHANNEL 1", "CHANNEL 2", "CHANNEL 3", "CHANNEL 4", "MAIN"};

inline constexpr std::string_view default_device_ip = "192.168.1.200";
inline constexpr std::string_view default_local_ip = "192.168.1.1";
inline constexpr std::string_view default_mac = "00-1A-B6-00-00-01";

inline constexpr std::string_view pane_not_connected = "Not Connected....";
inline constexpr std::string_view pane_time_unknown = "TTD ---.--- sec";
inline constexpr std::string_view pane_idle = "Idle....";
inline constexpr std::string_view pane_time_zero = "TTD 000.000 sec";

}  // namespace vexa::texts
