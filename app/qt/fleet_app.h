#pragma once
// `vexa-update --fleet [FILE]`: the fleet window in place of the main dialog.

#include <QString>

namespace vexa::gui {

// Starts the socket library, shows the fleet window (with FILE read, when given) and returns
// the program's exit status once it has closed. The units' diagnostic lines go to the dialog's
// diagnostic log, and with `verbose` to standard output as well.
int runFleetWindow(const QString& devices_file, bool verbose);

}  // namespace vexa::gui
