#include "cli/fleet_view.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "cli/fleet_report.h"
#include "cli/terminal_width.h"
#include "cli/text_layout.h"
#include "commands/fleet_report.h"
#include "commands/fleet_session.h"
#include "display/dialog_texts.h"
#include "platform/mac_address.h"

namespace vexa::cli {
namespace {

// Progress moves with every acknowledged block; the live lines are redrawn at most this often.
constexpr std::chrono::milliseconds redraw_interval{100};

std::string seconds_text(std::chrono::system_clock::duration duration) {
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count() / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// What a unit's line names: the board being programmed, by the bar's last move.
std::string board_caption(const FleetView::Row& row) {
  if (!row.moved) return "connecting";
  return row.board == main_board ? "main board" : "channel " + std::to_string(row.board + 1);
}

}  // namespace

std::vector<std::string> live_lines(const std::vector<LiveUnit>& units, std::size_t columns,
                                    std::size_t rows) {
  // One column short of the terminal's: a line that fills the last one wraps on some terminals.
  const std::size_t width = columns > 1 ? columns - 1 : 1;
  // One row is the cursor's, beneath the block.
  const std::size_t room = rows > 1 ? rows - 1 : 1;
  const std::size_t shown = units.size() <= room ? units.size() : room - 1;
  // The names take as much as the longest needs, up to a third of the width: the rest is the
  // bar's, its percent and its label's.
  constexpr std::size_t narrowest_name = 9;
  const std::size_t widest_name = std::max(narrowest_name, width / 3);
  std::size_t name_width = narrowest_name;
  for (std::size_t unit = 0; unit < shown; ++unit)
    name_width = std::max(name_width, std::min(columns_of(units[unit].name), widest_name));
  std::vector<std::string> lines;
  for (std::size_t unit = 0; unit < shown; ++unit) {
    const LiveUnit& live = units[unit];
    // Cut in the middle: the units of a fleet often differ only at the end of their names.
    const std::string name = shortened_in_middle(live.name, name_width);
    lines.push_back(board_row(name, std::min(live.percent, 100u), live.label, width, name_width));
  }
  if (shown < units.size()) {
    lines.push_back(
        fit_columns("+" + std::to_string(units.size() - shown) + " more running", width));
  }
  return lines;
}

FleetScreen fleet_screen(const CommonOptions& options) {
  if (options.json) return FleetScreen::json;
  if (stdout_takes_drawing()) return FleetScreen::terminal;
  return FleetScreen::plain;
}

FleetView::FleetView(FleetScreen screen, const std::vector<commands::FleetDevice>& devices,
                     CommandOutput& output, bool verbose, std::FILE* report)
    : screen_(screen),
      devices_(devices),
      output_(output),
      verbose_(verbose),
      report_(report),
      rows_(devices.size()),
      quiet_lines_(devices.size()) {}

void FleetView::unit_started(std::size_t unit) {
  const commands::FleetDevice& device = devices_[unit];
  rows_[unit].running = true;
  if (screen_ != FleetScreen::json) {
    say(printable(device.name) + ": started (" + hyphenated(device.mac) + ", " +
        device.address.to_string() + ")");
  }
  redraw(true);
}

void FleetView::unit_board(std::size_t unit, unsigned board) {
  rows_[unit].counting = board;
}

void FleetView::unit_phase(std::size_t unit, std::string_view phase) {
  Row& row = rows_[unit];
  if (phase.empty() || phase == texts::pane_idle || row.phase == phase) return;
  row.phase = phase;
  const std::string line = printable(devices_[unit].name) + ": " + printable(phase);
  // A pipe gets the start of each board; the log gets every message.
  if (screen_ == FleetScreen::plain && phase.starts_with("Programming")) {
    say(line);
  } else {
    output_.sink().log_line(line);
  }
  redraw(true);
}

void FleetView::unit_progress(std::size_t unit, unsigned board, unsigned position) {
  rows_[unit].board = board;
  rows_[unit].position = position;
  rows_[unit].moved = true;
  redraw(false);
}

void FleetView::unit_finished(const commands::UnitReport& report) {
  const commands::FleetDevice& device = devices_[report.unit];
  rows_[report.unit].running = false;
  // The lines before the first board first, then the boards in the order they are programmed.
  for (unsigned step = 0; step <= board_count; ++step) {
    const unsigned slot = step == 0 ? board_count : step - 1;
    const std::size_t count = quiet_lines_[report.unit][slot];
    if (count == 0) continue;
    const std::string where = slot == board_count  ? "before the first board"
                              : slot == main_board ? "on the main board"
                                                   : "on channel board " + std::to_string(slot + 1);
    output_.sink().log_line(printable(device.name) + ": " + std::to_string(count) +
                            (count == 1 ? " diagnostic line " : " diagnostic lines ") + where +
                            " (-v logs each)");
  }
  if (report_ != nullptr) {
    commands::append_row(report_, device, report);
  }
  const std::string outcome(commands::outcome_name(report.outcome));
  std::string line = printable(device.name) + ": " + outcome + " after " +
                     seconds_text(report.ended - report.started);
  if (!report.reason.empty()) line += ": " + printable(report.reason);
  if (screen_ == FleetScreen::json) {
    // Bytes of a name or path that are no UTF-8 become U+FFFD, as in every other event.
    const std::string json =
        unit_json(device, report)
            .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::fputs((json + "\n").c_str(), stdout);
    std::fflush(stdout);
    output_.sink().log_line(line);
  } else {
    say(line);
  }
  redraw(true);
}

void FleetView::diagnostic(std::size_t unit, std::string_view line) {
  // A line per datagram, for every unit at once, would bury the log's start and end lines: it
  // gets them with -v only, and a count otherwise.
  if (!verbose_) {
    ++quiet_lines_[unit][rows_[unit].counting];
    return;
  }
  const std::string text = printable(devices_[unit].name) + ": " + std::string(line);
  if (screen_ != FleetScreen::terminal) {
    output_.sink().diagnostic(text);
    return;
  }
  output_.sink().log_line(text);
  erase_block();
  std::fprintf(stderr, "%s%s\n", std::string(program_prefix).c_str(), printable(text).c_str());
  redraw(true);
}

void FleetView::close() {
  erase_block();
  std::fflush(stdout);
}

void FleetView::say(const std::string& line) {
  output_.sink().log_line(line);
  if (screen_ == FleetScreen::json) return;
  erase_block();
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

// The running units' lines, fitted to the terminal's size as it is now (a window may be resized
// during a run) so that the erase that follows counts right.
void FleetView::redraw(bool now) {
  if (screen_ != FleetScreen::terminal) return;
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - last_redraw_ < redraw_interval) return;
  last_redraw_ = time;
  std::vector<LiveUnit> running;
  for (std::size_t unit = 0; unit < rows_.size(); ++unit) {
    const Row& row = rows_[unit];
    if (row.running) {
      running.push_back({printable(devices_[unit].name), row.position, board_caption(row)});
    }
  }
  const std::size_t columns = terminal_width(STDOUT_FILENO);
  const std::vector<std::string> lines =
      live_lines(running, columns, terminal_height(STDOUT_FILENO));
  std::fputs(block_.draw(lines, columns).c_str(), stdout);
  std::fflush(stdout);
}

void FleetView::erase_block() {
  if (screen_ != FleetScreen::terminal) return;
  std::fputs(block_.erase(terminal_width(STDOUT_FILENO)).c_str(), stdout);
}

int finish_units(CommandOutput& output, const commands::FleetSummary& summary, std::size_t units,
                 const std::string& command, const std::string& done_words) {
  const bool ok = summary.all_done();
  return output.finish(
      {{"units", units},
       {"done", summary.done},
       {"failed", summary.failed},
       {"not_finished", summary.stopped},
       {"wall_ms", summary.wall.count()},
       {"ok", ok}},
      command + ": " +
          commands::fleet_tally(summary.done, units, done_words, summary.failed, summary.stopped),
      ok ? exit_status::ok : exit_status::failed);
}

}  // namespace vexa::cli
