#pragma once
// An IPv4 address field: four octet fields of 0..255 that always hold four numbers, read and
// written as dotted decimal. Like the address control operators know from Windows, '.' or a
// third digit moves on to the next octet, a value above 255 becomes 255, and the whole field is
// one stop in the dialog's tab order.
//
// The field draws its own frame and the dots between the octets, as a line edit draws its frame:
// the octets are borderless edits well inside that frame, so at any scale, fractional ones too,
// no octet paints over the frame and no seam shows between the parts.

#include <QString>
#include <QWidget>
#include <array>

class QLineEdit;

namespace vexa::gui {

class IpAddressEdit final : public QWidget {
  Q_OBJECT

 public:
  explicit IpAddressEdit(QWidget* parent = nullptr);

  // Dotted decimal, e.g. "192.168.1.1"; a blank octet reads as 0.
  QString text() const;
  // Takes up to four dot-separated numbers in order; a missing or unreadable octet becomes 0 and
  // one above 255 becomes 255.
  void setText(const QString& text);

  QLineEdit* octetField(int index) const { return octets_.at(static_cast<std::size_t>(index)); }
  // Where the dot after octet `index` (0..2) is drawn.
  QRect dotRect(int index) const { return dots_.at(static_cast<std::size_t>(index)); }

  // Names the field for assistive technology, and each octet after it: "<name>, part 1 of 4".
  void setAccessibleFieldName(const QString& name);

  // The width that shows "255" whole in every octet, with the dots and the frame.
  int widthNeeded() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int indexOf(const QObject* octet) const;
  void focusOctet(int index, bool select_all);
  void onOctetEdited(int index);
  bool handleOctetKey(int index, const QKeyEvent& key);

  std::array<QLineEdit*, 4> octets_{};
  int frameWidth() const;
  int dotWidth() const;
  void placeOctets();

  std::array<QRect, 3> dots_{};
};

}  // namespace vexa::gui
