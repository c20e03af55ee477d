#include "app/qt/input_blocker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace vexa::gui {

namespace {

bool isInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

InputBlocker::InputBlocker(QWidget& window, std::function<void()> on_escape)
    : window_(window), on_escape_(std::move(on_escape)), cover_(new QWidget(&window)) {
  cover_->setObjectName(QStringLiteral("busyCover"));
  cover_->setAccessibleName(QStringLiteral("Busy"));
  cover_->setCursor(Qt::WaitCursor);  // the controls take no input: not merely "busy"
  cover_->setGeometry(window.rect());
  cover_->show();
  cover_->raise();
  // On the application, so that widgets made while the command runs are covered too.
  qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker() {
  qApp->removeEventFilter(this);
  delete cover_;  // null when the window, and the cover with it, went first
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Resize && cover_) {
    cover_->setGeometry(window_.rect());
  }
  if (!watched->isWidgetType() || !isInput(event->type())) return false;
  if (static_cast<QWidget*>(watched)->window() != &window_) return false;
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && on_escape_) {
    // Not from inside the filter: the request may open a question box with its own event loop.
    QTimer::singleShot(0, &window_, on_escape_);
  }
  return true;
}

}  // namespace vexa::gui
