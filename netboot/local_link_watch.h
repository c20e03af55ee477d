#pragma once
// The host's own side of the link, looked at while boards are booted: a boot that fails because
// the cable was pulled or the address was lost reads, without this, exactly like a device that
// never answered. The server's loop asks when it wakes; the answer is sampled at most every
// `local_link_sample_every`, so a busy fleet does not read the kernel's tables per datagram.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "netboot/boot_result.h"
#include "netboot/boot_transfer.h"
#include "platform/interface_state.h"
#include "platform/ipv4_address.h"

namespace vexa::netboot {

inline constexpr std::chrono::milliseconds local_link_sample_every{200};

// One look at the interface that holds the local address.
struct LocalLinkSample {
  std::optional<std::string> interface_name;  // none when no interface holds the address
  std::optional<InterfaceState> state;        // none when the interface's state cannot be read
};

// The fault a sample shows, none when the link looks usable (or cannot be judged). An address
// that left its interface is told with `last_name`, the interface that held it before.
std::optional<LocalLinkLoss> local_link_fault(const LocalLinkSample& sample,
                                              const std::string& last_name);

// What became of the link between two looks: the fault the later one shows or, when the link
// looks usable again, a carrier drop the kernel counted meanwhile (on the same interface). None
// when it stayed up, or when that cannot be told.
std::optional<LocalLinkLoss> local_link_loss_between(const LocalLinkSample& before,
                                                     const LocalLinkSample& after);

// Looks at the host's interfaces now.
LocalLinkSample sample_local_link(Ipv4Address local);

class LocalLinkWatch {
 public:
  using Sampler = std::function<LocalLinkSample(Ipv4Address)>;
  explicit LocalLinkWatch(Ipv4Address local, Sampler sampler = sample_local_link)
      : local_(local), sampler_(std::move(sampler)) {}

  // The fault seen now, when a sample is due (the first call always samples, and so does one
  // with `sample_now`); none otherwise.
  std::optional<LocalLinkLoss> look(BootTime now, bool sample_now = false);
  // Whether the last sample found the link usable (true before the first).
  bool usable() const { return usable_; }

 private:
  Ipv4Address local_;
  Sampler sampler_;
  std::string last_name_;
  std::optional<BootTime> next_sample_;
  bool usable_ = true;
};

}  // namespace vexa::netboot
