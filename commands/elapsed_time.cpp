/*
 * Splits milliseconds into seconds and a zero-padded remainder: 5 ms reads "TTD 000.005 sec".
 */
#include "commands/elapsed_time.h"

#include <cstdio>

namespace vexa::commands {

std::string elapsed_text(std::uint32_t milliseconds) {
  char text[40];
  std::snprintf(text, sizeof text, "TTD %03u.%03u sec", milliseconds / 1000, milliseconds % 1000);
  return text;
}

}  // namespace vexa::commands
