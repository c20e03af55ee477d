// Several boards booted through one set of sockets, driven by made-up times: a model of each
// board's boot loader answers what the engine sends, with losses and strangers mixed in, and
// every board must end with its own image intact. Nothing here waits.

#include "netboot/boot_sessions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <queue>
#include <string>
#include <vector>

#include "netboot/bootp.h"
#include "netboot/tftp.h"
#include "tests/support/boot_datagrams.h"

namespace vexa::netboot::boot_sessions_test {
namespace {

using namespace std::chrono_literals;

constexpr Ipv4Address local{192, 168, 1, 1};
constexpr Ipv4Address stranger{192, 168, 1, 99};
constexpr int interface_index = 3;
const BootTime t0 = BootTime{} + 1h;

using testing::bootp_request;
using testing::tftp_ack;
using testing::tftp_read_request;

std::vector<std::uint8_t> image_of(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i)
    image[i] = static_cast<std::uint8_t>(seed + i * 7);
  return image;
}

// A board's boot loader as the server meets it: BOOTP on its trigger, a read request on the
// reply, an ACK for every DATA, with the losses a test asks for.
struct Loader {
  SessionId session = 0;
  MacAddress mac{};
  Ipv4Address address;
  std::uint16_t port = 2000;  // its TFTP port
  std::uint32_t drop_data_block = 0;
  std::uint32_t drop_ack_block = 0;
  bool silent_after_bootp = false;

  std::vector<std::uint8_t> received;
  std::uint32_t next_block = 1;
  bool complete = false;
};

// Datagrams in flight take 1 ms each way; the engine's deadlines are met when nothing is in
// flight before them.
class Network {
 public:
  explicit Network(std::vector<Loader> loaders)
      : sessions_({local, interface_index, trigger_port}), loaders_(std::move(loaders)) {}

  void add(std::size_t loader, const std::vector<std::uint8_t>& image, BootTime now,
           std::chrono::milliseconds silence_limit = 30s) {
    Loader& board = loaders_[loader];
    const auto step =
        sessions_.add(board.session, {board.mac, board.address, silence_limit}, image, now);
    ASSERT_TRUE(step.has_value());
    dispatch(*step, now);
  }

  // A datagram for the engine, `delay` from now.
  void to_engine(BootSocket socket, Endpoint from, std::vector<std::uint8_t> bytes, BootTime at,
                 std::optional<SessionId> data_owner = std::nullopt) {
    events_.push({at, sequence_++, socket, from, std::move(bytes), data_owner});
  }

  // Runs until every board has ended, at most `limit` of made-up time.
  void run(BootTime until) {
    for (int step = 0; step < 100000; ++step) {
      const BootTime deadline = sessions_.deadline();
      const BootTime next_event = events_.empty() ? BootTime::max() : events_.top().at;
      if (std::min(deadline, next_event) > until) return;
      if (next_event <= deadline) {
        const Event event = events_.top();
        events_.pop();
        BootArrival arrival{event.socket, event.from, event.bytes, interface_index};
        dispatch(sessions_.on_datagram(arrival, event.data_owner, event.at), event.at);
      } else {
        for (const SessionStep& step_done : sessions_.on_deadline(deadline)) {
          dispatch(step_done, deadline);
        }
      }
    }
    FAIL() << "the run did not settle";
  }

  const BootTransfer& transfer(std::size_t loader) const {
    return *sessions_.find(loaders_[loader].session);
  }
  const Loader& loader(std::size_t index) const { return loaders_[index]; }
  BootSessions& sessions() { return sessions_; }
  const std::vector<Endpoint>& sent_to_strangers() const { return strangers_; }

 private:
  struct Event {
    BootTime at;
    unsigned sequence;
    BootSocket socket;
    Endpoint from;
    std::vector<std::uint8_t> bytes;
    std::optional<SessionId> data_owner;
    bool operator>(const Event& other) const {
      return std::tie(at, sequence) > std::tie(other.at, other.sequence);
    }
  };

  void dispatch(const SessionStep& done, BootTime now) {
    if (!done.step.send) return;
    const BootSend& send = *done.step.send;
    const std::vector<std::uint8_t> bytes(send.bytes.begin(), send.bytes.end());
    const BootTime at = now + 1ms;
    bool delivered = false;
    for (Loader& board : loaders_) {
      if (send.socket == BootSocket::trigger) {
        const MagicPacket trigger = magic_packet(boot_trigger_preamble, board.mac);
        if (std::equal(trigger.begin(), trigger.end(), bytes.begin(), bytes.end())) {
          to_engine(BootSocket::bootp, {Ipv4Address::any(), bootp::client_port},
                    bootp_request(board.mac), at);
          delivered = true;
        }
      } else if (send.socket == BootSocket::bootp) {
        // A broadcast: every board hears it and takes only the reply to its own MAC.
        if (std::equal(board.mac.begin(), board.mac.end(), bytes.begin() + bootp::chaddr) &&
            !board.silent_after_bootp) {
          to_engine(BootSocket::tftp_listen, {board.address, board.port}, tftp_read_request, at);
          delivered = true;
        }
      } else if (send.socket == BootSocket::data && send.to.address == board.address) {
        EXPECT_EQ(done.session, board.session) << "DATA sent by another board's session";
        on_data(board, bytes, at);
        delivered = true;
      }
    }
    if (!delivered && send.to.address == stranger) strangers_.push_back(send.to);
  }

  void on_data(Loader& board, const std::vector<std::uint8_t>& bytes, BootTime at) {
    const auto block = static_cast<std::uint32_t>((bytes[2] << 8) | bytes[3]);
    if (block == board.drop_data_block) {
      board.drop_data_block = 0;  // only its first arrival is lost
      return;
    }
    if (block == board.next_block) {
      board.received.insert(board.received.end(), bytes.begin() + tftp::header_size, bytes.end());
      ++board.next_block;
      if (bytes.size() - tftp::header_size < tftp::block_size) board.complete = true;
    }
    if (block == board.drop_ack_block) {
      board.drop_ack_block = 0;
      return;
    }
    to_engine(BootSocket::data, {board.address, board.port}, tftp_ack(block), at, board.session);
  }

  BootSessions sessions_;
  std::vector<Loader> loaders_;
  std::priority_queue<Event, std::vector<Event>, std::greater<>> events_;
  unsigned sequence_ = 0;
  std::vector<Endpoint> strangers_;
};

Loader board(SessionId session, std::uint8_t last) {
  Loader loader;
  loader.session = session;
  loader.mac = {0x02, 0, 0, 0, 0, last};
  loader.address = {192, 168, 1, static_cast<std::uint8_t>(200 + last)};
  loader.port = static_cast<std::uint16_t>(2000 + last);
  return loader;
}

TEST(BootSessions, InterleavedBoardsWithLossAndStrangersEachGetTheirOwnImage) {
  std::vector<Loader> loaders{board(11, 1), board(12, 2), board(13, 3)};
  loaders[0].drop_data_block = 2;  // a DATA lost on the way
  loaders[1].drop_ack_block = 3;   // an ACK lost on the way back
  Network network(loaders);
  const std::vector<std::vector<std::uint8_t>> images{image_of(5000, 1), image_of(1536, 2),
                                                      image_of(0, 3)};
  network.add(0, images[0], t0);
  network.add(1, images[1], t0 + 2ms);
  network.add(2, images[2], t0 + 3ms);
  // Strangers, while all three are running: a BOOTP request for a MAC nobody boots, a read
  // request and an ACK from an address that is no board's, and a write request.
  network.to_engine(BootSocket::bootp, {Ipv4Address::any(), 68}, bootp_request({2, 0, 0, 0, 0, 9}),
                    t0 + 1ms);
  network.to_engine(BootSocket::tftp_listen, {stranger, 3000}, tftp_read_request, t0 + 4ms);
  network.to_engine(BootSocket::data, {stranger, 3000}, tftp_ack(1), t0 + 5ms, SessionId{11});
  network.to_engine(BootSocket::tftp_listen, {stranger, 3001}, {0, 2, 'x', 0, 'o', 0}, t0 + 6ms);

  network.run(t0 + 60s);

  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE("board " + std::to_string(i));
    EXPECT_EQ(network.transfer(i).end(), BootEnd::last_ack);
    EXPECT_TRUE(network.loader(i).complete);
    EXPECT_EQ(network.loader(i).received, images[i]);
  }
  EXPECT_EQ(network.transfer(0).resent_blocks(), 1u);
  EXPECT_EQ(network.transfer(1).resent_blocks(), 1u);
  EXPECT_EQ(network.transfer(2).resent_blocks(), 0u);
  // Only the write request was answered (with an ERROR); the stranger's read request was not.
  ASSERT_EQ(network.sent_to_strangers().size(), 1u);
  EXPECT_EQ(network.sent_to_strangers()[0], (Endpoint{stranger, 3001}));
}

TEST(BootSessions, ABoardThatFallsSilentNeverHoldsUpTheOthers) {
  std::vector<Loader> loaders{board(21, 1), board(22, 2), board(23, 3)};
  loaders[1].silent_after_bootp = true;
  Network network(loaders);
  const auto image = image_of(20000, 5);
  for (std::size_t i = 0; i < loaders.size(); ++i)
    network.add(i, image, t0, 3s);

  network.run(t0 + 2s);  // before the silent board's limit
  EXPECT_EQ(network.transfer(0).end(), BootEnd::last_ack);
  EXPECT_EQ(network.transfer(2).end(), BootEnd::last_ack);
  EXPECT_EQ(network.transfer(1).end(), BootEnd::running);

  network.run(t0 + 10s);
  EXPECT_EQ(network.transfer(1).end(), BootEnd::fell_silent);
  EXPECT_EQ(network.loader(0).received, image);
  EXPECT_EQ(network.loader(2).received, image);
}

TEST(BootSessions, RoutingRefusesClashesAndAnswersNoUnknownBoard) {
  BootSessions sessions({local, interface_index, trigger_port});
  const std::vector<std::uint8_t> image = image_of(100, 0);
  const Loader a = board(1, 1);
  std::vector<std::string> log;
  ASSERT_TRUE(sessions.add(1, {a.mac, a.address}, image, t0,
                           [&log](std::string_view line) { log.emplace_back(line); }));
  // The same MAC, the same address, the same id: their datagrams could not be told apart.
  EXPECT_FALSE(sessions.add(2, {a.mac, {192, 168, 1, 250}}, image, t0));
  EXPECT_FALSE(sessions.add(2, {{2, 0, 0, 0, 0, 7}, a.address}, image, t0));
  EXPECT_FALSE(sessions.add(1, {{2, 0, 0, 0, 0, 7}, {192, 168, 1, 250}}, image, t0));

  const BootTime deadline = sessions.deadline();
  struct Case {
    const char* what;
    BootSocket socket;
    Endpoint from;
    std::vector<std::uint8_t> bytes;
    bool answered;  // with an ERROR that belongs to no board
  };
  const std::vector<Case> cases{
      {"BOOTP for another MAC", BootSocket::bootp, {}, bootp_request({2, 0, 0, 0, 0, 8}), false},
      {"BOOTP cut before chaddr", BootSocket::bootp, {}, {1, 1, 6}, false},
      {"read request from no board",
       BootSocket::tftp_listen,
       {stranger, 1},
       tftp_read_request,
       false},
      {"write request from no board", BootSocket::tftp_listen, {stranger, 1}, {0, 2, 0}, true},
      {"ACK on no board's socket", BootSocket::data, {a.address, a.port}, tftp_ack(1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SessionStep step = sessions.on_datagram({c.socket, c.from, c.bytes, interface_index},
                                                  std::nullopt, t0 + 100ms);
    EXPECT_FALSE(step.session.has_value());
    EXPECT_EQ(step.step.send.has_value(), c.answered);
    EXPECT_EQ(sessions.deadline(), deadline);
  }
  // The read request nobody was served is in the running board's log, as a board booted alone
  // has always said.
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "boot server: read request from 192.168.1.99:1 ignored: not the device\n"),
            log.end());
  sessions.remove(1);
  EXPECT_EQ(sessions.size(), 0u);
  EXPECT_TRUE(sessions.add(2, {a.mac, a.address}, image, t0));
}

// A boot loader's request under a MAC no board was given is answered by nobody, but a board
// still waiting for its own boot loader keeps it (the first one): it is how a mistyped MAC is
// told from a device that never asked. Requests that are no boot loader's, or that came in on
// another interface, are not kept; a board that has heard its own keeps nothing.
TEST(BootSessions, ABoardWaitingKeepsTheFirstBootLoaderOfAnotherMac) {
  BootSessions sessions({local, interface_index, trigger_port});
  const std::vector<std::uint8_t> image = image_of(100, 0);
  const Loader waiting = board(1, 1);
  const Loader heard = board(2, 2);
  ASSERT_TRUE(sessions.add(waiting.session, {waiting.mac, waiting.address}, image, t0));
  ASSERT_TRUE(sessions.add(heard.session, {heard.mac, heard.address}, image, t0));
  const SessionStep answered = sessions.on_datagram({BootSocket::bootp,
                                                     {Ipv4Address::any(), bootp::client_port},
                                                     bootp_request(heard.mac),
                                                     interface_index},
                                                    std::nullopt, t0 + 10ms);
  ASSERT_TRUE(answered.step.send);

  std::vector<std::uint8_t> dhcp = bootp_request({2, 0, 0, 0, 0, 8});
  std::fill_n(dhcp.begin() + bootp::sname, bootp::sname_size, std::uint8_t{0});
  std::vector<std::uint8_t> tiva = bootp_request({2, 0, 0, 0, 0, 7});
  std::fill_n(tiva.begin() + bootp::sname, bootp::sname_size, std::uint8_t{0});
  const std::string_view tiva_name = "TIVA";
  std::copy(tiva_name.begin(), tiva_name.end(), tiva.begin() + bootp::sname);
  struct Arrival {
    std::vector<std::uint8_t> bytes;
    int interface;
  };
  const Arrival arrivals[] = {
      {dhcp, interface_index},                                   // no boot loader's server name
      {bootp_request({2, 0, 0, 0, 0, 9}), interface_index + 1},  // another network
      {tiva, interface_index},                                   // kept
      {bootp_request({2, 0, 0, 0, 0, 10}), interface_index},     // later: the first stays
  };
  for (const Arrival& arrival : arrivals) {
    const SessionStep step = sessions.on_datagram({BootSocket::bootp,
                                                   {Ipv4Address::any(), bootp::client_port},
                                                   arrival.bytes,
                                                   arrival.interface},
                                                  std::nullopt, t0 + 100ms);
    EXPECT_FALSE(step.step.send);
  }
  for (const SessionStep& step : sessions.on_deadline(t0 + wait_slice)) {
    EXPECT_EQ(step.session, waiting.session);
    EXPECT_EQ(step.step.result, BootResult::no_boot_loader);
  }
  EXPECT_EQ(sessions.find(waiting.session)->other_boot_loader(), (MacAddress{2, 0, 0, 0, 0, 7}));
  EXPECT_FALSE(sessions.find(waiting.session)->answered_bootp());
  EXPECT_FALSE(sessions.find(heard.session)->other_boot_loader());
  EXPECT_TRUE(sessions.find(heard.session)->answered_bootp());
}

}  // namespace
}  // namespace vexa::netboot::boot_sessions_test
