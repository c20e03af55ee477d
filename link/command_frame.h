#pragma once
// The command link's wire format: one 64-byte command frame per request, one reply of at most
// 64 bytes. Byte 0 of a command is its code; a reply acknowledges it when its byte 0 is the
// bitwise complement of that code, and otherwise carries the device's error code in byte 1.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexa::link {

inline constexpr std::size_t frame_size = 64;
inline constexpr std::uint16_t device_port = 10;

using Frame = std::array<std::uint8_t, frame_size>;

namespace code {
inline constexpr std::uint8_t connect = 0x00;  // with byte 1 = connect_request
inline constexpr std::uint8_t start = 0x01;
inline constexpr std::uint8_t size = 0x06;
inline constexpr std::uint8_t data = 0x07;
inline constexpr std::uint8_t reset = 0x08;
}  // namespace code

inline constexpr std::uint8_t connect_request = 0xFE;
inline constexpr std::uint8_t disconnect_request = 0xFF;  // defined by the device, never sent

inline constexpr std::uint8_t acknowledgement_of(std::uint8_t command_code) {
  return static_cast<std::uint8_t>(~command_code);
}

// The acknowledgement rule: command byte 0 XOR reply byte 0 equals 0xFF.
inline constexpr bool acknowledges(std::uint8_t command_byte0, std::uint8_t reply_byte0) {
  return (command_byte0 ^ reply_byte0) == 0xFF;
}

inline constexpr std::size_t reply_error_byte = 1;

// Sets only bytes 0 and 1, as the connect request lists; the rest of the frame is left as the
// previous command left it.
inline void put_connect_request(Frame& frame) {
  frame[0] = code::connect;
  frame[1] = connect_request;
}

}  // namespace vexa::link
