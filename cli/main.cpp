// vexa-update-cli: the update utility's commands without a window, for scripts, production lines
// and headless machines.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "cli/cli_options.h"
#include "cli/option_parsers.h"
#include "cli/signals.h"
#include "commands/fleet_command.h"
#include "version/version.h"

namespace {

using namespace vexa::cli;

// Only read_as_typed looks words up here, after a parse has failed. The names must match those
// given to add_subcommand in main: a command missing from this list would be reported as "is not a
// command" whenever one of its own options was refused.
constexpr std::array<std::string_view, 6> subcommand_names = {"connect", "program",  "fleet",
                                                              "recover", "reset-ip", "doctor"};

// A check that refuses with the reason `error_of` gives. It has no description of its own: the
// option's type name (IPV4, MAC, SECONDS, FILE) says what is wanted.
CLI::Validator strict(std::string (*error_of)(const std::string&)) {
  // CLI11 takes an empty string from a validator as acceptance and any other text as the refusal,
  // so `error_of` returns an empty string for a good value.
  return CLI::Validator([error_of](std::string& text) { return error_of(text); }, "");
}

// An option read where it is typed: its text goes through `read` once, and the value lands in
// `target`; a text that does not read is refused with the reason `read` gives. Like strict(), it
// has no description of its own.
template <typename Target, typename Value>
CLI::Validator into(Target& target, OptionReading<Value> (*read)(std::string_view)) {
  // The check does the storing, so an option using it binds no variable of its own. `target` is
  // captured by reference and written while the command line is parsed: it must live until
  // app.parse returns, as main's locals do. Target and Value are separate types so that a target
  // may be anything a Value can be assigned to.
  return CLI::Validator(
      [&target, read](std::string& text) {
        OptionReading<Value> reading = read(text);
        // A text that gives no value leaves the target as it was, so a default set before parsing
        // survives.
        if (reading.value) target = std::move(*reading.value);
        return reading.refusal;
      },
      "");
}

std::string non_empty_path(const std::string& text) {
  return text.empty() ? std::string("the file name is empty") : std::string();
}

// --json, -v/--verbose, --log, --version are taken before the sub-command and after it alike.
void add_common_options(CLI::App& app, CommonOptions& common) {
  // Called once for the app and once for each sub-command with the same `common`, so "--json
  // fleet" and "fleet --json" set the same field. CLI11 writes a bound variable only for an option
  // that was typed, so the copy left unused does not reset it.
  app.set_version_flag("--version", std::string("vexa-update-cli ") + vexa::version::number);
  app.add_flag("--json", common.json, "one JSON object per line on standard output");
  app.add_flag("-v,--verbose", common.verbose,
               "show the diagnostic lines (link, boot server) on standard error");
  app.add_option("--log", common.log_file,
                 "append every line, diagnostics included, with the time to FILE")
      ->type_name("FILE")
      ->check(strict(non_empty_path));
}

// A command line that did not parse still says which command it was meant for, and still ends
// with its result event when --json was asked for: the reader is a program either way.
struct TypedLine {
  CommonOptions common;
  std::string command;   // the sub-command named, if any
  std::string stranger;  // the first word that is no option and no sub-command
};

// A lenient second reading of argv that refuses nothing. Of the common options it fills in `json`
// alone; the others keep their defaults. For "--log program --json flet" it skips "program" as the
// log's name, sets `json` and leaves "flet" as the stranger.
TypedLine read_as_typed(int argc, char** argv) {
  TypedLine typed;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") break;
    if (word == "--json") typed.common.json = true;
    // "--log=FILE" is a single word and needs no skip. With "--log" as the last word, the index
    // passes argc and the loop ends.
    if (word == "--log") ++i;  // its value is no command
    // Values of other options are not skipped, so they do reach the tests below. The "4" of "fleet
    // --jobs 4" changes nothing, because the command is already known by then.
    if (word.starts_with("-")) continue;
    const bool is_command =
        std::find(subcommand_names.begin(), subcommand_names.end(), word) != subcommand_names.end();
    // The first command name wins: in "fleet --report program" the command stays "fleet".
    if (is_command && typed.command.empty()) typed.command = word;
    if (!is_command && typed.command.empty() && typed.stranger.empty()) typed.stranger = word;
  }
  return typed;
}

// CLI11 says "A subcommand is required" for a mistyped command too; the operator is told which
// word was not understood.
std::string usage_text(const CLI::ParseError& error, const TypedLine& typed) {
  const std::string commands = "connect, program, fleet, recover, reset-ip or doctor";
  // The command is tested first because a stranger may come before it: "--jobs 4 fleet" gives the
  // stranger "4" and the command "fleet", and CLI11's own message is then the one to show.
  if (typed.command.empty() && !typed.stranger.empty()) {
    return "'" + typed.stranger + "' is not a command: " + commands + " (see --help)";
  }
  // Reached when the line holds options alone or nothing, such as "--json" by itself.
  if (typed.command.empty()) return "a command is needed: " + commands + " (see --help)";
  return std::string(error.what()) + " (see --help)";
}

// --device-ip and --local-ip, as program, recover and doctor take them.
void add_address_options(CLI::App& command, vexa::Ipv4Address& device, vexa::Ipv4Address& local) {
  // Neither option binds a variable: into() writes `device` and `local`, which keep the caller's
  // values when the option is not typed.
  command.add_option("--device-ip", "the device's IPv4 address")
      ->type_name("IPV4")
      ->check(into(device, read_ipv4_option));
  command.add_option("--local-ip", "this host's IPv4 address on the device's network")
      ->type_name("IPV4")
      ->check(into(local, read_ipv4_option));
}

}  // namespace

int main(int argc, char** argv) {
  install_stop_handlers();
  CLI::App app{"vexa-update-cli: rewrite the firmware of a VEXA device over Ethernet"};
  // Exactly one sub-command must be named. With none, the parse throws and ends in the usage error
  // below; after a good parse, one of the parsed() tests at the end holds.
  app.require_subcommand(1);
  CommonOptions common;
  add_common_options(app, common);

  vexa::Ipv4Address device = default_device_ip;
  CLI::App* connect = app.add_subcommand("connect", "look for the device on its command link");
  add_common_options(*connect, common);
  connect->add_option("--device-ip", "the device's IPv4 address")
      ->type_name("IPV4")
      ->check(into(device, read_ipv4_option));

  ProgramOptions program;
  // The image names land in plain strings first and are copied to `program` only if the option was
  // typed, so that an empty name given on purpose stays different from no option at all.
  std::string main_image;
  std::string channel_image;
  CLI::App* update =
      app.add_subcommand("program", "program the four channel boards, then the main board");
  add_common_options(*update, common);
  update
      ->add_option("--mac",
                   "the main board's MAC address, e.g. 12-34-56-78-9A-BC or 12:34:56:78:9A:BC")
      ->type_name("MAC")
      ->check(into(program.mac, read_mac_option));
  add_address_options(*update, program.device, program.local);
  update->add_option("--main", main_image, "the main board's image (at least 100000 bytes)")
      ->type_name("FILE");
  update->add_option("--channel", channel_image, "the channel boards' image")->type_name("FILE");
  update
      ->add_option("--boot-timeout",
                   "seconds of silence from the main board before its boot is given up (1-3600)")
      ->type_name("SECONDS")
      ->check(into(program.boot_timeout_seconds, read_seconds_option));
  // The list arrives as one word, such as "1,3,main", and read_boards_option takes it apart.
  update
      ->add_option("--boards",
                   "the boards to update, joined by commas: channel boards 1 to 4 and main "
                   "(default: all five, 1,2,3,4,main)")
      ->type_name("LIST")
      ->check(into(program.boards, read_boards_option));

  FleetOptions fleet;
  std::string fleet_main;
  std::string fleet_channel;
  CLI::App* many = app.add_subcommand(
      "fleet", "update every device of a devices file, several at once, on one boot server");
  add_common_options(*many, common);
  many->add_option("--devices", fleet.devices_file,
                   "CSV with a header: mac,device_ip and optional name, main, channel columns "
                   "(a row's images override --main and --channel; relative paths are taken "
                   "from the file's folder; other columns are ignored)")
      ->type_name("FILE")
      ->required()
      ->check(strict(non_empty_path));
  // The upper bound comes from max_fleet_jobs(), but the help text spells out 256, here and for
  // recover's --jobs: a change of the limit has to reach both texts. The emptied description keeps
  // CLI11's own range text out of the help.
  many->add_option("--jobs", fleet.jobs, "devices updated at once (1-256, default 8)")
      ->type_name("N")
      ->check(CLI::Range(1u, vexa::commands::max_fleet_jobs()).description(""));
  many->add_option("--report", fleet.report_file,
                   "add each device's record to FILE as CSV, a row as each one ends, "
                   "after the rows of earlier runs")
      ->type_name("FILE")
      ->check(strict(non_empty_path));
  many->add_option("--main", fleet_main, "the main board's image for rows without one")
      ->type_name("FILE")
      ->check(strict(non_empty_path));
  many->add_option("--channel", fleet_channel, "the channel boards' image for rows without one")
      ->type_name("FILE")
      ->check(strict(non_empty_path));
  many->add_option("--local-ip", "this host's IPv4 address on the devices' network")
      ->type_name("IPV4")
      ->check(into(fleet.local, read_ipv4_option));
  many->add_option("--boot-timeout",
                   "seconds of silence from a main board before its boot is given up (1-3600)")
      ->type_name("SECONDS")
      ->check(into(fleet.boot_timeout_seconds, read_seconds_option));

  RecoverOptions recover;
  std::string recover_main;
  std::string recover_devices;
  CLI::App* rescue = app.add_subcommand(
      "recover",
      "serve the main image to a main board left in its boot loader by an update "
      "that was cut short (no command link, no channel board)");
  add_common_options(*rescue, common);
  rescue->add_option("--mac", "the main board's MAC address")
      ->type_name("MAC")
      ->check(into(recover.mac, read_mac_option));
  add_address_options(*rescue, recover.device, recover.local);
  rescue->add_option("--main", recover_main, "the main board's image (at least 100000 bytes)")
      ->type_name("FILE");
  rescue
      ->add_option("--wait",
                   "seconds to wait for the boot loader's first request (1-3600, default 300)")
      ->type_name("SECONDS")
      ->check(into(recover.wait_seconds, read_seconds_option));
  rescue->add_flag("--listen", recover.listen,
                   "list the boot loaders asking on the local network, answering none");
  rescue
      ->add_option("--devices", recover_devices,
                   "serve every device of a devices file (as for fleet) whose boot loader asks "
                   "within --wait")
      ->type_name("FILE")
      ->check(strict(non_empty_path));
  // Zero cannot be typed, since the range starts at 1. The number is handed on only when --jobs
  // was given, which leaves the default of `recover.jobs` in force otherwise.
  unsigned recover_jobs = 0;
  rescue
      ->add_option("--jobs", recover_jobs,
                   "with --devices: devices served at once (1-256, default all of them)")
      ->type_name("N")
      ->check(CLI::Range(1u, vexa::commands::max_fleet_jobs()).description(""));
  rescue
      ->add_option("--report", recover.report_file,
                   "with --devices: add each device's record to FILE as CSV, as fleet --report "
                   "does")
      ->type_name("FILE")
      ->check(strict(non_empty_path));

  vexa::MacAddress reset_mac = default_mac;
  CLI::App* reset = app.add_subcommand("reset-ip", "make the device forget its IP address");
  add_common_options(*reset, common);
  reset->add_option("--mac", "the device's MAC address")
      ->type_name("MAC")
      ->check(into(reset_mac, read_mac_option));

  DoctorOptions doctor;
  CLI::App* diagnose =
      app.add_subcommand("doctor", "check this host and its network for what a full update needs");
  add_common_options(*diagnose, common);
  add_address_options(*diagnose, doctor.device, doctor.local);
  diagnose->add_option("--mac", "the device's MAC address, checked when given")
      ->type_name("MAC")
      ->check(into(doctor.mac, read_mac_option));

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    // CLI::Success derives from CLI::ParseError, so this handler has to come first: below the
    // other one, --help would end as a usage error.
    return app.exit(done);  // --help, --version
  } catch (const CLI::ParseError& error) {
    // The parse may have thrown before `common` was filled in, so the command and --json are read
    // again from argv.
    const TypedLine typed = read_as_typed(argc, argv);
    CommandOutput output(typed.command, typed.common);
    return output.usage_error(usage_text(error, typed));
  }

  if (connect->parsed()) return run_connect(common, device);
  if (update->parsed()) {
    if (update->count("--main") > 0) program.main = main_image;
    if (update->count("--channel") > 0) program.channel = channel_image;
    return run_program(common, program);
  }
  if (many->parsed()) {
    if (many->count("--main") > 0) fleet.main = fleet_main;
    if (many->count("--channel") > 0) fleet.channel = fleet_channel;
    return run_fleet(common, fleet);
  }
  if (rescue->parsed()) {
    if (rescue->count("--main") > 0) recover.main = recover_main;
    if (rescue->count("--devices") > 0) recover.devices_file = recover_devices;
    if (rescue->count("--jobs") > 0) recover.jobs = recover_jobs;
    return run_recover(common, recover);
  }
  if (reset->parsed()) return run_reset_ip(common, reset_mac);
  if (diagnose->parsed()) return run_doctor(common, doctor);
  // Not reached while each sub-command has its branch above. A new one added without a branch
  // would parse and then end here, with the usage status and no message.
  return exit_status::usage;
}
