#pragma once
// How a command's message box reaches the operator. The dialog holds the presenter as a plain
// function so that tests can put a recorder in its place and never block on a real box.

#include <QString>
#include <functional>

#include "app/display_operations.h"

class QWidget;

namespace vexa::gui {

struct MessageRequest {
  QString text;
  QString caption;
  MessageIcon icon = MessageIcon::none;
  MessageOwner owner = MessageOwner::main_dialog;
  QString details;  // shown on request ("Show Details..."); none when empty
};

// Called on the user-interface thread; returns when the operator has dismissed the box.
// `owner` is the main dialog for boxes it owns, nullptr for boxes owned by no window.
using MessagePresenter = std::function<void(QWidget* owner, const MessageRequest& request)>;

// The real box: the given text, caption and icon and one OK button. A box with an owner keeps
// that window from taking input while it is up; a box without one blocks no other window.
void showMessageBox(QWidget* owner, const MessageRequest& request);

// Dismisses every box that showMessageBox() has up, so the commands waiting on them go on.
void dismissMessageBoxes();

}  // namespace vexa::gui
