#include "app/qt/image_file_picker.h"

#include <QFile>
#include <QFileDialog>
#include <string>

namespace vexa::gui {

namespace {

constexpr char image_filter[] = "Binary Files (*.bin)";

}  // namespace

std::optional<std::filesystem::path> pickImageFile(QWidget* owner) {
  // No title of our own: the dialog keeps the platform's "Open". Qt's dialog has no read-only
  // check box to hide, and it never moves the process's working directory, so the bare names
  // that the start-up scan keeps go on naming their files.
  QFileDialog dialog(owner);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QString::fromLatin1(image_filter));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList picked = dialog.selectedFiles();
  if (picked.isEmpty() || picked.front().isEmpty()) return std::nullopt;
  const QByteArray name = QFile::encodeName(picked.front());
  return std::filesystem::path(
      std::string(name.constData(), static_cast<std::size_t>(name.size())));
}

}  // namespace vexa::gui
