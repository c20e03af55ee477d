#include "app/qt/ip_address_edit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>
#include <algorithm>

namespace vexa::gui {

namespace {

constexpr int last_octet = 3;
constexpr int max_octet = 255;

int octetValue(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? std::clamp(value, 0, max_octet) : 0;
}

}  // namespace

IpAddressEdit::IpAddressEdit(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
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
    if (i < last_octet) {
      auto* dot = new QLabel(QStringLiteral("."), this);
      dot->setAlignment(Qt::AlignCenter);
      dots_.at(static_cast<std::size_t>(i)) = dot;
    }
  }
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
  return QFrame::eventFilter(watched, event);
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
  QFrame::resizeEvent(event);
  const QRect area = contentsRect();
  const int dot_width = fontMetrics().horizontalAdvance(QLatin1Char('.')) + 2;
  const int octet_width = std::max(0, (area.width() - 3 * dot_width) / 4);
  int x = area.left();
  for (std::size_t i = 0; i < octets_.size(); ++i) {
    octets_[i]->setGeometry(x, area.top(), octet_width, area.height());
    x += octet_width;
    if (i < dots_.size()) {
      dots_[i]->setGeometry(x, area.top(), dot_width, area.height());
      x += dot_width;
    }
  }
}

}  // namespace vexa::gui
