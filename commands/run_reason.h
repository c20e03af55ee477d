#pragma once
// Why a run did not end with five programmed boards, as it was observed: the causes behind the
// boxes, each in one line of plain words. The boxes stay what the operator has always read
// ("Check the MAC Address of the device!" for every boot that nobody answered); these lines come
// after them, in the command line's output and its JSON result, in the fleet's records and in
// the dialog's log, and say which of the causes it was:
//   "the device stopped answering on the command link from channel board 1 on"
//   "no BOOTP request came from MAC 12-34-56-78-9A-BC"
//   "a boot loader with MAC 02-00-00-00-00-07 asked: is the MAC right?"
//   "eth0 lost its carrier during the boot"
//   "read request from 192.168.1.201 ignored: is --device-ip right?" (after Recover)
//   "the main board is in its boot loader without a complete image; run
//    `vexa-update-cli recover --mac 12-34-56-78-9A-BC --main /srv/fw/VEXAmain_1M.bin
//    --device-ip 192.168.1.201 --local-ip 192.168.1.1`" (see recover_hint.h)

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/program_command.h"
#include "commands/recover_command.h"
#include "commands/update_device.h"

namespace vexa::commands {

// How a reason begins when the main board was answered by its boot loader but never took its
// image whole: the board waits there for a recover.
inline constexpr std::string_view in_boot_loader_reason =
    "the main board is in its boot loader without a complete image";

// The first channel board of the silence the run ended its channel boards in: every board from
// it to the last one tried got no reply on the command link. None when the last board tried was
// answered.
std::optional<unsigned> command_link_silent_from(const ProgramReport& report);

// The reasons of a run made for this request, in the order they happened; none when every board
// was programmed. The request names the board and the addresses the advice to recover repeats.
std::vector<std::string> run_reasons(const ProgramReport& report, const ProgramRequest& request);

// The same for an update; none when it stopped at the pre-flight or found no device, which their
// own boxes and lines tell.
std::vector<std::string> update_reasons(const UpdateReport& report, const ProgramRequest& request);

// The reasons of a Recover run that served no complete image; none when it stopped at the
// pre-flight, whose box tells why. The request's wait is the one given for the first request.
std::vector<std::string> recover_reasons(const RecoverReport& report,
                                         const RecoverRequest& request);

// After a run that programmed some of the boards chosen and not the others: the command that
// updates only those left, to come last among the reasons. A main board left in its boot loader
// is not among them: its application is gone, so `program` could not reach the device, and the
// `recover` reason before it serves that board. None when nothing is left or nothing was done.
//   "redo only the boards that failed: run `vexa-update-cli program --boards 2 --mac ...`"
std::optional<std::string> redo_reason(
    const ProgramReport& report, const ProgramRequest& request,
    std::chrono::milliseconds boot_silence_limit = netboot::default_silence_limit);

// The reasons in one line, apart by "; ".
std::string joined_reasons(const std::vector<std::string>& reasons);

}  // namespace vexa::commands
