#pragma once
// What the fleet command shows while it runs: on a terminal, one line per unit being updated with
// its phase and progress, redrawn in place, and a line above them for each unit that ends; in a
// pipe, a plain line per change; with --json, a "unit" event per unit as it ends. The --log file
// gets the plain lines whatever the screen shows; the diagnostics (a line per datagram) with -v,
// and without it a count of them per board.

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_output.h"
#include "cli/live_block.h"
#include "commands/fleet_command.h"

namespace vexa::cli {

enum class FleetScreen { json, plain, terminal };

// JSON with --json, the live lines on a terminal that can take them, plain lines otherwise.
FleetScreen fleet_screen(const CommonOptions& options);

// A running unit's live line: its name (printable already), its bar and what it is doing.
struct LiveUnit {
  std::string name;
  unsigned percent = 0;
  std::string label;
};

// The live block on a terminal of `columns` by `rows`: a line per unit, each narrower than the
// terminal (a line that wraps takes two rows, and the erase before the next redraw would miss
// one), with long names cut in the middle so that the bar keeps its place and names that differ
// at the end stay apart; and never more lines than leave a row for the cursor, since lines
// scrolled off the top cannot be erased. When the units do not fit, the last line says how many
// more are running.
std::vector<std::string> live_lines(const std::vector<LiveUnit>& units, std::size_t columns,
                                    std::size_t rows);

class FleetView final : public commands::FleetObserver {
 public:
  // `report` receives each unit's CSV row as it ends, when not null. `devices` must outlive the
  // view.
  FleetView(FleetScreen screen, const std::vector<commands::FleetDevice>& devices,
            CommandOutput& output, bool verbose, std::FILE* report);

  void unit_started(std::size_t unit) override;
  void unit_phase(std::size_t unit, std::string_view phase) override;
  void unit_board(std::size_t unit, unsigned board) override;
  void unit_progress(std::size_t unit, unsigned board, unsigned position) override;
  void unit_finished(const commands::UnitReport& report) override;
  void diagnostic(std::size_t unit, std::string_view line) override;

  // Takes the live lines off the screen, before the closing line is printed.
  void close();

  struct Row {
    bool running = false;
    std::string phase;
    bool moved = false;  // a bar has moved: `board` and `position` say where
    unsigned board = 0;
    unsigned position = 0;
    // The board the unit began last (unit_board), board_count before the first: what the
    // diagnostic lines are counted against without -v.
    unsigned counting = board_count;
  };

 private:
  // A line above the live ones (on a terminal) or a plain line, and the same in the log.
  void say(const std::string& line);
  void redraw(bool now);
  void erase_block();

  FleetScreen screen_;
  const std::vector<commands::FleetDevice>& devices_;
  CommandOutput& output_;
  bool verbose_;
  std::FILE* report_;
  std::vector<Row> rows_;
  // Without -v, the diagnostic lines each unit has had, by Row::counting, told in the log as
  // the unit ends.
  std::vector<std::array<std::size_t, board_count + 1>> quiet_lines_;
  LiveBlock block_;  // the running units' lines as drawn last
  std::chrono::steady_clock::time_point last_redraw_{};
};

// Ends a run over many devices with its result event: the counts, and a summary line such as
// "fleet: 7 of 8 devices updated, 1 failed, 0 not finished" for `command` "fleet" and `done_words`
// "devices updated". Exit 0 only when every device was done.
int finish_units(CommandOutput& output, const commands::FleetSummary& summary, std::size_t units,
                 const std::string& command, const std::string& done_words);

}  // namespace vexa::cli
