// vexa-update-cli: the update utility's commands without a window, for scripts, production lines
// and headless machines.

#include <CLI/CLI.hpp>

#include <string>

#include "cli/cli_options.h"
#include "display/dialog_texts.h"
#include "version/version.h"

int main(int argc, char** argv) {
  using namespace vexa::cli;
  CLI::App app{"vexa-update-cli: rewrite the firmware of a VEXA device over Ethernet"};
  app.set_version_flag("--version", std::string("vexa-update-cli ") + vexa::version::number);
  app.require_subcommand(1);

  CommonOptions common;
  std::string device_ip(vexa::texts::default_device_ip);

  CLI::App* connect = app.add_subcommand("connect", "look for the device on its command link");
  connect->add_flag("--json", common.json, "one JSON object per line on standard output");
  connect->add_option("--device-ip", device_ip, "the device's IPv4 address")->check(CLI::ValidIPV4);

  ProgramOptions program;
  program.mac = vexa::texts::default_mac;
  program.device_ip = vexa::texts::default_device_ip;
  program.local_ip = vexa::texts::default_local_ip;
  std::string main_image;
  std::string channel_image;
  CLI::App* update =
      app.add_subcommand("program", "program the four channel boards, then the main board");
  update->add_flag("--json", common.json, "one JSON object per line on standard output");
  update->add_option("--mac", program.mac, "the main board's MAC address, e.g. 12-34-56-78-9A-BC");
  update->add_option("--device-ip", program.device_ip, "the device's IPv4 address")
      ->check(CLI::ValidIPV4);
  update
      ->add_option("--local-ip", program.local_ip,
                   "this host's IPv4 address on the device's network")
      ->check(CLI::ValidIPV4);
  update->add_option("--main", main_image, "the main board's image (at least 100000 bytes)");
  update->add_option("--channel", channel_image, "the channel boards' image");
  update
      ->add_option("--boot-timeout", program.boot_timeout_seconds,
                   "seconds of silence from the main board before its boot is given up")
      ->check(CLI::PositiveNumber);

  std::string reset_mac(vexa::texts::default_mac);
  CLI::App* reset = app.add_subcommand("reset-ip", "make the device forget its IP address");
  reset->add_flag("--json", common.json, "one JSON object per line on standard output");
  reset->add_option("--mac", reset_mac, "the device's MAC address");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? exit_status::ok : exit_status::usage;
  }

  install_interrupt_handler();
  if (connect->parsed()) return run_connect(common, device_ip);
  if (update->parsed()) {
    if (update->count("--main") > 0) program.main = main_image;
    if (update->count("--channel") > 0) program.channel = channel_image;
    return run_program(common, program);
  }
  if (reset->parsed()) return run_reset_ip(common, reset_mac);
  return exit_status::usage;
}
