#include "app/qt/ip_address_edit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace vexa::gui {

namespace {

constexpr int last_octet = 3;
constexpr int max_octet = 255;
constexpr int octet_count = 4;
// Between the frame and the octets, so that an octet's edge never lands on the frame's pixels
// when a fractional scale rounds both.
constexpr int frame_clearance = 1;
// A borderless line edit keeps this much between its edges and its text, and one pixel for the
// cursor.
constexpr int octet_text_margin = 2;
constexpr int cursor_width = 1;

int octetValue(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? std::clamp(value, 0, max_octet) : 0;
}

}  // namespace

IpAddressEdit::IpAddressEdit(QWidget* parent) : QWidget(parent) {
  setBackgroundRole(QPalette::Base);
  setFocusPolicy(Qt::NoFocus);

  const auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), this);
  for (int i = 0; i <= last_octet; ++i) {
    auto* octet = new QLineEdit(QStringLiteral("0"), this);
    octet->setObjectName(QStringLiteral("octet%1").arg(i));
    octet->setFrame(false);
    octet->setAlignment(Qt::AlignCenter);
    octet->setMaxLength(3);
    octet->setValidator(digits);
    octet->setTextMargins(0, 0, 0, 0);
    octet->setContentsMargins(0, 0, 0, 0);
    // Only the first octet is a tab stop, so Tab and Shift+Tab from other controls land there
    // and the field counts once in the tab order.
    octet->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
    octet->installEventFilter(this);
    connect(octet, &QLineEdit::textEdited, this, [this, i] { onOctetEdited(i); });
    // A field left blank still reads as a number, so show it as one.
    connect(octet, &QLineEdit::editingFinished, octet, [octet] {
      if (octet->text().isEmpty()) octet->setText(QStringLiteral("0"));
    });
    octets_.at(static_cast<std::size_t>(i)) = octet;
  }
}

void IpAddressEdit::setAccessibleFieldName(const QString& name) {
  setAccessibleName(name);
  for (int i = 0; i <= last_octet; ++i) {
    octetField(i)->setAccessibleName(
        QStringLiteral("%1, part %2 of %3").arg(name).arg(i + 1).arg(octet_count));
  }
}

int IpAddressEdit::frameWidth() const {
  return style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
}

int IpAddressEdit::dotWidth() const {
  return fontMetrics().horizontalAdvance(QLatin1Char('.')) + 2;
}

int IpAddressEdit::widthNeeded() const {
  const QFontMetrics metrics = octets_.front()->fontMetrics();
  const int octet =
      metrics.horizontalAdvance(QStringLiteral("255")) + 2 * octet_text_margin + cursor_width;
  return 2 * (frameWidth() + frame_clearance) + octet_count * octet + last_octet * dotWidth();
}

QString IpAddressEdit::text() const {
  QStringList parts;
  for (const QLineEdit* octet : octets_)
    parts << QString::number(octetValue(octet->text()));
  return parts.join(QLatin1Char('.'));
}

void IpAddressEdit::setText(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('.'));
  for (std::size_t i = 0; i < octets_.size(); ++i) {
    const auto index = static_cast<qsizetype>(i);
    const int value = index < parts.size() ? octetValue(parts.at(index)) : 0;
    octets_[i]->setText(QString::number(value));
  }
}

int IpAddressEdit::indexOf(const QObject* octet) const {
  const auto found = std::find(octets_.begin(), octets_.end(), octet);
  return found == octets_.end() ? -1 : static_cast<int>(found - octets_.begin());
}

void IpAddressEdit::focusOctet(int index, bool select_all) {
  QLineEdit* octet = octetField(index);
  octet->setFocus(Qt::OtherFocusReason);
  if (select_all) {
    octet->selectAll();
  } else {
    octet->setCursorPosition(0);
  }
}

void IpAddressEdit::onOctetEdited(int index) {
  QLineEdit* octet = octetField(index);
  if (!octet->text().isEmpty() && octet->text().toInt() > max_octet) {
    octet->setText(QString::number(max_octet));
  }
  if (octet->text().size() == 3 && index < last_octet) focusOctet(index + 1, true);
}

bool IpAddressEdit::handleOctetKey(int index, const QKeyEvent& key) {
  QLineEdit* octet = octetField(index);
  const bool at_start = octet->cursorPosition() == 0 && !octet->hasSelectedText();
  const bool at_end = octet->cursorPosition() == octet->text().size() && !octet->hasSelectedText();
  switch (key.key()) {
    case Qt::Key_Period:
    case Qt::Key_Space:
      // Moves on only from an octet that has a number, as the Windows control does.
      if (index < last_octet && !octet->text().isEmpty() && !octet->hasSelectedText()) {
        focusOctet(index + 1, true);
      }
      return true;
    case Qt::Key_Right:
      if (at_end && index < last_octet) {
        focusOctet(index + 1, false);
        return true;
      }
      return false;
    case Qt::Key_Left:
    case Qt::Key_Backspace:
      if (at_start && index > 0) {
        QLineEdit* previous = octetField(index - 1);
        previous->setFocus(Qt::OtherFocusReason);
        previous->setCursorPosition(static_cast<int>(previous->text().size()));
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
  const int index = indexOf(watched);
  if (index >= 0 && event->type() == QEvent::KeyPress) {
    if (handleOctetKey(index, *static_cast<QKeyEvent*>(event))) return true;
  }
  if (index >= 0 && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    update();  // the frame shows where the focus is
  }
  return QWidget::eventFilter(watched, event);
}

bool IpAddressEdit::focusNextPrevChild(bool next) {
  // Tab inside the field leaves it: walk the focus chain from the field's edge and stop at the
  // first tab stop that is not one of our own octets.
  QWidget* const from = next ? octets_.back() : octets_.front();
  QWidget* candidate = from;
  for (int guard = 0; guard < 10000; ++guard) {
    candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    if (candidate == from) return false;
    if (candidate == this || isAncestorOf(candidate)) continue;
    if (candidate->window() == window() && (candidate->focusPolicy() & Qt::TabFocus) &&
        candidate->isEnabled() && candidate->isVisible()) {
      candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return false;
}

void IpAddressEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOctets();
}

void IpAddressEdit::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) placeOctets();
}

void IpAddressEdit::placeOctets() {
  const int inset = frameWidth() + frame_clearance;
  const QRect area = rect().adjusted(inset, inset, -inset, -inset);
  const int dot_width = dotWidth();
  const int octet_width = std::max(0, (area.width() - last_octet * dot_width) / octet_count);
  // What the octets leave over is shared out from the left, so the field is filled to its edge.
  int spare = std::max(0, area.width() - last_octet * dot_width - octet_count * octet_width);
  int x = area.left();
  for (std::size_t i = 0; i < octets_.size(); ++i) {
    const int width = octet_width + (spare > 0 ? 1 : 0);
    if (spare > 0) --spare;
    octets_[i]->setGeometry(x, area.top(), width, area.height());
    x += width;
    if (i < dots_.size()) {
      dots_[i] = QRect(x, area.top(), dot_width, area.height());
      x += dot_width;
    }
  }
  update();
}

// The frame and background of a line edit, then the dots, in the colours of the octets' text.
void IpAddressEdit::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionFrame panel;
  panel.initFrom(this);
  panel.rect = rect();
  panel.lineWidth = frameWidth();
  panel.midLineWidth = 0;
  panel.state |= QStyle::State_Sunken;
  if (std::any_of(octets_.begin(), octets_.end(),
                  [](const QLineEdit* octet) { return octet->hasFocus(); })) {
    panel.state |= QStyle::State_HasFocus;
  }
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  for (const QRect& dot : dots_)
    painter.drawText(dot, Qt::AlignCenter, QStringLiteral("."));
}

}  // namespace vexa::gui
