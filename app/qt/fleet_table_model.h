#pragma once
// The fleet window's table: a row per unit of the devices file (name, MAC, device address, the
// board being programmed, progress, outcome, reason, time taken). Qt's item views read it row by
// row, screen readers included. A failed or unfinished unit says so in words and with an icon,
// and its row is bold, so nothing rests on colour.

#include <QAbstractTableModel>
#include <vector>

#include "app/fleet_feed.h"
#include "commands/fleet_command.h"

namespace vexa::gui {

class FleetTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { name, mac, address, board, progress, outcome, reason, time, column_count };
  // What a column sorts by: numbers for the progress and the time, the text otherwise.
  static constexpr int sort_role = Qt::UserRole;
  // True for a unit that failed: its bar is drawn in the error colour.
  static constexpr int failed_role = Qt::UserRole + 1;

  explicit FleetTableModel(QObject* parent = nullptr);

  // A row per device, none of them begun.
  void setDevices(const std::vector<commands::FleetDevice>& devices);
  // Every row back to "waiting", for another run of the same devices; or only `rows`, for a run
  // of some of them.
  void clearStates();
  void clearStates(const std::vector<std::size_t>& rows);
  // `changes` name their units by their place in `rows` (a run of some of the devices), or by
  // their row when `rows` is empty.
  void apply(const std::vector<UnitChange>& changes, const std::vector<std::size_t>& rows = {});

  struct Tally {
    unsigned done = 0;
    unsigned failed = 0;
    unsigned stopped = 0;
    unsigned running = 0;
  };
  Tally tally() const;
  // The state of the unit in `row` of the devices file.
  const UnitState& state(int row) const { return states_.at(static_cast<std::size_t>(row)); }
  const std::vector<UnitState>& states() const { return states_; }
  const commands::FleetDevice& device(int row) const {
    return devices_.at(static_cast<std::size_t>(row));
  }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QString text(int row, int column) const;
  QVariant sortKey(int row, int column) const;

  std::vector<commands::FleetDevice> devices_;
  std::vector<UnitState> states_;
};

}  // namespace vexa::gui
