// The main dialog on a desktop: its colours are the theme's, so its texts read in a light and a
// dark theme (contrast of at least 4.5:1, the WCAG AA level for text), and a screen reader finds
// every field and bar by the name of the label beside it.

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QtTest>
#include <cmath>

#include "app/control_ids.h"
#include "app/qt/dialog_status_bar.h"
#include "app/qt/ip_address_edit.h"
#include "app/qt/main_dialog.h"
#include "dark_palette.h"

using vexa::gui::IpAddressEdit;
using vexa::gui::MainDialog;

namespace {

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor& colour) {
  const auto channel = [](double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double text_contrast = 4.5;
constexpr double graphics_contrast = 3.0;  // WCAG's level for parts of graphics

QColor pixelAt(QWidget& widget, QPoint point) {
  const QImage image = widget.grab().toImage();
  const qreal ratio = image.devicePixelRatio();
  return image.pixelColor(qFloor(point.x() * ratio), qFloor(point.y() * ratio));
}

QString accessibleText(QWidget* widget, QAccessible::Text which) {
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
  return node == nullptr ? QString() : node->text(which);
}

}  // namespace

class ThemeAndNamesTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QApplication::setPalette(QApplication::style()->standardPalette()); }

  void texts_read_in_light_and_dark_themes_data() {
    QTest::addColumn<QPalette>("theme");
    QTest::newRow("light") << QApplication::style()->standardPalette();
    QTest::newRow("dark") << vexa::gui::testing::darkPalette();
  }
  void texts_read_in_light_and_dark_themes() {
    QFETCH(QPalette, theme);
    QApplication::setPalette(theme);
    MainDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // The status bar is painted in the theme's window colour, and its panes' text reads on it.
    vexa::gui::DialogStatusBar& bar = dialog.statusBar();
    const QColor bar_colour = theme.color(QPalette::Window);
    QCOMPARE(pixelAt(bar, QPoint(bar.width() / 2, bar.height() / 2)), bar_colour);
    for (int i = 0; i < 2; ++i) {
      const QLabel* pane = bar.pane(i);
      const QColor text = pane->palette().color(pane->foregroundRole());
      QCOMPARE(text, theme.color(QPalette::WindowText));
      QVERIFY2(contrast(text, bar_colour) >= text_contrast,
               qPrintable(QString::number(contrast(text, bar_colour))));
    }
    // Labels on the window, field text on the field, button text on the button.
    QVERIFY(contrast(theme.color(QPalette::WindowText), theme.color(QPalette::Window)) >=
            text_contrast);
    QVERIFY(contrast(theme.color(QPalette::Text), theme.color(QPalette::Base)) >= text_contrast);
    QVERIFY(contrast(theme.color(QPalette::ButtonText), theme.color(QPalette::Button)) >=
            text_contrast);
    for (const QWidget* control : dialog.controls()) {
      if (qobject_cast<const QLabel*>(control) == nullptr) continue;
      QCOMPARE(control->palette().color(control->foregroundRole()),
               theme.color(QPalette::WindowText));
    }

    // A half-full bar: the chunk in the selection colour, the trough a field's background, and
    // the two told apart.
    auto* progress = qobject_cast<QProgressBar*>(dialog.control(1047));
    progress->setValue(50);
    const QPoint middle(0, progress->height() / 2);
    const QColor chunk = pixelAt(*progress, middle + QPoint(progress->width() / 4, 0));
    const QColor trough = pixelAt(*progress, middle + QPoint(progress->width() * 3 / 4, 0));
    QCOMPARE(chunk, theme.color(QPalette::Highlight));
    QCOMPARE(trough, theme.color(QPalette::Base));
    QVERIFY(contrast(chunk, trough) >= graphics_contrast);
  }

  void every_field_and_bar_has_the_name_of_its_label_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("MAC") << 1024 << "MAC Address";
    QTest::newRow("local IP") << 1041 << "Local IP Address";
    QTest::newRow("device IP") << 1040 << "Device IP Address";
    QTest::newRow("channel image") << 1014 << "CHANNELS FW";
    QTest::newRow("main image") << 1012 << "MAIN FW";
    QTest::newRow("bar 1") << 1042 << "CHANNEL 1";
    QTest::newRow("bar 2") << 1044 << "CHANNEL 2";
    QTest::newRow("bar 3") << 1045 << "CHANNEL 3";
    QTest::newRow("bar 4") << 1046 << "CHANNEL 4";
    QTest::newRow("main bar") << 1047 << "MAIN";
  }
  void every_field_and_bar_has_the_name_of_its_label() {
    QFETCH(int, id);
    QFETCH(QString, name);
    MainDialog dialog;
    QWidget* control = dialog.control(id);
    QCOMPARE(accessibleText(control, QAccessible::Name), name);

    // The label beside it is reported as its label; a bar's status label too.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control);
    QStringList labels;
    for (const auto& [other, relation] : node->relations(QAccessible::Label))
      labels << other->text(QAccessible::Name);
    labels.sort();
    QStringList expected{name};
    if (qobject_cast<QProgressBar*>(control) != nullptr) expected << name + " status";
    QCOMPARE(labels, expected);

    // Each octet of an address field is named after the field and its place.
    if (auto* address = qobject_cast<IpAddressEdit*>(control)) {
      for (int i = 0; i < 4; ++i) {
        QCOMPARE(accessibleText(address->octetField(i), QAccessible::Name),
                 QStringLiteral("%1, part %2 of 4").arg(name).arg(i + 1));
      }
    }
  }

  void the_browse_buttons_are_told_apart() {
    MainDialog dialog;
    const struct {
      int id;
      const char* name;
      const char* description;
    } buttons[] = {
        {vexa::control::browse_channel, "Browse (bin file) for CHANNELS FW",
         "Picks the channel image"},
        {vexa::control::browse_main, "Browse (bin file) for MAIN FW", "Picks the main image"}};
    for (const auto& button : buttons) {
      QWidget* widget = dialog.control(button.id);
      QCOMPARE(qobject_cast<QPushButton*>(widget)->text(), QStringLiteral("Browse (bin file)"));
      QCOMPARE(accessibleText(widget, QAccessible::Name), QString::fromLatin1(button.name));
      QCOMPARE(accessibleText(widget, QAccessible::Description),
               QString::fromLatin1(button.description));
    }
  }

  // Each status label is named after its board, with what it shows, and labels its bar.
  void every_status_label_names_its_board_and_labels_its_bar() {
    MainDialog dialog;
    dialog.display().set_status_label(1, "DONE!");
    for (std::size_t board = 0; board < vexa::board_count; ++board) {
      const vexa::BoardRow& row = vexa::board_rows[board];
      QWidget* label = dialog.control(row.status_label);
      const QString caption =
          QString::fromUtf8(row.caption.data(), static_cast<int>(row.caption.size()));
      const QString expected = board == 1 ? caption + " status: DONE!" : caption + " status";
      QTRY_COMPARE(accessibleText(label, QAccessible::Name), expected);
      QAccessibleInterface* node = QAccessible::queryAccessibleInterface(label);
      const auto labelled = node->relations(QAccessible::Labelled);
      QCOMPARE(labelled.size(), 1);
      QCOMPARE(labelled.front().first->object(), dialog.control(row.progress_bar));
    }
  }
};

QTEST_MAIN(ThemeAndNamesTest)
#include "gui_theme_and_names_test.moc"
