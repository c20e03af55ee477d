// The boot server's BOOTP check and reply, fed as the server feeds them: a datagram of any
// length lands in a receive buffer that still holds an earlier datagram, the message is its first
// 300 bytes with zeros after a short one, a request from the boot loader is turned into the reply
// in place.
//
// The reference judgement reads the datagram itself (RFC 951 fields; a byte past its end counts
// as zero), never the buffer, so a check that looked at stale bytes or past the server-name field
// disagrees with it. The reply must change only op, yiaddr, siaddr and the boot file name.

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "netboot/bootp.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace bootp = vexa::netboot::bootp;
using vexa::Ipv4Address;
using vexa::MacAddress;
using vexa::fuzz::require;
using Message = std::array<std::uint8_t, bootp::message_size>;

constexpr MacAddress board_mac{0x00, 0x1A, 0xB6, 0x00, 0x00, 0x01};
constexpr Ipv4Address device{192, 168, 1, 200};
constexpr Ipv4Address server{192, 168, 1, 1};

class Datagram {
 public:
  Datagram(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t at(std::size_t offset) const { return offset < size_ ? data_[offset] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

bool reference_accepts(const Datagram& datagram, const MacAddress& mac) {
  if (datagram.at(bootp::op) != 1 || datagram.at(bootp::htype) != 1 ||
      datagram.at(bootp::hlen) != 6) {
    return false;
  }
  for (std::size_t i = 0; i < mac.size(); ++i) {
    if (datagram.at(bootp::chaddr + i) != mac[i]) return false;
  }
  char name[bootp::sname_size + 1] = {};
  for (std::size_t i = 0; i < bootp::sname_size; ++i)
    name[i] = static_cast<char>(datagram.at(bootp::sname + i));
  if (std::memchr(name, '\0', bootp::sname_size) == nullptr) return false;  // runs on
  return strcasecmp(name, "stellaris") == 0 || strcasecmp(name, "tiva") == 0;
}

void check_reply(const Message& request) {
  Message reply = request;
  bootp::make_reply(reply, device, server);
  require(reply[bootp::op] == bootp::boot_reply);
  for (int i = 0; i < 4; ++i) {
    require(reply[bootp::yiaddr + static_cast<std::size_t>(i)] == device.octet(i));
    require(reply[bootp::siaddr + static_cast<std::size_t>(i)] == server.octet(i));
  }
  const std::size_t name_size = sizeof bootp::boot_file_name;  // with its terminating zero
  require(std::memcmp(reply.data() + bootp::file, bootp::boot_file_name, name_size) == 0);
  for (std::size_t i = 0; i < bootp::message_size; ++i) {
    const bool written = i == bootp::op || (i >= bootp::yiaddr && i < bootp::siaddr + 4) ||
                         (i >= bootp::file && i < bootp::file + name_size);
    if (!written) require(reply[i] == request[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The receive buffer still holds the bytes of an earlier, longer datagram.
  Message message;
  message.fill(0xA5);
  const std::size_t length = std::min(size, bootp::message_size);
  std::copy_n(data, length, message.begin());
  std::fill(message.begin() + static_cast<std::ptrdiff_t>(length), message.end(), std::uint8_t{0});

  const Datagram datagram(data, size);
  // The board's own MAC, and the one the datagram names, so that acceptance also turns on the
  // other fields alone.
  MacAddress named{};
  for (std::size_t i = 0; i < named.size(); ++i)
    named[i] = datagram.at(bootp::chaddr + i);
  for (const MacAddress& mac : {board_mac, named}) {
    const bool accepted = bootp::is_boot_loader_request(message, mac);
    require(accepted == reference_accepts(datagram, mac));
    if (accepted) check_reply(message);
  }
  return 0;
}
