#pragma once
// The About box: the application icon, the program's name and version, the maker's notice, and
// the file that keeps the diagnostic lines. A fresh box is made each time it is opened; OK,
// Escape and the close box close it.

#include <QDialog>
#include <filesystem>
#include <vector>

class QLineEdit;

namespace vexa::gui {

class AboutDialog final : public QDialog {
  Q_OBJECT

 public:
  // `log_file` empty: the diagnostic lines are kept nowhere.
  explicit AboutDialog(QWidget* parent = nullptr, const std::filesystem::path& log_file = {});

  // Every control in template order.
  const std::vector<QWidget*>& controls() const { return controls_; }
  // The read-only field that names the log file.
  QLineEdit* logFileField() const { return log_field_; }

 private:
  std::vector<QWidget*> controls_;
  QLineEdit* log_field_ = nullptr;
};

}  // namespace vexa::gui
