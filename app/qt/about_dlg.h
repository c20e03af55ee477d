#pragma once
// The About box: the application icon, the program's name and version, and the maker's notice.
// A fresh box is made each time it is opened; OK, Escape and the close box close it.

#include <QDialog>
#include <vector>

namespace vexa::gui {

class CAboutDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  // Every control in template order.
  const std::vector<QWidget*>& controls() const { return controls_; }

 private:
  std::vector<QWidget*> controls_;
};

}  // namespace vexa::gui
