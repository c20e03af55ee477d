#include "app/qt/control_fit.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>

#include "app/qt/control_text.h"
#include "app/qt/ip_address_edit.h"

namespace vexa::gui {

namespace {

// A line edit keeps this many pixels between its frame and its text on either side, and one
// for the cursor (QLineEdit's own layout, which no style changes).
constexpr int line_edit_margin = 2;
constexpr int cursor_width = 1;

// The wider of the text's advance and its ink: a glyph may reach past its advance.
int textWidth(const QFontMetrics& metrics, const QString& text) {
  return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
}

int frameWidth(const QWidget& control) {
  return control.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &control);
}

// What a line edit's frame and the style's padding take of its width, as QLineEdit lays out its
// text: the style's contents rectangle of the field's frame (some styles pad far beyond the frame
// width), less the text margins.
int lineEditChrome(const QLineEdit& edit) {
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.rect = edit.rect();
  option.lineWidth =
      edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  option.features = QStyleOptionFrame::None;
  const QRect contents = edit.style()
                             ->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
                             .marginsRemoved(edit.textMargins());
  return edit.rect().width() - contents.width();
}

enum class Growth { rightward, leftward, both_ways };

Growth growthOf(const QWidget& control) {
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    return label->alignment() & Qt::AlignRight ? Growth::leftward : Growth::rightward;
  }
  if (qobject_cast<const QAbstractButton*>(&control) != nullptr) return Growth::both_ways;
  return Growth::rightward;
}

// The free room either side of `box`: up to the nearest control level with it, and within the
// group box that holds it or else the dialog.
struct Room {
  int left = 0;
  int right = 0;
};

Room roomBeside(const QWidget& control, const std::vector<QWidget*>& controls, int gap) {
  const QRect box = control.geometry();
  const QWidget* dialog = control.parentWidget();
  int left_edge = gap;
  int right_edge = dialog->width() - gap;
  const QGroupBox* holder = nullptr;
  for (const QWidget* other : controls) {
    const auto* group = qobject_cast<const QGroupBox*>(other);
    if (group == nullptr || other == &control || !group->geometry().contains(box)) continue;
    if (holder == nullptr || holder->geometry().contains(group->geometry())) holder = group;
  }
  if (holder != nullptr) {
    left_edge = holder->x() + gap;
    right_edge = holder->x() + holder->width() - gap;
  }
  for (const QWidget* other : controls) {
    if (other == &control || other == holder || !other->isVisibleTo(dialog)) continue;
    const QRect r = other->geometry();
    if (qobject_cast<const QGroupBox*>(other) != nullptr && r.contains(box)) continue;
    const bool level = r.y() < box.y() + box.height() && box.y() < r.y() + r.height();
    if (!level) continue;
    if (r.x() >= box.x() + box.width()) right_edge = std::min(right_edge, r.x() - gap);
    if (r.x() + r.width() <= box.x()) left_edge = std::max(left_edge, r.x() + r.width() + gap);
  }
  return {std::max(0, box.x() - left_edge), std::max(0, right_edge - (box.x() + box.width()))};
}

}  // namespace

QStringList textsOf(const QWidget& control) {
  QStringList texts{controlText(control)};
  texts << control.property(shown_texts_property).toStringList();
  return texts;
}

int widthNeeded(const QWidget& control, const QString& text) {
  const QFontMetrics metrics(control.font());
  if (const auto* address = qobject_cast<const IpAddressEdit*>(&control)) {
    return address->widthNeeded();
  }
  if (text.isEmpty()) return 0;
  if (qobject_cast<const QAbstractButton*>(&control) != nullptr) {
    // The style's frame, then at least its button margin or half a letter either side, so the
    // text never meets the button's edge.
    const int margin =
        std::max(control.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &control) / 2,
                 metrics.averageCharWidth() / 2);
    return textWidth(metrics, text) + 2 * (frameWidth(control) + margin);
  }
  if (const auto* edit = qobject_cast<const QLineEdit*>(&control)) {
    return textWidth(metrics, text) + lineEditChrome(*edit) + 2 * line_edit_margin + cursor_width;
  }
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    const QMargins margins = label->contentsMargins();
    return textWidth(metrics, text) + 2 * (label->frameWidth() + label->margin()) + margins.left() +
           margins.right();
  }
  if (qobject_cast<const QGroupBox*>(&control) != nullptr) {
    return textWidth(metrics, text) + 2 * metrics.averageCharWidth();
  }
  return 0;
}

void growToTexts(const std::vector<QWidget*>& controls, int gap) {
  for (QWidget* control : controls) {
    // A group box frames others; its title always has the room of its whole width.
    if (qobject_cast<QGroupBox*>(control) != nullptr) continue;
    // A box that runs past the dialog's edge shows only what lies inside it.
    const int dialog_edge = control->parentWidget()->width() - gap;
    if (control->x() + control->width() > dialog_edge) {
      control->resize(std::max(0, dialog_edge - control->x()), control->height());
    }
    int needed = 0;
    for (const QString& text : textsOf(*control))
      needed = std::max(needed, widthNeeded(*control, text));
    const int missing = needed - control->width();
    if (missing <= 0) continue;
    const Room room = roomBeside(*control, controls, gap);
    int to_left = 0;
    int to_right = 0;
    switch (growthOf(*control)) {
      case Growth::rightward:
        to_right = std::min(missing, room.right);
        to_left = std::min(missing - to_right, room.left);
        break;
      case Growth::leftward:
        to_left = std::min(missing, room.left);
        to_right = std::min(missing - to_left, room.right);
        break;
      case Growth::both_ways:
        to_left = std::min(missing / 2, room.left);
        to_right = std::min(missing - to_left, room.right);
        to_left = std::min(missing - to_right, room.left);
        break;
    }
    const QRect box = control->geometry();
    control->setGeometry(box.x() - to_left, box.y(), box.width() + to_left + to_right,
                         box.height());
  }
}

}  // namespace vexa::gui
