// Connect and Disconnect against the simulated device on loopback, each case on its own block.

#include "commands/device_connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "sim/sim_device.h"
#include "tests/support/recording_events.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_network.h"

namespace vexa::commands {
namespace {

using namespace std::chrono_literals;
using namespace vexa::link;
using vexa::testing::RecordingEvents;
using vexa::testing::Suite;
using vexa::testing::test_net;
using vexa::testing::TestNet;

// This file's blocks: one per test, one per row of a table test.
enum Block : unsigned {
  found_then_disconnected,
  silent,
  answers,  // one per kind of answer: 2..6
  // Steps over the five blocks the answer rows take (2 to 6), so this is 7 and the next is 8. A
  // sixth row in that table needs a larger step here, or it would run on this test's block.
  broadcast = answers + 5,
  no_socket_library,
};

const std::vector<std::string> connected_events{
    "box Device Status|Device Found|information",
    "connection connected",
    "pane 0 Idle....",
    "pane 1 TTD 000.000 sec",
};

// Silence, a refusal, an empty or oversized reply, a failed send and a missing socket library all
// have to end in exactly these two events; only the link's log tells them apart.
const std::vector<std::string> no_device_events{
    "box Device Status|ERR_PGM00 : No Device Found|error",
    "connection no_device",
};

// One simulated device, one host-side link and a recorder of the command's events.
struct Bench {
  explicit Bench(const TestNet& net, sim::LinkFaults faults = {})
      : device(net.device()),
        sim([&] {
          // The faults must be in the options before the simulator is constructed, hence the
          // lambda inside the initializer. `faults` is a by-value parameter, so moving from it
          // leaves the caller's copy intact.
          sim::SimOptions options = vexa::testing::sim_options(net);
          options.link_faults = std::move(faults);
          return options;
        }()),
        link(
            [this](std::string_view line) {
              const std::lock_guard lock(mutex);
              log.emplace_back(line);
            },
            vexa::testing::test_port(device_port)),
        connection(link) {}

  // A press of Connect, looking for the device at `device`.
  ConnectOutcome click() { return connection.toggle(device, display); }

  // Compares whole lines, so an expected string has to carry its trailing newline. Takes the same
  // mutex as the link's callback, so the search never runs while a line is being appended.
  bool logged(std::string_view line) {
    const std::lock_guard lock(mutex);
    return std::find(log.begin(), log.end(), line) != log.end();
  }

  // Declaration order matters: members are built top down and destroyed bottom up. `mutex` and
  // `log` come before `link`, whose callback uses them, and `link` comes before `connection`,
  // which is built on it.
  Ipv4Address device;
  sim::SimDevice sim;
  std::mutex mutex;
  std::vector<std::string> log;
  CommandLink link;
  DeviceConnection connection;
  RecordingEvents display;
};

TEST(DeviceConnection, FindsTheDeviceThenDisconnectsWithoutTraffic) {
  Bench bench(test_net(Suite::device_connection, found_then_disconnected));
  ASSERT_FALSE(bench.sim.start());
  // The count is static, shared by the whole process, so the tests compare against a baseline and
  // not against fixed numbers.
  const int references = SocketLibrary::references();

  EXPECT_EQ(bench.click(), ConnectOutcome::connected);
  EXPECT_EQ(bench.display.events(), connected_events);
  EXPECT_TRUE(bench.connection.connected());
  EXPECT_EQ(SocketLibrary::references(), references + 1);
  EXPECT_TRUE(bench.logged("Bytes received: 6\n"));

  bench.display.clear();
  bench.sim.stop();  // the device is switched off: Disconnect must not need it
  // The same call as before: toggle() disconnects this time because the first click left the
  // connection up.
  EXPECT_EQ(bench.click(), ConnectOutcome::disconnected);
  const std::vector<std::string> disconnected{
      "box Device Status|Device Disconnected|information",
      "connection disconnected",
      "progress 0 0",
      "label 0 ",
      "progress 1 0",
      "label 1 ",
      "progress 2 0",
      "label 2 ",
      "progress 3 0",
      "label 3 ",
      "progress 4 0",
      "label 4 ",
      "pane 0 Not Connected....",
      "pane 1 TTD ---.--- sec",
  };
  EXPECT_EQ(bench.display.events(), disconnected);
  EXPECT_FALSE(bench.link.is_open());
  EXPECT_EQ(SocketLibrary::references(), references);
  // Still the one request from the first click, so Disconnect added none.
  EXPECT_EQ(bench.sim.connect_requests(), 1u);
}

TEST(DeviceConnection, ASilentDeviceIsNotFoundAfterTheFullWait) {
  sim::LinkFaults faults;
  faults.silent = true;
  Bench bench(test_net(Suite::device_connection, silent), faults);
  ASSERT_FALSE(bench.sim.start());
  const int references = SocketLibrary::references();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(bench.click(), ConnectOutcome::no_device);
  // Only a lower bound, since a busy machine may take longer. The timeout is left at its full
  // length for this click, which therefore costs real time.
  EXPECT_GE(std::chrono::steady_clock::now() - started, receive_timeout);
  EXPECT_EQ(bench.display.events(), no_device_events);
  EXPECT_TRUE(bench.logged("recv failed with error: " + std::to_string(ETIMEDOUT) +
                           " (Connection timed out)\n"));
  EXPECT_EQ(SocketLibrary::references(), references);
  EXPECT_FALSE(bench.link.is_open());
  // The next click makes a new attempt.
  bench.display.clear();
  // Shortened only now, after the full wait has been measured.
  bench.link.set_receive_timeout_for_testing(100ms);
  EXPECT_EQ(bench.click(), ConnectOutcome::no_device);
  EXPECT_EQ(bench.sim.connect_requests(), 2u);
}

struct FaultCase {
  const char* name;
  sim::LinkFaults faults;
  bool decoy_first;  // a neighbour on the test's network answers before the device
  ConnectOutcome expected;
  // A bare pointer: the string behind it must outlive the table, which is why `too_long` is a
  // named local in the test.
  const char* log_line;  // a line the link must have written
};

sim::LinkFaults refusing(std::uint8_t byte0) {
  sim::LinkFaults faults;
  faults.refusal = byte0;
  return faults;
}

TEST(DeviceConnection, JudgesEachKindOfAnswer) {
  sim::LinkFaults empty;
  empty.empty_reply = true;
  sim::LinkFaults oversized;
  oversized.oversized_reply = true;
  const std::string too_long =
      "recv failed with error: " + std::to_string(EMSGSIZE) + " (Message too long)\n";
  const FaultCase cases[] = {
      {"refused with 0x00 (an echo)", refusing(0x00), false, ConnectOutcome::no_device,
       "Bytes received: 6\n"},
      {"refused with 0xFE", refusing(0xFE), false, ConnectOutcome::no_device,
       "Bytes received: 6\n"},
      {"stranger first, then the device",
       {},
       true,
       ConnectOutcome::connected,
       "Bytes received: 6\n"},
      {"empty reply", empty, false, ConnectOutcome::no_device, "Connection closed\n"},
      {"65-byte reply", oversized, false, ConnectOutcome::no_device, too_long.c_str()},
  };
  unsigned row = 0;
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The post-increment gives the first row block 2 and the fifth block 6.
    const TestNet net = test_net(Suite::device_connection, answers + row++);
    sim::LinkFaults faults = c.faults;
    // The stranger's address depends on the row's network, so the table can't hold it; it is set
    // on a copy of the row's faults.
    if (c.decoy_first) faults.foreign_first = net.stranger();
    Bench bench(net, faults);
    ASSERT_FALSE(bench.sim.start());
    const int references = SocketLibrary::references();
    EXPECT_EQ(bench.click(), c.expected);
    EXPECT_EQ(bench.display.events(),
              c.expected == ConnectOutcome::connected ? connected_events : no_device_events);
    EXPECT_TRUE(bench.logged(c.log_line));
    // Only a live connection keeps a reference to the socket library; a failed attempt must give
    // its own back.
    const int held = c.expected == ConnectOutcome::connected ? 1 : 0;
    EXPECT_EQ(SocketLibrary::references(), references + held);
  }
}

TEST(DeviceConnection, TheBroadcastAddressIsNeverSentTo) {
  Bench bench(test_net(Suite::device_connection, broadcast));
  // click() reads `device` when called, so replacing it after construction is enough.
  bench.device = Ipv4Address::limited_broadcast();
  bench.link.set_receive_timeout_for_testing(200ms);
  EXPECT_EQ(bench.click(), ConnectOutcome::no_device);
  // Linux refuses a send to the broadcast address with EACCES unless the socket has SO_BROADCAST
  // set.
  EXPECT_TRUE(bench.logged("send failed: " + std::to_string(EACCES) + " (Permission denied)\n"));
  EXPECT_EQ(bench.display.events(), no_device_events);
}

TEST(DeviceConnection, NoSocketLibraryMeansNoRequestAndNoDevice) {
  Bench bench(test_net(Suite::device_connection, no_socket_library));
  ASSERT_FALSE(bench.sim.start());
  const int references = SocketLibrary::references();
  SocketLibrary::fail_starts_for_testing(true);
  EXPECT_EQ(bench.click(), ConnectOutcome::no_device);
  // The switch is static and would outlast this test. The check between the two calls is an
  // EXPECT, which doesn't return early, so the switch is reset even when that check fails.
  SocketLibrary::fail_starts_for_testing(false);
  EXPECT_EQ(bench.display.events(), no_device_events);
  EXPECT_EQ(SocketLibrary::references(), references);
  bench.sim.stop();
  // The simulator was started before the click, so a count of 0 means no request was sent, not
  // that nobody was there to count it.
  EXPECT_EQ(bench.sim.connect_requests(), 0u);
}

}  // namespace
}  // namespace vexa::commands
