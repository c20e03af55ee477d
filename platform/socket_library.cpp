/*
 * Ties each successful start of the socket library to one release through a move-only object.
 * start() raises a process-wide atomic count and release() lowers it, with held_ marking which
 * object still owes the release.
 */
#include "platform/socket_library.h"

#include <atomic>

#ifdef _WIN32
#include <winsock2.h>
#endif

namespace vexa {
namespace {
std::atomic<int> reference_count{0};
std::atomic<bool> fail_starts{false};
}  // namespace

SocketLibrary& SocketLibrary::operator=(SocketLibrary&& other) noexcept {
  if (this != &other) {
    release();
    held_ = other.held_;
    other.held_ = false;
  }
  return *this;
}

std::optional<SocketLibrary> SocketLibrary::start() {
  if (fail_starts.load()) return std::nullopt;
#ifdef _WIN32
  // Winsock counts its own starts: every WSAStartup that succeeds needs its WSACleanup.
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return std::nullopt;
#endif
  ++reference_count;
  return SocketLibrary{};
}

void SocketLibrary::release() {
  if (held_) {
    // Clearing held_ makes a second release(), or the destructor after an explicit one, do
    // nothing.
    held_ = false;
    --reference_count;
#ifdef _WIN32
    WSACleanup();
#endif
  }
}

int SocketLibrary::references() {
  return reference_count.load();
}

void SocketLibrary::fail_starts_for_testing(bool fail) {
  fail_starts.store(fail);
}

}  // namespace vexa
