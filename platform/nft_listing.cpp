#include "platform/nft_listing.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <array>
#include <cstdio>
#include <memory>

namespace vexa {

std::optional<std::string> list_nft_ruleset(std::string& why_not) {
#ifdef _WIN32
  // Windows Defender Firewall keeps its rules behind COM; they are not read. It asks the
  // operator the first time a program listens, and that answer is what counts.
  why_not = "the Windows firewall is not read; allow this program when it asks";
  return std::nullopt;
#else
  constexpr std::array<const char*, 3> places = {"/usr/sbin/nft", "/sbin/nft", "/usr/bin/nft"};
  const char* nft = nullptr;
  for (const char* place : places) {
    if (::access(place, X_OK) == 0) {
      nft = place;
      break;
    }
  }
  if (nft == nullptr) {
    why_not = "nft is not installed";
    return std::nullopt;
  }
  // A fixed command line: nothing from outside reaches the shell.
  const std::string command = std::string(nft) + " -j list ruleset 2>/dev/null";
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
  if (!pipe) {
    why_not = "nft could not be started";
    return std::nullopt;
  }
  std::string text;
  std::array<char, 4096> chunk{};
  constexpr std::size_t most = 64 * 1024 * 1024;
  for (std::size_t got;
       text.size() < most && (got = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0;) {
    text.append(chunk.data(), got);
  }
  if (text.empty()) {
    why_not = "nft could not read the rules (reading them needs root)";
    return std::nullopt;
  }
  return text;
#endif
}

}  // namespace vexa
