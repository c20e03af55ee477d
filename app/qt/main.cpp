// vexa-update: the desktop dialog of the VEXA Firmware Update Utility.

#include <QApplication>
#include <cstdio>

#include "app/qt/application.h"
#include "app/qt/command_line.h"
#include "app/qt/fleet_app.h"

namespace {

constexpr int usage_error_status = 2;  // as the command-line program's

void print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
}

}  // namespace

int main(int argc, char* argv[]) {
  using vexa::gui::CommandLine;
  using vexa::gui::Strictness;
  // --help and --version are answered before the application object exists, as that needs a
  // display, which a terminal session or a package build may not have.
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLine early = vexa::gui::readCommandLine(arguments, Strictness::lenient);
  if (early.action != CommandLine::Action::run) {
    print(stdout, early.output);
    return 0;
  }

  const QApplication application(argc, argv);
  const CommandLine options =
      vexa::gui::readCommandLine(QCoreApplication::arguments(), Strictness::strict);
  if (options.action == CommandLine::Action::usage_error) {
    print(stderr, options.output);
    return usage_error_status;
  }
  if (options.fleet) return vexa::gui::runFleetWindow(options.devices_file, options.verbose);
  vexa::gui::Application program({vexa::DiagnosticSettings::defaultFile(), options.verbose});
  return program.InitInstance() ? 0 : 1;
}
