#pragma once
// Numeric ids of the main dialog's controls: how the dialog finds its own widgets. Nothing
// below the dialog knows them; commands speak of boards, panes and outcomes instead.

#include <array>
#include <string_view>

#include "display/dialog_texts.h"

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

struct BoardRow {
  std::string_view caption;
  int progress_bar;
  int status_label;
};

// Indexed by board. There is no control 1052.
inline constexpr std::array<BoardRow, board_count> board_rows{{
    {texts::board_captions[0], 1042, 1048},
    {texts::board_captions[1], 1044, 1049},
    {texts::board_captions[2], 1045, 1050},
    {texts::board_captions[3], 1046, 1051},
    {texts::board_captions[4], 1047, 1053},
}};

}  // namespace vexa
