#pragma once
// recover --listen: which boards sit in their network boot loader, asking for an image?

#include "cli/command_output.h"

namespace vexa::cli {

// The wait the command line takes, in seconds.
inline constexpr double recover_listen_default_wait = 10;
inline constexpr double recover_listen_shortest_wait = 1;
inline constexpr double recover_listen_longest_wait = 3600;

// Listens on UDP port 67 of every interface for `wait_seconds` (already checked to lie within the
// range above) and lists the boot loaders that asked, one line or JSON event each; nothing is
// answered. Exit 0 when it listened, even if none asked; 1 when the port could not be opened.
int run_recover_listen(const CommonOptions& options, double wait_seconds);

}  // namespace vexa::cli
