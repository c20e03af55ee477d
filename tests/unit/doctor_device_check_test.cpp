// The doctor's "device" check: the link's answer, and when there is none, the boot loaders heard
// asking for their image.

#include "commands/doctor_device_check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/path_text.h"
#include "platform/shell_word.h"

namespace vexa::commands::doctor_device_check_test {
namespace {

using namespace std::chrono_literals;

// given is the MAC the check is told in most cases; other and third are boards with different
// ones. Those two differ only in their last byte, so a text that swaps them shows 08 where 07
// belongs.
constexpr MacAddress given{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
constexpr MacAddress other{0x02, 0x00, 0x00, 0x00, 0x00, 0x07};
constexpr MacAddress third{0x02, 0x00, 0x00, 0x00, 0x00, 0x08};

// The image recover would serve from here; the fix names it whole.
const std::filesystem::path image = std::filesystem::absolute("fw/VEXAmain.bin");

// The other boards ask from the address they keep; ours has none yet and asks from 0.0.0.0.
ListenReport heard(std::initializer_list<MacAddress> macs) {
  ListenReport result;
  // Marks a search that ran, so heard({}) means that somebody listened and no boot loader asked.
  result.listened = true;
  for (const MacAddress& mac : macs) {
    const Endpoint from{mac == given ? Ipv4Address::any() : Ipv4Address{192, 168, 1, 201}, 68};
    result.boot_loaders.push_back({mac, "stellaris", from, 2, {}, {}});
  }
  return result;
}

// Takes both values as text so that a case can pass the bare word MAC where no single board can be
// named. The local address is written out here and must stay equal to found.local below.
std::string recover(std::string_view mac, std::string_view device) {
  return "vexa-update-cli recover --mac " + std::string(mac) + " --main " +
         shell_word(path_text(image)) + " --device-ip " + std::string(device) +
         " --local-ip 192.168.1.1";
}

TEST(DoctorDeviceCheck, NamesTheBootLoaderThatAsksInsteadOfTheDevice) {
  // A search that could not start: only detail is filled in, and the check quotes it after its own
  // words about the port.
  ListenReport refused;
  refused.detail = "UDP port 67 (BOOTP) is held by another program";
  struct Case {
    const char* name;
    bool answers;
    std::optional<MacAddress> mac;
    // No value means nobody listened, which is worded differently from a report with an empty
    // list.
    std::optional<ListenReport> heard;
    Verdict verdict;
    std::string detail;
    std::string fix;
  };
  const std::string look = "check the device's address and power, and the link above";
  // With other and given both asking, the given MAC wins although it comes second, and the other
  // board goes unmentioned. When two unknown boards ask, neither can be chosen, so the fix says
  // MAC and keeps the device's own address. Without a given MAC, a lone asker is taken as the
  // device and no question about the MAC is raised.
  const Case cases[] = {
      {"answers", true, given, std::nullopt, Verdict::ok, "answers at 192.168.1.200 on UDP port 10",
       ""},
      {"silent, nobody listened", false, given, std::nullopt, Verdict::fail,
       "no answer from 192.168.1.200 on UDP port 10", look},
      {"silent, nobody asked", false, given, heard({}), Verdict::fail,
       "no answer from 192.168.1.200 on UDP port 10, and no boot loader asked for its image "
       "within 4 s",
       look},
      {"silent, the port refused", false, given, refused, Verdict::fail,
       "no answer from 192.168.1.200 on UDP port 10; could not listen for a boot loader on UDP "
       "port 67: UDP port 67 (BOOTP) is held by another program",
       look},
      {"its own boot loader asks", false, given, heard({other, given}), Verdict::fail,
       "no answer on UDP port 10, but a boot loader with MAC 12-34-56-78-9A-BC is asking for its "
       "image",
       recover("12-34-56-78-9A-BC", "192.168.1.200")},
      {"another board's boot loader asks", false, given, heard({other}), Verdict::fail,
       "no answer on UDP port 10, but a boot loader with MAC 02-00-00-00-00-07 is asking, not "
       "12-34-56-78-9A-BC: is the MAC right?",
       "check the MAC printed on the device; if it is that board, " +
           recover("02-00-00-00-00-07", "192.168.1.201")},
      {"two other boards ask", false, given, heard({other, third}), Verdict::fail,
       "no answer on UDP port 10, but boot loaders with MACs 02-00-00-00-00-07, 02-00-00-00-00-08 "
       "are asking, not 12-34-56-78-9A-BC: is the MAC right?",
       "check the MAC printed on the device, then " + recover("MAC", "192.168.1.200")},
      {"no MAC given, one asks", false, std::nullopt, heard({other}), Verdict::fail,
       "no answer on UDP port 10, but a boot loader with MAC 02-00-00-00-00-07 is asking for its "
       "image",
       recover("02-00-00-00-00-07", "192.168.1.201")},
      {"no MAC given, two ask", false, std::nullopt, heard({other, third}), Verdict::fail,
       "no answer on UDP port 10, but boot loaders with MACs 02-00-00-00-00-07, 02-00-00-00-00-08 "
       "are asking for their images",
       recover("MAC", "192.168.1.200") + ", for the MAC printed on the device"},
  };
  for (const Case& c : cases) {
    DeviceFindings found;
    found.device = Ipv4Address{192, 168, 1, 200};
    found.answers = c.answers;
    found.mac = c.mac;
    found.heard = c.heard;
    // Shown in the expected text as "within 4 s"; the two must change together.
    found.wait = 4s;
    found.main_image = image;
    found.local = Ipv4Address{192, 168, 1, 1};
    const Check check = device_check(found);
    EXPECT_EQ(check.name, "device") << c.name;
    EXPECT_EQ(check.verdict, c.verdict) << c.name;
    EXPECT_EQ(check.detail, c.detail) << c.name;
    EXPECT_EQ(check.fix, c.fix) << c.name;
  }
}

}  // namespace
}  // namespace vexa::commands::doctor_device_check_test
