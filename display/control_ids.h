#pragma once
// Numeric ids of the main dialog's controls, the names by which commands reach them.

#include <array>
#include <string_view>

namespace vexa::control {

inline constexpr int connect_button = 1000;
inline constexpr int browse_main = 1010;
inline constexpr int program_button = 1011;
inline constexpr int main_fw_field = 1012;
inline constexpr int browse_channel = 1013;
inline constexpr int channels_fw_field = 1014;
inline constexpr int mac_field = 1024;
inline constexpr int device_ip_field = 1040;
inline constexpr int local_ip_field = 1041;
inline constexpr int reset_ip_button = 1043;

}  // namespace vexa::control

namespace vexa {

inline constexpr unsigned board_count = 5;
inline constexpr unsigned main_board = 4;  // boards 0..3 are channel boards 1..4

struct BoardRow {
  std::string_view caption;
  int progress_bar;
  int status_label;
};

// Indexed by board. There is no control 1052.
inline constexpr std::array<BoardRow, board_count> board_rows{{
    {"CHANNEL 1", 1042, 1048},
    {"CHANNEL 2", 1044, 1049},
    {"CHANNEL 3", 1045, 1050},
    {"CHANNEL 4", 1046, 1051},
    {"MAIN", 1047, 1053},
}};

}  // namespace vexa
