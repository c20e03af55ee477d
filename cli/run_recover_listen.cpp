/*
 * Listens for a set time for boot loaders that ask for an image, then shows one finding for each
 * and closes with their count. Nothing is shown until the listening returns: its result carries
 * monotonic times, WallTimes turns them into wall-clock ones, and show writes each loader both as
 * a record and as a line to read. An error from the listening changes the ending and the exit
 * status, but the findings are shown before it is looked at.
 */
#include "cli/run_recover_listen.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "cli/fleet_report.h"
#include "cli/signals.h"
#include "netboot/listen_for_boot_loaders.h"
#include "netboot/mac_text.h"
#include "platform/clock.h"
#include "platform/port_owner.h"

namespace vexa::cli {
namespace {

using Json = nlohmann::ordered_json;
using WallTime = std::chrono::system_clock::time_point;

// The listener keeps the monotonic clock's times; a person reads the wall clock's. Both are read
// once, after the listening, so every time of the list moves by the same amount.
class WallTimes {
 public:
  // The unqualified system_clock() is the program's own clock from platform/clock.h, the one the
  // listening runs on. at() subtracts this reading from the loaders' times, which has a meaning
  // only when both come from the same clock.
  WallTimes() : wall_(std::chrono::system_clock::now()), steady_(system_clock().now()) {}
  WallTime at(Clock::time_point time) const {
    // A past time gives a negative difference: a request heard 90 s before a snapshot taken at
    // 12:01:37 comes out as 12:00:07.
    return wall_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(time - steady_);
  }

 private:
  WallTime wall_;
  Clock::time_point steady_;
};

// 12:00:07, local time.
std::string local_time_of_day(WallTime time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
#ifdef _WIN32
  // The two functions take their arguments in opposite order. Both fill the caller's tm instead of
  // a shared static one.
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

std::string seconds_text(double seconds) {
  char text[32];
  // %g drops trailing zeros, so 30 reads "30 s" and 2.5 reads "2.5 s"; it keeps six significant
  // digits.
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

void show(EventSink& sink, const netboot::AskingBootLoader& loader, const WallTimes& times) {
  const std::string mac = netboot::hyphenated(loader.mac);
  const std::string requests =
      std::to_string(loader.requests) + (loader.requests == 1 ? " request" : " requests");
  const std::string line = mac + "  " + loader.server_name + "  from " +
                           loader.address.to_string() + "  " + requests + ", first " +
                           local_time_of_day(times.at(loader.first)) + ", last " +
                           local_time_of_day(times.at(loader.last));
  // The record gives the times in UTC, for programs; the line gives the same moments in local
  // time.
  sink.finding({{"event", "boot_loader"},
                {"mac", mac},
                {"server_name", loader.server_name},
                {"address", loader.address.to_string()},
                {"requests", loader.requests},
                {"first", iso_utc(times.at(loader.first))},
                {"last", iso_utc(times.at(loader.last))}},
               line);
}

// Why the port could not be listened on, with what fixes it.
std::string listen_failure(const std::error_code& error, std::uint16_t port) {
  const std::string where = "UDP port " + std::to_string(port) + " (BOOTP)";
  // The fix is joined on with nothing between, so its text has to bring its own leading space or
  // punctuation.
  if (error.value() == EACCES || error.value() == EPERM) return where + port_refusal_fix();
  if (error.value() == EADDRINUSE) {
    // The owner is looked up only for a port in use; an empty description leaves out the brackets.
    const std::string owner = describe_udp_port_owner(port);
    return where + " is held by another program" + (owner.empty() ? "" : " (" + owner + ")");
  }
  return "cannot listen on " + where + ": " + error.message();
}

}  // namespace

int run_recover_listen(const CommonOptions& options, double wait_seconds) {
  CommandOutput output("recover", options);
  if (!output.log_error().empty()) return output.usage_error(output.log_error());
  netboot::BootLoaderListening listening;
  // The cast is needed because fractional seconds do not convert implicitly to a clock's whole
  // ticks; a part smaller than one tick is cut off.
  listening.wait =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait_seconds));
  const netboot::BootLoaderListenResult heard =
      netboot::listen_for_boot_loaders(listening, system_clock(), &stop_request());

  const WallTimes times;
  for (const netboot::AskingBootLoader& loader : heard.boot_loaders)
    show(output.sink(), loader, times);
  const std::size_t count = heard.boot_loaders.size();
  // Filled before the error is tested, so a failed listening still reports its count, next to "ok"
  // false and the "error" added below.
  Json fields = {{"listen", true},
                 {"wait_seconds", wait_seconds},
                 {"boot_loaders", count},
                 {"ok", !heard.error}};
  if (heard.error) {
    const std::string reason = listen_failure(heard.error, listening.bootp_port);
    fields["error"] = reason;
    return output.finish(fields, "recover: " + reason, exit_status::failed);
  }
  const std::string within = " within " + seconds_text(wait_seconds);
  // Hearing nobody is a valid answer, not a failure: a count of 0 changes the wording, and the
  // exit status stays ok.
  const std::string summary = count == 0 ? "recover: no boot loader asked" + within
                              : count == 1
                                  ? "recover: 1 boot loader asked" + within + "; none was answered"
                                  : "recover: " + std::to_string(count) + " boot loaders asked" +
                                        within + "; none was answered";
  return output.finish(fields, summary, exit_status::ok);
}

}  // namespace vexa::cli
