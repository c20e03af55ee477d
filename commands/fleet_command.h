#pragma once
// A fleet of devices updated at once: each device goes through the Program command's steps and
// rules (its own command link, its four channel boards, its pauses, its boot trigger), up to
// `jobs` devices at a time, and one boot server bound once serves every main board of the run.
// One slow or failing device never holds up another; the stop request ends every device at its
// next check, and each is reported.

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/command_events.h"
#include "netboot/boot_sockets.h"
#include "netboot/boot_trigger.h"
#include "platform/firewall_rules.h"
#include "platform/ipv4_address.h"
#include "platform/stop_request.h"

namespace vexa::commands {

struct FleetDevice {
  unsigned line = 0;  // its line in the devices file
  std::string name;
  MacAddress mac{};
  Ipv4Address address;
  std::filesystem::path main_image;
  std::filesystem::path channel_image;
};

struct FleetRequest {
  std::vector<FleetDevice> devices;
  Ipv4Address local;  // this host's address on the devices' network
  unsigned jobs = 8;  // devices updated at once
};

struct FleetSettings {
  std::chrono::milliseconds boot_silence_limit{30000};
  std::uint16_t trigger_port = netboot::trigger_port;  // the protocol's own; tests use others
  std::uint16_t link_port = 10;
  // Whether the units' diagnostic lines reach the observer; without, the links and the boot
  // server build none (nobody would read them: neither -v nor --log).
  bool diagnostics = true;
  // Firewall rules the fleet's pre-flight could not judge that may drop the BOOTP request: each
  // unit whose boot hears none names them.
  std::vector<FirewallFinding> unjudged_bootp_rules;
};

enum class UnitOutcome { done, failed, stopped };
std::string_view outcome_name(UnitOutcome outcome);  // "done", "failed", "stopped"

struct BoardRecord {
  std::optional<unsigned> result;  // the board's result code; none when it was not attempted
  std::chrono::milliseconds duration{0};
};

struct UnitReport {
  std::size_t unit = 0;  // index into the request's devices
  std::string main_sha256;
  std::string channel_sha256;
  std::chrono::system_clock::time_point started;
  std::chrono::system_clock::time_point ended;
  std::array<BoardRecord, board_count> boards{};  // channel boards 1..4, then the main board
  unsigned blocks_resent = 0;
  UnitOutcome outcome = UnitOutcome::stopped;
  std::string reason;  // why it failed or stopped, in plain words; empty when done
};

// What the front end shows. Calls come from several threads, never two at once.
class FleetObserver {
 public:
  virtual ~FleetObserver() = default;
  virtual void unit_started(std::size_t unit) = 0;
  // The running message: "Programming CHANNEL 2 BOARD...", "Programming MAIN BOARD...".
  virtual void unit_phase(std::size_t unit, std::string_view phase) = 0;
  // The unit began programming `board` (0..3 the channel boards, 4 the main board).
  virtual void unit_board(std::size_t unit, unsigned board) {
    static_cast<void>(unit);
    static_cast<void>(board);
  }
  virtual void unit_progress(std::size_t unit, unsigned board, unsigned position) = 0;
  virtual void unit_finished(const UnitReport& report) = 0;
  // A diagnostic line of the unit's link or boot, without its line feed.
  virtual void diagnostic(std::size_t unit, std::string_view line) = 0;
};

struct FleetSummary {
  unsigned done = 0;
  unsigned failed = 0;
  unsigned stopped = 0;
  std::chrono::milliseconds wall{0};
  bool all_done() const { return failed == 0 && stopped == 0; }
};

// The largest number of devices updated at once (the boot server watches a data socket for each).
unsigned max_fleet_jobs();

// Runs the fleet on boot sockets already bound for `request.local` (the pre-flight's). Every
// device must have a distinct MAC and address, and images that were checked.
FleetSummary run_fleet(const FleetRequest& request, netboot::BootSockets sockets,
                       FleetObserver& observer, const FleetSettings& settings,
                       const StopRequest* stop);

}  // namespace vexa::commands
