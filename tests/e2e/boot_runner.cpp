// Runs the boot server once from the command line, for the end-to-end test across network
// namespaces: boot_runner LOCAL DEVICE MAC IMAGE. Prints every event on standard
// output, then how the boot ended ("end gave_up"), and exits with the server's result.

#include <cstdio>
#include <string>
#include <string_view>

#include "netboot/boot_server.h"
#include "tests/support/recording_events.h"

namespace {

// sockets_failed leaves the switch by break to share the final return with values outside the
// enumerators. With no default label, compilers can still warn when a new enumerator is not
// handled.
std::string_view name_of(vexa::netboot::BootEnd end) {
  using vexa::netboot::BootEnd;
  switch (end) {
    case BootEnd::running:
      return "running";
    case BootEnd::last_ack:
      return "last_ack";
    case BootEnd::gave_up:
      return "gave_up";
    case BootEnd::stopped:
      return "stopped";
    case BootEnd::fell_silent:
      return "fell_silent";
    case BootEnd::image_unreadable:
      return "image_unreadable";
    case BootEnd::image_too_big:
      return "image_too_big";
    case BootEnd::no_memory:
      return "no_memory";
    case BootEnd::image_short:
      return "image_short";
    case BootEnd::no_socket_library:
      return "no_socket_library";
    case BootEnd::sockets_failed:
      break;
  }
  return "sockets_failed";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: boot_runner LOCAL DEVICE MAC IMAGE\n");
    return 64;
  }
  vexa::netboot::BootServerConfig config;
  config.local = vexa::Ipv4Address::parse(argv[1]).value();
  config.device = vexa::Ipv4Address::parse(argv[2]).value();
  unsigned bytes[6] = {};
  // %x stores an unsigned int, so the parts are read into a wider array and narrowed afterwards.
  // The hyphens must match: 00-1A-B6-00-00-01 gives six conversions, while 00:1A:B6:00:00:01 stops
  // at the first colon with one and exits with 64, as a wrong argument count does.
  if (std::sscanf(argv[3], "%x-%x-%x-%x-%x-%x", &bytes[0], &bytes[1], &bytes[2], &bytes[3],
                  &bytes[4], &bytes[5]) != 6) {
    return 64;
  }
  for (std::size_t i = 0; i < 6; ++i)
    config.mac[i] = static_cast<std::uint8_t>(bytes[i]);
  config.image = argv[4];
  config.silence_limit = std::chrono::seconds(5);
  config.log = vexa::stderr_log();
  vexa::testing::RecordingEvents display;
  // The callback holds display by reference, so display must outlive the server run. Progress is
  // only recorded here; the events are printed after run_boot_server returns, ahead of the end
  // line.
  config.progress = [&display](unsigned position) {
    display.board_progress(vexa::main_board, position);
  };
  const vexa::netboot::BootReport report = vexa::netboot::run_boot_server(config, nullptr);
  for (const std::string& event : display.events())
    std::printf("%s\n", event.c_str());
  const std::string_view end = name_of(report.end);
  // A string_view carries no promise of a terminating null, so the length goes along as the
  // precision, which printf takes as an int.
  std::printf("end %.*s\n", static_cast<int>(end.size()), end.data());
  return static_cast<int>(vexa::netboot::code_of(report.result));
}
