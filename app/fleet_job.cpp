#include "app/fleet_job.h"

#include <cstdio>

namespace vexa {
namespace {

// The failure box as the command line prints it: "Error: " and the text, its later lines
// indented under the caption.
std::string box_text(const std::string& caption, std::string body) {
  while (!body.empty() && body.back() == '\n')
    body.pop_back();
  std::string text = caption + ": ";
  for (const char c : body)
    text += c == '\n' ? std::string("\n  ") : std::string(1, c);
  return text;
}

}  // namespace

std::string check_line(const commands::Check& check) {
  const std::string_view verdict = commands::verdict_name(check.verdict);
  char padded[16];
  std::snprintf(padded, sizeof padded, "%-11.*s ", static_cast<int>(verdict.size()),
                verdict.data());
  std::string line = padded + check.name;
  if (!check.detail.empty()) line += ": " + check.detail;
  if (!check.fix.empty()) line += "; fix: " + check.fix;
  return line;
}

FleetJobResult run_fleet_job(const commands::FleetRequest& request,
                             const FleetJobSettings& settings, commands::FleetObserver& observer,
                             const StopRequest& stop) {
  FleetJobResult result;
  commands::PreflightRequest check;
  check.ports = settings.boot_ports;
  check.link_port = settings.fleet.link_port;
  check.read_firewall = settings.read_firewall;
  commands::Preflight preflight = commands::run_fleet_preflight(request, check);
  for (const commands::Check& found : preflight.checks) {
    if (found.verdict == commands::Verdict::warn) result.warnings.push_back(check_line(found));
  }
  if (!preflight.passed()) {
    result.refusal = box_text("Error", preflight.failure_text) +
                     "\nfleet: stopped before any device was touched";
    return result;
  }
  result.summary = commands::run_fleet(request, std::move(*preflight.boot_sockets), observer,
                                       settings.fleet, &stop);
  return result;
}

}  // namespace vexa
