#pragma once
// The fleet window, "VEXA Fleet Update": a devices file, its images, and a table with a row per
// unit while the fleet command updates them all, several at once. It is a front end only: the
// devices file is read by the command line's reader, the run is the command line's fleet command
// on a worker thread (fleet_job.h), and the report rows are the command line's, appended to the
// report file as each unit ends. The window looks at what changed ten times a second.

#include <QElapsedTimer>
#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/diagnostic_log.h"
#include "app/fleet_job.h"
#include "app/qt/message_presenter.h"
#include "commands/fleet_command.h"
#include "commands/fleet_report.h"
#include "platform/stop_request.h"
#include "platform/worker_thread.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QTableView;
class QTimer;

namespace vexa {
class FleetFeed;
}

namespace vexa::gui {

class FleetTableModel;

class FleetWindow final : public QWidget {
  Q_OBJECT

 public:
  // Asks for a file; nothing when cancelled.
  using FilePicker = std::function<std::optional<QString>(const QString& title)>;

  // Each unit's diagnostic lines go to the log `diagnostics` names; none when it names no file.
  explicit FleetWindow(DiagnosticSettings diagnostics = {}, QWidget* parent = nullptr);
  ~FleetWindow() override;

  // Reads the devices file and fills the table; its problems are shown with their line numbers,
  // and Start stays disabled while there is one.
  void openDevicesFile(const QString& file);
  // Start and Stop as the buttons do them (Stop asks first).
  void start();
  void stop();
  // After a run: the failed units updated again, the main board of the unit in `row` (or of every
  // unit) left in its boot loader served its main image. Each asks first, naming how many units.
  void retryFailedUnits();
  void recoverMainBoard(int row);
  void recoverAllInBootLoader();
  // The reason of the unit in `row` (of the devices file), whole, in a box of its own.
  void showReason(int row);
  // The context menu of the unit in `row` (of the devices file).
  std::unique_ptr<QMenu> rowMenu(int row);
  bool running() const { return running_; }

  // The report file the next run appends to; empty for none. Opening a devices file puts one
  // next to it, named after it, unless another was chosen.
  void setReportFile(const QString& file);
  QString reportFile() const;
  void setLocalAddress(const QString& address);
  void setJobs(int jobs);

  FleetTableModel& model() const { return *model_; }
  QString problemsText() const;
  QString summaryText() const;
  QPushButton& startButton() const { return *start_button_; }
  QPushButton& stopButton() const { return *stop_button_; }
  QPushButton& retryButton() const { return *retry_button_; }
  QPushButton& recoverAllButton() const { return *recover_all_button_; }
  QTableView& table() const { return *table_; }

  // Test seams: who answers whether a running fleet may be stopped; who picks files; the ports
  // and firewall reader the runs use.
  void setStopConfirmation(std::function<bool()> confirm) { confirm_stop_ = std::move(confirm); }
  void setFilePicker(FilePicker picker) { pick_file_ = std::move(picker); }
  // Who answers the questions asked before a retry or a recover, and shows the reason boxes.
  void setQuestion(std::function<bool(const QString& caption, const QString& text)> ask) {
    ask_ = std::move(ask);
  }
  void setMessagePresenter(MessagePresenter present) { present_ = std::move(present); }
  void setJobSettings(const FleetJobSettings& settings) { job_settings_ = settings; }

 signals:
  // A run ended, its every unit reported (or the pre-flight refused it).
  void runFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Which run: the fleet update of the devices, or the recover of their main boards.
  enum class RunKind { update, recover };

  void createControls();
  void createTable();
  void fitColumns();
  void fitReasonColumn();
  void showRowMenu(const QPoint& where);
  int rowAt(const QModelIndex& index) const;
  // Runs `kind` for the devices of `rows` (every one when empty).
  void startRun(RunKind kind, const std::vector<std::size_t>& rows);
  void askAndStart(RunKind kind, const std::vector<std::size_t>& rows);
  void pickDevicesFile();
  void pickImage(bool main);
  void pickReportFile();
  void openReportFolder();
  void replan();
  void showImages();
  void updateButtons();
  void setRunning(bool running);
  void flush();
  void showSummary(const commands::FleetSummary* final_summary);
  void onJobFinished(const FleetJobResult& result);
  void setProblems(const QStringList& lines);

  // What the operator set.
  QString devices_file_;
  std::optional<std::string> picked_main_;
  std::optional<std::string> picked_channel_;
  QString default_report_;
  // What the devices file gave: the devices, or why there are none.
  std::vector<commands::FleetDevice> devices_;
  QString plan_error_;
  QStringList notes_;

  QGroupBox* settings_ = nullptr;
  QLineEdit* devices_edit_ = nullptr;
  QLineEdit* main_edit_ = nullptr;
  QLineEdit* main_sha_ = nullptr;
  QLineEdit* channel_edit_ = nullptr;
  QLineEdit* channel_sha_ = nullptr;
  QLineEdit* local_edit_ = nullptr;
  QSpinBox* jobs_spin_ = nullptr;
  QLineEdit* report_edit_ = nullptr;
  QPushButton* report_folder_button_ = nullptr;
  QPlainTextEdit* problems_ = nullptr;
  QTableView* table_ = nullptr;
  FleetTableModel* model_ = nullptr;
  QSortFilterProxyModel* proxy_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* start_button_ = nullptr;
  QPushButton* stop_button_ = nullptr;
  QPushButton* retry_button_ = nullptr;
  QPushButton* recover_all_button_ = nullptr;
  QTimer* redraw_timer_ = nullptr;

  std::function<bool()> confirm_stop_;
  FilePicker pick_file_;
  std::function<bool(const QString&, const QString&)> ask_;
  MessagePresenter present_ = showMessageBox;
  FleetJobSettings job_settings_;
  // Shared with the run's log sink, so the sink can never outlive it.
  std::shared_ptr<DiagnosticLog> diagnostics_;

  // The run under way: what the worker reads, which stays put until it has ended.
  bool running_ = false;
  bool ran_ = false;                   // whether a run was started since the devices file was read
  std::vector<std::size_t> run_rows_;  // the rows of the run's devices; empty for every row
  bool close_when_done_ = false;
  QElapsedTimer elapsed_;
  commands::FleetRequest request_;
  commands::ReportFile report_;
  std::unique_ptr<FleetFeed> feed_;
  StopRequest stop_;
  QObject context_;      // the worker's "run ended" notice is delivered to it
  WorkerThread worker_;  // last: joined before anything the run uses goes away
};

}  // namespace vexa::gui
