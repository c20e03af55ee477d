// Runs the boot server once from the command line, for the end-to-end test across network
// namespaces: boot_runner LOCAL DEVICE MAC IMAGE. Prints every display operation on standard
// output and exits with the server's result.

#include <cstdio>
#include <string>

#include "netboot/boot_server.h"
#include "tests/support/recording_display.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: boot_runner LOCAL DEVICE MAC IMAGE\n");
    return 64;
  }
  vexa::netboot::BootServerConfig config;
  config.local = vexa::Ipv4Address::parse(argv[1]).value();
  config.device = vexa::Ipv4Address::parse(argv[2]).value();
  unsigned bytes[6] = {};
  if (std::sscanf(argv[3], "%x-%x-%x-%x-%x-%x", &bytes[0], &bytes[1], &bytes[2], &bytes[3],
                  &bytes[4], &bytes[5]) != 6) {
    return 64;
  }
  for (std::size_t i = 0; i < 6; ++i)
    config.mac[i] = static_cast<std::uint8_t>(bytes[i]);
  config.image = argv[4];
  config.silence_limit = std::chrono::seconds(5);
  config.log = vexa::stderr_log();
  vexa::testing::RecordingDisplay display;
  config.progress = [&display](unsigned position) { display.set_progress(4, position); };
  const auto result = vexa::netboot::run_boot_server(config, display, nullptr);
  for (const std::string& event : display.events())
    std::printf("%s\n", event.c_str());
  return static_cast<int>(vexa::netboot::code_of(result));
}
