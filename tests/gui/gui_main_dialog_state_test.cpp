// The main dialog as the operator first sees it: texts, enabled controls, places, tab order
// and the status bar.

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "app/control_ids.h"
#include "app/qt/control_factory.h"
#include "app/qt/dialog_status_bar.h"
#include "app/qt/ip_address_edit.h"
#include "app/qt/qt_text.h"
#include "display/dialog_texts.h"
#include "gui_test_support.h"

using vexa::gui::DialogStatusBar;
using vexa::gui::IpAddressEdit;
using vexa::gui::MainDialog;
using vexa::gui::testing::controlAs;

namespace {

// The control with an id that `widget` belongs to (an octet belongs to its address field).
int owningControlId(const QWidget* widget) {
  // The climb starts at the widget itself. A null widget skips the loop and gives no_control_id,
  // so callers can pass on what childAt or focusWidget returned without checking it first.
  for (; widget != nullptr; widget = widget->parentWidget()) {
    const QVariant id = widget->property(vexa::gui::control_id_property);
    // An unset property reads as an invalid QVariant. A widget marked with no_control_id is passed
    // over in the same way, so the climb goes on until a parent with a real id turns up.
    if (id.isValid() && id.toInt() != vexa::no_control_id) return id.toInt();
  }
  return vexa::no_control_id;
}

// The dialog's children that accessibility tools take for a status bar.
std::vector<QAccessibleInterface*> accessibleStatusBars(const MainDialog& dialog) {
  std::vector<QAccessibleInterface*> found;
  // Only direct children are asked, so a status bar nested deeper in the dialog would not be
  // counted.
  for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child);
    if (accessible != nullptr && accessible->role() == QAccessible::StatusBar) {
      found.push_back(accessible);
    }
  }
  return found;
}

// What a screen reader reads in each pane of the bar, in order.
QStringList accessiblePaneTexts(QAccessibleInterface& bar) {
  QStringList texts;
  for (int i = 0; i < bar.childCount(); ++i) {
    const QAccessibleInterface* pane = bar.child(i);
    // A pane reported invisible is left out, so the list can be shorter than childCount().
    if (pane != nullptr && !pane->state().invisible) texts << pane->text(QAccessible::Name);
  }
  return texts;
}

// Each qobject_cast gives null for a class that does not fit, so the first matching class decides
// where the text comes from: a group box, for one, yields its title. A widget of another class
// yields an empty string.
QString textOf(const QWidget* widget) {
  if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
  if (const auto* address = qobject_cast<const IpAddressEdit*>(widget)) return address->text();
  if (const auto* button = qobject_cast<const QPushButton*>(widget)) return button->text();
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
  return {};
}

}  // namespace

// Every test builds a MainDialog of its own, so nothing shown, focused or set in one carries over
// to the next. A slot ending in _data fills the rows for the test of the same name, which Qt Test
// then runs once per row.
class MainDialogStateTest : public QObject {
  Q_OBJECT

 private slots:
  void controls_start_with_their_texts_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("Connect") << 1000 << "Connect Device";
    QTest::newRow("Reset IP Address") << 1043 << "Reset IP Address";
    QTest::newRow("Browse main") << 1010 << "Browse (bin file)";
    QTest::newRow("Browse channel") << 1013 << "Browse (bin file)";
    QTest::newRow("Program") << 1011 << "Program";
    QTest::newRow("MAC field") << 1024 << vexa::gui::toQString(vexa::texts::default_mac);
    QTest::newRow("device IP") << 1040 << "192.168.1.200";
    QTest::newRow("local IP") << 1041 << "192.168.1.1";
    QTest::newRow("MAIN FW field") << 1012 << "";
    QTest::newRow("CHANNELS FW field") << 1014 << "";
    // addRow formats the row's name, so label 1048 is reported as "status label 1048".
    for (const int label : {1048, 1049, 1050, 1051, 1053}) {
      QTest::addRow("status label %d", label) << label << "";
    }
  }
  void controls_start_with_their_texts() {
    QFETCH(int, id);
    QFETCH(QString, text);
    // Before the first show, too: the template's "NOT FOUND" must never reach the screen.
    const MainDialog dialog;
    // A failed QVERIFY leaves the test function, so the next line only reads the text of a control
    // that exists.
    QVERIFY(dialog.control(id) != nullptr);
    QCOMPARE(textOf(dialog.control(id)), text);
  }

  void controls_start_enabled_or_disabled_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("enabled");
    for (const int id : {1024, 1041, 1040, 1000, 1043})
      QTest::addRow("%d", id) << id << true;
    // These are the two Browse buttons, Program and the two firmware fields. They stay in the
    // focus chain while disabled, but Tab passes over them, as the last two tests show.
    for (const int id : {1010, 1011, 1013, 1012, 1014})
      QTest::addRow("%d", id) << id << false;
  }
  void controls_start_enabled_or_disabled() {
    QFETCH(int, id);
    QFETCH(bool, enabled);
    const MainDialog dialog;
    QCOMPARE(dialog.control(id)->isEnabled(), enabled);
  }

  void window_is_a_fixed_size_with_caption_and_minimise_only() {
    const MainDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("VEXA Firmware Update Utility v2.0"));
    const QSize client = dialog.dialogUnits().size(385, 224);
    // The minimum and maximum being equal is what keeps the window from being resized.
    QCOMPARE(dialog.minimumSize(), client);
    QCOMPARE(dialog.maximumSize(), client);
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!dialog.windowIcon().isNull());
  }

  void bars_stand_empty_and_panes_read_not_connected() {
    const MainDialog dialog;
    // The loop runs over board_rows itself, so a row added to that table is checked here too.
    for (const vexa::BoardRow& row : vexa::board_rows) {
      const auto* bar = controlAs<QProgressBar>(dialog, row.progress_bar);
      QVERIFY(bar != nullptr);
      QCOMPARE(bar->minimum(), 0);
      QCOMPARE(bar->maximum(), 100);
      QCOMPARE(bar->value(), 0);
      QVERIFY(!bar->isTextVisible());
    }
    QCOMPARE(dialog.statusBar().paneText(0), QStringLiteral("Not Connected...."));
    QCOMPARE(dialog.statusBar().paneText(1), QStringLiteral("TTD ---.--- sec"));
  }

  void controls_are_reachable_by_id() {
    const MainDialog dialog;
    for (const int id : {1000, 1010, 1011, 1012, 1013, 1014, 1024, 1040, 1041, 1042,
                         1043, 1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051, 1053}) {
      const QWidget* control = dialog.control(id);
      QVERIFY2(control != nullptr, qPrintable(QString::number(id)));
      // The id, the object name and the id property must all lead to the same widget: 1024 goes
      // with "control1024". A second widget of the same name could make findChild return the wrong
      // one.
      QCOMPARE(control->objectName(), QStringLiteral("control%1").arg(id));
      QCOMPARE(control->property(vexa::gui::control_id_property).toInt(), id);
      QCOMPARE(dialog.findChild<QWidget*>(control->objectName()), control);
    }
    // 1052 is a gap in the ids, and the lookup must answer null for it.
    QCOMPARE(dialog.control(1052), nullptr);
    QCOMPARE(dialog.control(59393), &dialog.statusBar());
    // 32 controls in the template, the group boxes and static texts among them.
    QCOMPARE(dialog.controls().size(), std::size_t{32});
  }

  void controls_sit_where_the_template_puts_them_data() {
    QTest::addColumn<QString>("text");  // finds the controls without an id
    QTest::addColumn<int>("id");
    QTest::addColumn<QRect>("units");
    QTest::newRow("MAC field") << "" << 1024 << QRect(77, 19, 69, 14);
    QTest::newRow("device IP") << "" << 1040 << QRect(77, 56, 96, 12);
    QTest::newRow("Program") << "" << 1011 << QRect(285, 172, 85, 31);
    QTest::newRow("CHANNELS FW field") << "" << 1014 << QRect(124, 99, 245, 14);
    QTest::newRow("main bar") << "" << 1047 << QRect(66, 193, 124, 10);
    QTest::newRow("status label 3") << "" << 1051 << QRect(194, 182, 88, 8);
    // For the rows with id -1 the lookup by id has to find nothing, since only then does the test
    // search by text.
    QTest::newRow("Program devices box") << "Program devices" << -1 << QRect(6, 85, 371, 125);
    QTest::newRow("CHANNEL 3 caption") << "CHANNEL 3" << -1 << QRect(8, 171, 53, 8);
  }
  void controls_sit_where_the_template_puts_them() {
    QFETCH(QString, text);
    QFETCH(int, id);
    QFETCH(QRect, units);
    const MainDialog dialog;
    const QWidget* control = dialog.control(id);
    for (const QWidget* candidate : dialog.controls()) {
      // The first match is kept, because control is no longer null afterwards. A text used for
      // such a row should therefore belong to one control only.
      if (control == nullptr && textOf(candidate) == text) control = candidate;
    }
    QVERIFY(control != nullptr);
    // The dialog under test converts the units itself, so no pixel sizes that depend on the font
    // are written down here.
    const QRect expected =
        dialog.dialogUnits().rect(units.x(), units.y(), units.width(), units.height());
    QCOMPARE(control->geometry(), expected);
  }

  void accessibility_tools_find_the_status_bar_and_read_its_panes() {
    MainDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const std::vector<QAccessibleInterface*> bars = accessibleStatusBars(dialog);
    // This also guards the front() below, which needs at least one element.
    QCOMPARE(bars.size(), std::size_t{1});
    QAccessibleInterface& bar = *bars.front();
    QCOMPARE(bar.object(), &dialog.statusBar());
    QCOMPARE(accessiblePaneTexts(bar), (QStringList{"Not Connected....", "TTD ---.--- sec"}));

    // Later texts are read as they are now, not as they were first.
    dialog.display().set_status_pane(0, "Programming CHANNEL 2 BOARD...");
    dialog.display().set_status_pane(1, "TTD 012.345 sec");
    // The interface is the one fetched before the texts changed, so a bar that kept its first
    // texts would fail here.
    QCOMPARE(accessiblePaneTexts(bar),
             (QStringList{"Programming CHANNEL 2 BOARD...", "TTD 012.345 sec"}));
  }

  void status_bar_runs_along_the_foot_without_covering_a_control() {
    MainDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const DialogStatusBar& bar = dialog.statusBar();
    // QRect::bottom() is the last row inside the rectangle: in a dialog 300 pixels high, a bar at
    // the foot ends at 299.
    QCOMPARE(bar.geometry().bottom(), dialog.height() - 1);
    QCOMPARE(bar.width(), dialog.width());
    // A hundred pixels for the time, or what the font needs for it.
    QVERIFY(bar.timePaneWidth() >= DialogStatusBar::pane1_reserve);
    QCOMPARE(bar.pane(0)->width(), dialog.width() - bar.timePaneWidth());
    QVERIFY(bar.pane(1)->geometry().left() > bar.pane(0)->geometry().right());
    // right() is likewise the last column inside, so a pane flush with the edge gives 1, and 3
    // leaves room for two spare pixels.
    QVERIFY(bar.width() - bar.pane(1)->geometry().right() <= 3);
    // The theme's colours, not fixed ones.
    QCOMPARE(bar.palette().color(QPalette::Window), dialog.palette().color(QPalette::Window));
    for (const QWidget* control : dialog.controls()) {
      QVERIFY2(control->geometry().bottom() < bar.geometry().top(),
               qPrintable(control->objectName()));
    }
  }

  // Each control that takes input is what a click on its middle finds: no group box or label
  // made after it lies in the way.
  void a_click_reaches_every_control_that_takes_input() {
    const MainDialog dialog;
    for (const int id : {1024, 1041, 1040, 1000, 1010, 1011, 1013, 1012, 1014, 1043}) {
      // childAt expects dialog coordinates while geometry() is relative to the parent, so this
      // holds for controls placed directly in the dialog. The hit may be an octet, which
      // owningControlId traces back to its address field.
      const QWidget* hit = dialog.childAt(dialog.control(id)->geometry().center());
      const QString under = hit == nullptr ? QStringLiteral("nothing") : hit->objectName();
      QVERIFY2(owningControlId(hit) == id, qPrintable(QStringLiteral("%1: %2").arg(id).arg(under)));
    }
  }

  void no_push_button_is_a_default_button() {
    const MainDialog dialog;
    const auto buttons = dialog.findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 5);
    for (const QPushButton* button : buttons) {
      QVERIFY(!button->isDefault());
      // Qt turns autoDefault on by itself for push buttons in a QDialog, and Enter could then
      // press one of them. It has to be switched off for each button.
      QVERIFY(!button->autoDefault());
    }
  }

  void focus_chain_follows_template_order() {
    const MainDialog dialog;
    QList<int> order;
    const QWidget* widget = &dialog;
    // The focus chain is a ring, so the walk ends when it is back at the dialog. The check comes
    // last because the walk also starts there.
    do {
      widget = widget->nextInFocusChain();
      const int id = owningControlId(widget);
      // Octets share the id of their address field, so contains() keeps one entry per field.
      // Enabled or not plays no part here.
      if (widget->focusPolicy() != Qt::NoFocus && id != vexa::no_control_id &&
          !order.contains(id)) {
        order << id;
      }
    } while (widget != &dialog);
    QCOMPARE(order, (QList<int>{1024, 1041, 1040, 1000, 1010, 1011, 1013, 1012, 1014, 1043}));
  }

  void tab_visits_the_enabled_tab_stops_in_order() {
    MainDialog dialog;
    dialog.show();
    // Without an active window focusWidget() can be null, and the key clicks below would have no
    // target.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(owningControlId(QApplication::focusWidget()), 1024);
    QList<int> visited;
    // Five steps go once round the five enabled controls and end on the MAC field again. One Tab
    // leaves an address field as a whole instead of moving to its next octet.
    for (int i = 0; i < 5; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << owningControlId(QApplication::focusWidget());
    }
    QCOMPARE(visited, (QList<int>{1041, 1040, 1000, 1043, 1024}));
    QList<int> back;
    // Focus is on 1024 again, so the first step back wraps round to 1043 and the second reaches
    // 1000.
    for (int i = 0; i < 2; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      back << owningControlId(QApplication::focusWidget());
    }
    QCOMPARE(back, (QList<int>{1043, 1000}));
  }
};

// The macro supplies main() with a QApplication. The .moc include after it is needed because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(MainDialogStateTest)
#include "gui_main_dialog_state_test.moc"
