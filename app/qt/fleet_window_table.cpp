// The fleet window's table: its columns fitted to their words, and what a row offers once units
// have ended (its reason whole, its main board recovered), with the retry and the recover of
// every unit they concern.

#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>

#include "app/fleet_follow_up.h"
#include "app/qt/fleet_progress_delegate.h"
#include "app/qt/fleet_table_model.h"
#include "app/qt/fleet_window.h"
#include "app/qt/qt_text.h"

namespace vexa::gui {
namespace {

// The reason column is no wider than its longest reason, and never wider than this many average
// characters: a longer reason is cut, whole in its tooltip and in Show Reason.
constexpr int reason_column_chars = 60;

}  // namespace

void FleetWindow::createTable() {
  model_ = new FleetTableModel(this);
  proxy_ = new QSortFilterProxyModel(this);
  proxy_->setSourceModel(model_);
  proxy_->setSortRole(FleetTableModel::sort_role);
  table_ = new QTableView;
  table_->setModel(proxy_);
  table_->setAccessibleName(QStringLiteral("Units"));
  table_->setSortingEnabled(true);
  table_->sortByColumn(-1, Qt::AscendingOrder);  // file order until a header is clicked
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setTabKeyNavigation(false);
  table_->setWordWrap(false);
  table_->setItemDelegateForColumn(FleetTableModel::progress, new FleetProgressDelegate(table_));
  // The columns whose words change as units run and end follow their contents, so "Channel
  // board 3" and "Not finished" are never cut; the others are sized when the file is read and can
  // be resized. The reason column is sized to its reasons as units end (fitReasonColumn).
  QHeaderView* header = table_->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(false);
  for (const int column :
       {FleetTableModel::board, FleetTableModel::outcome, FleetTableModel::time}) {
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  // A unit's reason, whole: double-click its row, or its context menu's Show Reason.
  connect(table_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { showReason(rowAt(index)); });
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(table_, &QTableView::customContextMenuRequested, this,
          [this](const QPoint& where) { showRowMenu(where); });
}

int FleetWindow::rowAt(const QModelIndex& index) const {
  return index.isValid() ? proxy_->mapToSource(index).row() : -1;
}

void FleetWindow::fitColumns() {
  for (const int column : {FleetTableModel::name, FleetTableModel::mac, FleetTableModel::address,
                           FleetTableModel::progress}) {
    table_->resizeColumnToContents(column);
  }
  fitReasonColumn();
}

void FleetWindow::fitReasonColumn() {
  table_->resizeColumnToContents(FleetTableModel::reason);
  const int widest = table_->fontMetrics().averageCharWidth() * reason_column_chars;
  if (table_->columnWidth(FleetTableModel::reason) > widest)
    table_->setColumnWidth(FleetTableModel::reason, widest);
}

std::unique_ptr<QMenu> FleetWindow::rowMenu(int row) {
  auto menu = std::make_unique<QMenu>(this);
  const bool unit = row >= 0 && row < model_->rowCount();
  QAction* reason = menu->addAction(QStringLiteral("Show Reason..."));
  reason->setEnabled(unit && !model_->state(row).reason.empty());
  connect(reason, &QAction::triggered, this, [this, row] { showReason(row); });
  QAction* recover = menu->addAction(QStringLiteral("Recover Main Board..."));
  recover->setEnabled(unit && !running_ && left_in_boot_loader(model_->state(row)));
  connect(recover, &QAction::triggered, this, [this, row] { recoverMainBoard(row); });
  menu->addSeparator();
  QAction* retry = menu->addAction(QStringLiteral("Retry Failed Units"));
  retry->setEnabled(retry_button_->isEnabled());
  connect(retry, &QAction::triggered, this, [this] { retryFailedUnits(); });
  QAction* recover_all = menu->addAction(QStringLiteral("Recover All in Boot Loader"));
  recover_all->setEnabled(recover_all_button_->isEnabled());
  connect(recover_all, &QAction::triggered, this, [this] { recoverAllInBootLoader(); });
  return menu;
}

void FleetWindow::showRowMenu(const QPoint& where) {
  // The row under the pointer; from the keyboard's menu key, the row with the focus.
  const QModelIndex under = table_->indexAt(where);
  const std::unique_ptr<QMenu> menu =
      rowMenu(rowAt(under.isValid() ? under : table_->currentIndex()));
  menu->exec(table_->viewport()->mapToGlobal(where));
}

void FleetWindow::showReason(int row) {
  if (row < 0 || row >= model_->rowCount() || model_->state(row).reason.empty()) return;
  const UnitState& state = model_->state(row);
  MessageRequest request;
  request.caption =
      QStringLiteral("%1: %2").arg(model_->index(row, FleetTableModel::name).data().toString(),
                                   model_->index(row, FleetTableModel::outcome).data().toString());
  request.text = toQString(state.reason);
  request.icon =
      state.outcome == commands::UnitOutcome::failed ? MessageIcon::error : MessageIcon::warning;
  request.owner = MessageOwner::none;
  present_(this, request);
}

void FleetWindow::retryFailedUnits() {
  askAndStart(RunKind::update, failed_units(model_->states()));
}

void FleetWindow::recoverMainBoard(int row) {
  if (row < 0 || row >= model_->rowCount() || !left_in_boot_loader(model_->state(row))) return;
  askAndStart(RunKind::recover, {static_cast<std::size_t>(row)});
}

void FleetWindow::recoverAllInBootLoader() {
  askAndStart(RunKind::recover, units_in_boot_loader(model_->states()));
}

void FleetWindow::askAndStart(RunKind kind, const std::vector<std::size_t>& rows) {
  if (running_ || rows.empty()) return;
  const bool update = kind == RunKind::update;
  const QString caption =
      update ? QStringLiteral("Retry Failed Units") : QStringLiteral("Recover Main Board");
  const QString question =
      toQString(update ? retry_question(rows.size()) : recover_question(rows.size()));
  if (!ask_(caption, question)) return;
  startRun(kind, rows);
}

}  // namespace vexa::gui
