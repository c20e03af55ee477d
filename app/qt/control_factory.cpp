#include "app/qt/control_factory.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/qt/ip_address_edit.h"
#include "app/qt/qt_text.h"

namespace vexa::gui {

namespace {

QPushButton* makeButton(const QString& text, bool is_default, QWidget& parent) {
  auto* button = new QPushButton(text, &parent);
  // A dialog makes its buttons default-on-focus unless told otherwise; Enter must click only
  // the button that has the focus, and only where the template says so.
  button->setAutoDefault(false);
  button->setDefault(is_default);
  return button;
}

QLabel* makeLabel(const QString& text, Qt::Alignment alignment, QWidget& parent) {
  auto* label = new QLabel(text, &parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment | Qt::AlignTop);
  return label;
}

QProgressBar* makeProgressBar(QWidget& parent) {
  auto* bar = new QProgressBar(&parent);
  bar->setTextVisible(false);
  return bar;
}

QWidget* makeWidget(const ControlTemplate& control, QWidget& parent, const QIcon& icon,
                    const QSize& size) {
  const QString text = toQString(control.text);
  switch (control.kind) {
    case ControlKind::push_button:
      return makeButton(text, false, parent);
    case ControlKind::default_push_button:
      return makeButton(text, true, parent);
    case ControlKind::edit:
      return new QLineEdit(text, &parent);
    case ControlKind::ip_address:
      return new IpAddressEdit(&parent);
    case ControlKind::group_box: {
      // A group box made after some of the controls it frames lies above them; like the group
      // box of Windows it lets clicks through to them.
      auto* group = new QGroupBox(text, &parent);
      group->setAttribute(Qt::WA_TransparentForMouseEvents);
      return group;
    }
    case ControlKind::label_left:
      return makeLabel(text, Qt::AlignLeft, parent);
    case ControlKind::label_right:
      return makeLabel(text, Qt::AlignRight, parent);
    case ControlKind::progress_bar:
      return makeProgressBar(parent);
    case ControlKind::icon: {
      auto* label = new QLabel(&parent);
      label->setPixmap(icon.pixmap(size));
      return label;
    }
  }
  return new QWidget(&parent);
}

}  // namespace

QWidget* createControl(const ControlTemplate& control, int template_index, QWidget& parent,
                       const DialogUnits& units, const QIcon& icon) {
  const QRect geometry = units.rect(control.x, control.y, control.width, control.height);
  QWidget* widget = makeWidget(control, parent, icon, geometry.size());
  widget->setGeometry(geometry);
  widget->setProperty(control_id_property, control.id);
  widget->setObjectName(control.id == no_control_id ? QStringLiteral("static%1").arg(template_index)
                                                    : QStringLiteral("control%1").arg(control.id));
  widget->setEnabled(control.enabled);
  // A control off the tab order still takes the focus when clicked.
  if (widget->focusPolicy() != Qt::NoFocus && control.kind != ControlKind::ip_address) {
    widget->setFocusPolicy(control.tab_stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
  return widget;
}

}  // namespace vexa::gui
