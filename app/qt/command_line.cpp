/*
 * Turns the argument list into a CommandLine value, without printing or ending the program itself.
 * Help wins over version, and version over a usage error; with none of them the action stays run.
 * Output texts are built here in full, and help and usage errors name the program by the file it
 * was started as. Strictness decides only whether a failed parse or surplus arguments become a
 * usage error.
 */
#include "app/qt/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include "app/qt/qt_text.h"
#include "display/dialog_texts.h"
#include "version/version.h"

namespace vexa::gui {

namespace {

constexpr char description[] =
    "Opens the dialog \"%1\", which rewrites the\n"
    "firmware of a VEXA device over Ethernet. Start it in the folder that holds the\n"
    "VEXAmain*.bin and VEXAchan*.bin images.\n"
    "\n"
    "Diagnostic lines (the command link's replies, send and receive failures, the boot\n"
    "server's steps) are kept with timestamps in $XDG_STATE_HOME/vexa-update/vexa-update.log\n"
    "(by default ~/.local/state/vexa-update/vexa-update.log); the About box (F1) names it.";

// Drops the folders but keeps an extension: /opt/bin/vexa-update gives vexa-update.
QString programName(const QStringList& arguments) {
  return arguments.isEmpty() ? QStringLiteral("vexa-update")
                             : QFileInfo(arguments.constFirst()).fileName();
}

// Qt's help text names the program by the path it was started with, or by a placeholder when
// no application object exists yet: the first line is written here instead.
QString helpText(const QCommandLineParser& parser, const QString& program) {
  const QString text = parser.helpText();
  const qsizetype first_line_end = text.indexOf(QLatin1Char('\n'));
  // The kept part begins with the line feed itself, so the new usage line needs none of its own.
  return QStringLiteral("Usage: %1 [options]").arg(program) +
         (first_line_end < 0 ? QStringLiteral("\n") : text.mid(first_line_end));
}

}  // namespace

CommandLine readCommandLine(const QStringList& arguments, Strictness strictness) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QString::fromLatin1(description).arg(toQString(texts::dialog_caption)));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays this help and ends."));
  const QCommandLineOption version(QStringLiteral("version"),
                                   QStringLiteral("Displays the version and ends."));
  const QCommandLineOption verbose(
      {QStringLiteral("v"), QStringLiteral("verbose")},
      QStringLiteral("Also writes the diagnostic lines to standard output, as they come."));
  const QCommandLineOption fleet(
      QStringLiteral("fleet"),
      QStringLiteral("Opens the fleet window, which updates every device of a devices file "
                     "(FILE, when given), several at once, as `vexa-update-cli fleet` does."));
  parser.addOptions({help, version, verbose, fleet});
  parser.addPositionalArgument(QStringLiteral("FILE"),
                               QStringLiteral("With --fleet: the devices file to open."),
                               QStringLiteral("[FILE]"));

  CommandLine result;
  const QString program = programName(arguments);
  // parse() only reports failure, where process() would print and exit. Known options stay set
  // beside an unknown one, so --help --bogus still gives the help, even in strict mode.
  const bool parsed = parser.parse(arguments);
  if (parser.isSet(help)) {
    result.action = CommandLine::Action::help;
    result.output = helpText(parser, program);
  } else if (parser.isSet(version)) {
    result.action = CommandLine::Action::version;
    // Under the program's own name, whatever the file is called: help2man and scripts read it.
    result.output = QStringLiteral("vexa-update %1\n").arg(QString::fromLatin1(version::number));
  } else if (strictness == Strictness::strict &&
             (!parsed || parser.positionalArguments().size() > (parser.isSet(fleet) ? 1 : 0))) {
    result.action = CommandLine::Action::usage_error;
    // With --fleet a b, two arguments exceed the one allowed and b is named; without --fleet a
    // single one is too many.
    const QString error = parsed ? QStringLiteral("unexpected argument '%1'")
                                       .arg(parser.positionalArguments().constLast())
                                 : parser.errorText();
    // One arg() call fills both places, so a percent sign typed in an argument is not taken for a
    // marker.
    result.output =
        QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, error);
  }
  result.verbose = parser.isSet(verbose);
  result.fleet = parser.isSet(fleet);
  // In lenient mode this may be the value of a Qt option: -platform xcb --fleet yields xcb.
  if (result.fleet && !parser.positionalArguments().isEmpty()) {
    result.devices_file = parser.positionalArguments().constFirst();
  }
  return result;
}

}  // namespace vexa::gui
