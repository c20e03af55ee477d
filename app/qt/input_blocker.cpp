#include "app/qt/input_blocker.h"

#include <QApplication>
#include <QContextMenuEvent>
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

InputBlocker::InputBlocker(QWidget& window, std::function<void()> on_escape,
                           std::function<void(QPoint global)> on_menu)
    : window_(window),
      on_escape_(std::move(on_escape)),
      on_menu_(std::move(on_menu)),
      cover_(new QWidget(&window)) {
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
  // Not from inside the filter: the requests open a menu or a question box, with their own event
  // loops.
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && on_escape_) QTimer::singleShot(0, &window_, on_escape_);
    const bool menu_key = key->key() == Qt::Key_Menu ||
                          (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
    if (menu_key && on_menu_) {
      const QPoint where = window_.mapToGlobal(window_.rect().center());
      QTimer::singleShot(0, &window_, [this, where] { on_menu_(where); });
    }
  }
  if (event->type() == QEvent::ContextMenu && on_menu_) {
    const QPoint where = static_cast<QContextMenuEvent*>(event)->globalPos();
    QTimer::singleShot(0, &window_, [this, where] { on_menu_(where); });
  }
  return true;
}

}  // namespace vexa::gui
