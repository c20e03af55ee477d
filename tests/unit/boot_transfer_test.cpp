// The boot server's rules, driven by made-up times: what each datagram, deadline and stop
// request makes the engine send, and when. Nothing here waits.

#include "netboot/boot_transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netboot/bootp.h"
#include "netboot/tftp.h"
#include "tests/support/boot_datagrams.h"

namespace vexa::netboot::boot_transfer_test {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr MacAddress board_mac{0x00, 0x1A, 0xB6, 0x00, 0x00, 0x01};
constexpr Ipv4Address local{192, 168, 1, 1};
constexpr Ipv4Address device{192, 168, 1, 200};
constexpr int device_interface = 3;
const Endpoint board{device, 2001};  // the boot loader's TFTP port

using testing::bootp_request;
using testing::tftp_ack;
using testing::tftp_read_request;

// What one step did, in a line that a table can name: "trigger", "bootp-reply", "error->ip:port",
// "data N", "new-socket", "progress N", "result N", or "" for nothing.
std::string describe(const BootStep& step) {
  std::string text;
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
  if (step.new_data_socket) add("new-socket");
  if (step.send) {
    const BootSend& send = *step.send;
    switch (send.socket) {
      case BootSocket::trigger:
        add("trigger");
        break;
      case BootSocket::bootp:
        add("bootp-reply");
        break;
      case BootSocket::tftp_listen:
        add("error->" + to_string(send.to));
        break;
      case BootSocket::data:
        add("data " + std::to_string(send.bytes[2] << 8 | send.bytes[3]));
        break;
    }
  }
  if (step.progress) add("progress " + std::to_string(*step.progress));
  if (step.result) add("result " + std::to_string(code_of(*step.result)));
  return text;
}

// A transfer started at time 0, driven by times in milliseconds from then.
class Engine {
 public:
  explicit Engine(std::size_t image_size = 100000, milliseconds silence = 30s,
                  milliseconds first_wait = default_first_request_wait,
                  bool wait_until_transfer = false, LogSink log = {})
      : image_(image_size, 0x5A),
        transfer_(rules(silence, first_wait, wait_until_transfer), image_, std::move(log)) {
    last_ = describe(transfer_.start(at(0)));
  }

  static BootRules rules(milliseconds silence, milliseconds first_wait, bool wait_until_transfer) {
    BootRules rules;
    rules.first_request_wait = first_wait;
    rules.wait_until_transfer = wait_until_transfer;
    rules.mac = board_mac;
    rules.local = local;
    rules.device = device;
    rules.interface_index = device_interface;
    rules.silence_limit = silence;
    return rules;
  }
  static BootTime at(milliseconds::rep ms) { return BootTime{} + milliseconds(ms); }

  std::string datagram(long ms, BootSocket socket, const std::vector<std::uint8_t>& bytes,
                       Endpoint from = board, int interface_index = device_interface) {
    const BootStep step = transfer_.on_datagram({socket, from, bytes, interface_index}, at(ms));
    if (step.send) sent_.assign(step.send->bytes.begin(), step.send->bytes.end());
    return last_ = describe(step);
  }
  std::string bootp(long ms) {
    return datagram(ms, BootSocket::bootp, bootp_request(board_mac), {Ipv4Address::any(), 68});
  }
  // The host's side of the link as the server samples it.
  std::string link(long ms, bool usable) {
    return last_ = describe(transfer_.on_local_link(usable, at(ms)));
  }
  std::string rrq(long ms) { return datagram(ms, BootSocket::tftp_listen, tftp_read_request); }
  std::string ack_of(long ms, std::uint16_t block) {
    return datagram(ms, BootSocket::data, tftp_ack(block));
  }
  // Calls the engine whenever its deadline falls within (from, to], as the server's loop does.
  std::vector<std::string> run_until(long to) {
    std::vector<std::string> steps;
    for (int guard = 0; guard < 1000 && transfer_.deadline() <= at(to); ++guard) {
      const BootTime when = transfer_.deadline();
      const BootStep step = transfer_.on_deadline(when);
      if (step.send) sent_.assign(step.send->bytes.begin(), step.send->bytes.end());
      steps.push_back(std::to_string((when - at(0)) / 1ms) + ": " + describe(step));
    }
    return steps;
  }
  // Serves blocks 1..n (from a read request at `ms`) with an ACK 1 ms after each.
  void serve_blocks(long ms, std::uint16_t last) {
    rrq(ms);
    for (std::uint16_t block = 1; block <= last; ++block)
      ack_of(ms + block, block);
  }

  BootTransfer& transfer() { return transfer_; }
  const std::string& last() const { return last_; }
  const std::vector<std::uint8_t>& sent() const { return sent_; }

 private:
  std::vector<std::uint8_t> image_;
  BootTransfer transfer_;
  std::string last_;
  std::vector<std::uint8_t> sent_;
};

TEST(BootTransfer, TheRunOpensWithATriggerAndGivesUpOneWaitLaterWithASecond) {
  Engine engine;
  EXPECT_EQ(engine.last(), "trigger");
  EXPECT_EQ(engine.transfer().deadline(), Engine::at(500));
  EXPECT_EQ(describe(engine.transfer().on_deadline(Engine::at(499))), "");
  EXPECT_EQ(engine.run_until(10000), std::vector<std::string>{"500: trigger result 5"});
  EXPECT_EQ(engine.transfer().end(), BootEnd::gave_up);
}

TEST(BootTransfer, DatagramsThatAreNotTheBootLoaderNeverPostponeTheGiveUp) {
  // DHCP chatter, requests for other boards and requests on another interface every 200 ms.
  Engine engine;
  EXPECT_EQ(engine.datagram(100, BootSocket::bootp, bootp_request({1, 2, 3, 4, 5, 6})), "");
  EXPECT_EQ(engine.datagram(200, BootSocket::bootp, bootp_request(board_mac, "pxe")), "");
  EXPECT_EQ(engine.datagram(300, BootSocket::bootp, bootp_request(board_mac),
                            {Ipv4Address::any(), 68}, device_interface + 1),
            "");
  EXPECT_EQ(engine.datagram(400, BootSocket::tftp_listen, tftp_read_request, {local, 4000}), "");
  EXPECT_EQ(engine.run_until(10000), std::vector<std::string>{"500: trigger result 5"});
}

TEST(BootTransfer, TheBootLoaderHeardByBootpOrByAReadRequestEndsTheGiveUpRule) {
  for (const bool by_read_request : {false, true}) {
    SCOPED_TRACE(by_read_request);
    Engine engine(1000, 2s);
    if (by_read_request) {
      EXPECT_EQ(engine.rrq(100), "new-socket data 1");
      // Only the resend rule and then the silence limit remain.
      EXPECT_EQ(engine.run_until(2200),
                (std::vector<std::string>{"1100: data 1", "2100: result 6"}));
    } else {
      EXPECT_EQ(engine.bootp(100), "bootp-reply");
      EXPECT_EQ(engine.run_until(2200), std::vector<std::string>{"2100: result 6"});
    }
    EXPECT_EQ(engine.transfer().end(), BootEnd::fell_silent);
  }
}

// A board left in its boot loader asks on its own every few seconds, so its recovery waits far
// longer for the first request than a triggered application takes to restart: the wait, not the
// silence limit, bounds the time before the boot loader is heard, and the silence limit takes
// over once it has been.
TEST(BootTransfer, TheFirstRequestWaitAloneBoundsTheTimeBeforeTheBootLoaderIsHeard) {
  struct Row {
    const char* name;
    milliseconds first_wait;
    long bootp_at;  // when the board's request comes; negative: never
    std::vector<std::string> deadlines;
    BootEnd end;
  };
  const std::vector<Row> rows{
      {"a triggered application restarts",
       default_first_request_wait,
       -1,
       {"500: trigger result 5"},
       BootEnd::gave_up},
      {"nobody asks within the longer wait",
       300s,
       -1,
       {"300000: trigger result 5"},
       BootEnd::gave_up},
      {"the boot loader asks late", 300s, 299000, {"301000: result 6"}, BootEnd::fell_silent},
      {"the boot loader asks at once", 300s, 10, {"2010: result 6"}, BootEnd::fell_silent},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Engine engine(1000, 2s, row.first_wait);
    EXPECT_EQ(engine.transfer().deadline(), Engine::at(row.first_wait.count()));
    // A third party's chatter long before never moves the deadline.
    EXPECT_EQ(engine.datagram(5, BootSocket::bootp, bootp_request({1, 2, 3, 4, 5, 6})), "");
    if (row.bootp_at >= 0) {
      EXPECT_EQ(engine.run_until(row.bootp_at), std::vector<std::string>{});
      EXPECT_EQ(engine.bootp(row.bootp_at), "bootp-reply");
    }
    EXPECT_EQ(engine.run_until(400000), row.deadlines);
    EXPECT_EQ(engine.transfer().end(), row.end);
  }
}

TEST(BootTransfer, TheBootpReplyIsTheRequestTurnedAroundToTheLimitedBroadcast) {
  Engine engine;
  std::vector<std::uint8_t> request = bootp_request(board_mac, "TiVa");
  request[bootp::xid] = 0x42;
  request.resize(200);  // a short request is answered as if zeros followed it
  const BootStep step = engine.transfer().on_datagram(
      {BootSocket::bootp, {Ipv4Address::any(), 68}, request, device_interface}, Engine::at(10));
  ASSERT_TRUE(step.send);
  EXPECT_EQ(step.send->to, (Endpoint{Ipv4Address::limited_broadcast(), 68}));
  const auto reply = step.send->bytes;
  ASSERT_EQ(reply.size(), bootp::message_size);
  EXPECT_EQ(reply[bootp::op], bootp::boot_reply);
  EXPECT_EQ(reply[bootp::xid], 0x42);
  EXPECT_EQ(reply[bootp::yiaddr + 3], 200);
  EXPECT_EQ(reply[bootp::siaddr + 3], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data() + bootp::file)), "firmware.bin");
  EXPECT_EQ(reply[bootp::vend + 10], 0);  // past the short request: zeros, never stale bytes
}

TEST(BootTransfer, ABlockIsSentAgainOneSecondAfterItsLastSendingAndNotBefore) {
  Engine engine;
  engine.bootp(10);
  EXPECT_EQ(engine.rrq(100), "new-socket data 1");
  EXPECT_EQ(engine.ack_of(150, 1), "data 2 progress 0");
  // Chatter every 200 ms: foreign BOOTP, a stranger's ACK, an ACK from another port, a repeated
  // ACK of block 1, an ACK of a block not yet sent. None of it is the ACK of block 2.
  EXPECT_EQ(engine.datagram(350, BootSocket::bootp, bootp_request({9, 9, 9, 9, 9, 9})), "");
  EXPECT_EQ(engine.datagram(550, BootSocket::data, tftp_ack(2), {local, 2001}), "");
  EXPECT_EQ(engine.datagram(750, BootSocket::data, tftp_ack(2), {device, 2002}), "");
  EXPECT_EQ(engine.ack_of(950, 1), "");
  EXPECT_EQ(engine.ack_of(1000, 3), "");
  EXPECT_EQ(describe(engine.transfer().on_deadline(Engine::at(1149))), "");
  EXPECT_EQ(engine.run_until(3200),
            (std::vector<std::string>{"1150: data 2", "2150: data 2", "3150: data 2"}));
  EXPECT_EQ(engine.transfer().resent_blocks(), 3u);
  // The block's ACK at last: the next block leaves, and its own second starts then.
  EXPECT_EQ(engine.ack_of(3300, 2), "data 3 progress 1");
  EXPECT_EQ(engine.transfer().deadline(), Engine::at(4300));
}

TEST(BootTransfer, TheResentBlockCarriesTheSameNumberAndBytes) {
  Engine engine(1000);
  engine.rrq(0);
  engine.ack_of(1, 1);
  const std::vector<std::uint8_t> first = engine.sent();
  ASSERT_EQ(first.size(), tftp::header_size + 488);
  engine.bootp(2);  // the packet buffer is used for the reply in between
  engine.run_until(1001);
  EXPECT_EQ(engine.sent(), first);
}

TEST(BootTransfer, ProgressAndSuccessComeOnlyWithTheLastBlocksAck) {
  struct Case {
    std::size_t size;
    std::vector<std::string> acks;  // what each ACK in turn brings
  };
  const Case cases[] = {
      {1000, {"data 2 progress 51", "progress 102 result 0"}},
      {1024, {"data 2 progress 50", "data 3 progress 100", "progress 150 result 0"}},
      {0, {"progress 100 result 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Engine engine(c.size);
    engine.rrq(0);
    for (std::size_t i = 0; i < c.acks.size(); ++i) {
      EXPECT_FALSE(engine.transfer().finished());
      EXPECT_EQ(engine.ack_of(static_cast<long>(i + 1), static_cast<std::uint16_t>(i + 1)),
                c.acks[i]);
      EXPECT_EQ(engine.transfer().acknowledged_blocks(), i + 1);
    }
    EXPECT_EQ(engine.transfer().result(), BootResult::ok);
    EXPECT_EQ(engine.ack_of(100, static_cast<std::uint16_t>(c.acks.size())), "");
  }
}

TEST(BootTransfer, ReadRequestsAreServedToTheDeviceAloneAndRestartTheTransfer) {
  Engine engine;
  engine.bootp(0);
  const Endpoint stranger{{192, 168, 1, 77}, 3000};
  EXPECT_EQ(engine.datagram(10, BootSocket::tftp_listen, tftp_read_request, stranger), "");
  EXPECT_FALSE(engine.transfer().transferring());
  engine.serve_blocks(20, 5);
  EXPECT_EQ(engine.transfer().block(), 6u);
  EXPECT_EQ(engine.transfer().acknowledged_blocks(), 5u);
  EXPECT_EQ(engine.rrq(100), "new-socket data 1");
  EXPECT_EQ(engine.transfer().acknowledged_blocks(), 0u);  // the image starts again
  EXPECT_EQ(engine.ack_of(101, 1), "data 2 progress 0");
  EXPECT_EQ(engine.transfer().acknowledged_blocks(), 1u);
}

TEST(BootTransfer, AnythingButAReadRequestOnPort69DrawsTheErrorPacketAndChangesNothing) {
  Engine engine;
  engine.bootp(0);
  engine.serve_blocks(10, 3);
  const Endpoint sender{{192, 168, 1, 77}, 3000};
  const std::vector<std::vector<std::uint8_t>> datagrams = {{0, 2, 'x', 0}, tftp_ack(4), {}, {0}};
  for (const auto& datagram : datagrams) {
    EXPECT_EQ(engine.datagram(20, BootSocket::tftp_listen, datagram, sender),
              "error->192.168.1.77:3000");
    EXPECT_EQ(engine.sent(),
              std::vector<std::uint8_t>(tftp::rrq_only_error.begin(), tftp::rrq_only_error.end()));
  }
  EXPECT_EQ(engine.transfer().deadline(), Engine::at(13 + 1000));
  EXPECT_EQ(engine.ack_of(30, 4), "data 5 progress 2");
}

TEST(BootTransfer, TheSilenceLimitRunsFromTheLastAcceptedDatagram) {
  Engine engine(100000, 5s);
  engine.bootp(100);
  engine.serve_blocks(200, 2);  // last accepted: the ACK of block 2 at 202 ms
  // The board goes quiet; block 3 is sent again every second, and ignored datagrams do not
  // count as hearing from it.
  for (long t = 300; t < 6000; t += 200)
    engine.ack_of(t, 2);
  const std::vector<std::string> steps = engine.run_until(10000);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), "5202: result 6");
  EXPECT_EQ(steps.size(), 5u);  // block 3 sent again at 1202, 2202, 3202 and 4202 ms
  EXPECT_EQ(engine.transfer().end(), BootEnd::fell_silent);
}

TEST(BootTransfer, AStopRequestSendsNothingMoreAndEndsWithSixInEveryPhase) {
  struct Case {
    const char* phase;
    void (*before)(Engine&);
  };
  const Case cases[] = {
      {"waiting for BOOTP", [](Engine&) {}},
      {"addressed", [](Engine& e) { e.bootp(10); }},
      {"transferring", [](Engine& e) { e.serve_blocks(10, 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    Engine engine;
    c.before(engine);
    EXPECT_EQ(describe(engine.transfer().on_stop()), "result 6");
    EXPECT_EQ(engine.transfer().end(), BootEnd::stopped);
    EXPECT_EQ(engine.run_until(60000), std::vector<std::string>{});
    EXPECT_EQ(engine.bootp(100), "");
  }
  // After the last ACK a stop changes nothing: the image was served.
  Engine done(0);
  done.serve_blocks(0, 1);
  EXPECT_EQ(describe(done.transfer().on_stop()), "");
  EXPECT_EQ(done.transfer().result(), BootResult::ok);
}

TEST(BootTransfer, AReadRequestWithoutADataSocketLeavesNoTransferToResend) {
  Engine engine;
  engine.rrq(10);
  engine.transfer().on_data_socket_failed();
  EXPECT_FALSE(engine.transfer().transferring());
  EXPECT_EQ(engine.ack_of(20, 1), "");
  EXPECT_EQ(engine.run_until(29000), std::vector<std::string>{});
  EXPECT_EQ(engine.rrq(29500), "new-socket data 1");
}

// Recover's rules: a board left in its boot loader asks by BOOTP again and again whatever became
// of the reply, so its requests are answered but never count as life. The wait (5 s here) bounds
// the run until a read request starts the transfer, the silence limit (2 s) after that.
TEST(BootTransfer, RecoverIsBoundedByItsWaitUntilTheTransferAndBySilenceAfter) {
  const struct {
    const char* title;
    void (*before)(Engine&);
    std::vector<std::string> steps;  // the deadlines that came within 10 s
    BootEnd end;
  } rows[] = {
      {"nobody asks: the trigger once more, result 5",
       [](Engine&) {},
       {"5000: trigger result 5"},
       BootEnd::gave_up},
      {"answered, asking again and again, never reading: result 6 at the wait's end",
       [](Engine& e) {
         for (long t = 100; t < 10000; t += 700)
           e.bootp(t);
       },
       {"5000: result 6"},
       BootEnd::fell_silent},
      {"a transfer under way, then only BOOTP: the silence limit from the last ACK",
       [](Engine& e) {
         e.bootp(100);
         e.serve_blocks(200, 1);  // last accepted: the ACK of block 1 at 201 ms
         e.bootp(1500);
         e.bootp(2100);
       },
       {"1201: data 2", "2201: result 6"},
       BootEnd::fell_silent},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    Engine engine(100000, 2s, 5s, true);
    row.before(engine);
    EXPECT_EQ(engine.run_until(10000), row.steps);
    EXPECT_EQ(engine.transfer().end(), row.end);
  }
}

// A read request from another address than the one Recover was told is named at once, and the
// first one is kept for the reason.
TEST(BootTransfer, RecoverNamesAReadRequestFromAnotherAddressAtOnce) {
  std::vector<std::string> lines;
  Engine engine(100000, 2s, 5s, true,
                [&lines](std::string_view line) { lines.emplace_back(line); });
  engine.bootp(100);
  EXPECT_EQ(engine.datagram(200, BootSocket::tftp_listen, tftp_read_request,
                            {Ipv4Address{192, 168, 1, 201}, 2001}),
            "");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(),
            "boot server: read request from 192.168.1.201 ignored: is --device-ip right?\n");
  EXPECT_EQ(engine.transfer().foreign_read_request(), (Ipv4Address{192, 168, 1, 201}));
  EXPECT_EQ(engine.run_until(10000), (std::vector<std::string>{"5000: result 6"}));
}

// A board that restarts on the trigger may take the host's carrier with it (a direct cable), and
// its boot loader asks only once the link is back: the wait is held while the link is down, and
// starts afresh, with the trigger once more, when it is back.
TEST(BootTransfer, ALinkDownAfterTheTriggerHoldsTheWaitAndItsReturnTriggersAgain) {
  Engine engine(1000);
  EXPECT_EQ(engine.link(100, false), "");
  EXPECT_EQ(engine.run_until(1999), std::vector<std::string>{});  // no give-up at 500 ms
  EXPECT_EQ(engine.link(2000, true), "trigger");
  EXPECT_EQ(engine.transfer().deadline(), Engine::at(2500));
  EXPECT_EQ(engine.bootp(2100), "bootp-reply");
  EXPECT_EQ(engine.rrq(2200), "new-socket data 1");
  EXPECT_EQ(engine.ack_of(2201, 1), "data 2 progress 51");
  EXPECT_EQ(engine.ack_of(2202, 2), "progress 102 result 0");
  EXPECT_EQ(engine.transfer().end(), BootEnd::last_ack);
}

// However the link flaps, the run ends by the silence limit (30 s here) after the first trigger,
// or by the first-request wait when that is longer (Recover's); a flap once the boot loader has
// been heard sends nothing and moves no deadline.
TEST(BootTransfer, FlapsOfTheLocalLinkNeverOutlastTheSilenceLimit) {
  const struct {
    const char* title;
    milliseconds first_wait;
    bool recover;
    void (*events)(Engine&);
    std::vector<std::string> steps;  // the deadlines that came within 40 s
    BootEnd end;
  } rows[] = {
      {"down and never back: result 5 at the limit, no trigger into a dead link",
       default_first_request_wait,
       false,
       [](Engine& e) { e.link(100, false); },
       {"30000: result 5"},
       BootEnd::gave_up},
      {"back, and nobody asks: the trigger once more at the end of a fresh wait",
       default_first_request_wait,
       false,
       [](Engine& e) {
         e.link(100, false);
         e.link(3000, true);
       },
       {"3500: trigger result 5"},
       BootEnd::gave_up},
      {"back just before the limit: the fresh wait is cut at the limit",
       default_first_request_wait,
       false,
       [](Engine& e) {
         e.link(100, false);
         e.link(29800, true);
       },
       {"30000: trigger result 5"},
       BootEnd::gave_up},
      {"down again and again, never long enough to give up",
       default_first_request_wait,
       false,
       [](Engine& e) {
         std::vector<std::string> ends;
         for (long t = 0; t < 40000; t += 1000) {
           // Down for 600 ms, then up for less than a fresh wait.
           for (long when : {t + 100, t + 700}) {
             for (const std::string& step : e.run_until(when))
               ends.push_back(step);
             e.link(when, when == t + 700);
           }
         }
         EXPECT_EQ(ends, std::vector<std::string>{"30000: trigger result 5"});
       },
       {},
       BootEnd::gave_up},
      {"recover: a flap within its wait triggers again, the wait still bounds it",
       40s,
       true,
       [](Engine& e) {
         e.link(100, false);
         e.link(20000, true);
       },
       {"40000: trigger result 5"},
       BootEnd::gave_up},
      {"a drop during the transfer changes nothing",
       default_first_request_wait,
       false,
       [](Engine& e) {
         e.bootp(100);
         e.rrq(200);
         e.link(300, false);
         e.link(1000, true);
       },
       {"1200: data 1", "2200: data 1", "30200: result 6"},
       BootEnd::fell_silent},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    Engine engine(100000, 30s, row.first_wait, row.recover);
    row.events(engine);
    std::vector<std::string> steps = engine.run_until(40000);
    // Between resends only the first two and the end matter here.
    if (steps.size() > 3) steps.erase(steps.begin() + 2, steps.end() - 1);
    EXPECT_EQ(steps, row.steps);
    EXPECT_EQ(engine.transfer().end(), row.end);
  }
}

}  // namespace
}  // namespace vexa::netboot::boot_transfer_test
