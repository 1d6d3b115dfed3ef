// The frame on the wire: a 12-byte little-endian header (payload length,
// packet type, 2 reserved bytes, param), the payload, a CRC-32 trailer over
// header and payload.
#pragma once

#include <cstdint>

namespace td {

constexpr uint32_t kFrameHeaderSize = 12;
constexpr uint32_t kFrameTrailerSize = 4;
// Header and trailer together: a frame is payload length + 16 bytes.
constexpr uint32_t kFrameOverhead = kFrameHeaderSize + kFrameTrailerSize;

// Packet types in use.
constexpr uint16_t kPacketProbe = 1;
constexpr uint16_t kPacketCommand = 16;

// A command reply whose whole param is this value is interim: the host is
// still working and the real reply follows.
constexpr uint32_t kInterimParam = 3;

// The 12-byte frame header, decoded.
struct FrameHeader {
  uint32_t length;
  uint16_t type;
  uint16_t reserved;
  uint32_t param;
};

// Writes `h` as the 12 little-endian header bytes.
void EncodeFrameHeader(const FrameHeader& h, unsigned char out[kFrameHeaderSize]);
// Reads the 12 little-endian header bytes.
FrameHeader DecodeFrameHeader(const unsigned char in[kFrameHeaderSize]);
// Writes a 32-bit value little-endian.
void StoreLe32(uint32_t v, unsigned char* out);
// Reads a 32-bit little-endian value.
uint32_t LoadLe32(const unsigned char* in);

}  // namespace td
