#pragma once
// The application's icon: shown in the title bar, on the task bar and in the About box.

#include <QIcon>

namespace vexa::gui {

// A chip with an arrow flashing new firmware into it, drawn in code at the usual icon sizes.
QIcon applicationIcon();

}  // namespace vexa::gui
