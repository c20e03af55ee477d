#pragma once
// The fleet's devices file: CSV text with a header, one device a row. Every row is read and
// checked before anything is sent, so a typing mistake on row 17 stops the run at once instead
// of after sixteen devices have been updated. Reading opens no file: the caller hands over the
// text and the folder that relative image paths are taken from.
//
// The header names the columns in any order (trimmed, any case): mac and device_ip are needed,
// name, main and channel may be there, and any other column is passed over, since other tools
// keep their notes in the same file (the simulator reads its faults from a column of its own).
// Fields follow RFC 4180: comma-separated, "..." quoting with "" for a quote inside; a quoted
// field ends on its own line. Blank lines and lines starting with '#' are skipped but counted,
// so every message names the line an editor shows. CRLF line ends and a UTF-8 BOM are accepted.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netboot/boot_trigger.h"
#include "platform/ipv4_address.h"

namespace vexa::commands {

struct FleetUnit {
  unsigned line = 0;  // its line in the devices file, for messages
  std::string name;   // the name column; the MAC as 02-00-00-00-00-01 when there is none
  netboot::MacAddress mac{};
  Ipv4Address device;
  // The row's own images, relative paths taken from the folder given to read_roster; none when
  // the column is missing or the field empty (the command's --main/--channel apply).
  std::optional<std::filesystem::path> main_image;
  std::optional<std::filesystem::path> channel_image;
};

struct RosterError {
  unsigned line = 0;  // 0: the file as a whole
  std::string text;
};

// "line 4: ..." for a line, the text alone for the file as a whole.
std::string to_string(const RosterError& error);

// The units in file order, or the first error and no units. MACs, addresses and names are
// distinct among the units (a device named twice would be updated twice at once).
struct Roster {
  std::vector<FleetUnit> units;
  std::optional<RosterError> error;
  // Columns of the header that are none of the five, as written: other tools keep notes there,
  // but a misspelt column is one too, so the command says which it passed over.
  std::vector<std::string> ignored_columns;
};

Roster read_roster(std::string_view text, const std::filesystem::path& base_folder);

}  // namespace vexa::commands
