/*
 * Presents the fleet's devices and their run states to Qt's item views as a flat table. Two
 * parallel vectors hold the data: setDevices() fills both to the same length, and row N of the
 * table is entry N of each. Changes of state come in through apply() and clearStates(), which
 * signal the cells to redraw, and data() turns the entries into text, sort keys, icons and fonts
 * on demand. Nothing here locks, so the model belongs to the thread of the views that read it.
 */
#include "app/qt/fleet_table_model.h"

#include <QApplication>
#include <QFont>
#include <QStyle>

#include "app/qt/qt_text.h"
#include "platform/mac_address.h"

namespace vexa::gui {
namespace {

// Channel boards are shown one higher than their number here: a board numbered 2 that is not
// main_board reads "Channel board 3".
QString boardName(unsigned board) {
  return board == main_board ? QStringLiteral("Main board")
                             : QStringLiteral("Channel board %1").arg(board + 1);
}

QString outcomeText(const UnitState& state) {
  if (state.outcome) {
    switch (*state.outcome) {
      case commands::UnitOutcome::done:
        return QStringLiteral("Done");
      case commands::UnitOutcome::failed:
        return QStringLiteral("FAILED");
      case commands::UnitOutcome::stopped:
        return QStringLiteral("Not finished");
    }
  }
  // Reached only without an outcome: an outcome, once set, wins over the running flag.
  return state.running ? QStringLiteral("Running") : QStringLiteral("Waiting");
}

// One decimal is kept, so 12345 ms reads "12.3 s".
QString secondsText(std::chrono::milliseconds taken) {
  return QStringLiteral("%1 s").arg(static_cast<double>(taken.count()) / 1000.0, 0, 'f', 1);
}

bool endedBadly(const UnitState& state) {
  return state.outcome && *state.outcome != commands::UnitOutcome::done;
}

}  // namespace

FleetTableModel::FleetTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// A reset rather than dataChanged, because the number of rows may change; views drop their
// selection and indexes into the old rows.
void FleetTableModel::setDevices(const std::vector<commands::FleetDevice>& devices) {
  beginResetModel();
  devices_ = devices;
  states_.assign(devices_.size(), UnitState{});
  endResetModel();
}

void FleetTableModel::clearStates() {
  // With no rows the last index would be row -1, which is no valid cell to signal.
  if (states_.empty()) return;
  states_.assign(devices_.size(), UnitState{});
  emit dataChanged(index(0, 0), index(rowCount() - 1, column_count - 1));
}

// Rows beyond the table are skipped. The signal starts at the board column, since name, MAC and
// address come from the device and do not change with its state.
void FleetTableModel::clearStates(const std::vector<std::size_t>& rows) {
  for (const std::size_t row : rows) {
    if (row >= states_.size()) continue;
    states_[row] = UnitState{};
    const int changed = static_cast<int>(row);
    emit dataChanged(index(changed, board), index(changed, column_count - 1));
  }
}

// Translates a run's unit numbers to table rows. With `rows` {4, 7}, a change for unit 1 lands on
// row 7; with `rows` empty it lands on row 1. Numbers outside either list are ignored.
void FleetTableModel::apply(const std::vector<UnitChange>& changes,
                            const std::vector<std::size_t>& rows) {
  for (const UnitChange& change : changes) {
    if (!rows.empty() && change.unit >= rows.size()) continue;
    const std::size_t unit = rows.empty() ? change.unit : rows[change.unit];
    if (unit >= states_.size()) continue;
    states_[unit] = change.state;
    const int row = static_cast<int>(unit);
    emit dataChanged(index(row, board), index(row, column_count - 1));
  }
}

// A unit still waiting is counted in none of the four numbers, so their sum can be below the row
// count.
FleetTableModel::Tally FleetTableModel::tally() const {
  Tally tally;
  for (const UnitState& state : states_) {
    if (state.running) ++tally.running;
    if (!state.outcome) continue;
    switch (*state.outcome) {
      case commands::UnitOutcome::done:
        ++tally.done;
        break;
      case commands::UnitOutcome::failed:
        ++tally.failed;
        break;
      case commands::UnitOutcome::stopped:
        ++tally.stopped;
        break;
    }
  }
  return tally;
}

int FleetTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children in a flat table.
  return parent.isValid() ? 0 : static_cast<int>(devices_.size());
}

int FleetTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : column_count;
}

// The row is not checked here; data() turns away invalid indexes before calling.
QString FleetTableModel::text(int row, int column) const {
  const commands::FleetDevice& device = devices_[static_cast<std::size_t>(row)];
  const UnitState& state = states_[static_cast<std::size_t>(row)];
  switch (column) {
    case name:
      return toQString(device.name);
    case mac:
      return toQString(hyphenated(device.mac));
    case address:
      return toQString(device.address.to_string());
    case board:
      // The board is named only while the unit runs; before and after, the cell is blank.
      return state.running && state.board ? boardName(*state.board) : QString();
    case progress:
      return QStringLiteral("%1 %").arg(state.percent);
    case outcome:
      return outcomeText(state);
    case reason:
      return toQString(state.reason);
    case time:
      return state.outcome ? secondsText(state.taken) : QString();
    default:
      return {};
  }
}

// Sorting by displayed text would put "100 %" before "20 %", so such columns give numbers instead.
QVariant FleetTableModel::sortKey(int row, int column) const {
  const UnitState& state = states_[static_cast<std::size_t>(row)];
  switch (column) {
    case progress:
      return state.percent;
    case time:
      // Units without an outcome get -1 and so sort below every finished one, even one that took 0
      // ms.
      return static_cast<qlonglong>(state.outcome ? state.taken.count() : -1);
    case address:
      return devices_[static_cast<std::size_t>(row)].address.host_order();
    default:
      return text(row, column);
  }
}

QVariant FleetTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int row = index.row();
  const int column = index.column();
  const UnitState& state = states_[static_cast<std::size_t>(row)];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return text(row, column);
    case Qt::AccessibleTextRole:
      // A screen reader reads the cell with its column, so a row reads as a sentence.
      return headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() + QStringLiteral(": ") +
             text(row, column);
    case sort_role:
      return sortKey(row, column);
    case failed_role:
      // An empty optional equals no outcome, so a unit that has not ended gives false.
      return state.outcome == commands::UnitOutcome::failed;
    case Qt::DecorationRole:
      // Only the outcome column carries an icon, and only once the unit has ended.
      if (column != outcome || !state.outcome) return {};
      return QApplication::style()->standardIcon(
          *state.outcome == commands::UnitOutcome::done     ? QStyle::SP_DialogApplyButton
          : *state.outcome == commands::UnitOutcome::failed ? QStyle::SP_MessageBoxCritical
                                                            : QStyle::SP_MessageBoxWarning);
    case Qt::FontRole:
      if (endedBadly(state)) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    default:
      return {};
  }
}

QVariant FleetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row headers count from 1, while the model's rows count from 0.
  if (orientation == Qt::Vertical) return section + 1;
  switch (section) {
    case name:
      return QStringLiteral("Name");
    case mac:
      return QStringLiteral("MAC");
    case address:
      return QStringLiteral("Device address");
    case board:
      return QStringLiteral("Board");
    case progress:
      return QStringLiteral("Progress");
    case outcome:
      return QStringLiteral("Outcome");
    case reason:
      return QStringLiteral("Reason");
    case time:
      return QStringLiteral("Time");
    default:
      return {};
  }
}

}  // namespace vexa::gui
