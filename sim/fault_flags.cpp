/*
 * Turns the fault options, from the command line or from one row of a devices file, into fields of
 * a SimOptions. Options with a plain value are bound straight to their field, while refusals,
 * silences, addresses, the connect refusal and the board's times wait in FaultFlags until apply()
 * carries them over. The order is add_to(), a parse, then apply(). Both objects must stay in place
 * until the parse is done, since the parser writes through their addresses. parse_faults() runs
 * all three steps on a single text.
 */
#include "sim/fault_flags.h"

#include <chrono>

#include "platform/ipv4_address.h"
#include "platform/mac_address.h"
#include "sim/fault_options.h"

namespace vexa::sim {
namespace {

// Rounds to the nearest millisecond where a plain cast would cut off: 0.0996 seconds becomes 100,
// not 99.
std::chrono::milliseconds milliseconds_of(double seconds) {
  return std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
}

}  // namespace

// CLI11 takes an empty string as a pass and other text as the error message. The text is only
// tested here, so whoever uses it parses it again.
CLI::Validator ipv4_validator() {
  return CLI::Validator(
      [](std::string& text) {
        return Ipv4Address::parse(text) ? std::string() : "'" + text + "' is not an IPv4 address";
      },
      "IPV4");
}

// A pass here is what lets main() dereference parse_mac_address() on a --mac value without testing
// it.
CLI::Validator mac_validator() {
  return CLI::Validator(
      [](std::string& text) {
        return parse_mac_address(text)
                   ? std::string()
                   : "'" + text + "' is not a MAC address: six hex pairs joined by - or :";
      },
      "MAC");
}

void FaultFlags::add_to(CLI::App& app, SimOptions& options) {
  app.add_flag("--silent", options.link_faults.silent, "never answer on the command link");
  // The option is kept because 0 is a valid byte: its count tells apply() a given 0 from the
  // default 0.
  refuse_connect_ = app.add_option("--refuse-connect", connect_refusal_,
                                   "answer the connect request with this byte 0")
                        ->check(CLI::Range(0, 255));
  app.add_option("--foreign-reply-from", foreign_,
                 "send a decoy reply from this (local) address before each answer")
      ->check(ipv4_validator());
  app.add_flag("--empty-reply", options.link_faults.empty_reply, "answer with empty datagrams");
  app.add_flag("--oversized-reply", options.link_faults.oversized_reply,
               "answer the connect request with a 65-byte datagram");
  // The check runs parse_refusal() on each value, and apply() relies on that when it dereferences
  // the result for the same text. --silent-from works alike with parse_silence().
  app.add_option("--refuse", refusals_,
                 "refuse a channel-board command: BOARD:COMMAND[:CHUNK]:ERROR, e.g. 1:data:4:3 "
                 "(BOARD 0-3 or *, COMMAND start|size|data|reset, CHUNK the n-th data command)")
      ->check([](const std::string& text) {
        return parse_refusal(text) ? "" : "expected BOARD:COMMAND[:CHUNK]:ERROR";
      });
  app.add_option("--silent-from", silences_,
                 "stop answering a board from this command on: BOARD:COMMAND[:CHUNK]")
      ->check([](const std::string& text) {
        return parse_silence(text) ? "" : "expected BOARD:COMMAND[:CHUNK]";
      });
  app.add_option("--lose-link-rate", options.link_faults.lose_rate,
                 "drop this share of the command-link frames received (see --seed)")
      ->check(CLI::Range(0.0, 1.0));
  // LinkResponder numbers the first frame 1, so 0 is turned down here.
  app.add_option("--lose-link-frame", options.link_faults.lose_frame,
                 "drop the N-th command-link frame received, counting from 1 (the connect "
                 "request too)")
      ->check(CLI::Range(1u, 0xFFFFFFFFu));
  // A reference, not a copy: the parser keeps the addresses of these fields.
  BootFaults& boot = options.boot_faults;
  app.add_option("--sname", boot.sname, "server name in the BOOTP request (default stellaris)");
  app.add_option("--bootp-mac", bootp_mac_, "another MAC in the BOOTP request's chaddr")
      ->check(mac_validator());
  app.add_flag("--no-bootp", boot.no_bootp, "take boot triggers but never ask by BOOTP");
  app.add_flag("--silent-after-bootp", boot.silent_after_bootp,
               "take the BOOTP reply but never send the read request");
  app.add_option("--lose-data-rate", boot.lose_data_rate, "drop this share of DATA packets")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--lose-ack-rate", boot.lose_ack_rate, "do not send this share of ACKs")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--lose-data-block", boot.lose_data_block, "drop the first arrival of block N");
  app.add_option("--lose-ack-block", boot.lose_ack_block, "do not send the first ACK of block N");
  app.add_option("--repeat-ack-block", boot.repeat_ack_block, "send the ACK of block N twice");
  app.add_option("--second-rrq-block", boot.second_rrq_block,
                 "at block N send a new read request instead of the ACK");
  app.add_option("--wrq-block", boot.wrq_block, "at block N send a write request to port 69");
  app.add_option("--stray-ack-block", boot.stray_ack_block, "at block N send an ACK to port 69");
  app.add_flag("--in-boot-loader", boot.board.start_in_boot_loader,
               "start as a main board whose update was cut short: no application (the command "
               "link is silent), the boot loader asking by BOOTP every --bootp-interval until "
               "an image is served whole");
  // The lower limit of 50 ms keeps the interval above zero after rounding; the other three times
  // may be 0.
  add_seconds(app, "--bootp-interval",
              "seconds between the boot loader's own BOOTP requests (default 3; fractions allowed, "
              "e.g. 0.5)",
              &BoardPlan::request_interval, 0.05);
  app.add_option("--power-cut-at-block", boot.board.power_cut_block,
                 "the power fails once as DATA block N arrives: no ACK, no image, then the board "
                 "comes back in its boot loader (see --in-boot-loader)")
      ->check(CLI::Range(1u, 0xFFFFFFFFu));
  add_seconds(app, "--power-back-after",
              "seconds the board stays dark after the power cut (default 1)",
              &BoardPlan::power_back_after, 0.0);
  add_seconds(app, "--boot-loader-patience",
              "seconds a triggered board's boot loader asks by BOOTP before it starts its "
              "application again (default 10)",
              &BoardPlan::patience, 0.0);
  add_seconds(app, "--restart-link-flap",
              "seconds the board's own link is down as it restarts on a boot trigger (default 0; "
              "needs the right to change interfaces)",
              &BoardPlan::restart_link_flap, 0.0);
  // Bound to the boot side alone; apply() copies it to the command link.
  app.add_option("--seed", boot.seed, "seed of the loss generators (boot and command link)");
}

// Registers one time option whose value waits in seconds_. The pointer to member records which
// BoardPlan field apply() has to fill. Values from min to 3600 seconds pass, both ends included.
void FaultFlags::add_seconds(CLI::App& app, const std::string& name, const std::string& help,
                             std::chrono::milliseconds BoardPlan::*field, double min) {
  Seconds& seconds = seconds_.emplace_back();
  seconds.field = field;
  seconds.option = app.add_option(name, seconds.value, help)->check(CLI::Range(min, 3600.0));
}

// Call it once after a parse, since a second call would append the refusals and silences again.
// Entries already in the list stay in front, and LinkResponder::injected() acts on the first one
// that matches.
void FaultFlags::apply(SimOptions& options) const {
  for (const std::string& text : refusals_) {
    options.link_faults.commands.push_back(*parse_refusal(text));
  }
  // Silences go behind the refusals whatever order they were typed in: with "--silent-from 1:start
  // --refuse 1:start:3" the start command is refused with error 3.
  for (const std::string& text : silences_) {
    options.link_faults.commands.push_back(*parse_silence(text));
  }
  // One --seed for both kinds of loss, so a run is repeated by naming a single number.
  options.link_faults.seed = options.boot_faults.seed;
  // An empty text means the option was not given, so the chaddr already in the options stays.
  if (!bootp_mac_.empty()) options.boot_faults.chaddr = parse_mac_address(bootp_mac_);
  // The pointer is null until add_to() has run.
  if (refuse_connect_ != nullptr && refuse_connect_->count() > 0) {
    options.link_faults.refusal = static_cast<std::uint8_t>(connect_refusal_);
  }
  if (!foreign_.empty()) options.link_faults.foreign_first = Ipv4Address::parse(foreign_);
  for (const Seconds& seconds : seconds_) {
    // The value starts at 0, which can also be typed, so the count decides whether the held time
    // is replaced.
    if (seconds.option->count() > 0) {
      // Member access binds tighter than .*, so this reads board.*(seconds.field).
      // "--power-back-after 1.5" stores 1500 ms in power_back_after.
      options.boot_faults.board.*seconds.field = milliseconds_of(seconds.value);
    }
  }
}

// Each call has its own parser and FaultFlags, so no refusal or time is carried from one row to
// the next. After a failure the options may already hold some of the new values;
// read_device_table() drops the device in that case.
std::string parse_faults(std::string_view text, SimOptions& options) {
  CLI::App app{"faults"};
  app.set_help_flag();  // "--help" in a devices file is a mistake, not a request
  FaultFlags flags;
  flags.add_to(app, options);
  try {
    // False tells CLI11 that the text does not begin with a program name.
    app.parse(std::string(text), false);
  } catch (const CLI::ParseError& error) {
    return error.what();
  }
  flags.apply(options);
  return "";
}

}  // namespace vexa::sim
