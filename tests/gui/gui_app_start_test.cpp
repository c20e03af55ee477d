// Start-up: the socket library first, then the main dialog shown modally, its window tied to the
// desktop entry; without sockets, a warning and no dialog.

#include <QFileInfo>
#include <QtTest>

#include "app/qt/application.h"
#include "gui_test_support.h"
#include "platform/socket_library.h"

using vexa::MessageIcon;
using vexa::SocketLibrary;
using vexa::gui::Application;
using vexa::gui::MainDialog;
using vexa::gui::testing::BoxRecorder;
using vexa::gui::testing::whenShown;

class AppStartTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this after each test function, also after one that failed half-way, so the forced
  // failure set in one test cannot reach the next.
  void cleanup() { SocketLibrary::fail_starts_for_testing(false); }

  void without_sockets_it_warns_and_shows_no_dialog() {
    SocketLibrary::fail_starts_for_testing(true);
    BoxRecorder boxes;
    Application program;
    program.setMessagePresenter(boxes.presenter());
    bool dialog_shown = false;
    // Set up before InitInstance, which would block on a modal dialog. Should the dialog appear
    // after all, it is closed at once, and the test fails on dialog_shown instead of hanging.
    const auto close_dialog =
        whenShown([] { return qobject_cast<MainDialog*>(QApplication::activeModalWidget()); },
                  [&](QWidget* dialog) {
                    dialog_shown = true;
                    dialog->close();
                  });

    QVERIFY(!program.InitInstance());
    QVERIFY(!dialog_shown);
    // The count comes first, since front() on an empty list would be undefined behaviour.
    QCOMPARE(boxes.boxes().size(), std::size_t{1});
    const auto& box = boxes.boxes().front();
    QCOMPARE(box.request.text, QStringLiteral("Windows sockets initialization failed."));
    QCOMPARE(box.request.caption, QStringLiteral("gui_app_start_test"));  // the executable's name
    QCOMPARE(box.request.icon, MessageIcon::warning);
    // The warning has no parent, as there is no main dialog for it to belong to.
    QCOMPARE(box.parent, nullptr);
  }

  void it_shows_the_main_dialog_modally_with_sockets_started() {
    BoxRecorder boxes;
    Application program;
    program.setMessagePresenter(boxes.presenter());
    // The count is compared with its value before the start, not with a fixed number, so
    // references already held elsewhere do not matter.
    const int references_before = SocketLibrary::references();
    // Stays at -1 if the callback never runs, which then fails the comparison below: with 0
    // references before, 1 is expected.
    int references_while_shown = -1;
    QString caption;
    QString desktop_file;
    // InitInstance does not return while the dialog is open, so what holds only during that time
    // is noted in this callback and compared afterwards. The Escape key comes last because it ends
    // the dialog and lets InitInstance go on.
    const auto close_dialog =
        whenShown([] { return qobject_cast<MainDialog*>(QApplication::activeModalWidget()); },
                  [&](QWidget* dialog) {
                    references_while_shown = SocketLibrary::references();
                    caption = dialog->windowTitle();
                    desktop_file = QGuiApplication::desktopFileName();
                    QTest::keyClick(dialog, Qt::Key_Escape);
                  });

    QVERIFY(program.InitInstance());  // returns once the dialog has closed
    QCOMPARE(caption, QStringLiteral("VEXA Firmware Update Utility v2.0"));
    // Wayland desktops find the window's menu entry and icon by this name.
    QCOMPARE(desktop_file, QStringLiteral("vexa-update"));
    // Exactly one more reference while the dialog is up: the start-up took its own and still holds
    // it as long as the dialog can use the network.
    QCOMPARE(references_while_shown, references_before + 1);
    QVERIFY(boxes.boxes().empty());
  }
};

QTEST_MAIN(AppStartTest)
#include "gui_app_start_test.moc"
