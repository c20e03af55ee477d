#pragma once
// A devices file: CSV text with a header, one device a row. The fleet command updates every row
// and vexa-sim plays every row as a simulated device; both read the file here, so a file one
// takes the other takes too and a mistake is worded the same by both. Every row is read and
// checked before any is used, so a typing mistake on row 17 stops a run at once instead of after
// sixteen devices. Reading opens no file: the caller hands over the text and the folder that
// relative image paths are taken from.
//
// The header names the columns in any order (trimmed, any case): mac and device_ip are needed,
// name, main and channel may be there, a caller may ask for columns of its own (the simulator's
// faults), and any other column is passed over, since other tools keep their notes in the same
// file. A column with no name between named ones is passed over as well, but said in a warning:
// it is most often a header cell cleared by mistake, whose fields would otherwise vanish
// unnoticed. Fields follow RFC 4180: comma-separated, "..." quoting with "" for a quote inside; a
// quoted field ends on its own line. A header that names mac and device_ip only when split at
// semicolons or tabs has them separate the fields of every line instead, as spreadsheets write.
// Blank lines, lines of empty fields and lines starting with '#' are skipped but counted, so
// every message names the line an editor shows; empty fields past the header's last column are
// none. CRLF line ends and a UTF-8 BOM are accepted.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ipv4_address.h"
#include "platform/mac_address.h"

namespace vexa::commands {

struct DeviceRow {
  unsigned line = 0;  // its line in the devices file, for messages
  std::string name;   // the name column; the MAC as 02-00-00-00-00-01 when there is none
  MacAddress mac{};
  Ipv4Address device;
  // The row's own images, relative paths taken from the folder given to the reader; none when
  // the column is missing or the field empty.
  std::optional<std::filesystem::path> main_image;
  std::optional<std::filesystem::path> channel_image;
  // The fields of the columns the caller asked for, in the order asked, as written; empty where
  // the header has no such column.
  std::vector<std::string> own_fields;
};

struct DevicesFileError {
  unsigned line = 0;  // 0: the file as a whole
  std::string text;
};

// Something read past that may be a mistake: the file is still read, the run goes on.
struct DevicesFileWarning {
  unsigned line = 0;
  std::string text;
};

// "line 4: ..." for a line, the text alone for the file as a whole.
std::string to_string(const DevicesFileError& error);
std::string to_string(const DevicesFileWarning& warning);

// The rows in file order, or the first error and no rows. MACs, addresses and names are
// distinct among the rows (a device named twice would be updated twice at once, and two
// simulated devices would answer for one).
struct DevicesFile {
  std::vector<DeviceRow> rows;
  std::optional<DevicesFileError> error;
  // Columns of the header that are neither read here nor asked for, as written: other tools keep
  // notes there, but a misspelt column is one too, so a caller can say which it passed over.
  // Unnamed columns are not among them: the warnings tell those.
  std::vector<std::string> ignored_columns;
  // What the caller should tell before using the rows; one warning at most for each kind of
  // doubt, however many columns it covers.
  std::vector<DevicesFileWarning> warnings;
};

// `own_columns` names, in lower case, the columns the caller reads itself; none of mac,
// device_ip, name, main or channel.
DevicesFile read_devices_file(std::string_view text, const std::filesystem::path& base_folder,
                              std::span<const std::string_view> own_columns = {});

}  // namespace vexa::commands
