#pragma once
// The options that make one simulated device misbehave, as vexa-sim reads them: on its command
// line, and in the faults column of a devices file (the same words, so a fault is written the
// same way in both places).

#include <CLI/CLI.hpp>

#include <chrono>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_device.h"

namespace vexa::sim {

// Validators shared by the program's own options and the fault options.
CLI::Validator ipv4_validator();
CLI::Validator mac_validator();

class FaultFlags {
 public:
  // Adds the fault options to `app`, bound to `options`: a parse sets what it names and leaves
  // the rest as it was, so one device's faults can be laid over the command line's.
  void add_to(CLI::App& app, SimOptions& options);
  // After a parse: the faults that are read as text first (refusals, silences, addresses).
  void apply(SimOptions& options) const;

 private:
  std::vector<std::string> refusals_;
  std::vector<std::string> silences_;
  std::string foreign_;
  std::string bootp_mac_;
  unsigned connect_refusal_ = 0;
  CLI::Option* refuse_connect_ = nullptr;
  // The main board's times: read as seconds, kept as milliseconds; only a given one replaces
  // what the options held. A deque, since the parser holds each one's address.
  struct Seconds {
    double value = 0;
    CLI::Option* option = nullptr;
    std::chrono::milliseconds BoardPlan::*field = nullptr;
  };
  void add_seconds(CLI::App& app, const std::string& name, const std::string& help,
                   std::chrono::milliseconds BoardPlan::*field, double min);
  std::deque<Seconds> seconds_;
};

// Lays the fault options written in `text` (e.g. "--refuse 1:start:3 --seed 7"; words apart by
// blanks, quotes as in a shell) over `options`. Empty on success, else what was wrong.
std::string parse_faults(std::string_view text, SimOptions& options);

}  // namespace vexa::sim
