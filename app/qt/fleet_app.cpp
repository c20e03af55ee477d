/*
 * Keeps the socket library started for as long as the fleet window exists and hands control to
 * Qt's event loop until it ends. The caller must have constructed the QApplication already, since
 * widgets are shown here.
 */
#include "app/qt/fleet_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <optional>

#include "app/qt/fleet_window.h"
#include "app/qt/message_presenter.h"
#include "app/qt/qt_text.h"
#include "display/dialog_texts.h"
#include "platform/socket_library.h"

namespace vexa::gui {

int runFleetWindow(const QString& devices_file, bool verbose) {
  // Its own menu entry: Wayland desktops tie the window to that entry's name and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("vexa-update-fleet"));
  // Declared before the window, so it is destroyed after it: the window's destructor still finds
  // the library started.
  const std::optional<SocketLibrary> sockets = SocketLibrary::start();
  if (!sockets) {
    showMessageBox(
        nullptr,
        MessageRequest{toQString(texts::sockets_init_failed),
                       QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(),
                       MessageIcon::warning,
                       MessageOwner::none,
                       {}});
    return 1;
  }
  FleetWindow window({DiagnosticSettings::defaultFile(), verbose});
  if (!devices_file.isEmpty()) window.openDevicesFile(devices_file);
  window.show();
  return QApplication::exec();
}

}  // namespace vexa::gui
