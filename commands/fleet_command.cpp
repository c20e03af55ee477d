#include "commands/fleet_command.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "commands/device_connection.h"
#include "commands/program_command.h"
#include "link/command_link.h"
#include "netboot/mac_text.h"
#include "netboot/shared_boot_server.h"
#include "platform/image_file.h"
#include "platform/sha256.h"

namespace vexa::commands {
namespace {

namespace fs = std::filesystem;

// An image read once for every device that uses it, with its digest for the report.
struct LoadedImage {
  std::vector<std::uint8_t> bytes;  // main images only: the boot server serves from memory
  std::string sha256;
  std::string error;  // why it could not be read; empty when it was
};

LoadedImage load_image(const fs::path& path, bool keep_bytes) {
  LoadedImage loaded;
  std::error_code error;
  ImageFile file = ImageFile::open(path, error);
  if (error) {
    loaded.error = "cannot open " + path.string() + ": " + error.message();
    return loaded;
  }
  if (keep_bytes && !file.fits_32_bits()) {
    loaded.error = path.string() + " is larger than 4 GiB";
    return loaded;
  }
  Sha256 digest;
  std::vector<std::uint8_t> chunk(64 * 1024);
  std::uint64_t total = 0;
  try {
    if (keep_bytes) loaded.bytes.reserve(static_cast<std::size_t>(file.size()));
    while (const std::size_t got = file.read(chunk)) {
      const std::span<const std::uint8_t> piece(chunk.data(), got);
      digest.update(piece);
      if (keep_bytes) loaded.bytes.insert(loaded.bytes.end(), piece.begin(), piece.end());
      total += got;
    }
  } catch (const std::bad_alloc&) {
    loaded.error = "no memory for " + path.string();
    return loaded;
  }
  if (total != file.size()) {
    loaded.error = path.string() + " gave fewer bytes than its size";
    return loaded;
  }
  loaded.sha256 = to_hex(digest.finish());
  return loaded;
}

// Serializes the observer's calls, which come from every unit's thread and the boot server's.
class LockedObserver final : public FleetObserver {
 public:
  explicit LockedObserver(FleetObserver& inner) : inner_(inner) {}
  void unit_started(std::size_t unit) override {
    std::lock_guard lock(mutex_);
    inner_.unit_started(unit);
  }
  void unit_phase(std::size_t unit, std::string_view phase) override {
    std::lock_guard lock(mutex_);
    inner_.unit_phase(unit, phase);
  }
  void unit_progress(std::size_t unit, unsigned board, unsigned position) override {
    std::lock_guard lock(mutex_);
    inner_.unit_progress(unit, board, position);
  }
  void unit_finished(const UnitReport& report) override {
    std::lock_guard lock(mutex_);
    inner_.unit_finished(report);
  }
  void diagnostic(std::size_t unit, std::string_view line) override {
    std::lock_guard lock(mutex_);
    inner_.diagnostic(unit, line);
  }

 private:
  FleetObserver& inner_;
  std::mutex mutex_;
};

std::string_view without_line_feed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// One unit's dialog, as the Program command sees it: the running message and the bars go to the
// observer; the boards' labels and the error boxes are kept for the unit's report.
class UnitDisplay final : public DisplayOperations {
 public:
  UnitDisplay(std::size_t unit, FleetObserver& observer) : unit_(unit), observer_(observer) {}

  void set_progress(unsigned board, unsigned position) override {
    observer_.unit_progress(unit_, board, position);
  }
  void set_status_label(unsigned board, std::string_view text) override {
    if (board < labels_.size()) labels_[board] = text;
  }
  void set_status_pane(unsigned pane, std::string_view text) override {
    if (pane == 0) observer_.unit_phase(unit_, text);
  }
  void set_control_enabled(int, bool) override {}
  void set_control_text(int, std::string_view) override {}
  std::string control_text(int) override { return {}; }
  void message_box(std::string_view text, std::string_view, MessageIcon icon,
                   MessageOwner) override {
    if (icon == MessageIcon::error || icon == MessageIcon::warning) {
      std::lock_guard lock(mutex_);  // the boot's boxes come from the boot server's thread
      boxes_.emplace_back(without_line_feed(text));
    }
  }

  const std::string& label(unsigned board) const { return labels_[board]; }
  std::vector<std::string> boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
  }

 private:
  std::size_t unit_;
  FleetObserver& observer_;
  std::array<std::string, board_count> labels_;
  mutable std::mutex mutex_;
  std::vector<std::string> boxes_;
};

// The box a unit's boot that ended this way shows (the image and the sockets are the fleet's).
void show_boot_end_box(netboot::BootEnd end, DisplayOperations& display) {
  if (end == netboot::BootEnd::gave_up) {
    display.message_box("Check the MAC Address of the device!", "Error", MessageIcon::error,
                        MessageOwner::none);
  }
  if (end == netboot::BootEnd::fell_silent) {
    display.message_box("The main board stopped answering.\n", "Error", MessageIcon::error,
                        MessageOwner::none);
  }
}

std::string join(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts)
    text += (text.empty() ? "" : "; ") + part;
  return text;
}

// Why a unit did not end with five programmed boards: each board that failed with its label,
// the main board with the box its boot ended with.
std::string reason_of(const ProgramReport& report, const UnitDisplay& display) {
  std::vector<std::string> parts;
  for (unsigned board = 0; board < channel_board_count; ++board) {
    if (report.channels[board] == link::DownloadResult::ok) continue;
    if (report.stopped && display.label(board).empty()) continue;
    parts.push_back("channel board " + std::to_string(board + 1) + ": " + display.label(board) +
                    " (result " + std::to_string(link::code_of(report.channels[board])) + ")");
  }
  if (report.main_attempted && report.main != netboot::BootResult::ok && !report.stopped) {
    const std::vector<std::string> boxes = display.boxes();
    parts.push_back("main board: " + (boxes.empty() ? std::string("boot failed") : boxes.back()) +
                    " (result " + std::to_string(netboot::code_of(report.main)) + ")");
  }
  if (report.stopped) parts.push_back("stopped before the update ended");
  return join(parts);
}

class FleetRun {
 public:
  FleetRun(const FleetRequest& request, netboot::BootSockets sockets, FleetObserver& observer,
           const FleetSettings& settings, const StopRequest* stop)
      : request_(request),
        observer_(observer),
        settings_(settings),
        stop_(stop),
        server_(std::move(sockets), request.local, settings.trigger_port) {}

  FleetSummary run();

 private:
  void work();
  UnitReport update(std::size_t unit);
  void program(std::size_t unit, UnitDisplay& display, UnitReport& report);
  bool stop_raised() const { return stop_ != nullptr && stop_->is_raised(); }
  LogSink log_of(std::size_t unit) {
    return [this, unit](std::string_view line) {
      observer_.diagnostic(unit, without_line_feed(line));
    };
  }

  const FleetRequest& request_;
  LockedObserver observer_;
  const FleetSettings& settings_;
  const StopRequest* stop_;
  std::map<fs::path, LoadedImage> main_images_;
  std::map<fs::path, LoadedImage> channel_images_;
  netboot::SharedBootServer server_;
  std::atomic<std::size_t> next_{0};
  std::mutex summary_mutex_;
  FleetSummary summary_;
};

FleetSummary FleetRun::run() {
  const auto started = std::chrono::steady_clock::now();
  // Each image once, whatever the number of devices that use it.
  for (const FleetDevice& device : request_.devices) {
    if (!main_images_.contains(device.main_image)) {
      main_images_.emplace(device.main_image, load_image(device.main_image, true));
    }
    if (!channel_images_.contains(device.channel_image)) {
      channel_images_.emplace(device.channel_image, load_image(device.channel_image, false));
    }
  }
  const unsigned jobs = std::clamp<unsigned>(request_.jobs, 1, max_fleet_jobs());
  const std::size_t workers = std::min<std::size_t>(jobs, request_.devices.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < workers; ++i) {
    try {
      threads.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // the system gives no more threads: fewer devices at once
    }
  }
  if (threads.empty()) work();
  for (std::thread& thread : threads)
    thread.join();
  summary_.wall = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  return summary_;
}

void FleetRun::work() {
  for (;;) {
    const std::size_t unit = next_++;
    if (unit >= request_.devices.size()) return;
    const UnitReport report = update(unit);
    observer_.unit_finished(report);
    std::lock_guard lock(summary_mutex_);
    switch (report.outcome) {
      case UnitOutcome::done:
        ++summary_.done;
        break;
      case UnitOutcome::failed:
        ++summary_.failed;
        break;
      case UnitOutcome::stopped:
        ++summary_.stopped;
        break;
    }
  }
}

UnitReport FleetRun::update(std::size_t unit) {
  const FleetDevice& device = request_.devices[unit];
  UnitReport report;
  report.unit = unit;
  report.started = std::chrono::system_clock::now();
  const LoadedImage& main = main_images_.at(device.main_image);
  const LoadedImage& channel = channel_images_.at(device.channel_image);
  report.main_sha256 = main.sha256;
  report.channel_sha256 = channel.sha256;
  if (stop_raised()) {
    report.reason = "stopped before it began";
  } else if (!main.error.empty() || !channel.error.empty()) {
    report.outcome = UnitOutcome::failed;
    report.reason = !main.error.empty() ? main.error : channel.error;
  } else {
    observer_.unit_started(unit);
    UnitDisplay display(unit, observer_);
    program(unit, display, report);
  }
  report.ended = std::chrono::system_clock::now();
  return report;
}

void FleetRun::program(std::size_t unit, UnitDisplay& display, UnitReport& report) {
  const FleetDevice& device = request_.devices[unit];
  const std::string address = device.address.to_string();
  link::CommandLink link(log_of(unit), settings_.link_port);
  DeviceConnection connection(link);
  if (connection.on_connect_button(address, display) != ConnectOutcome::connected) {
    link.close();
    report.outcome = stop_raised() ? UnitOutcome::stopped : UnitOutcome::failed;
    const std::vector<std::string> boxes = display.boxes();
    report.reason = "no answer on the command link of " + address +
                    (boxes.empty() ? std::string() : ": " + boxes.back());
    return;
  }

  const std::span<const std::uint8_t> image = main_images_.at(device.main_image).bytes;
  ProgramSettings settings;
  settings.boot_silence_limit = settings_.boot_silence_limit;
  settings.log = log_of(unit);
  settings.main_board_server = [this, image, &report](const netboot::BootServerConfig& config,
                                                      DisplayOperations& shown,
                                                      const StopRequest* stop) {
    netboot::BootBoard board;
    board.rules = {config.mac, config.device, config.silence_limit};
    board.image = image;
    board.progress = config.progress;
    board.log = config.log;
    const netboot::BootReport outcome = server_.boot(board, stop);
    report.blocks_resent = outcome.resent_blocks;
    show_boot_end_box(outcome.end, shown);
    return outcome.result;
  };
  const ProgramRequest program_request{netboot::hyphenated(device.mac), address,
                                       request_.local.to_string(), device.main_image,
                                       device.channel_image};
  const ProgramReport done = run_program(program_request, display, link, settings, stop_);
  link.close();

  for (unsigned board = 0; board < channel_board_count; ++board) {
    // A board the run never reached has no result.
    if (!display.label(board).empty()) {
      report.boards[board] = {link::code_of(done.channels[board]), done.durations[board]};
    }
  }
  if (done.main_attempted) {
    report.boards[main_board] = {netboot::code_of(done.main), done.durations[main_board]};
  }
  report.outcome = done.all_programmed() ? UnitOutcome::done
                   : done.stopped        ? UnitOutcome::stopped
                                         : UnitOutcome::failed;
  if (report.outcome != UnitOutcome::done) report.reason = reason_of(done, display);
}

}  // namespace

std::string_view outcome_name(UnitOutcome outcome) {
  switch (outcome) {
    case UnitOutcome::done:
      return "done";
    case UnitOutcome::failed:
      return "failed";
    case UnitOutcome::stopped:
      break;
  }
  return "stopped";
}

unsigned max_fleet_jobs() {
  return static_cast<unsigned>(netboot::max_boards_at_once);
}

FleetSummary run_fleet(const FleetRequest& request, netboot::BootSockets sockets,
                       FleetObserver& observer, const FleetSettings& settings,
                       const StopRequest* stop) {
  return FleetRun(request, std::move(sockets), observer, settings, stop).run();
}

}  // namespace vexa::commands
