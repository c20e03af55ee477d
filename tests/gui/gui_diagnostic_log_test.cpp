// The dialog's diagnostic log: where it lies by the XDG rules, one timestamped line per line
// written, made only when the first line comes, set aside when it has grown big, and a file
// that cannot be written costs nothing but the lines. The About box names the file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "app/diagnostic_log.h"
#include "app/qt/about_dialog.h"
#include "gui_test_support.h"

namespace fs = std::filesystem;
using vexa::DiagnosticLog;
using vexa::DiagnosticSettings;
using vexa::gui::AboutDialog;
using vexa::gui::MainDialog;

namespace {

// A fresh folder of the test's own, gone with it.
class Scratch {
 public:
  // The process id keeps test programs that run side by side apart, and the counter keeps folders
  // within one process apart: the first ends in "-0", the next in "-1".
  Scratch()
      : path_(fs::temp_directory_path() /
              ("vexa-gui-log-" + std::to_string(getpid()) + "-" + std::to_string(next_++))) {
    // Clears what an earlier process with the same id may have left, so that a test starts from an
    // empty folder.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() {
    // The overload with an error code does not throw for a failed removal; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }

 private:
  static inline int next_ = 0;
  fs::path path_;
};

// Sets an environment variable (or unsets it, for nothing) and puts the old value back.
class EnvironmentValue {
 public:
  // The old state is read in the initializer list, before the body changes the variable. `had_` is
  // needed beside `old_` because qgetenv() gives an empty array both for an unset variable and for
  // an empty one, and the destructor must tell them apart.
  EnvironmentValue(const char* name, const std::optional<QByteArray>& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value) {
      qputenv(name, *value);
    } else {
      qunsetenv(name);
    }
  }
  ~EnvironmentValue() {
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }
  EnvironmentValue(const EnvironmentValue&) = delete;
  EnvironmentValue& operator=(const EnvironmentValue&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive this object; the callers pass string
  // literals.
  const char* name_;
  bool had_;
  QByteArray old_;
};

// A file that is missing gives an empty list, just as an empty file does, so callers check for
// content before they index.
QStringList linesOf(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return QString::fromStdString(text.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Date, time to the millisecond and one space, then the message as capture 1. The anchors make the
// whole line count, so a stamp further along does not pass.
const QRegularExpression stamped(
    QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} (.*)$"));

// The lines after the session's first, without their timestamps; a line without one shows as
// "unstamped: ...".
QStringList messagesOf(const fs::path& file) {
  QStringList messages;
  const QStringList lines = linesOf(file);
  // Starts at 1 to pass over the session's start line; a file with no line or only that one gives
  // an empty list.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QRegularExpressionMatch match = stamped.match(lines[i]);
    messages << (match.hasMatch() ? match.captured(1) : QStringLiteral("unstamped: ") + lines[i]);
  }
  return messages;
}

// An upper limit only: the waits end as soon as their condition holds, so a large value slows
// nothing but a failing test.
constexpr int generous_ms = 10000;

// A command whose command link writes a diagnostic line ("send failed: ..." for the broadcast
// address, which the link never sends to), then shows a box that tells the outcome.
MainDialog::Command sendFailure(MainDialog& dialog) {
  // The dialog is captured by reference and must outlive the command, which is why the tests wait
  // for commandRunning() to turn false before they leave.
  return [&dialog](vexa::DisplayOperations& display, const vexa::StopRequest&) {
    const vexa::link::LinkSendResult sent =
        dialog.commandLink().send(vexa::Ipv4Address::limited_broadcast());
    display.message_box(sent == vexa::link::LinkSendResult::failed ? "not sent" : "sent", "Test",
                        vexa::MessageIcon::none, vexa::MessageOwner::main_dialog, "");
  };
}

// What `write` put on standard output.
std::string capturedStdout(const fs::path& scratch, const std::function<void()>& write) {
  // Redirects the descriptor itself rather than a stream, so that output is caught whichever way
  // it is written. The file lies in the scratch folder and goes with it.
  const fs::path captured = scratch / "stdout";
  // Sends text buffered earlier to the real output, or it would turn up in the capture.
  std::fflush(stdout);
  // The duplicate keeps the real output open while descriptor 1 points to the file.
  const int saved = ::dup(STDOUT_FILENO);
  const int into = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(into, STDOUT_FILENO);
  write();
  // Must come before the descriptor is put back: text still in the buffer would otherwise miss the
  // file.
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(into);
  std::ifstream in(captured);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Lets QtTest carry the optional through addColumn() and QFETCH. The macro has to stand outside
// any namespace and before the first use of the type.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class DiagnosticLogTest : public QObject {
  Q_OBJECT

 private slots:
  void the_file_lies_where_the_xdg_rules_say_data() {
    QTest::addColumn<std::optional<QByteArray>>("state_home");
    QTest::addColumn<std::optional<QByteArray>>("home");
    QTest::addColumn<QString>("file");
    // An empty optional makes EnvironmentValue remove the variable, which is a different case from
    // the empty string below.
    const std::optional<QByteArray> unset;
    QTest::newRow("XDG_STATE_HOME")
        << std::optional<QByteArray>("/srv/state") << std::optional<QByteArray>("/home/op")
        << "/srv/state/vexa-update/vexa-update.log";
    QTest::newRow("no XDG_STATE_HOME") << unset << std::optional<QByteArray>("/home/op")
                                       << "/home/op/.local/state/vexa-update/vexa-update.log";
    QTest::newRow("empty XDG_STATE_HOME")
        << std::optional<QByteArray>("") << std::optional<QByteArray>("/home/op")
        << "/home/op/.local/state/vexa-update/vexa-update.log";
    QTest::newRow("relative XDG_STATE_HOME")
        << std::optional<QByteArray>("state") << std::optional<QByteArray>("/home/op")
        << "/home/op/.local/state/vexa-update/vexa-update.log";
    // With neither variable usable the expected path is empty, which stands for no log file.
    QTest::newRow("no home at all") << unset << unset << "";
    QTest::newRow("relative home") << unset << std::optional<QByteArray>("op") << "";
  }
  void the_file_lies_where_the_xdg_rules_say() {
    QFETCH(std::optional<QByteArray>, state_home);
    QFETCH(std::optional<QByteArray>, home);
    QFETCH(QString, file);
    // Both guards live to the end of the function, so the old values come back for the next row
    // even when the comparison fails and returns early.
    const EnvironmentValue state_value("XDG_STATE_HOME", state_home);
    const EnvironmentValue home_value("HOME", home);
    QCOMPARE(QString::fromStdString(DiagnosticSettings::defaultFile().string()), file);
  }

  void each_line_gets_a_timestamp_in_a_file_made_on_first_use() {
    const Scratch scratch;
    const fs::path folder = scratch.path() / "state" / "vexa-update";
    const fs::path file = folder / "vexa-update.log";
    DiagnosticLog log({file});
    QVERIFY2(!fs::exists(scratch.path() / "state"), "nothing is made before the first line");

    // Made here but not called until the end, so that the check in between can show that making a
    // sink creates no file.
    const vexa::LogSink sink = DiagnosticLog::sink(
        std::make_shared<DiagnosticLog>(DiagnosticSettings{scratch.path() / "other.log"}));
    log.write("Bytes received: 64\n");
    // One call with two lines: each must get a timestamp of its own. With the calls around it, 1 +
    // 2 + 1 + 0 lines give the four messages expected below.
    log.write("boot server: BOOTP request answered\nrecv failed with error: 110\n");
    log.write("Connection closed");  // without its line feed
    log.write("\n");                 // nothing but a line feed: no line

    const QStringList lines = linesOf(file);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(stamped.match(lines[0]).hasMatch(), qPrintable(lines[0]));
    // The start line carries the program's name and process id, which tells sessions in one file
    // apart.
    QVERIFY2(lines[0].contains(QStringLiteral("vexa-update")) &&
                 lines[0].contains(QString::number(getpid())),
             qPrintable(lines[0]));
    QCOMPARE(messagesOf(file),
             (QStringList{"Bytes received: 64", "boot server: BOOTP request answered",
                          "recv failed with error: 110", "Connection closed"}));
    // Made private to the user, as the XDG rules ask of a folder the program makes.
    struct stat info {};
    QCOMPARE(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits from the mode and leaves the permissions.
    QCOMPARE(info.st_mode & 0777, 0700u);
    QCOMPARE(::stat(file.c_str(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);
    QVERIFY2(!fs::exists(scratch.path() / "other.log"), "a sink writes only when it is called");

    sink("through a sink\n");
    QCOMPARE(messagesOf(scratch.path() / "other.log"), QStringList{"through a sink"});
  }

  void the_dialogs_lines_reach_its_file_and_stdout_only_when_asked_data() {
    QTest::addColumn<bool>("echo");
    QTest::newRow("by default") << false;
    QTest::newRow("verbose") << true;
  }
  void the_dialogs_lines_reach_its_file_and_stdout_only_when_asked() {
    QFETCH(bool, echo);
    const Scratch scratch;
    const fs::path file = scratch.path() / "vexa-update.log";
    MainDialog dialog(DiagnosticSettings{file, echo});
    vexa::gui::testing::BoxRecorder boxes;
    // The recorder takes the place of real message boxes, so no modal box waits for an answer.
    dialog.setMessagePresenter(boxes.presenter());
    // Checked after the capture, because a failing QVERIFY inside the lambda would leave only the
    // lambda and not the test.
    bool ended = false;
    const std::string out = capturedStdout(scratch.path(), [&] {
      if (!dialog.runCommand(sendFailure(dialog))) return;
      ended = QTest::qWaitFor([&] { return !dialog.commandRunning(); }, generous_ms);
    });
    QVERIFY(ended);
    QCOMPARE(boxes.texts(), QStringList{"not sent"});
    const QStringList messages = messagesOf(file);
    // Comes before messages[0] is read, which needs at least one entry.
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith(QStringLiteral("send failed: ")), qPrintable(messages[0]));
    const bool on_stdout = out.find("send failed: ") != std::string::npos;
    QCOMPARE(on_stdout, echo);
  }

  void a_second_session_appends_and_a_big_file_is_set_aside() {
    const Scratch scratch;
    const fs::path file = scratch.path() / "vexa-update.log";
    {
      DiagnosticLog first({file});
      first.write("first session\n");
    }
    {
      DiagnosticLog second({file});
      second.write("second session\n");
    }
    const QStringList both = linesOf(file);
    QCOMPARE(both.size(), 4);  // a start line and a message each
    QVERIFY(both[1].endsWith(QStringLiteral(" first session")));
    QVERIFY(both[3].endsWith(QStringLiteral(" second session")));

    // Exactly the limit, so this also pins the boundary: a file of just that size is already set
    // aside.
    std::filesystem::resize_file(file, DiagnosticLog::rotate_size);
    DiagnosticLog third({file});
    third.write("third session\n");
    // concat() adds to the name without a separator, giving "vexa-update.log.1". The unchanged
    // size shows that the third session wrote nothing to the old file.
    QCOMPARE(fs::file_size(fs::path(file).concat(".1")), DiagnosticLog::rotate_size);
    QCOMPARE(messagesOf(file), QStringList{"third session"});
  }

  void a_file_that_cannot_be_written_costs_only_the_lines_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("folder is a file") << "blocker/vexa-update.log";
    QTest::newRow("file is a folder") << "folder";
    QTest::newRow("no file at all") << "";
  }
  void a_file_that_cannot_be_written_costs_only_the_lines() {
    QFETCH(QString, where);
    const Scratch scratch;
    std::ofstream(scratch.path() / "blocker") << "a file, not a folder";
    fs::create_directory(scratch.path() / "folder");
    // Joining an empty name to the folder would give the folder's own path, so the row without a
    // file needs an empty path made separately.
    const fs::path file = where.isEmpty() ? fs::path() : scratch.path() / where.toStdString();
    DiagnosticLog log({file});
    // Repeated so that writes after the first failure are covered too.
    for (int line = 0; line < 3; ++line)
      log.write("Bytes received: 64\n");
    // The failed writes must neither replace the blocking file nor put anything into the folder.
    QVERIFY(fs::is_regular_file(scratch.path() / "blocker"));
    QVERIFY(fs::is_empty(scratch.path() / "folder"));

    // The dialog works as ever with such a log: a command's lines go nowhere, quietly.
    MainDialog dialog(DiagnosticSettings{file});
    vexa::gui::testing::BoxRecorder boxes;
    dialog.setMessagePresenter(boxes.presenter());
    QVERIFY(dialog.runCommand(sendFailure(dialog)));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.commandRunning(), generous_ms);
    QCOMPARE(boxes.texts(), QStringList{"not sent"});
  }

  void the_about_box_names_the_file_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a file") << "/home/op/.local/state/vexa-update/vexa-update.log"
                            << "/home/op/.local/state/vexa-update/vexa-update.log";
    QTest::newRow("none") << ""
                          << "not kept (no home folder)";
  }
  void the_about_box_names_the_file() {
    QFETCH(QString, file);
    QFETCH(QString, shown);
    // As the dialog opens it (F1, the context menu): with the dialog's own log file.
    MainDialog dialog(DiagnosticSettings{file.toStdString()});
    QCOMPARE(QString::fromStdString(dialog.diagnosticLogFile().string()), file);
    QString named;
    bool read_only = false;
    // Set up before F1 is pressed, since the box is modal and has to be read and closed while it
    // is open.
    const auto read_about = vexa::gui::testing::whenShown(
        [] { return qobject_cast<AboutDialog*>(QApplication::activeModalWidget()); },
        [&](QWidget* box) {
          const QLineEdit* field = qobject_cast<AboutDialog*>(box)->logFileField();
          // Copied out here because the box lives only while it is open, and the checks come after
          // it has closed.
          named = field->text();
          read_only = field->isReadOnly();
          QTest::keyClick(box, Qt::Key_Escape);
        });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The key goes to the MAC field, which passes F1 on to the dialog.
    QTest::keyClick(dialog.control(1024), Qt::Key_F1);
    QCOMPARE(named, shown);
    QVERIFY(read_only);
  }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(DiagnosticLogTest)
#include "gui_diagnostic_log_test.moc"
