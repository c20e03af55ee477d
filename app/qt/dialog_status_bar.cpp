#include "app/qt/dialog_status_bar.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace vexa::gui {

namespace {

constexpr int top_border = 2;   // the two lines along the top edge
constexpr int pane_gap = 2;     // between the panes
constexpr int pane_margin = 2;  // a pane's frame and the space around its text, above and below

}  // namespace

DialogStatusBar::DialogStatusBar(QWidget* dialog) : QStatusBar(dialog) {
  setObjectName(QStringLiteral("statusBar"));
  setSizeGripEnabled(false);  // the dialog has no sizing border
  setAccessibleName(QStringLiteral("Status"));
  // The theme's window colour and text, so the panes read in light and dark themes alike.
  setBackgroundRole(QPalette::Window);
  setAutoFillBackground(true);
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    auto* pane = new QLabel(this);
    pane->setObjectName(QStringLiteral("statusPane%1").arg(i));
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setLineWidth(1);
    pane->setIndent(2);
    pane->setTextFormat(Qt::PlainText);
    pane->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A description, not a name: an accessible name would be read in place of the pane's text.
    pane->setAccessibleDescription(i == 0 ? QStringLiteral("What the program is doing")
                                          : QStringLiteral("Time taken by the last board"));
    panes_[i] = pane;
  }
}

void DialogStatusBar::placeAtBottom() {
  const QWidget* dialog = parentWidget();
  // As low as the text allows: the dialog's lowest controls end just above the bar.
  const int height = QFontMetrics(font()).height() + 2 * pane_margin + top_border + 1;
  setGeometry(0, dialog->height() - height, dialog->width(), height);
  raise();
}

void DialogStatusBar::setPaneText(int pane, const QString& text) {
  QLabel* target = this->pane(pane);
  if (target == nullptr) return;
  target->setText(text);
  // The running message must show while a command is still busy, not at some later repaint.
  if (target->isVisible()) target->repaint();
}

QString DialogStatusBar::paneText(int pane) const {
  const QLabel* target = this->pane(pane);
  return target == nullptr ? QString() : target->text();
}

QLabel* DialogStatusBar::pane(int index) const {
  if (index < 0 || index >= pane_count) return nullptr;
  return panes_.at(static_cast<std::size_t>(index));
}

int DialogStatusBar::timePaneWidth() const {
  const QLabel* time = panes_[1];
  const QFontMetrics metrics(time->font());
  const int text = metrics.horizontalAdvance(QStringLiteral("TTD 000.000 sec"));
  const int indent = std::max(time->indent(), 0);
  return std::max(pane1_reserve,
                  text + 2 * (time->frameWidth() + indent) + pane_gap + metrics.averageCharWidth());
}

void DialogStatusBar::paintEvent(QPaintEvent* event) {
  QStatusBar::paintEvent(event);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(0, 0, width() - 1, 0);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(0, 1, width() - 1, 1);
}

void DialogStatusBar::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  const int top = top_border;
  const int pane_height = height() - top - 1;
  const int first_width = width() - timePaneWidth();
  panes_[0]->setGeometry(0, top, first_width, pane_height);
  const int second_left = first_width + pane_gap;
  // Pane 1 runs to the edge and holds "TTD 000.000 sec" whole.
  panes_[1]->setGeometry(second_left, top, width() - second_left, pane_height);
}

}  // namespace vexa::gui
