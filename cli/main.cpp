// vexa-update-cli: the update utility's commands without a window, for scripts, production lines
// and headless machines.

#include <CLI/CLI.hpp>

#include <string>

#include "app/dialog_texts.h"
#include "cli/cli_options.h"

int main(int argc, char** argv) {
  using namespace vexa::cli;
  CLI::App app{"vexa-update-cli: rewrite the firmware of a VEXA device over Ethernet"};
  app.set_version_flag("--version", "vexa-update-cli 2.0.0");
  app.require_subcommand(1);

  CommonOptions common;
  std::string device_ip(vexa::texts::default_device_ip);

  CLI::App* connect = app.add_subcommand("connect", "look for the device on its command link");
  connect->add_flag("--json", common.json, "one JSON object per line on standard output");
  connect->add_option("--device-ip", device_ip, "the device's IPv4 address")->check(CLI::ValidIPV4);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? exit_status::ok : exit_status::usage;
  }

  install_interrupt_handler();
  if (connect->parsed())
    return run_connect(common, device_ip);
  return exit_status::usage;
}
