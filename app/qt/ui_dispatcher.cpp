#include "app/qt/ui_dispatcher.h"

#include <QMetaObject>

namespace vexa::gui {

// Each wake is one queued call on one receiver; the queue itself keeps the actions' order.
UiDispatcher::UiDispatcher()
    : queue_([this] {
        QMetaObject::invokeMethod(
            &context_, [this] { queue_.run_pending(); }, Qt::QueuedConnection);
      }) {}

UiDispatcher::~UiDispatcher() {
  detach();
}

}  // namespace vexa::gui
