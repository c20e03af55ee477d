#pragma once
// Makes the widget for one control of a dialog template, placed and set up as the template says.

#include <QIcon>

#include "app/dialog_template.h"
#include "app/qt/dialog_units.h"

class QWidget;

namespace vexa::gui {

// The name of the dynamic property that holds a control's numeric id (no_control_id for the
// controls that have none). Controls with an id are also named "control<id>".
inline constexpr char control_id_property[] = "controlId";

// `icon` is drawn by icon controls. `template_index` names the controls without an id.
QWidget* createControl(const ControlTemplate& control, int template_index, QWidget& parent,
                       const DialogUnits& units, const QIcon& icon);

}  // namespace vexa::gui
