#include "app/qt/fennick_app.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "app/qt/fennick_dlg.h"
#include "app/qt/qt_text.h"
#include "display/dialog_texts.h"

namespace vexa::gui {

namespace {

// The program's name as the operator knows it: the executable's file name without extension.
QString programName() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

}  // namespace

CFennickApp::CFennickApp(DiagnosticSettings diagnostics)
    : presenter_(showMessageBox), diagnostics_(std::move(diagnostics)) {}

bool CFennickApp::InitInstance() {
  sockets_ = SocketLibrary::start();
  if (!sockets_) {
    presenter_(nullptr, MessageRequest{toQString(texts::sockets_init_failed), programName(),
                                       MessageIcon::warning, MessageOwner::none});
    return false;
  }
  CFennickDlg dialog(diagnostics_);
  dialog.exec();
  return true;
}

}  // namespace vexa::gui
