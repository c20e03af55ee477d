#pragma once
// The counted start and release of the socket library. POSIX sockets need no start-up, but the
// commands hold a reference exactly while they use sockets, as on Windows, where a reference is
// one WSAStartup and its WSACleanup; the count lets tests prove that every path releases what it
// took, and a seam lets them make the start fail. (On Windows the first UdpSocket::open also
// starts Winsock for the rest of the process, so code that holds no reference still works.)

#include <optional>

namespace vexa {

class SocketLibrary {
 public:
  SocketLibrary(SocketLibrary&& other) noexcept : held_(other.held_) { other.held_ = false; }
  SocketLibrary& operator=(SocketLibrary&& other) noexcept;
  SocketLibrary(const SocketLibrary&) = delete;
  SocketLibrary& operator=(const SocketLibrary&) = delete;
  ~SocketLibrary() { release(); }

  // One more reference, or nothing when the start fails.
  static std::optional<SocketLibrary> start();
  void release();

  // Number of references held in the whole process.
  static int references();
  // Test seam: while set, start() fails.
  static void fail_starts_for_testing(bool fail);

 private:
  SocketLibrary() : held_(true) {}
  bool held_;
};

}  // namespace vexa
