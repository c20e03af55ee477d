// The transfer engine fed random sequences of datagrams, deadlines and stop requests, checking
// what must hold whatever arrives: DATA goes only to the device, never carries a block past the
// image and always carries the image's own bytes; success comes only with the last block's ACK;
// nothing is sent once the run has ended; no datagram is read past its end (every one lives in
// a buffer of exactly its size, under AddressSanitizer).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "netboot/boot_transfer.h"
#include "netboot/bootp.h"
#include "netboot/tftp.h"

namespace {

using namespace vexa;
using namespace vexa::netboot;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return used_ >= size_; }
  std::uint8_t byte() { return used_ < size_ ? data_[used_++] : 0; }
  std::uint16_t word() { return static_cast<std::uint16_t>(byte() << 8 | byte()); }
  std::vector<std::uint8_t> bytes(std::size_t count) {
    std::vector<std::uint8_t> out;
    while (out.size() < count && !empty())
      out.push_back(byte());
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

void check(bool holds) {
  if (!holds) std::abort();
}

constexpr MacAddress mac{0x00, 0x1A, 0xB6, 0x00, 0x00, 0x01};
constexpr Ipv4Address local{192, 168, 1, 1};
constexpr Ipv4Address device{192, 168, 1, 200};
constexpr int interface_index = 2;

std::vector<std::uint8_t> boot_request(Input& in) {
  std::vector<std::uint8_t> request(bootp::message_size, 0);
  request[bootp::op] = bootp::boot_request;
  request[bootp::htype] = bootp::ethernet;
  request[bootp::hlen] = bootp::ethernet_address_length;
  for (std::size_t i = 0; i < mac.size(); ++i)
    request[bootp::chaddr + i] = mac[i];
  const char* names[] = {"stellaris", "TIVA", "tiva\1", ""};
  const char* name = names[in.byte() % 4];
  for (std::size_t i = 0; name[i] != 0; ++i)
    request[bootp::sname + i] = static_cast<std::uint8_t>(name[i]);
  request.resize(in.byte() % 2 == 0 ? request.size() : in.byte() * 2u);  // short ones too
  return request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  std::vector<std::uint8_t> image(in.word() % 3000);
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  BootRules rules;
  rules.mac = mac;
  rules.local = local;
  rules.device = device;
  rules.interface_index = interface_index;
  rules.silence_limit = std::chrono::milliseconds(1000 + in.word());
  BootTransfer transfer(rules, image);

  BootTime now{};
  const Endpoint peers[] = {{device, 2001}, {device, 2002}, {{192, 168, 1, 7}, 2001}};
  BootStep step = transfer.start(now);
  std::optional<Endpoint> client;  // the source of the read request being served
  for (int event = 0; event < 400 && !in.empty(); ++event) {
    now += std::chrono::milliseconds(in.byte() * 8);
    const bool was_finished = transfer.finished();
    const std::uint32_t block_before = transfer.block();
    const bool last_in_flight =
        transfer.transferring() && tftp::is_last_block(block_before, image.size());
    bool accepted_last_ack = false;

    const std::uint8_t kind = in.byte() % 8;
    if (kind == 6) {
      step = transfer.on_stop();
    } else if (kind == 7) {
      step = transfer.on_deadline(
          std::max(now, transfer.deadline() == BootTime::max() ? now : transfer.deadline()));
    } else {
      BootArrival arrival;
      arrival.from = peers[in.byte() % 3];
      arrival.interface_index = in.byte() % 4 == 0 ? interface_index + 1 : interface_index;
      std::vector<std::uint8_t> datagram;
      switch (kind) {
        case 0:
          arrival.socket = BootSocket::bootp;
          datagram = boot_request(in);
          break;
        case 1:
          arrival.socket = BootSocket::tftp_listen;
          datagram = {0, 1, 'f', 0, 'o', 'c', 't', 'e', 't', 0};
          break;
        case 2:
        case 3: {
          // An ACK of the block in flight, of a neighbour, or of any number.
          arrival.socket = BootSocket::data;
          const std::uint8_t pick = in.byte();
          const std::uint16_t number = pick < 200   ? static_cast<std::uint16_t>(block_before)
                                       : pick < 230 ? static_cast<std::uint16_t>(block_before - 1)
                                                    : in.word();
          datagram = {0, 4, static_cast<std::uint8_t>(number >> 8),
                      static_cast<std::uint8_t>(number)};
          break;
        }
        default:
          arrival.socket = static_cast<BootSocket>(in.byte() % 4);
          datagram = in.bytes(in.byte());
          break;
      }
      arrival.bytes = datagram;
      accepted_last_ack = arrival.socket == BootSocket::data && last_in_flight && client &&
                          arrival.from == *client && tftp::is_ack_of(datagram, block_before);
      step = transfer.on_datagram(arrival, now);
      if (step.new_data_socket) {
        check(arrival.socket == BootSocket::tftp_listen && arrival.from.address == device);
        client = arrival.from;
        if (in.byte() % 16 == 0) {
          transfer.on_data_socket_failed();
          client.reset();
          step.send.reset();  // the server drops what it cannot send
        }
      }
    }

    if (was_finished) check(!step.send && !step.result && !step.progress);
    if (step.result == BootResult::ok) check(accepted_last_ack);
    if (step.send && step.send->socket == BootSocket::data) {
      const BootSend& send = *step.send;
      check(client && send.to == *client && send.to.address == device);
      check(send.bytes.size() >= tftp::header_size);
      const std::uint32_t block = transfer.block();
      check(block >= 1 && block <= tftp::block_count(image.size()));
      const tftp::BlockRange range = tftp::block_range(block, image.size());
      check(send.bytes.size() == tftp::header_size + range.length);
      for (std::size_t i = 0; i < range.length; ++i)
        check(send.bytes[tftp::header_size + i] == image[range.offset + i]);
    }
    if (step.send && step.send->socket == BootSocket::bootp) {
      check(step.send->to.address == Ipv4Address::limited_broadcast());
    }
  }
  // Only an accepted ACK of the last block ends in success.
  if (transfer.result() == BootResult::ok) check(transfer.end() == BootEnd::last_ack);
  return 0;
}
