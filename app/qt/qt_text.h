#pragma once
// The core speaks UTF-8 std::string; Qt speaks QString. These two helpers are the boundary.

#include <QString>
#include <string>
#include <string_view>

namespace vexa::gui {

inline QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toUtf8(const QString& text) {
  return text.toUtf8().toStdString();
}

}  // namespace vexa::gui
