// The simulator's fault options as typed on its command line ("--refuse 1:data:4:3",
// "--silent-from *:reset"). Every text is offered to each reading; what one accepts, written back
// in the options' own form, reads back as the same fault. (Its --mac is the strict MAC reading
// of platform/mac_address.h, fuzzed by fuzz_mac_text.)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/fault_options.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace sim = vexa::sim;
using vexa::fuzz::require;

const char* name_of(sim::LinkCommand command) {
  switch (command) {
    case sim::LinkCommand::start:
      return "start";
    case sim::LinkCommand::size:
      return "size";
    case sim::LinkCommand::data:
      return "data";
    case sim::LinkCommand::reset:
      break;
  }
  return "reset";
}

// BOARD:COMMAND[:CHUNK]
std::string target_text(const sim::CommandFault& fault) {
  std::string text = fault.board ? std::to_string(*fault.board) : "*";
  text += ':';
  text += name_of(fault.command);
  if (fault.chunk != 0) text += ':' + std::to_string(fault.chunk);
  return text;
}

bool same(const sim::CommandFault& a, const sim::CommandFault& b) {
  return a.command == b.command && a.board == b.board && a.chunk == b.chunk &&
         a.refusal == b.refusal;
}

void check_fault(const sim::CommandFault& fault) {
  require(!fault.board || *fault.board <= 3);
  require(fault.chunk == 0 || fault.command == sim::LinkCommand::data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const std::optional<sim::CommandFault> refusal = sim::parse_refusal(text)) {
    check_fault(*refusal);
    require(refusal->refusal.has_value());
    const std::string again = target_text(*refusal) + ':' + std::to_string(*refusal->refusal);
    const std::optional<sim::CommandFault> reread = sim::parse_refusal(again);
    require(reread && same(*reread, *refusal));
  }

  if (const std::optional<sim::CommandFault> silence = sim::parse_silence(text)) {
    check_fault(*silence);
    require(!silence->refusal);
    const std::optional<sim::CommandFault> reread = sim::parse_silence(target_text(*silence));
    require(reread && same(*reread, *silence));
  }

  return 0;
}
