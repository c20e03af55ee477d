#include "platform/port_owner.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>

namespace vexa {
namespace {

namespace fs = std::filesystem;

// Bounds on the scan, so a host with a huge process table cannot hold the caller up.
constexpr int max_processes = 10000;
constexpr int max_descriptors_per_process = 4096;

// Inodes of the UDP sockets bound to `port`, from /proc/net/udp: each line after the header is
// "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode",
// the local address as hex "AABBCCDD:PPPP".
std::set<std::string> socket_inodes(std::uint16_t port) {
  std::set<std::string> inodes;
  std::ifstream table("/proc/net/udp");
  std::string line;
  std::getline(table, line);  // the header
  for (int lines = 0; lines < 100000 && std::getline(table, line); ++lines) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode)) {
      continue;
    }
    const std::size_t colon = local.find(':');
    if (colon == std::string::npos) continue;
    unsigned bound = 0;
    const std::string_view hex = std::string_view(local).substr(colon + 1);
    if (std::from_chars(hex.data(), hex.data() + hex.size(), bound, 16).ec != std::errc{}) continue;
    if (bound == port && inode != "0") inodes.insert(inode);
  }
  return inodes;
}

std::string command_name(const fs::path& process) {
  std::ifstream comm(process / "comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

std::optional<PortOwner> udp_port_owner(std::uint16_t port) {
#ifdef _WIN32
  // Windows has no /proc (and Wine's would show the Linux processes behind it): not looked up.
  if (port != 0) return std::nullopt;
#endif
  const std::set<std::string> inodes = socket_inodes(port);
  if (inodes.empty()) return std::nullopt;
  std::error_code error;
  int processes = 0;
  for (fs::directory_iterator it("/proc", error), end;
       !error && it != end && processes < max_processes; it.increment(error)) {
    const std::string name = it->path().filename().string();
    int pid = 0;
    if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc{}) continue;
    ++processes;
    std::error_code fd_error;
    int descriptors = 0;
    for (fs::directory_iterator fd(it->path() / "fd", fd_error), fd_end;
         !fd_error && fd != fd_end && descriptors < max_descriptors_per_process;
         fd.increment(fd_error), ++descriptors) {
      std::error_code link_error;
      const std::string target = fs::read_symlink(fd->path(), link_error).string();
      // A socket descriptor links to "socket:[INODE]".
      if (link_error || !target.starts_with("socket:[") || target.size() < 10) continue;
      if (inodes.count(target.substr(8, target.size() - 9)) > 0) {
        return PortOwner{command_name(it->path()), pid};
      }
    }
  }
  return std::nullopt;
}

std::string describe_udp_port_owner(std::uint16_t port) {
  const std::optional<PortOwner> owner = udp_port_owner(port);
  if (!owner) return {};
  return owner->program + ", pid " + std::to_string(owner->pid);
}

namespace {

#ifndef _WIN32
// The command that lets this program bind the ports below 1024 without root.
std::string setcap_command() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  return "sudo setcap cap_net_bind_service=+ep " +
         (error ? std::string("<program>") : program.string());
}
#endif

}  // namespace

std::string port_refusal_meaning() {
#ifdef _WIN32
  return " is refused: Windows needs no privilege for it, so another program holds it for "
         "itself (or a security policy blocks it)";
#else
  return " needs root or CAP_NET_BIND_SERVICE";
#endif
}

std::string port_refusal_remedy() {
#ifdef _WIN32
  return "stop the program that holds it, or have the security policy allow it";
#else
  return "run as root, or grant it with: " + setcap_command();
#endif
}

std::string port_refusal_fix() {
#ifdef _WIN32
  return port_refusal_meaning();
#else
  return port_refusal_meaning() + "; grant it with: " + setcap_command();
#endif
}

}  // namespace vexa
