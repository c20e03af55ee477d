// Why the boot server's sockets could not be opened, in the words an operator is shown.

#include "netboot/boot_sockets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace vexa::netboot {
namespace {

// The expected texts spell this address out, so a change here has to be made in them too.
constexpr Ipv4Address local{192, 168, 1, 1};

// Only the start of each text is compared, because the end can depend on the machine: the path
// after the slash in the setcap command, or the system's own words for an error.
TEST(BootSockets, FailuresAreDescribedWithTheirFix) {
  struct Case {
    // Filled in order with the step that failed, the name shown for the port, its number and the
    // system's error.
    BootSocketsFailure failure;
    std::string expected_start;
  };
  const std::error_code access(EACCES, std::system_category());
  const std::error_code busy(EADDRINUSE, std::system_category());
  // What bind() reports for an address that no interface of the host holds.
  const std::error_code no_address(EADDRNOTAVAIL, std::system_category());
  // An error without wording of its own, which gets the general "cannot open" text.
  const std::error_code other(ENOBUFS, std::system_category());
  // The first row carries no system error at all and must still read like the EADDRNOTAVAIL row:
  // an address that no interface holds is described the same way whether or not a system call
  // reported it.
  const Case cases[] = {
      {{BootResult::bootp_socket, "BOOTP", 67, {}},
       "no interface of this host holds the address 192.168.1.1"},
      {{BootResult::tftp_socket, "TFTP", 69, no_address},
       "no interface of this host holds the address 192.168.1.1"},
#ifdef _WIN32
      {{BootResult::bootp_socket, "BOOTP", 67, access},
       "UDP port 67 (BOOTP) is refused: Windows needs no privilege for it, so another program "
       "holds it"},
#else
      {{BootResult::bootp_socket, "BOOTP", 67, access},
       "UDP port 67 (BOOTP) needs root or CAP_NET_BIND_SERVICE; grant it with: sudo setcap "
       "cap_net_bind_service=+ep /"},
#endif
      {{BootResult::tftp_socket, "TFTP", 1, busy}, "UDP port 1 (TFTP) is held by another program"},
      {{BootResult::trigger_socket, "trigger", 0, other}, "cannot open the trigger socket: "},
  };
  for (const Case& c : cases) {
    const std::string text = describe(c.failure, local);
    EXPECT_TRUE(text.starts_with(c.expected_start)) << text;
  }
}

// A check line shows what was found and, after it, what the technician does about it.
TEST(BootSockets, EachFailureHasItsFixApart) {
  struct Case {
    BootSocketsFailure failure;
    std::string found_start;
    std::string fix_start;
  };
  const std::error_code access(EACCES, std::system_category());
  // Outside Windows, EPERM must lead to the same advice as EACCES.
  const std::error_code not_permitted(EPERM, std::system_category());
  const std::error_code busy(EADDRINUSE, std::system_category());
  const std::error_code no_address(EADDRNOTAVAIL, std::system_category());
  const std::error_code other(ENOBUFS, std::system_category());
  // The trigger row has port 9 here and port 0 in the test above. A real number is named in the
  // text, as "on UDP port 9 (trigger)", while for 0 the port is left out.
  const Case cases[] = {
      {{BootResult::bootp_socket, "BOOTP", 67, {}},
       "no interface of this host holds the address 192.168.1.1",
       "use an address this host holds on the device's network"},
      {{BootResult::tftp_socket, "TFTP", 69, no_address},
       "no interface of this host holds the address 192.168.1.1",
       "use an address this host holds on the device's network"},
#ifdef _WIN32
      {{BootResult::bootp_socket, "BOOTP", 67, access},
       "UDP port 67 (BOOTP) is refused: Windows needs no privilege for it",
       "stop the program that holds it"},
#else
      // The privilege is named once, in the found part; the fix is the command.
      {{BootResult::bootp_socket, "BOOTP", 67, access},
       "UDP port 67 (BOOTP) needs root or CAP_NET_BIND_SERVICE",
       "run as root, or grant it with: sudo setcap cap_net_bind_service=+ep /"},
      {{BootResult::tftp_socket, "TFTP", 69, not_permitted},
       "UDP port 69 (TFTP) needs root or CAP_NET_BIND_SERVICE",
       "run as root, or grant it with: sudo setcap cap_net_bind_service=+ep /"},
#endif
      {{BootResult::tftp_socket, "TFTP", 1, busy},
       "UDP port 1 (TFTP) is held by another program",
       "stop the other BOOTP, DHCP or TFTP server on this host while the device is updated"},
      {{BootResult::trigger_socket, "trigger", 9, other},
       "cannot open the trigger socket on UDP port 9 (trigger): ",
       "free UDP port 9 (trigger) on 192.168.1.1 for the update"},
  };
  for (const Case& c : cases) {
    // finding() splits into two parts what describe() puts in one text.
    const BootSocketsFinding found = finding(c.failure, local);
    EXPECT_TRUE(found.found.starts_with(c.found_start)) << found.found;
    EXPECT_TRUE(found.fix.starts_with(c.fix_start)) << found.fix;
    // Checked on every row, since comparing the start alone would miss a command further along.
    // The command belongs to the fix and would otherwise be shown twice.
    EXPECT_EQ(found.found.find("setcap"), std::string::npos) << found.found;
  }
}

// The test holds a port itself and then has the boot sockets ask for the same one. The holder
// stays open until the test ends, so the port is still taken while the failure is described.
TEST(BootSockets, APortHeldByAnotherSocketNamesItsProgram) {
  const Ipv4Address address = Ipv4Address::loopback();  // the held port is an ephemeral one
  std::error_code error;
  UdpSocket holder = UdpSocket::open(error);
  // Port 0 lets the system pick a free port. If opening failed, the error stops the condition
  // before bind() is tried.
  ASSERT_FALSE(error || holder.bind({address, 0}));
  Endpoint held;
  // Reads back the port the system picked; without it there is nothing to collide with.
  ASSERT_FALSE(holder.local_endpoint(held));

  BootPorts ports;
  ports.bootp = 0;  // any free port: BOOTP's own may be held on a shared machine
  // The same address and port as the holder, so this bind has to fail.
  ports.tftp = held.port;
  BootSocketsFailure failure;
  EXPECT_FALSE(open_boot_sockets(address, ports, failure));
  // BOOTP on any free port gets through, which leaves TFTP as the step reported.
  EXPECT_EQ(failure.result, BootResult::tftp_socket);
#ifdef _WIN32
  // Windows is not asked who holds a port.
  EXPECT_EQ(describe(failure, address),
            "UDP port " + std::to_string(held.port) + " (TFTP) is held by another program");
#else
  // The holder is this very process, so the name and pid expected below are its own. The name is
  // read from /proc because Linux cuts it to 15 characters there, and a longer program name
  // written out here would not match.
  std::string self;
  std::getline(std::ifstream("/proc/self/comm"), self);
  EXPECT_EQ(describe(failure, address), "UDP port " + std::to_string(held.port) +
                                            " (TFTP) is held by another program (" + self +
                                            ", pid " + std::to_string(getpid()) + ")");
  // The fix names the program to stop.
  EXPECT_EQ(finding(failure, address).fix,
            "stop " + self + " (pid " + std::to_string(getpid()) + ") while the device is updated");
#endif
}

}  // namespace
}  // namespace vexa::netboot
