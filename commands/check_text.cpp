/*
 * Each line is built by appending to a string, and the detail and fix bring their separators only
 * when they hold text.
 */
#include "commands/check_text.h"

#include <cstdio>

namespace vexa::commands {

std::string check_text(const CheckLine& check) {
  char verdict[16];
  // Pads to 11 characters, the length of "not checked", so "ok" gets nine blanks and the names
  // line up. The precision bounds the read, since a string_view need not end in a null.
  std::snprintf(verdict, sizeof verdict, "%-11.*s ", static_cast<int>(check.verdict.size()),
                check.verdict.data());
  std::string line = verdict + std::string(check.name);
  if (!check.detail.empty()) line += ": " + std::string(check.detail);
  if (!check.fix.empty()) line += "; fix: " + std::string(check.fix);
  return line;
}

std::string check_text(const Check& check) {
  return check_text(CheckLine{check.name, verdict_name(check.verdict), check.detail, check.fix});
}

std::string box_text(std::string_view caption, std::string_view text) {
  while (!text.empty() && text.back() == '\n')
    text.remove_suffix(1);
  std::string line = std::string(caption) + ": ";
  for (const char c : text)
    line += c == '\n' ? std::string("\n  ") : std::string(1, c);
  return line;
}

}  // namespace vexa::commands
