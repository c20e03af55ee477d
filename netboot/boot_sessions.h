#pragma once
// Several main boards booted at once through one set of boot-server sockets: one BOOTP socket,
// one TFTP listening socket and one trigger socket for all, and a data socket per transfer. Each
// board has a transfer engine of its own (boot_transfer.h) with every rule and deadline of a
// single boot; this engine only routes, with no socket and no clock:
//   - a BOOTP request goes to the board named by its client hardware address (chaddr); a request
//     from any other board is not answered, but a boot loader's is shown to every board still
//     waiting for its own, which keeps it as a clue to a mistyped MAC;
//   - a datagram on the TFTP port goes to the board whose address sent it, so a board is served
//     only from its own address; a read request from any other address is not answered (every
//     board's engine is shown it, and logs it as not its device's), and anything else there is
//     refused with an ERROR, as a board's engine does;
//   - a datagram on a data socket goes to the board that owns the socket.
// A datagram routed to one board never moves another board's deadline.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "netboot/boot_transfer.h"

namespace vexa::netboot {

using SessionId = std::uint64_t;

// What the boards of one server share.
struct SharedBootRules {
  Ipv4Address local;        // the server's own address, given to every board as siaddr
  int interface_index = 0;  // the interface that holds `local`: BOOTP is taken only there
  std::uint16_t trigger = trigger_port;
};

// What is each board's own.
struct BoardRules {
  MacAddress mac{};
  Ipv4Address device;  // the address the board is to take, and the only one it is served from
  std::chrono::milliseconds silence_limit = default_silence_limit;
  // How long its boot loader has to ask after the trigger (see BootRules).
  std::chrono::milliseconds first_request_wait = default_first_request_wait;
  bool wait_until_transfer = false;  // Recover's rules (see BootRules)
};

struct SessionStep {
  std::optional<SessionId> session;  // none for an answer that belongs to no board
  BootStep step;
};

class BootSessions {
 public:
  explicit BootSessions(const SharedBootRules& shared) : shared_(shared) {}

  // Adds a board and sends its first trigger. Refused (nothing sent) while a board with the same
  // MAC or the same address is being booted: their datagrams could not be told apart. `image`
  // must outlive the session.
  std::optional<SessionStep> add(SessionId id, const BoardRules& rules,
                                 std::span<const std::uint8_t> image, BootTime now,
                                 LogSink log = {});
  // A datagram that reached one of the shared sockets, or the data socket of `data_owner`.
  SessionStep on_datagram(const BootArrival& arrival, std::optional<SessionId> data_owner,
                          BootTime now);
  // What every board whose deadline has passed does; call when `now` has reached deadline().
  std::vector<SessionStep> on_deadline(BootTime now);
  // The host's side of the link as last sampled, told to every board (see BootTransfer): the
  // steps of the boards that send their trigger again.
  std::vector<SessionStep> on_local_link(bool usable, BootTime now);
  SessionStep on_stop(SessionId id);
  void on_data_socket_failed(SessionId id);
  // Forgets a board, finished or not; its MAC and address may then be added again.
  void remove(SessionId id);

  // Some board's first-request wait ends at `now`: the link is worth a fresh look first.
  bool first_request_wait_over(BootTime now) const;
  // The earliest deadline of the boards still running; BootTime::max() when there is none.
  BootTime deadline() const;
  const BootTransfer* find(SessionId id) const;
  std::size_t size() const { return sessions_.size(); }

 private:
  struct Session {
    SessionId id = 0;
    BoardRules rules;
    // Its own address: a step's bytes lie in the transfer and stay valid as others are added.
    std::unique_ptr<BootTransfer> transfer;
  };
  Session* find_session(SessionId id);
  Session* by_mac(std::span<const std::uint8_t> bootp_request);
  Session* by_address(Ipv4Address address);
  void show_other_boot_loader(const BootArrival& arrival);

  SharedBootRules shared_;
  std::vector<Session> sessions_;  // a handful: searched in order
};

}  // namespace vexa::netboot
