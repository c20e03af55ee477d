#include "commands/preflight.h"

#include "commands/boot_box_texts.h"
#include "commands/firewall_check.h"
#include "platform/host_addresses.h"
#include "platform/image_file.h"

namespace vexa::commands {
namespace {

using boot_box::check_host_address;
using boot_box::file_not_found;
using boot_box::image_too_big;

std::string with_reason(std::string_view box, const std::string& reason) {
  std::string text(box);
  if (!text.ends_with('\n')) text += '\n';
  return text + reason;
}

Check check_main_image(const std::filesystem::path& path, std::string& failure) {
  std::error_code error;
  const ImageFile file = ImageFile::open(path, error);
  if (error) {
    const std::string reason = (path.empty() ? std::string("no main image was chosen")
                                             : path.string() + ": " + error.message());
    failure = with_reason(file_not_found, reason);
    return {"main image", Verdict::fail, reason, "choose a readable VEXAmain*.bin image"};
  }
  const std::string size = std::to_string(file.size()) + " bytes";
  if (!file.fits_32_bits()) {
    const std::string reason =
        path.string() + " holds " + size + "; the boot server counts an image in 32 bits";
    failure = with_reason(image_too_big, reason);
    return {"main image", Verdict::fail, reason, "choose an image under 4 GiB"};
  }
  return {"main image", Verdict::ok, path.string() + ", " + size, ""};
}

}  // namespace

std::string_view verdict_name(Verdict verdict) {
  switch (verdict) {
    case Verdict::ok:
      return "ok";
    case Verdict::warn:
      return "warn";
    case Verdict::fail:
      return "fail";
    case Verdict::not_checked:
      break;
  }
  return "not checked";
}

Preflight run_preflight(const PreflightRequest& request) {
  Preflight result;
  std::string failure;
  result.checks.push_back(check_main_image(request.main_image, failure));

  const std::optional<HostAddress> holder = interface_holding(request.local);
  if (!holder) {
    const std::string reason =
        "no interface of this host holds the address " + request.local.to_string();
    if (failure.empty()) failure = with_reason(check_host_address, reason);
    result.checks.push_back({"local address", Verdict::fail, reason,
                             "use an address of this host on the device's network (" +
                                 std::string(address_list_command) + " lists them)"});
    result.checks.push_back({"boot ports", Verdict::not_checked, "no local address to bind", ""});
  } else {
    result.checks.push_back({"local address", Verdict::ok,
                             request.local.to_string() + " on " + holder->interface_name, ""});
    netboot::BootSocketsFailure why;
    result.boot_sockets = netboot::open_boot_sockets(request.local, request.ports, why);
    if (result.boot_sockets) {
      result.checks.push_back({"boot ports", Verdict::ok,
                               "UDP " + std::to_string(request.ports.bootp) + " and " +
                                   std::to_string(request.ports.tftp) + " bound on " +
                                   request.local.to_string(),
                               ""});
    } else {
      const std::string reason = netboot::describe(why, request.local);
      if (failure.empty()) failure = with_reason(check_host_address, reason);
      result.checks.push_back({"boot ports", Verdict::fail, reason, ""});
    }
    // A device outside the local network is reached only through a router, which carries
    // neither the trigger's directed broadcast nor the boot loader's limited broadcast.
    const std::uint32_t mask = holder->netmask.host_order();
    if ((request.device.host_order() & mask) != (request.local.host_order() & mask)) {
      result.checks.push_back({"device network", Verdict::warn,
                               request.device.to_string() + " is not in the network of " +
                                   request.local.to_string() + "/" + holder->netmask.to_string(),
                               "put the host on the device's network, or check the addresses"});
    } else {
      result.checks.push_back(
          {"device network", Verdict::ok,
           request.device.to_string() + " is in the network of " + holder->interface_name, ""});
    }
  }

  // The firewall, judged on the datagrams the boot needs: a boot it certainly drops fails as a
  // main board that never answers the boot server would, so that box is shown now.
  result.checks.push_back(preflight_firewall_check(request, holder));
  if (result.checks.back().verdict == Verdict::fail && failure.empty()) {
    failure = with_reason(boot_box::check_mac_address,
                          "this host's firewall drops the boot: " + result.checks.back().detail);
  }

  result.failure_text = failure;
  // Nothing may be held for a run that will not happen.
  if (!result.passed()) result.boot_sockets.reset();
  return result;
}

void show_preflight_failure(const Preflight& preflight, CommandEvents& events) {
  if (preflight.passed()) return;
  events.box({"Error", preflight.failure_text, MessageIcon::error, MessageOwner::none});
}

}  // namespace vexa::commands
