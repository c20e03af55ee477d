// Takes the documentation's pictures of the main dialog: the dialog connects to the simulated
// device on loopback and programs it, then draws itself into a PNG file. With --scene, a box
// instead: "failure", the box of a run whose device's boot loader asked under another MAC, its
// details shown; "offer", the question Connect asks when it finds the board in its boot loader.
//
//   dialog_screenshot OUTPUT.png [--dark] [--font FAMILY] [--points N] [--scene failure|offer]
//
// The scale is Qt's, from QT_SCALE_FACTOR. The images are written to a folder of their own, which
// the run starts in and removes at the end. Needs root: the dialog talks to the device's command
// port, 10. scripts/screenshots.sh runs it.

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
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

enum class Scene { program, failure, offer };

struct Options {
  QString output;
  Scene scene = Scene::program;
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
    } else if (argument == QStringLiteral("--scene") && i + 1 < arguments.size()) {
      const QString scene = arguments[++i];
      if (scene == QStringLiteral("failure")) {
        options.scene = Scene::failure;
      } else if (scene == QStringLiteral("offer")) {
        options.scene = Scene::offer;
      } else {
        return std::nullopt;
      }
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

void fillFields(MainDialog& dialog, const vexa::testing::TestNet& net) {
  auto* mac = qobject_cast<QLineEdit*>(dialog.control(vexa::control::mac_field));
  mac->setText(QString::fromStdString(net.mac_text()));
  dialog.display().set_control_text(vexa::control::device_ip_field, net.device_text());
  dialog.display().set_control_text(vexa::control::local_ip_field, net.host_text());
}

// Connects and programs; false, with the reason on standard error, when a step fails.
bool program(MainDialog& dialog, const vexa::testing::TestNet& net) {
  fillFields(dialog, net);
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

// A box as the dialog shows it, drawn into `output` once shown (with its details open, if any).
bool grabBox(QMessageBox& box, const QString& output) {
  box.show();
  if (!QTest::qWaitForWindowExposed(&box)) return false;
  for (QAbstractButton* button : box.buttons()) {
    if (box.buttonRole(button) == QMessageBox::ActionRole) button->click();  // "Show Details..."
  }
  QTest::qWait(100);
  return box.grab().save(output);
}

// The box that ended a Program run whose boot loader asked under another MAC.
bool failureBox(MainDialog& dialog, const vexa::testing::TestNet& net,
                const vexa::gui::testing::BoxRecorder& boxes, const QString& output) {
  if (!program(dialog, net) || boxes.boxes().empty()) return false;
  const vexa::gui::MessageRequest& request = boxes.boxes().back().request;
  QMessageBox box(QMessageBox::Critical, request.caption, request.text, QMessageBox::Ok, &dialog);
  box.setDetailedText(request.details);
  return grabBox(box, output);
}

// The question Connect asks when no device answered but the board's boot loader was heard.
bool offerBox(MainDialog& dialog, const vexa::testing::TestNet& net, const QString& output) {
  fillFields(dialog, net);
  QString question;
  dialog.setRecoverConfirmation([&question](const QString& asked) {
    question = asked;
    return false;
  });
  click(dialog, vexa::control::connect_button);
  if (!QTest::qWaitFor([&] { return !question.isEmpty(); }, command_ms)) {
    std::fputs("dialog_screenshot: Connect heard no boot loader\n", stderr);
    return false;
  }
  QMessageBox box(QMessageBox::Question, dialog.windowTitle(), question,
                  QMessageBox::Yes | QMessageBox::No, &dialog);
  box.setDefaultButton(QMessageBox::No);
  return grabBox(box, output);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const std::optional<Options> options = readOptions(QApplication::arguments());
  if (!options) {
    std::fputs(
        "usage: dialog_screenshot OUTPUT.png [--dark] [--font FAMILY] [--points N] "
        "[--scene failure|offer]\n",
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
  vexa::sim::SimOptions device_options = vexa::testing::sim_options(net);
  if (options->scene == Scene::failure) {
    device_options.boot_faults.chaddr = vexa::MacAddress{0x02, 0x00, 0x00, 0x00, 0x00, 0x07};
  }
  if (options->scene == Scene::offer) {
    device_options.boot_faults.board.start_in_boot_loader = true;
    device_options.boot_faults.board.request_interval = std::chrono::milliseconds(500);
  }
  vexa::sim::SimDevice device(device_options);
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
    const bool shown = QTest::qWaitForWindowExposed(&dialog);
    if (shown && options->scene == Scene::failure) {
      status = failureBox(dialog, net, boxes, options->output) ? 0 : 1;
    } else if (shown && options->scene == Scene::offer) {
      status = offerBox(dialog, net, options->output) ? 0 : 1;
    } else if (shown && program(dialog, net)) {
      QTest::qWait(100);  // the last repaints
      status = dialog.grab().save(options->output) ? 0 : 1;
      for (const QString& box : boxes.texts())
        std::fprintf(stderr, "box: %s\n", qPrintable(box));
    }
  }
  return status;
}
