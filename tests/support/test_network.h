#pragma once
// Addresses, MACs and ports for tests on loopback.
//
// Linux answers for the whole of 127.0.0.0/8 on the loopback interface, so each test takes a /24
// of its own, a block: host 127.0.N.1, device 127.0.N.200, MAC 02-00-00-00-00-NN. CTest runs
// every test case as a process of its own, many at once, and the device's ports and the BOOTP
// ports are the same for all of them: two tests on one block would take each other's datagrams.
// So the blocks are handed out from the one table below. Each test program has a range of its
// own, checked at compile time not to overlap another; inside its range it gives each test (or
// each row of a table test) its own index:
//
//   const TestNet net = test_net(Suite::program_command, 3);   // block 50: 127.0.50.x
//
// The device's own ports need root; unprivileged runs move them up (test_port).

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/ipv4_address.h"
#include "platform/mac_address.h"

namespace vexa::testing {

// The programs that open sockets on loopback, one range of blocks each.
enum class Suite : std::uint8_t {
  command_link,            // tests/loopback/command_link_test.cpp
  boot_server,             // tests/loopback/boot_server_test.cpp
  device_connection,       // tests/loopback/device_connection_test.cpp
  program_command,         // tests/loopback/program_command_test.cpp
  boot_server_bench,       // bench/boot_server_bench.cpp (its own fixed 127.0.77.x, 127.0.78.x)
  channel_download,        // tests/loopback/channel_download_test.cpp
  gui_connect,             // tests/gui/gui_connect_test.cpp
  gui_program,             // tests/gui/gui_program_test.cpp
  channel_download_bench,  // bench/channel_download_bench.cpp
  sim_devices,             // tests/loopback/sim_devices_test.cpp
  fleet_command,           // tests/loopback/fleet_command_test.cpp
  sim_boot_loader,         // tests/loopback/sim_boot_loader_test.cpp
  recover_command,         // tests/loopback/recover_command_test.cpp
  gui_recover,             // tests/gui/gui_recover_test.cpp
  gui_screenshots,         // tests/gui/dialog_screenshot.cpp
  gui_fleet_window,        // tests/gui/gui_fleet_window_test.cpp
  syscall_bench,           // bench/syscalls_per_exchange.sh (its own fixed 127.0.194.x)
  quiet_paths,             // tests/loopback/quiet_path_test.cpp
};

struct BlockRange {
  Suite suite;
  std::uint8_t first;  // N of the first 127.0.N.0/24
  std::uint8_t count;
};

// Room is left between the ranges for new tests. Block 0 holds 127.0.0.1, which the host's own
// services use, and is never handed out.
inline constexpr std::array block_table{
    BlockRange{Suite::command_link, 1, 9},              // 1..9
    BlockRange{Suite::boot_server, 10, 21},             // 10..30
    BlockRange{Suite::device_connection, 31, 16},       // 31..46
    BlockRange{Suite::program_command, 47, 16},         // 47..62
    BlockRange{Suite::boot_server_bench, 77, 2},        // 77..78
    BlockRange{Suite::channel_download, 80, 24},        // 80..103
    BlockRange{Suite::gui_connect, 110, 12},            // 110..121
    BlockRange{Suite::gui_program, 130, 12},            // 130..141
    BlockRange{Suite::channel_download_bench, 150, 3},  // 150..152
    BlockRange{Suite::sim_devices, 170, 4},             // 170..173
    BlockRange{Suite::fleet_command, 180, 8},           // 180..187
    BlockRange{Suite::sim_boot_loader, 190, 4},         // 190..193
    BlockRange{Suite::syscall_bench, 194, 1},           // 194
    BlockRange{Suite::quiet_paths, 195, 4},             // 195..198
    BlockRange{Suite::recover_command, 210, 9},         // 210..218
    BlockRange{Suite::gui_recover, 220, 4},             // 220..223
    BlockRange{Suite::gui_screenshots, 224, 1},         // 224
    BlockRange{Suite::gui_fleet_window, 240, 10},       // 240..249
};

constexpr bool blocks_are_apart(const decltype(block_table)& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const BlockRange& a = table[i];
    if (a.first == 0 || a.count == 0 || a.first + a.count > 255) return false;
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      const BlockRange& b = table[j];
      if (a.suite == b.suite) return false;
      if (a.first < b.first + b.count && b.first < a.first + a.count) return false;
    }
  }
  return true;
}
static_assert(blocks_are_apart(block_table),
              "every suite has one range of blocks, inside 1..254 and apart from the others");

// One test's own network and device.
struct TestNet {
  std::uint8_t block = 0;

  constexpr Ipv4Address host() const { return {127, 0, block, 1}; }
  constexpr Ipv4Address device() const { return {127, 0, block, 200}; }
  // A third party on the same network, whose datagrams the host is to drop.
  constexpr Ipv4Address stranger() const { return {127, 0, block, 99}; }
  // Locally administered and unique to the block, so a boot loader answers only its own test's
  // triggers.
  constexpr MacAddress mac() const { return {0x02, 0x00, 0x00, 0x00, 0x00, block}; }

  std::string host_text() const { return host().to_string(); }
  std::string device_text() const { return device().to_string(); }
  // As the operator types it into the MAC field: "02-00-00-00-00-1F".
  std::string mac_text() const {
    char text[18];
    std::snprintf(text, sizeof text, "02-00-00-00-00-%02X", static_cast<unsigned>(block));
    return text;
  }
};

// Block `index` of `suite`'s range. An index past the range is a mistake in the test: a compile
// error where the call is a constant expression, an exception otherwise.
constexpr TestNet test_net(Suite suite, unsigned index) {
  for (const BlockRange& range : block_table) {
    if (range.suite != suite) continue;
    if (index >= range.count) throw std::out_of_range("test_net: index past the suite's blocks");
    return TestNet{static_cast<std::uint8_t>(range.first + index)};
  }
  throw std::out_of_range("test_net: suite missing from the block table");
}

inline bool running_as_root() {
  return geteuid() == 0;
}

inline std::uint16_t test_port(std::uint16_t protocol_port) {
  return running_as_root() ? protocol_port : static_cast<std::uint16_t>(20000 + protocol_port);
}

}  // namespace vexa::testing
