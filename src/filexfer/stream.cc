#include "filexfer/stream.h"

#include <algorithm>
#include <memory>
#include <new>

#include "transport/crc32.h"
#include "transport/frame.h"
#include "transport/text.h"

namespace td {

namespace {

// The largest file a frame can carry: its length field is unsigned 32-bit.
constexpr uint64_t kLargestFile = 0xFFFFFFFFu;

// How long one send waits for a socket that cannot take a byte now before
// it counts as "would block" (and the notification's default repeats it):
// the sender sleeps in the system until the peer has read, rather than in
// pauses of its own that leave the connection idle.
constexpr int kSendWaitMs = 1000;

// The space path is handled in a text of this many UTF-16 characters, the
// terminating zero included.
constexpr size_t kSpacePathRoom = 1024;

constexpr tdchar kBackslash = u'\\';

// Ends a send whose file failed: the frame cannot be completed, so the
// connection goes.
Status FileReadFailed(CTCPFunction& endpoint, NotifyFn notify) {
  endpoint.Close();
  int retry = 0;  // the answer is not used: a file that failed is not read again
  CTCPFunction::NotifySend(AsciiToText("fread").c_str(), &endpoint, TCP_FILE_READ, &retry, notify);
  return TCP_FILE_READ;
}

// True when the volume of `spacePath` has fewer free bytes than `length`;
// false when it has enough or the system cannot tell.
bool TooLittleSpace(const tdchar* spacePath, uint32_t length) {
  const tdstring location = SpaceLocation(spacePath);
  uint64_t freeBytes = 0;
  if (!platform::VolumeFreeBytes(location.c_str(), &freeBytes)) return false;
  return freeBytes < length;
}

}  // namespace

tdstring SpaceLocation(const tdchar* spacePath) {
  tdstring text(spacePath, std::min(TextLength(spacePath), kSpacePathRoom - 1));
  if (!text.empty() && text[0] == kBackslash) text.erase(0, 1);
  const size_t cut = text.find(kBackslash);
  if (cut != tdstring::npos) text.resize(cut);
  return text;
}

Status ReceivePendingHeader(CTCPFunction& endpoint, NotifyFn notify, FrameHeader* header) {
  if (!endpoint.IsConnected()) return TCP_NOT_CONNECTED;
  if (!endpoint.pendingHeader) {
    unsigned char raw[kFrameHeaderSize];
    const Status s = endpoint.ReceiveExactly(raw, kFrameHeaderSize, "Recv PacketStart", notify);
    if (s != TCP_OK) return s;
    endpoint.pendingHeader = new FrameHeader(DecodeFrameHeader(raw));
  }
  *header = *endpoint.pendingHeader;
  return TCP_OK;
}

Status SendFileStream(CTCPFunction& endpoint, uint16_t type, platform::FileHandle file,
                      NotifyFn notify, ProgressFn progress) {
  uint64_t measured = 0;
  if (!platform::FileMeasure(file, &measured)) return FileReadFailed(endpoint, notify);
  if (measured > kLargestFile) return TCP_MESSAGE_SIZE;
  const auto size = static_cast<uint32_t>(measured);

  // Room for the header and at least one file byte, whatever the endpoint says.
  const uint32_t room = std::max(endpoint.streamBufferSize, kFrameHeaderSize + 1);
  const uint32_t capacity =
      static_cast<uint32_t>(std::min<uint64_t>(uint64_t{size} + kFrameHeaderSize, room)) +
      kFrameTrailerSize;
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[capacity]);
  if (!buffer) return TCP_NO_BUFFERS;
  unsigned char* const data = buffer.get();

  const FrameHeader header = {size, type, 0, 0};
  EncodeFrameHeader(header, data);
  uint32_t crc = Crc32Update(0, data, kFrameHeaderSize);
  uint32_t fill = kFrameHeaderSize;
  uint32_t read = 0;
  uint32_t sent = 0;
  // Reads the next chunk of the file to `at` (as much as the buffer holds
  // behind it), and the trailer behind the last one.
  auto readChunk = [&](uint32_t at) {
    const uint32_t n = std::min(room - at, size - read);
    if (platform::FileRead(file, data + at, n) != n) return false;
    crc = Crc32Update(crc, data + at, n);
    read += n;
    fill = at + n;
    if (read == size) {
      StoreLe32(crc, data + fill);
      fill += kFrameTrailerSize;
    }
    return true;
  };
  // The first chunk goes out with the header; an empty file is the header
  // and the trailer.
  if (!readChunk(kFrameHeaderSize)) return FileReadFailed(endpoint, notify);

  for (;;) {
    uint32_t pending = fill - sent;
    if (pending == 0 && read >= size) return TCP_OK;
    // The file is read in whole chunks: the next one once everything before
    // it has gone to the socket, whose own buffer keeps the connection fed
    // meanwhile.
    if (pending == 0) {
      sent = 0;
      if (!readChunk(0)) return FileReadFailed(endpoint, notify);
      pending = fill;
    }

    uint32_t count = 0;
    for (;;) {
      const Status s = endpoint.SendRaw(data + sent, pending, &count, kSendWaitMs);
      if (s == TCP_OK) break;
      int retry = 0;
      CTCPFunction::NotifySend(AsciiToText("Send Data").c_str(), &endpoint, s, &retry, notify);
      if (!retry) return s;
    }
    sent += count;

    if (progress) {
      // File bytes read minus those still waiting in the buffer; the header
      // and trailer count as waiting, hence the clamp.
      const int64_t waiting = int64_t{fill} - sent;
      const int64_t done = std::clamp<int64_t>(int64_t{read} - waiting, 0, size);
      progress(&endpoint, static_cast<uint32_t>(done), size);
    }
  }
}

Status ReceiveFileStream(CTCPFunction& endpoint, platform::FileHandle file, NotifyFn notify,
                         uint16_t* type, uint32_t* param, const tdchar* spacePath,
                         ProgressFn progress) {
  FrameHeader header;
  const Status headerStatus = ReceivePendingHeader(endpoint, notify, &header);
  if (headerStatus != TCP_OK) return headerStatus;

  *type = header.type;
  if (param) *param = header.param;
  const uint32_t length = header.length;
  if (spacePath && TooLittleSpace(spacePath, length)) return TCP_FAULT;  // header stays pending

  unsigned char raw[kFrameHeaderSize];
  EncodeFrameHeader(header, raw);
  uint32_t crc = Crc32Update(0, raw, kFrameHeaderSize);
  delete endpoint.pendingHeader;
  endpoint.pendingHeader = nullptr;

  if (length > 0) {
    const uint32_t chunk = std::max(endpoint.streamBufferSize, 1u);
    std::unique_ptr<unsigned char[]> buffer(
        new (std::nothrow) unsigned char[std::min(chunk, length)]);
    if (!buffer) {
      endpoint.Close();
      return TCP_NO_BUFFERS;
    }
    // Each chunk is filled from the socket and then written whole, so the
    // file sees writes of streamBufferSize bytes whatever the receives bring.
    // A receive that ends the frame early writes what the chunk holds first:
    // the file keeps every byte received.
    uint32_t received = 0;  // bytes of the payload in the file or the chunk
    uint32_t held = 0;      // of those, the ones still in the chunk
    auto writeHeld = [&] {
      const bool ok = held == 0 || platform::FileWrite(file, buffer.get(), held);
      if (ok) crc = Crc32Update(crc, buffer.get(), held);
      held = 0;
      return ok;
    };
    while (received < length) {
      const uint32_t n = std::min(chunk - held, length - received);
      uint32_t count = 0;
      const Status s = endpoint.WaitReceive(buffer.get() + held, n, &count);
      if (s == TCP_STOPPED) {
        writeHeld();
        return s;
      }
      if (s != TCP_OK) {
        int retry = 0;
        CTCPFunction::NotifyReceive(AsciiToText("Recv Data").c_str(), &endpoint, s, &retry, notify);
        if (retry) continue;
        writeHeld();
        endpoint.Close();
        return s;
      }
      if (count == 0) continue;
      held += count;
      received += count;
      if (held < chunk && received < length) continue;
      if (!writeHeld()) {
        // The frame cannot be taken in: leave the connection rather than
        // report a file that is not there.
        endpoint.Close();
        return TCP_FILE_READ;
      }
      if (progress) progress(&endpoint, received, length);
    }
  }

  unsigned char trailer[kFrameTrailerSize];
  const Status s = endpoint.ReceiveExactly(trailer, kFrameTrailerSize, "Recv PacketEnd", notify);
  if (s == TCP_STOPPED) return s;
  if (s != TCP_OK) {
    endpoint.Close();
    return s;
  }
  return LoadLe32(trailer) == crc ? TCP_OK : TCP_BAD_CRC;
}

}  // namespace td
