// The host's side of a file frame on a transfer connection, streamed in
// bounded chunks with the CRC computed on the way: the payload of a download
// read from a file and sent, the payload of an upload received and written.
// Faults shape the stream (a cut, a flipped byte, a bounded rate).
#pragma once

#include <atomic>
#include <cstdint>
#include <fstream>

#include "transport/endpoint.h"

namespace tdhost {

// How a fault shapes one stream; the defaults leave it alone.
struct StreamShape {
  uint64_t cutAt = UINT64_MAX;      // payload bytes moved before the connection is closed
  uint64_t corruptAt = UINT64_MAX;  // payload byte that flips (after the CRC took the true one
                                    // on a send, before the CRC takes it on a receive)
  uint32_t rate = 0;                // at most this many payload bytes per second; 0: no bound
};

enum class StreamEnd {
  kDone,       // every byte moved (and the trailer)
  kCut,        // the shape's cut: the caller closes the connection
  kFileError,  // the file could not be read
  kFailed,     // the connection failed or the host is stopping
};

// Sends all `size` bytes, pausing while the socket is full; false when the
// connection failed or `stop` became true.
bool SendBytes(td::CTCPFunction& ep, const void* data, size_t size, const std::atomic<bool>& stop);

// Receives exactly `size` bytes; the status of the failed receive otherwise.
td::Status ReceiveBytes(td::CTCPFunction& ep, void* data, size_t size);

// Sends `count` bytes of `file` as payload, continuing `crc` (that of the
// header), then the trailer when `trailer`.
StreamEnd SendFilePayload(td::CTCPFunction& ep, std::filebuf* file, uint64_t count, uint32_t crc,
                          bool trailer, const StreamShape& shape, const std::atomic<bool>& stop);

struct ReceivedPayload {
  StreamEnd end = StreamEnd::kFailed;
  bool crcMatches = false;   // the trailer equals the CRC of header and payload
  bool writeFailed = false;  // some byte could not be written to the file
};

// Receives a payload of `length` bytes and its trailer, writing each chunk to
// `file` (null: the bytes are only counted); `crc` is that of the header.
ReceivedPayload ReceiveFilePayload(td::CTCPFunction& ep, std::filebuf* file, uint32_t length,
                                   uint32_t crc, const StreamShape& shape,
                                   const std::atomic<bool>& stop);

}  // namespace tdhost
