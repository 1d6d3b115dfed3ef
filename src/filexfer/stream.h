// A file as one streamed frame: the sender reads whole chunks of the
// endpoint's streamBufferSize (the next once the last has gone to the
// socket), the receiver fills a chunk from the socket and writes it whole,
// and both compute the CRC on the way. Memory stays bounded by the buffer
// whatever the file's size. Neither operation opens or closes the file.
#pragma once

#include <cstdint>

#include "platform/file.h"
#include "transport/endpoint.h"

namespace td {

// Progress of a streamed frame: (endpoint, file bytes done, total file bytes).
using ProgressFn = void (*)(CTCPFunction* endpoint, uint32_t done, uint32_t total);

// Sends `file` (open for reading, at its start) as one frame of `type`, param
// 0. The frame's length is an unsigned 32-bit count, so a file of 4 GiB or
// more is refused with TCP_MESSAGE_SIZE before anything is sent (the endpoint
// stays open). A file that cannot be measured or read in full (it shrank, or
// a read error) gives TCP_FILE_READ with the endpoint closed, after "fread"
// went to `notify`. A send failure that `notify` does not retry ("Send Data")
// returns its status with the endpoint open.
Status SendFileStream(CTCPFunction& endpoint, uint16_t type, platform::FileHandle file,
                      NotifyFn notify, ProgressFn progress);

// Receives one frame of any type into `file` (open for writing), continuing
// with a header that ReceiveFrame left pending. Reports the type and (when
// `param` is given) the param. With a space path the volume it names (the
// text after one leading "\" up to the next "\", or the whole text) must have
// at least the frame's length free: otherwise TCP_FAULT before any payload
// byte, with the header still pending. When the system cannot tell the free
// space the check is skipped; a full disk then shows as a failed write.
// A failed write to the file (short write, I/O error, full disk) ends the
// receive with TCP_FILE_READ and the endpoint closed; the bytes written so far
// stay in the file. Other results: TCP_NOT_CONNECTED without a connection,
// TCP_STOPPED after SignalStop, the receive status of a failed step (header:
// endpoint open; payload or trailer: closed), TCP_BAD_CRC when the trailer
// differs (the whole payload is in the file, the endpoint at a frame boundary).
Status ReceiveFileStream(CTCPFunction& endpoint, platform::FileHandle file, NotifyFn notify,
                         uint16_t* type, uint32_t* param, const tdchar* spacePath,
                         ProgressFn progress);

// Reads a frame header (exactly 12 bytes, "Recv PacketStart" to `notify` on a
// failure) and leaves it pending on the endpoint; a header already pending is
// taken as it is. Nothing of the payload or trailer is read, whatever the
// length. A failure leaves no header pending.
Status ReceivePendingHeader(CTCPFunction& endpoint, NotifyFn notify, FrameHeader* header);

// The location whose free space the receiver checks for `spacePath`: one
// leading "\" dropped, the rest cut at its first "\" (at most 1023 characters).
tdstring SpaceLocation(const tdchar* spacePath);

}  // namespace td
