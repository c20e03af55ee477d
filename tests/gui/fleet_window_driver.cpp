// Drives the fleet window through one run with nobody at it, for the fleet window's screenshot
// and its CPU figure (bench/fleet_window.sh): opens the devices file, presses Start, waits for
// every unit to end, then saves a picture of the window when asked and closes it. The window is
// the one `vexa-update --fleet` shows, with the same run behind it.
// Usage: vexa_fleet_window_driver DEVICES_FILE LOCAL_IP JOBS [PNG]
// Exit status: 0 when the run ended (whatever its units' outcomes), 1 when it did not start,
// 2 for a usage error.

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/qt/fleet_window.h"
#include "platform/socket_library.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() < 4 || arguments.size() > 5) {
    std::fputs("usage: vexa_fleet_window_driver DEVICES_FILE LOCAL_IP JOBS [PNG]\n", stderr);
    return 2;
  }
  const std::optional<vexa::SocketLibrary> sockets = vexa::SocketLibrary::start();
  vexa::gui::FleetWindow window;
  window.openDevicesFile(arguments[1]);
  window.setLocalAddress(arguments[2]);
  window.setJobs(arguments[3].toInt());
  const QString picture = arguments.size() == 5 ? arguments[4] : QString();
  int status = 1;
  QObject::connect(&window, &vexa::gui::FleetWindow::runFinished, &window, [&] {
    status = 0;
    std::fprintf(stdout, "%s\n", qPrintable(window.summaryText()));
    // A moment for the last redraw to reach the screen before the picture is taken.
    QTimer::singleShot(300, &window, [&] {
      if (!picture.isEmpty() && !window.grab().save(picture)) status = 1;
      window.close();
    });
  });
  window.show();
  QTimer::singleShot(0, &window, [&] {
    window.startButton().click();
    if (!window.running()) {
      std::fprintf(stderr, "not started:\n%s\n", qPrintable(window.problemsText()));
      window.close();
    }
  });
  QApplication::exec();
  return status;
}
