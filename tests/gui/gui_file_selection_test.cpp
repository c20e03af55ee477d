// The firmware file fields of the main dialog: filled by the start-up scan before the dialog is
// first shown, changed by the Browse buttons only, and never by what is typed into them.

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/control_ids.h"
#include "gui_test_support.h"
#include "image_folder.h"
#include "tests/support/working_directory.h"

namespace fs = std::filesystem;
using vexa::MessageIcon;
using vexa::gui::MainDialog;
using vexa::gui::testing::BoxRecorder;
using vexa::gui::testing::controlAs;
using vexa::gui::testing::whenShown;

namespace {

constexpr int browse_main = vexa::control::browse_main;
constexpr int browse_channel = vexa::control::browse_channel;
constexpr int main_field = vexa::control::main_fw_field;
constexpr int channel_field = vexa::control::channels_fw_field;

QString shown(const fs::path& path) {
  return QFile::decodeName(path.c_str());
}

using vexa::gui::testing::ImageFolder;
using vexa::testing::WorkingDirectory;

// The main dialog started in a working directory that holds a main and a channel image, shown,
// its file controls enabled as after Connect, its boxes recorded.
class StartedWithImages {
 public:
  StartedWithImages() {
    folder.write("VEXAmain_old.bin", 100000);
    folder.write("VEXAchan_old.bin", 10);
    inside_.emplace(folder.path());
    dialog_ = std::make_unique<MainDialog>();
    dialog_->setMessagePresenter(boxes.presenter());
    for (const int id : {browse_main, main_field, browse_channel, channel_field})
      dialog_->control(id)->setEnabled(true);
    dialog_->show();
  }

  MainDialog& dialog() { return *dialog_; }
  QString fieldText(int id) const { return controlAs<QLineEdit>(*dialog_, id)->text(); }
  QString mainPath() const { return shown(dialog_->imagePaths().main); }
  QString channelPath() const { return shown(dialog_->imagePaths().channel); }
  QString inFolder(const QString& name) const { return shown(folder.path() / name.toStdString()); }
  void click(int id) { QTest::mouseClick(dialog_->control(id), Qt::LeftButton); }

  const ImageFolder folder;
  BoxRecorder boxes;

 private:
  std::optional<WorkingDirectory> inside_;
  std::unique_ptr<MainDialog> dialog_;  // goes first, while the folder is still there
};

// What the file-open dialog looked like when it came up, and whether it went away again.
struct FileDialogSeen {
  QStringList filters;
  QString title;
  bool any_file_to_open = false;
  const QWidget* owner = nullptr;
  bool modal = false;
  bool closed = false;
};

// Notes what `dialog` looks like, then types `name` in and opens it, or cancels when `name` is
// empty. A dialog that stays up is cancelled, so that the test fails instead of waiting.
FileDialogSeen answerFileDialog(QFileDialog& dialog, const QString& name) {
  FileDialogSeen seen;
  seen.filters = dialog.nameFilters();
  seen.title = dialog.windowTitle();
  seen.any_file_to_open =
      dialog.fileMode() == QFileDialog::AnyFile && dialog.acceptMode() == QFileDialog::AcceptOpen;
  seen.owner = dialog.parentWidget();
  seen.modal = dialog.isModal();
  if (name.isEmpty()) {
    dialog.reject();
  } else {
    // Typed into the name field, as an operator would; selectFile() races the dialog's own
    // directory listing and may leave the field holding the folder instead.
    if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      field->setText(name);
      static_cast<QDialog&>(dialog).accept();  // what the Open button does
    }
  }
  seen.closed = !dialog.isVisible();
  if (!seen.closed) dialog.reject();
  return seen;
}

}  // namespace

class FileSelectionTest : public QObject {
  Q_OBJECT

 private slots:
  void the_scan_fills_both_fields_before_the_dialog_is_first_shown() {
    const ImageFolder folder(
        {{"VEXAmain_2.bin", vexa::testing::pattern(50)}, {"VEXAchan_v3.bin", {}}});
    const WorkingDirectory inside(folder.path());

    const MainDialog dialog;

    QVERIFY(!dialog.isVisible());
    QCOMPARE(controlAs<QLineEdit>(dialog, main_field)->text(),
             shown(folder.path() / "VEXAmain_2.bin"));
    QCOMPARE(controlAs<QLineEdit>(dialog, channel_field)->text(),
             shown(folder.path() / "VEXAchan_v3.bin"));
    QCOMPARE(shown(dialog.imagePaths().main), QStringLiteral("VEXAmain_2.bin"));
    QCOMPARE(shown(dialog.imagePaths().channel), QStringLiteral("VEXAchan_v3.bin"));
  }

  void browse_accepts_refuses_or_empties_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<qint64>("size");  // -1: no such file
    QTest::addColumn<QString>("box");
    QTest::addColumn<MessageIcon>("icon");
    QTest::addColumn<QString>("outcome");  // "taken", "kept" or "emptied"
    QTest::newRow("main, 100000 bytes")
        << browse_main << qint64{100000} << "" << MessageIcon::none << "taken";
    QTest::newRow("main, 99999 bytes")
        << browse_main << qint64{99999} << "Error Code 0x00 : Wrong file uploaded!"
        << MessageIcon::none << "kept";
    QTest::newRow("main, missing") << browse_main << qint64{-1} << "ERR_PCH00 : File Not Found"
                                   << MessageIcon::error << "emptied";
    QTest::newRow("channel, 0 bytes")
        << browse_channel << qint64{0} << "" << MessageIcon::none << "taken";
    QTest::newRow("channel, missing")
        << browse_channel << qint64{-1} << "ERR_PCH00 : File Not Found" << MessageIcon::error
        << "emptied";
  }
  void browse_accepts_refuses_or_empties() {
    QFETCH(int, button);
    QFETCH(qint64, size);
    QFETCH(QString, box);
    QFETCH(MessageIcon, icon);
    QFETCH(QString, outcome);
    StartedWithImages started;
    const fs::path picked = started.folder.path() / "picked.bin";
    if (size >= 0) started.folder.write("picked.bin", static_cast<std::size_t>(size));
    int picks = 0;
    started.dialog().setFilePicker([&]() -> std::optional<fs::path> {
      ++picks;
      return picked;
    });
    const bool main = button == browse_main;
    const QString old_name = main ? "VEXAmain_old.bin" : "VEXAchan_old.bin";

    started.click(button);

    QCOMPARE(picks, 1);
    const QString path = main ? started.mainPath() : started.channelPath();
    const QString field = started.fieldText(main ? main_field : channel_field);
    if (outcome == "taken") {
      QCOMPARE(path, shown(picked));
      QCOMPARE(field, shown(picked));
    } else if (outcome == "kept") {
      QCOMPARE(path, old_name);
      QCOMPARE(field, started.inFolder(old_name));
    } else {
      QCOMPARE(path, QString());
      QCOMPARE(field, QString());
    }
    // The other image is left alone.
    QCOMPARE(main ? started.channelPath() : started.mainPath(),
             main ? QStringLiteral("VEXAchan_old.bin") : QStringLiteral("VEXAmain_old.bin"));
    const auto& boxes = started.boxes.boxes();
    QCOMPARE(boxes.size(), box.isEmpty() ? std::size_t{0} : std::size_t{1});
    if (!box.isEmpty()) {
      QCOMPARE(boxes.front().request.text, box);
      QCOMPARE(boxes.front().request.caption, QStringLiteral("File Selection"));
      QCOMPARE(boxes.front().request.icon, icon);
      QCOMPARE(boxes.front().parent, &started.dialog());
    }
  }

  void cancelling_changes_nothing() {
    StartedWithImages started;
    started.dialog().setFilePicker([] { return std::nullopt; });

    started.click(browse_main);
    started.click(browse_channel);

    QCOMPARE(started.mainPath(), QStringLiteral("VEXAmain_old.bin"));
    QCOMPARE(started.channelPath(), QStringLiteral("VEXAchan_old.bin"));
    QCOMPARE(started.fieldText(main_field), started.inFolder("VEXAmain_old.bin"));
    QCOMPARE(started.fieldText(channel_field), started.inFolder("VEXAchan_old.bin"));
    QVERIFY(started.boxes.boxes().empty());
  }

  void typing_into_the_fields_changes_no_path() {
    StartedWithImages started;
    const fs::path picked = started.folder.write("picked_main.bin", 100000);
    started.dialog().setFilePicker([&] { return std::optional<fs::path>(picked); });
    started.click(browse_main);

    // The fields are read-only: their text can be selected (and copied), but what is typed,
    // deleted or pasted changes neither the text nor the path.
    for (const int id : {main_field, channel_field}) {
      auto* field = controlAs<QLineEdit>(started.dialog(), id);
      const QString before = field->text();
      QVERIFY(field->isReadOnly());
      field->setFocus();
      field->selectAll();
      QVERIFY(field->hasSelectedText());
      QTest::keyClick(field, Qt::Key_Delete);
      QTest::keyClicks(field, "elsewhere.bin");
      QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
      QCOMPARE(field->text(), before);
    }
    QCOMPARE(started.fieldText(main_field), shown(picked));
    QCOMPARE(started.fieldText(channel_field), started.inFolder("VEXAchan_old.bin"));

    QCOMPARE(started.mainPath(), shown(picked));
    QCOMPARE(started.channelPath(), QStringLiteral("VEXAchan_old.bin"));
  }

  // The real file-open dialog: filtered to *.bin, modal over the main dialog, with Qt's own
  // title; a name typed in for a missing file gets through and is reported as not found.
  void the_file_dialog_returns_the_picked_name_or_nothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("outcome");  // "taken", "kept" or "emptied"
    QTest::newRow("an image") << "picked_main.bin" << true << "taken";
    QTest::newRow("a missing name") << "not_there.bin" << true << "emptied";
    QTest::newRow("cancelled") << "picked_main.bin" << false << "kept";
  }
  void the_file_dialog_returns_the_picked_name_or_nothing() {
    QFETCH(QString, name);
    QFETCH(bool, accept);
    QFETCH(QString, outcome);
    StartedWithImages started;
    started.folder.write("picked_main.bin", 100000);
    const QString picked = started.inFolder(name);
    FileDialogSeen seen;
    const auto answer = whenShown(
        [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
        [&](QWidget* shown_dialog) {
          seen = answerFileDialog(*qobject_cast<QFileDialog*>(shown_dialog), accept ? picked : "");
        });

    started.click(browse_main);

    QVERIFY(seen.closed);
    QCOMPARE(seen.filters, QStringList{QStringLiteral("Binary Files (*.bin)")});
    QCOMPARE(seen.title, QStringLiteral("Open"));
    QVERIFY(seen.any_file_to_open);
    QCOMPARE(seen.owner, &started.dialog());
    QVERIFY(seen.modal);
    const QString expected = outcome == "taken"     ? picked
                             : outcome == "emptied" ? QString()
                                                    : QStringLiteral("VEXAmain_old.bin");
    QCOMPARE(started.mainPath(), expected);
    QCOMPARE(started.boxes.texts(), outcome == "emptied"
                                        ? QStringList{QStringLiteral("ERR_PCH00 : File Not Found")}
                                        : QStringList{});
  }
};

QTEST_MAIN(FileSelectionTest)
#include "gui_file_selection_test.moc"
