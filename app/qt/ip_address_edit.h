#pragma once
// An IPv4 address field: four octet fields of 0..255 that always hold four numbers, read and
// written as dotted decimal. Like the address control operators know from Windows, '.' or a
// third digit moves on to the next octet, a value above 255 becomes 255, and the whole field is
// one stop in the dialog's tab order.

#include <QFrame>
#include <QString>
#include <array>

class QLineEdit;

namespace vexa::gui {

class IpAddressEdit final : public QFrame {
  Q_OBJECT

 public:
  explicit IpAddressEdit(QWidget* parent = nullptr);

  // Dotted decimal, e.g. "192.168.1.1"; a blank octet reads as 0.
  QString text() const;
  // Takes up to four dot-separated numbers in order; a missing or unreadable octet becomes 0 and
  // one above 255 becomes 255.
  void setText(const QString& text);

  QLineEdit* octetField(int index) const { return octets_.at(static_cast<std::size_t>(index)); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int indexOf(const QObject* octet) const;
  void focusOctet(int index, bool select_all);
  void onOctetEdited(int index);
  bool handleOctetKey(int index, const QKeyEvent& key);

  std::array<QLineEdit*, 4> octets_{};
  std::array<QWidget*, 3> dots_{};
};

}  // namespace vexa::gui
