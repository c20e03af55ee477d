#include "app/qt/application.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include "app/qt/main_dialog.h"
#include "app/qt/qt_text.h"
#include "display/dialog_texts.h"

namespace vexa::gui {

namespace {

// The program's name as the operator knows it: the executable's file name without extension.
QString programName() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

}  // namespace

Application::Application(DiagnosticSettings diagnostics)
    : presenter_(showMessageBox), diagnostics_(std::move(diagnostics)) {}

bool Application::InitInstance() {
  // Wayland desktops tie the window to the menu entry (and its icon) of this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("vexa-update"));
  sockets_ = SocketLibrary::start();
  if (!sockets_) {
    presenter_(nullptr, MessageRequest{toQString(texts::sockets_init_failed),
                                       programName(),
                                       MessageIcon::warning,
                                       MessageOwner::none,
                                       {}});
    return false;
  }
  MainDialog dialog(diagnostics_);
  dialog.exec();
  return true;
}

}  // namespace vexa::gui
