#pragma once
// The host's nftables rule set as JSON, as `nft -j list ruleset` prints it.

#include <optional>
#include <string>

namespace vexa {

// The JSON text; nothing when nft is missing, cannot be started or prints nothing (reading the
// rules needs root), with the reason in `why_not`.
std::optional<std::string> list_nft_ruleset(std::string& why_not);

}  // namespace vexa
