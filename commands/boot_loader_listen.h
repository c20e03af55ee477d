#pragma once
// Recover's listening mode: lists the boot loaders asking for an image on the local network
// (the main boards left in their boot loaders) and answers none, so nothing is changed on any
// board. It binds the boot server's ports on the local address, as a boot would, for the wait.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "netboot/boot_loader_census.h"
#include "netboot/boot_sockets.h"
#include "platform/ipv4_address.h"
#include "platform/log_sink.h"
#include "platform/stop_request.h"

namespace vexa::commands {

struct ListenRequest {
  Ipv4Address local{192, 168, 1, 1};  // this host's address on the boards' network
  std::chrono::milliseconds wait{300000};
};

struct ListenSettings {
  netboot::BootPorts ports;  // the protocol's own; other values only for tests
  LogSink log;
  // Told each boot loader when its first request comes, on the listening thread.
  std::function<void(const netboot::AskingBootLoader&)> heard;
};

struct ListenReport {
  bool listened = false;  // false: the ports could not be bound (see detail)
  std::string detail;
  std::vector<netboot::AskingBootLoader> boot_loaders;  // in the order first heard
  netboot::BootTime started{};                          // what their times count from
  bool stopped = false;
};

// How long to listen when a device does not answer its command link: a boot loader asks every
// few seconds, so one that is there is heard within it.
inline constexpr std::chrono::milliseconds boot_loader_listen_wait = std::chrono::seconds(4);

// Listens for the request's wait, or until `stop` (may be null) is raised.
ListenReport listen_for_boot_loaders(const ListenRequest& request, const ListenSettings& settings,
                                     const StopRequest* stop);

// The boot loaders whose requests wait in sockets bound beforehand (during the connect request's
// wait, say), read at once without waiting for more.
ListenReport read_waiting_boot_loaders(netboot::BootSockets& sockets,
                                       const ListenSettings& settings);

// The same on sockets already bound (a run's pre-flight holds them until its boot), so nothing
// is bound twice; the settings' ports are not read.
ListenReport listen_on_boot_sockets(netboot::BootSockets& sockets, std::chrono::milliseconds wait,
                                    const ListenSettings& settings, const StopRequest* stop);

}  // namespace vexa::commands
