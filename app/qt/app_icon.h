#pragma once
// The application's icon: shown in the title bar, on the task bar and in the About box.

#include <QIcon>

namespace vexa::gui {

// A chip with an arrow flashing new firmware into it: app/qt/vexa-update.svg, built into the
// program as a Qt resource (the same drawing the package installs into the hicolor theme),
// rendered at the usual icon sizes. Null only if the resource cannot be read.
QIcon applicationIcon();

}  // namespace vexa::gui
