/*
 * Judges the host's link from samples of the interface that holds the local address.
 * LocalLinkWatch::look takes a sample when one is due, has local_link_fault judge it and keeps the
 * verdict for usable(). local_link_loss_between compares two samples instead, so it can also find
 * a drop that was over before the second one.
 */
#include "netboot/local_link_watch.h"

#include "platform/host_addresses.h"

namespace vexa::netboot {

std::optional<LocalLinkLoss> local_link_fault(const LocalLinkSample& sample,
                                              const std::string& last_name) {
  if (!sample.interface_name) return LocalLinkLoss{LocalLinkFault::address_gone, last_name};
  if (!sample.state) return std::nullopt;
  if (!sample.state->up)
    return LocalLinkLoss{LocalLinkFault::interface_down, *sample.interface_name};
  // An interface that is up but cannot tell its carrier is given the benefit of the doubt.
  if (sample.state->carrier == false) {
    return LocalLinkLoss{LocalLinkFault::no_carrier, *sample.interface_name};
  }
  return std::nullopt;
}

std::optional<LocalLinkLoss> local_link_loss_between(const LocalLinkSample& before,
                                                     const LocalLinkSample& after) {
  const std::string before_name = before.interface_name.value_or("");
  if (std::optional<LocalLinkLoss> fault = local_link_fault(after, before_name)) return fault;
  // Drop counts of two different interfaces cannot be compared, so a changed name ends the
  // comparison here.
  if (!before.state || !after.state || before.interface_name != after.interface_name) {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> drops_before = before.state->carrier_down_count;
  const std::optional<std::uint64_t> drops_after = after.state->carrier_down_count;
  // Counts of 3 and then 5 mean the carrier was lost in between, although the later sample looks
  // fine.
  if (drops_before && drops_after && *drops_after > *drops_before) {
    return LocalLinkLoss{LocalLinkFault::no_carrier, *after.interface_name};
  }
  return std::nullopt;
}

LocalLinkSample sample_local_link(Ipv4Address local) {
  LocalLinkSample sample;
  const std::optional<HostAddress> holder = interface_holding(local);
  if (!holder) return sample;
  sample.interface_name = holder->interface_name;
  sample.state = interface_state(holder->interface_name);
  return sample;
}

std::optional<LocalLinkLoss> LocalLinkWatch::look(BootTime now, bool sample_now) {
  // None here means only that no sample was due; usable() still holds the last verdict.
  if (!sample_now && next_sample_ && now < *next_sample_) return std::nullopt;
  next_sample_ = now + local_link_sample_every;
  const LocalLinkSample sample = sampler_(local_);
  // Remembered while an interface still holds the address, since a later sample without one has no
  // name to report.
  if (sample.interface_name) last_name_ = *sample.interface_name;
  std::optional<LocalLinkLoss> fault = local_link_fault(sample, last_name_);
  usable_ = !fault;
  return fault;
}

}  // namespace vexa::netboot
