#include "commands/preflight.h"

#include "commands/boot_box_texts.h"
#include "commands/firewall_check.h"
#include "commands/image_selection.h"
#include "platform/host_addresses.h"

namespace vexa::commands {
namespace {

using boot_box::check_host_address;
using boot_box::file_not_found;
using boot_box::image_too_big;

constexpr std::string_view empty_channel_image = "Channel image file is empty!\n";

std::string with_reason(std::string_view box, const std::string& reason) {
  std::string text(box);
  if (!text.ends_with('\n')) text += '\n';
  return text + reason;
}

// The box of a main image that cannot be served: the one its boot would have ended with.
std::string_view main_image_box(SnapshotFailure failure) {
  switch (failure) {
    case SnapshotFailure::too_big:
      return image_too_big;
    case SnapshotFailure::no_memory:
      return boot_box::no_memory;
    case SnapshotFailure::none:
    case SnapshotFailure::unreadable:
    case SnapshotFailure::short_read:
      break;
  }
  return file_not_found;
}

// The main image is read here for the run. An empty one is refused with the box Browse shows for
// a main image too short: an image found by the start-up scan was never measured, and served it
// would leave the main board with no firmware under "Code Download Successful". One that holds
// something but less than a picked image must is served, with a warning.
Check check_main_image(const std::filesystem::path& path, Preflight& result) {
  const char* const fix = "choose a readable VEXAmain*.bin image";
  if (path.empty()) {
    const std::string reason = "no main image was chosen";
    result.failure_text = with_reason(file_not_found, reason);
    return {"main image", Verdict::fail, reason, fix};
  }
  SnapshotOutcome taken = take_snapshot(path);
  if (!taken.image) {
    result.failure_text = with_reason(main_image_box(taken.failure), taken.detail);
    return {"main image", Verdict::fail, taken.detail,
            taken.failure == SnapshotFailure::too_big ? "choose an image under 4 GiB" : fix};
  }
  const std::size_t size = taken.image->bytes.size();
  if (size == 0) {
    const std::string reason = empty_main_image_reason(path);
    result.failure_caption = file_selection_caption;
    result.failure_icon = MessageIcon::none;
    result.failure_text = with_reason(main_image_too_short_text, reason);
    return {"main image", Verdict::fail, reason, "choose the main board's VEXAmain*.bin image"};
  }
  result.main_snapshot = std::move(taken.image);
  if (size < minimum_main_image_size) {
    return {"main image", Verdict::warn,
            path.string() + ", " + std::to_string(size) + " bytes, under " +
                std::to_string(minimum_main_image_size),
            "check that it is the main board's image: one picked with Browse or --main must hold "
            "at least " +
                std::to_string(minimum_main_image_size) + " bytes"};
  }
  return {"main image", Verdict::ok, describe(result.main_snapshot->identity()), ""};
}

// An unreadable channel image fails each channel board on its own and leaves the main board to
// be updated; an empty one would be written to all four boards as if it were firmware.
Check check_channel_image(const std::filesystem::path& path, std::string& failure,
                          std::shared_ptr<const ImageSnapshot>& snapshot) {
  const char* const fix = "choose the channel image again";
  if (path.empty()) {
    return {"channel image", Verdict::warn,
            "no channel image was chosen: each channel board will fail with ERR_PCH01", fix};
  }
  SnapshotOutcome taken = take_snapshot(path);
  if (!taken.image) {
    return {"channel image", Verdict::warn,
            taken.detail + ": each channel board will fail with ERR_PCH01", fix};
  }
  if (taken.image->bytes.empty()) {
    const std::string reason = empty_channel_image_reason(path);
    failure = with_reason(empty_channel_image, reason);
    return {"channel image", Verdict::fail, reason, fix};
  }
  snapshot = std::move(taken.image);
  return {"channel image", Verdict::ok, describe(snapshot->identity()), ""};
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
  // The first failed check's box; later failures only add their check lines.
  std::string& failure = result.failure_text;
  if (request.main_board) result.checks.push_back(check_main_image(request.main_image, result));
  if (request.channel_image) {
    result.checks.push_back(
        check_channel_image(*request.channel_image, failure, result.channel_snapshot));
  }
  if (!request.main_board) {
    if (!result.passed()) result.channel_snapshot.reset();
    return result;
  }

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
      const netboot::BootSocketsFinding found = netboot::finding(why, request.local);
      result.checks.push_back({"boot ports", Verdict::fail, found.found, found.fix});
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
  result.checks.push_back(preflight_firewall_check(request, holder, result.unjudged_bootp_rules));
  if (result.checks.back().verdict == Verdict::fail && failure.empty()) {
    failure = with_reason(boot_box::check_mac_address,
                          "this host's firewall drops the boot: " + result.checks.back().detail);
  }

  // Nothing may be held for a run that will not happen.
  if (!result.passed()) {
    result.boot_sockets.reset();
    result.main_snapshot.reset();
    result.channel_snapshot.reset();
  }
  return result;
}

std::string empty_main_image_reason(const std::filesystem::path& path) {
  return path.string() + " holds 0 bytes: the main board would be left with no firmware";
}

std::string empty_channel_image_reason(const std::filesystem::path& path) {
  return path.string() + " holds 0 bytes: the channel boards would be left with no firmware";
}

void show_preflight_failure(const Preflight& preflight, CommandEvents& events) {
  if (preflight.passed()) return;
  events.box({preflight.failure_caption, preflight.failure_text, preflight.failure_icon,
              MessageOwner::none});
}

}  // namespace vexa::commands
