// The dialogs in the desktop's font: for each user-interface font technicians' desktops use, at
// a small and a large size, every label's, button's and field's text fits its box and no two
// controls overlap; and the address fields draw whole. The scale (QT_SCALE_FACTOR) is fixed before
// the application starts, so the test runs once per scale (see CMakeLists.txt) and prints the
// main dialog's size for each font.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QtTest>

#include "app/control_ids.h"
#include "app/qt/about_dialog.h"
#include "app/qt/control_fit.h"
#include "app/qt/dialog_status_bar.h"
#include "app/qt/ip_address_edit.h"
#include "app/qt/main_dialog.h"

using vexa::gui::AboutDialog;
using vexa::gui::DialogStatusBar;
using vexa::gui::IpAddressEdit;
using vexa::gui::MainDialog;

namespace {

const QStringList families{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                           QStringLiteral("Cantarell"), QStringLiteral("Liberation Sans")};
// The ends of the range technicians use, and the common desktops' defaults between them.
constexpr std::array point_sizes{8, 10, 11, 14};
// A line edit's own space between its frame and its text, and the cursor's pixel.
constexpr int line_edit_margin = 2;

QString describe(const QWidget& control) {
  return control.objectName() + QStringLiteral(" \"") + vexa::gui::textsOf(control).join('|') +
         QStringLiteral("\" at ") + QString::number(control.x()) + ',' +
         QString::number(control.y()) + ' ' + QString::number(control.width()) + 'x' +
         QString::number(control.height());
}

// Where the control shows its text, by the style's own account of its margins.
QRect textArea(const QWidget& control) {
  if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  }
  if (const auto* edit = qobject_cast<const QLineEdit*>(&control)) {
    const int frame =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const QMargins margins = edit->textMargins();
    return edit->rect()
        .adjusted(frame + line_edit_margin, frame, -frame - line_edit_margin - 1, -frame)
        .marginsRemoved(margins);
  }
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    const int indent = label->indent() > 0 ? label->indent() : 0;
    return label->contentsRect().adjusted(label->margin() + indent, label->margin(),
                                          -label->margin() - indent, -label->margin());
  }
  return control.rect();
}

// Every text the control may show, in its font, fits where it shows it; a button's text keeps
// two pixels from the edge of its contents.
void checkTextsFit(const QWidget& control) {
  const QFontMetrics metrics(control.font());
  if (const auto* address = qobject_cast<const IpAddressEdit*>(&control)) {
    for (int i = 0; i < 4; ++i)
      checkTextsFit(*address->octetField(i));
    return;
  }
  if (const auto* group = qobject_cast<const QGroupBox*>(&control)) {
    QVERIFY2(metrics.horizontalAdvance(group->title()) < group->width(),
             qPrintable(describe(control)));
    return;
  }
  const QRect area = textArea(control);
  const bool button = qobject_cast<const QPushButton*>(&control) != nullptr;
  const int keep = button ? 2 : 0;
  QStringList texts = vexa::gui::textsOf(control);
  // An octet must hold any octet; the field's parent reports "255" as its widest.
  if (qobject_cast<const IpAddressEdit*>(control.parentWidget()) != nullptr) {
    texts << QStringLiteral("255");
  }
  for (const QString& text : texts) {
    if (text.isEmpty()) continue;
    const int width =
        std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
    QVERIFY2(width + 2 * keep <= area.width(),
             qPrintable(describe(control) + QStringLiteral(": \"%1\" needs %2, has %3")
                                                .arg(text)
                                                .arg(width + 2 * keep)
                                                .arg(area.width())));
    QVERIFY2(metrics.height() <= area.height(), qPrintable(describe(control)));
  }
}

// No two controls overlap; a group box holds a control wholly or not at all.
void checkNoOverlap(const std::vector<const QWidget*>& controls, const QWidget& dialog) {
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const QRect a = controls[i]->geometry();
    QVERIFY2(dialog.rect().contains(a), qPrintable(describe(*controls[i])));
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const QRect b = controls[j]->geometry();
      const bool a_group = qobject_cast<const QGroupBox*>(controls[i]) != nullptr;
      const bool b_group = qobject_cast<const QGroupBox*>(controls[j]) != nullptr;
      const bool held = (a_group && a.contains(b)) || (b_group && b.contains(a));
      QVERIFY2(held || !a.intersects(b),
               qPrintable(describe(*controls[i]) + QStringLiteral(" overlaps ") +
                          describe(*controls[j])));
    }
  }
}

void addFontRows() {
  QTest::addColumn<QString>("family");
  QTest::addColumn<int>("points");
  for (const QString& family : families) {
    for (const int points : point_sizes) {
      QTest::newRow(qPrintable(QStringLiteral("%1 %2 pt").arg(family).arg(points)))
          << family << points;
    }
  }
}

// Makes the desktop's font the given one; the fonts must be installed.
bool useFont(const QString& family, int points) {
  const QFont font(family, points);
  QApplication::setFont(font);
  return QFontInfo(font).family() == family;
}

}  // namespace

class DesktopFitTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QApplication::setFont(QFont()); }

  void main_dialog_texts_fit_without_overlap_data() { addFontRows(); }
  void main_dialog_texts_fit_without_overlap() {
    QFETCH(QString, family);
    QFETCH(int, points);
    QVERIFY2(useFont(family, points), qPrintable(family + QStringLiteral(" is not installed")));
    MainDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    std::vector<const QWidget*> all(dialog.controls().begin(), dialog.controls().end());
    for (const QWidget* control : all) {
      checkTextsFit(*control);
      if (QTest::currentTestFailed()) return;
    }
    DialogStatusBar& bar = dialog.statusBar();
    for (const QString& time :
         {QStringLiteral("TTD 000.000 sec"), QStringLiteral("TTD ---.--- sec")}) {
      bar.pane(1)->setProperty(vexa::gui::shown_texts_property, QStringList{time});
      checkTextsFit(*bar.pane(1));
    }
    checkTextsFit(*bar.pane(0));
    all.push_back(&bar);
    checkNoOverlap(all, dialog);
    const qreal ratio = dialog.devicePixelRatioF();
    qInfo("dialog size: %s %d pt, scale %.2f: %dx%d logical, %dx%d pixels", qPrintable(family),
          points, ratio, dialog.width(), dialog.height(), qRound(dialog.width() * ratio),
          qRound(dialog.height() * ratio));
  }

  void about_box_texts_fit_without_overlap_data() { addFontRows(); }
  void about_box_texts_fit_without_overlap() {
    QFETCH(QString, family);
    QFETCH(int, points);
    QVERIFY(useFont(family, points));
    const AboutDialog about(nullptr, "state/vexa-update/vexa-update.log");
    std::vector<const QWidget*> all(about.controls().begin(), about.controls().end());
    for (const QWidget* control : all) {
      // The log's path scrolls in its field, which shows whole only one line of it.
      if (control == about.logFileField()) continue;
      checkTextsFit(*control);
    }
    checkNoOverlap(all, about);
  }

  // The address field's frame is whole all round, and inside it lies nothing but the field's
  // background and the dots: no octet's edge, no tick of another colour.
  void address_fields_draw_whole_data() { addFontRows(); }
  void address_fields_draw_whole() {
    QFETCH(QString, family);
    QFETCH(int, points);
    QVERIFY(useFont(family, points));
    MainDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const int id : {vexa::control::local_ip_field, vexa::control::device_ip_field}) {
      auto* field = qobject_cast<IpAddressEdit*>(dialog.control(id));
      for (int i = 0; i < 4; ++i)
        field->octetField(i)->setText(QString());
      dialog.setFocus();
      const QImage image = field->grab().toImage();
      const qreal ratio = image.devicePixelRatio();
      const QRgb base = field->palette().color(QPalette::Base).rgb();
      const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 1;
      const int inner_left = qCeil(frame * ratio);
      const int inner_top = qCeil(frame * ratio);
      const int inner_right = qFloor((field->width() - frame) * ratio);
      const int inner_bottom = qFloor((field->height() - frame) * ratio);
      QVERIFY(inner_right - inner_left > 8 && inner_bottom - inner_top > 4);
      // Along the top and bottom edges the frame, not the background.
      for (int x = inner_left; x < inner_right; ++x) {
        QVERIFY2(image.pixel(x, 0) != base, qPrintable(QStringLiteral("top edge at %1").arg(x)));
        QVERIFY2(image.pixel(x, image.height() - 1) != base,
                 qPrintable(QStringLiteral("bottom edge at %1").arg(x)));
      }
      for (int y = inner_top; y < inner_bottom; ++y) {
        QVERIFY(image.pixel(0, y) != base);
        QVERIFY(image.pixel(image.width() - 1, y) != base);
      }
      // Inside: the background, but for the dots.
      for (int y = inner_top; y < inner_bottom; ++y) {
        for (int x = inner_left; x < inner_right; ++x) {
          const QPoint logical(qFloor(x / ratio), qFloor(y / ratio));
          bool on_dot = false;
          for (int dot = 0; dot < 3; ++dot)
            on_dot = on_dot || field->dotRect(dot).adjusted(-1, -1, 1, 1).contains(logical);
          if (on_dot) continue;
          QVERIFY2(image.pixel(x, y) == base,
                   qPrintable(QStringLiteral("pixel %1,%2 of %3x%4 is %5")
                                  .arg(x)
                                  .arg(y)
                                  .arg(image.width())
                                  .arg(image.height())
                                  .arg(image.pixel(x, y), 0, 16)));
        }
      }
    }
  }

  // The MAC field shows its whole text, unscrolled, under the desktop styles technicians use, as
  // QLineEdit lays it out: the style's contents rectangle, two pixels either side and the cursor.
  void mac_field_keeps_its_whole_text_under_each_style_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    for (const QString& style :
         {QStringLiteral("Fusion"), QStringLiteral("Adwaita"), QStringLiteral("Adwaita-Dark")}) {
      for (const QString& family : families) {
        for (const int points : point_sizes) {
          QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3 pt").arg(style, family).arg(points)))
              << style << family << points;
        }
      }
    }
  }
  void mac_field_keeps_its_whole_text_under_each_style() {
    QFETCH(QString, style);
    QFETCH(QString, family);
    QFETCH(int, points);
    QVERIFY2(QStyleFactory::keys().contains(style, Qt::CaseInsensitive),
             qPrintable(style + " is not installed (adwaita-qt6)"));
    QApplication::setStyle(style);
    QVERIFY(useFont(family, points));
    MainDialog dialog;
    auto* edit = qobject_cast<QLineEdit*>(dialog.control(vexa::control::mac_field));
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins());
    const QFontMetrics metrics(edit->font());
    const int needed = metrics.horizontalAdvance(edit->text()) + 2 * line_edit_margin + 1;
    QVERIFY2(needed <= contents.width(), qPrintable(QStringLiteral("\"%1\" needs %2, has %3")
                                                        .arg(edit->text())
                                                        .arg(needed)
                                                        .arg(contents.width())));
  }
  void cleanupTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }
};

QTEST_MAIN(DesktopFitTest)
#include "gui_desktop_fit_test.moc"
