/*
 * Turns one press into a connect or a disconnect, chosen by connected_. A connect opens the link,
 * sends a request and needs a reply that acknowledges it; the link is left open only then, so
 * connected_ is set just after that succeeds. The events get the box first, then the connection
 * change.
 */
#include "commands/device_connection.h"

#include <string>

#include "display/dialog_texts.h"

namespace vexa::commands {
namespace {

constexpr std::string_view caption = "Device Status";

}  // namespace

ConnectOutcome DeviceConnection::toggle(Ipv4Address device, CommandEvents& events) {
  link_.clear_reply_status();
  if (connected_) {
    link_.close();
    connected_ = false;
    show_disconnected(events);
    return ConnectOutcome::disconnected;
  }
  if (try_connect(device)) {
    connected_ = true;
    show_connected(events);
    return ConnectOutcome::connected;
  }
  show_no_device(events);
  return ConnectOutcome::no_device;
}

bool DeviceConnection::try_connect(Ipv4Address device) {
  if (link_.open() != link::LinkOpenResult::ok) return false;
  link::put_connect_request(link_.command());
  // A request that did not leave shows up as a missing reply.
  static_cast<void>(link_.send(device));
  // The order matters: the acknowledgement is checked only once a receive has succeeded, and
  // either failure ends as no device.
  if (link_.receive(device) != link::LinkReceiveResult::ok || !link_.reply_acknowledges_command()) {
    // Undoes the open above, so the next press, with connected_ still false, starts from a closed
    // link.
    link_.close();
    return false;
  }
  return true;
}

void DeviceConnection::show_connected(CommandEvents& events) {
  events.box({caption, "Device Found", MessageIcon::information});
  events.connection_changed(ConnectOutcome::connected);
  events.pane_text(Pane::message, texts::pane_idle);
  events.pane_text(Pane::time, texts::pane_time_zero);
}

void DeviceConnection::show_no_device(CommandEvents& events) {
  events.box({caption, "ERR_PGM00 : No Device Found", MessageIcon::error});
  events.connection_changed(ConnectOutcome::no_device);
}

void DeviceConnection::show_disconnected(CommandEvents& events) {
  events.box({caption, "Device Disconnected", MessageIcon::information});
  events.connection_changed(ConnectOutcome::disconnected);
  // Progress and phase are reset for every board, so nothing from the closed connection stays on
  // show.
  for (unsigned board = 0; board < board_count; ++board) {
    events.board_progress(board, 0);
    events.board_phase(board, BoardPhase::cleared);
  }
  events.pane_text(Pane::message, texts::pane_not_connected);
  events.pane_text(Pane::time, texts::pane_time_unknown);
}

}  // namespace vexa::commands
