// Takes the documentation's pictures of the main dialog: the dialog connects to the simulated
// device on loopback and programs it, then draws itself into a PNG file.
//
//   dialog_screenshot OUTPUT.png [--dark] [--font FAMILY] [--points N]
//
// The scale is Qt's, from QT_SCALE_FACTOR. The images are written to a folder of their own, which
// the run starts in and removes at the end. Needs root: the dialog talks to the device's command
// port, 10. scripts/screenshots.sh runs it.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/control_ids.h"
#include "app/qt/main_dialog.h"
#include "dark_palette.h"
#include "gui_test_support.h"
#include "image_folder.h"
#include "sim/sim_device.h"
#include "tests/support/fake_clock.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_image.h"
#include "tests/support/test_network.h"
#include "tests/support/working_directory.h"

namespace {

namespace fs = std::filesystem;
using vexa::gui::MainDialog;

constexpr int command_ms = 60000;
// Where the pictured images lie: a plain name, as a technician's firmware folder would be.
const fs::path image_folder = fs::temp_directory_path() / "vexa-firmware";

struct Options {
  QString output;
  bool dark = false;
  QString family;
  int points = 0;
};

std::optional<Options> readOptions(const QStringList& arguments) {
  Options options;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QStringLiteral("--dark")) {
      options.dark = true;
    } else if (argument == QStringLiteral("--font") && i + 1 < arguments.size()) {
      options.family = arguments[++i];
    } else if (argument == QStringLiteral("--points") && i + 1 < arguments.size()) {
      options.points = arguments[++i].toInt();
    } else if (options.output.isEmpty() && !argument.startsWith('-')) {
      options.output = argument;
    } else {
      return std::nullopt;
    }
  }
  if (options.output.isEmpty()) return std::nullopt;
  return options;
}

bool click(MainDialog& dialog, int id) {
  qobject_cast<QPushButton*>(dialog.control(id))->click();
  return QTest::qWaitFor([&] { return !dialog.commandRunning(); }, command_ms);
}

// Connects and programs; false, with the reason on standard error, when a step fails.
bool program(MainDialog& dialog, const vexa::testing::TestNet& net) {
  auto* mac = qobject_cast<QLineEdit*>(dialog.control(vexa::control::mac_field));
  mac->setText(QString::fromStdString(net.mac_text()));
  dialog.display().set_control_text(vexa::control::device_ip_field, net.device_text());
  dialog.display().set_control_text(vexa::control::local_ip_field, net.host_text());
  if (!click(dialog, vexa::control::connect_button)) {
    std::fputs("dialog_screenshot: Connect did not end\n", stderr);
    return false;
  }
  if (!click(dialog, vexa::control::program_button)) {
    std::fputs("dialog_screenshot: Program did not end\n", stderr);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const std::optional<Options> options = readOptions(QApplication::arguments());
  if (!options) {
    std::fputs("usage: dialog_screenshot OUTPUT.png [--dark] [--font FAMILY] [--points N]\n",
               stderr);
    return 2;
  }
  if (!vexa::testing::running_as_root()) {
    std::fputs("dialog_screenshot: needs root, for the device's command port\n", stderr);
    return 1;
  }
  if (options->dark) QApplication::setPalette(vexa::gui::testing::darkPalette());
  if (!options->family.isEmpty()) {
    QApplication::setFont(QFont(options->family, options->points > 0 ? options->points : 10));
  }

  // The images, for the dialog's start-up scan to find.
  const vexa::gui::testing::ImageFolder images(
      image_folder, {{"VEXAchan_2.0.bin", vexa::testing::pattern(3000, 11)},
                     {"VEXAmain_2.0.bin", vexa::testing::pattern(120000, 12)}});
  const vexa::testing::WorkingDirectory inside(images.path());

  const vexa::testing::TestNet net =
      vexa::testing::test_net(vexa::testing::Suite::gui_screenshots, 0);
  vexa::sim::SimDevice device(vexa::testing::sim_options(net));
  int status = 1;
  if (device.start()) {
    std::fputs("dialog_screenshot: the simulated device did not start\n", stderr);
  } else {
    vexa::testing::FakeClock clock;
    vexa::commands::ProgramSettings settings;
    settings.boot_ports = vexa::testing::boot_server_ports();
    settings.clock = &clock;
    vexa::gui::testing::BoxRecorder boxes;
    MainDialog dialog(vexa::DiagnosticSettings{});
    dialog.setMessagePresenter(boxes.presenter());
    dialog.setProgramSettings(settings);
    dialog.show();
    if (QTest::qWaitForWindowExposed(&dialog) && program(dialog, net)) {
      QTest::qWait(100);  // the last repaints
      status = dialog.grab().save(options->output) ? 0 : 1;
      for (const QString& box : boxes.texts())
        std::fprintf(stderr, "box: %s\n", qPrintable(box));
    }
  }
  return status;
}
