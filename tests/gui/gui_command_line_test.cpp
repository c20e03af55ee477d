// The dialog's command line: --help and --version answer even among Qt's own options (which are
// still in the arguments before the application object takes them out), -v/--verbose asks for
// the diagnostic lines on standard output, and once Qt's options are gone anything unknown is a
// usage error that names it.

#include <QtTest>

#include "app/qt/command_line.h"
#include "version/version.h"

using vexa::gui::CommandLine;
using vexa::gui::readCommandLine;
using vexa::gui::Strictness;
using Action = CommandLine::Action;

// Makes the enums known to Qt's meta-type system, so that the test table can have columns of these
// types.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Strictness)

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the arguments, the strictness and the expected action and verbose flag. Lenient
  // rows stand for the reading before Qt has removed its own options, strict rows for the one
  // after.
  void each_command_line_finds_its_action_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Strictness>("strictness");
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("verbose");
    // Puts a program path first, as in a real argument list, so the "nothing" row is a list of one
    // entry, not an empty one.
    const auto args = [](std::initializer_list<const char*> list) {
      QStringList all{QStringLiteral("/usr/bin/vexa-update")};
      for (const char* argument : list)
        all << QString::fromLatin1(argument);
      return all;
    };
    const Strictness lenient = Strictness::lenient;
    const Strictness strict = Strictness::strict;
    QTest::newRow("nothing") << args({}) << strict << Action::run << false;
    QTest::newRow("--help") << args({"--help"}) << lenient << Action::help << false;
    QTest::newRow("-h") << args({"-h"}) << strict << Action::help << false;
    QTest::newRow("--version") << args({"--version"}) << lenient << Action::version << false;
    // Neither "-platform" nor its value "offscreen" is an option of this program, yet the reading
    // must get past both to reach --help.
    QTest::newRow("help among Qt's options")
        << args({"-platform", "offscreen", "--help"}) << lenient << Action::help << false;
    // Help wins over the usage error even in a strict reading, although the unknown option comes
    // first.
    QTest::newRow("help after an unknown option")
        << args({"--bogus", "--help"}) << strict << Action::help << false;
    // With nothing but Qt's options, a lenient reading has to let the program start rather than
    // report them as unknown.
    QTest::newRow("Qt's options before Qt took them")
        << args({"-platform", "offscreen"}) << lenient << Action::run << false;
    QTest::newRow("-v") << args({"-v"}) << strict << Action::run << true;
    QTest::newRow("--verbose") << args({"--verbose"}) << strict << Action::run << true;
    QTest::newRow("unknown option") << args({"--bogus"}) << strict << Action::usage_error << false;
    // A file name by itself is refused; the fleet test below shows that the same kind of argument
    // is accepted after --fleet.
    QTest::newRow("stray argument")
        << args({"VEXAmain.bin"}) << strict << Action::usage_error << false;
  }
  void each_command_line_finds_its_action() {
    QFETCH(QStringList, arguments);
    QFETCH(Strictness, strictness);
    QFETCH(Action, action);
    QFETCH(bool, verbose);
    const CommandLine read = readCommandLine(arguments, strictness);
    QCOMPARE(read.action, action);
    QCOMPARE(read.verbose, verbose);
    // Checks both directions: a run leaves no text, and help, version and usage errors must each
    // bring some. The "-v" row expects an empty output, the "--bogus" row a filled one.
    QCOMPARE(read.output.isEmpty(), action == Action::run);
  }

  void help_names_the_options_and_the_log_file() {
    const QString help =
        readCommandLine({QStringLiteral("/usr/bin/vexa-update"), QStringLiteral("--help")},
                        Strictness::lenient)
            .output;
    // The usage line shows the bare program name although the first argument is a full path.
    QVERIFY2(help.startsWith(QStringLiteral("Usage: vexa-update [options]\n")), qPrintable(help));
    QVERIFY(help.contains(QStringLiteral("VEXA Firmware Update Utility v2.0")));
    for (const char* option : {"-h, --help", "--version", "-v, --verbose"})
      QVERIFY2(help.contains(QString::fromLatin1(option)), option);
    QVERIFY(help.contains(QStringLiteral("~/.local/state/vexa-update/vexa-update.log")));
    QVERIFY(help.endsWith(QLatin1Char('\n')));
  }

  // The expected number comes from the version header, so this test needs no change when the
  // version does. The "./build/bin/" path must not show in the line.
  void version_is_the_project_version() {
    const CommandLine read =
        readCommandLine({QStringLiteral("./build/bin/vexa-update"), QStringLiteral("--version")},
                        Strictness::lenient);
    QCOMPARE(read.output, QStringLiteral("vexa-update %1\n").arg(vexa::version::number));
  }

  void a_usage_error_names_the_argument() {
    const QString bogus =
        readCommandLine({QStringLiteral("vexa-update"), QStringLiteral("--bogus")},
                        Strictness::strict)
            .output;
    // A usage error starts with the program's name, names the offending argument and points to
    // --help, so that its reader can go on from there.
    QVERIFY2(bogus.startsWith(QStringLiteral("vexa-update: ")), qPrintable(bogus));
    // Looked for without its dashes, so the test does not depend on whether the message writes
    // them.
    QVERIFY2(bogus.contains(QStringLiteral("bogus")), qPrintable(bogus));
    QVERIFY(bogus.contains(QStringLiteral("--help")));
    const QString stray =
        readCommandLine({QStringLiteral("vexa-update"), QStringLiteral("VEXAmain.bin")},
                        Strictness::strict)
            .output;
    QVERIFY2(stray.contains(QStringLiteral("'VEXAmain.bin'")), qPrintable(stray));
  }

  // --fleet opens the fleet window, with the devices file when one follows; a second is stray.
  void fleet_takes_one_devices_file_at_most() {
    // Takes the list by value because it puts the program name in front before the strict reading.
    const auto read = [](QStringList arguments) {
      arguments.prepend(QStringLiteral("vexa-update"));
      return readCommandLine(arguments, Strictness::strict);
    };
    const CommandLine bare = read({QStringLiteral("--fleet")});
    QCOMPARE(bare.action, Action::run);
    QVERIFY(bare.fleet);
    // Without a file the field is empty while the fleet flag is set, so a caller can tell a fleet
    // window with no devices file from the ordinary dialog.
    QCOMPARE(bare.devices_file, QString());
    const CommandLine with_file = read({QStringLiteral("--fleet"), QStringLiteral("bench.csv")});
    QCOMPARE(with_file.action, Action::run);
    QCOMPARE(with_file.devices_file, QStringLiteral("bench.csv"));
    // The first name is taken as the devices file, which leaves "b.csv" as the stray one that the
    // message has to quote.
    const CommandLine two =
        read({QStringLiteral("--fleet"), QStringLiteral("a.csv"), QStringLiteral("b.csv")});
    QCOMPARE(two.action, Action::usage_error);
    QVERIFY2(two.output.contains(QStringLiteral("'b.csv'")), qPrintable(two.output));
    // The flag stays false unless --fleet is given, so a bare start still means the ordinary
    // dialog.
    QVERIFY(!read({}).fleet);
  }
};

QTEST_MAIN(CommandLineTest)
#include "gui_command_line_test.moc"
