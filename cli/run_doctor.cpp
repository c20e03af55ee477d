#include "cli/cli_options.h"
#include "cli/image_options.h"
#include "cli/signals.h"
#include "commands/network_doctor.h"
#include "link/command_link.h"

namespace vexa::cli {
namespace {

using Json = nlohmann::ordered_json;

// The connect request as Connect sends it, with nothing shown: does the device answer it?
bool device_answers(Ipv4Address device, const LogSink& log) {
  link::CommandLink link(log);
  if (link.open() != link::LinkOpenResult::ok) return false;
  link.clear_reply_status();
  link::put_connect_request(link.command());
  // A request that did not leave shows up as a missing reply.
  static_cast<void>(link.send(device));
  const bool answered =
      link.receive(device) == link::LinkReceiveResult::ok && link.reply_acknowledges_command();
  link.close();
  return answered;
}

}  // namespace

int run_doctor(const CommonOptions& options, const DoctorOptions& doctor) {
  CommandOutput output("doctor", options);
  if (!output.log_error().empty()) return output.usage_error(output.log_error());
  commands::DoctorRequest request;
  request.local = doctor.local;
  request.device = doctor.device;
  request.mac = doctor.mac;
  request.main_image = working_folder_main_image(output.events());
  const LogSink log = output.diagnostics();
  request.device_answers = [&doctor, &log] { return device_answers(doctor.device, log); };
  // Heard on the local address's interface, where the device is, with the boot server's ports
  // as a boot would bind them (the pre-flight's checks above have let them go).
  request.listen_for_boot_loaders = [&request, &log](std::chrono::milliseconds wait) {
    commands::ListenRequest listening;
    listening.local = request.local;
    listening.wait = wait;
    commands::ListenSettings settings;
    settings.ports = request.ports;
    settings.log = log;
    return commands::listen_for_boot_loaders(listening, settings, &stop_request());
  };
  const std::vector<commands::Check> checks = commands::run_doctor(request);

  unsigned failed = 0;
  unsigned warned = 0;
  for (const commands::Check& check : checks) {
    failed += check.verdict == commands::Verdict::fail ? 1u : 0u;
    warned += check.verdict == commands::Verdict::warn ? 1u : 0u;
    output.sink().check(
        {check.name, commands::verdict_name(check.verdict), check.detail, check.fix});
  }
  const bool ok = failed == 0;
  std::string summary = "doctor: " + std::to_string(checks.size()) + " checks, " +
                        std::to_string(failed) + " failed, " + std::to_string(warned) + " warned";
  return output.finish(
      {{"checks", checks.size()}, {"failed", failed}, {"warned", warned}, {"ok", ok}}, summary,
      ok ? exit_status::ok : exit_status::failed);
}

}  // namespace vexa::cli
