#pragma once
// The two-pane status bar along the foot of the main dialog: pane 0 says what the program is
// doing, pane 1 shows the elapsed "TTD" time. It lies over the bottom of the client area, as the
// dialog's controls were laid out with room for it, so no control moves.
//
// A QStatusBar, so that screen readers and other accessibility tools know it by its role
// ("status bar") and read each pane's text. The panes are placed by hand rather than by the
// bar's own layout, whose margins and spacing depend on the style: pane 0 is 100 pixels narrower
// than the dialog, or more where the desktop's font needs more for the time.
//
// Its colours are the theme's (window colour and text), never fixed ones.

#include <QStatusBar>
#include <QString>
#include <array>

class QLabel;

namespace vexa::gui {

class DialogStatusBar final : public QStatusBar {
  Q_OBJECT

 public:
  static constexpr int pane_count = 2;
  // Pane 0 is at least this much narrower than the client area; pane 1 takes what is left.
  static constexpr int pane1_reserve = 100;

  explicit DialogStatusBar(QWidget* dialog);

  // Lays the bar along the bottom edge of the dialog's client area.
  void placeAtBottom();

  // Replaces the pane's text and repaints it at once. Panes other than 0 and 1 are ignored.
  void setPaneText(int pane, const QString& text);
  QString paneText(int pane) const;
  QLabel* pane(int index) const;
  // What pane 0 leaves to pane 1: pane1_reserve, or what its font needs for the time.
  int timePaneWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::array<QLabel*, pane_count> panes_{};
};

}  // namespace vexa::gui
