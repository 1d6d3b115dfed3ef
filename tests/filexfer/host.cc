/*
 * Plays the host end of file transfers over sockets. One thread answers command frames on a single
 * connection, and each type 32 or 33 request that is not refused gets its own listener and thread
 * for the data. Contents and records are shared under lock_, while script_ is read without it, so
 * a test sets the script before the client sends the request it shapes.
 */
#include "host.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "transport/crc32.h"
#include "transport/frame.h"

namespace td::test {

namespace {

// How long a host thread waits for the client's next step.
constexpr int kStepTimeoutMs = 5000;

// The length field can carry a value with nothing behind it: HeaderOnly(5, 33, 0) is
// kFrameHeaderSize bytes that announce 5.
Bytes HeaderOnly(uint32_t length, uint16_t type, uint32_t param) {
  Bytes out(kFrameHeaderSize);
  EncodeFrameHeader(FrameHeader{length, type, 0, param}, out.data());
  return out;
}

}  // namespace

// Keeps the low byte of each two-byte unit, so 61 00 62 00 gives "ab"; an odd last byte is
// dropped. Only single-byte characters survive.
std::string PathOf(const Bytes& payload) {
  std::string out;
  for (size_t i = 0; i + 1 < payload.size(); i += 2) out.push_back(static_cast<char>(payload[i]));
  return out;
}

Bytes PathPayload(const std::string& path) {
  Bytes out;
  for (char c : path) {
    out.push_back(static_cast<unsigned char>(c));
    out.push_back(0);
  }
  return out;
}

FileHost::FileHost() {
  server_ = std::thread([this] { ServeCommands(); });
}

FileHost::~FileHost() {
  // Joined first because this thread is the one that adds to transfers_. The list is then swapped
  // out and joined without lock_, which the transfer threads need to finish.
  server_.join();
  std::vector<std::thread> transfers;
  {
    std::lock_guard<std::mutex> guard(lock_);
    transfers.swap(transfers_);
  }
  for (std::thread& t : transfers) t.join();
}

void FileHost::Put(const std::string& remote, const Bytes& content) {
  std::lock_guard<std::mutex> guard(lock_);
  files_[remote] = content;
}

bool FileHost::WaitStored(const std::string& remote, Bytes* content) {
  std::unique_lock<std::mutex> guard(lock_);
  // On timeout *content stays untouched.
  if (!changed_.wait_for(guard, std::chrono::seconds(5), [&] { return files_.count(remote) > 0; }))
    return false;
  *content = files_[remote];
  return true;
}

// Counts command frames and completely received upload frames, but not the go and acknowledge
// frames of a download.
int FileHost::Count(uint16_t type) {
  std::lock_guard<std::mutex> guard(lock_);
  return counts_[type];
}

int FileHost::Acknowledged() {
  std::lock_guard<std::mutex> guard(lock_);
  return acknowledged_;
}

std::vector<std::string> FileHost::Paths() {
  std::lock_guard<std::mutex> guard(lock_);
  return paths_;
}

std::vector<uint32_t> FileHost::Values() {
  std::lock_guard<std::mutex> guard(lock_);
  return values_;
}

void FileHost::ServeCommands() {
  platform::SocketHandle s = listener_.Accept();
  if (s == platform::kInvalidSocket) return;
  platform::SetSocketTimeouts(s, kStepTimeoutMs);
  FrameHeader h;
  Bytes payload;
  // Until the client closes (or stays silent for kStepTimeoutMs).
  while (ReadFrame(s, &h, &payload)) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      ++counts_[h.type];
      if (h.type == 48 || h.type == 49) values_.push_back(h.param);
    }
    switch (h.type) {
      case 32:
      case 33: {
        std::lock_guard<std::mutex> guard(lock_);
        paths_.push_back(PathOf(payload));
      }
        // The guard above has ended by now; Start takes lock_ itself and would deadlock otherwise.
        Start(h.type == 32, PathOf(payload), s);
        break;
      case 48:
        // An answer48 of 0 selects the default, so param 5 is answered with 1005.
        SendAll(s, MakeFrame(48, script_.answer48 ? script_.answer48 : h.param + 1000, {}));
        break;
      case 49:
        SendAll(s, MakeFrame(49, script_.param49, script_.payload49));
        break;
      default:
        break;
    }
  }
  CloseRaw(s);
}

void FileHost::Start(bool upload, const std::string& remote, platform::SocketHandle command) {
  const uint16_t type = upload ? 32 : 33;
  if (script_.refuse) {
    SendAll(command, MakeFrame(type, script_.refuse, {}));
    return;
  }
  // Created before the answer goes out, so the port exists when the client learns it; the thread
  // shares ownership, as Start returns first.
  auto transfer = std::make_shared<Listener>();
  std::lock_guard<std::mutex> guard(lock_);
  transfers_.emplace_back([this, upload, remote, transfer] {
    if (upload) {
      ServeUpload(remote, transfer);
    } else {
      ServeDownload(remote, transfer);
    }
  });
  // The port travels in the upper 16 bits: 5000 is sent as 0x13880000.
  SendAll(command, MakeFrame(type, static_cast<uint32_t>(transfer->port()) << 16,
                             Bytes(script_.setupExtra, 0xEE)));
}

void FileHost::ServeUpload(std::string remote, std::shared_ptr<Listener> listener) {
  platform::SocketHandle s = listener->Accept();
  if (s == platform::kInvalidSocket) return;
  platform::SetSocketTimeouts(s, kStepTimeoutMs);
  FrameHeader h;
  Bytes content;
  const Script script = script_;
  bool whole;
  // The slow path reads the frame by hand to stall and pause between pieces. uploadPauseMs has no
  // effect unless a stall or chunk size is set too.
  if (script.uploadStallMs || script.uploadChunk) {
    std::this_thread::sleep_for(std::chrono::milliseconds(script.uploadStallMs));
    Bytes head = ReceiveExact(s, kFrameHeaderSize);
    whole = head.size() == kFrameHeaderSize;
    if (whole) h = DecodeFrameHeader(head.data());
    const size_t piece = script.uploadChunk ? script.uploadChunk : 65536;
    while (whole && content.size() < h.length) {
      Bytes part = ReceiveExact(s, std::min<size_t>(piece, h.length - content.size()));
      if (part.empty()) whole = false;
      content.insert(content.end(), part.begin(), part.end());
      std::this_thread::sleep_for(std::chrono::milliseconds(script.uploadPauseMs));
    }
    whole = whole && ReceiveExact(s, kFrameTrailerSize).size() == kFrameTrailerSize;
  } else {
    whole = ReadFrame(s, &h, &content);
  }
  if (whole) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      ++counts_[h.type];
    }
    // The answer: a whole empty frame for success, only a header otherwise.
    SendAll(s, script_.uploadResult == 0 ? MakeFrame(33, 0, {})
                                         : HeaderOnly(script_.uploadResult, 33, 0));
    ReceiveExact(s, 1);  // until the client closes
    {
      // Stored only after the wait above, and also when uploadResult reports a failure.
      std::lock_guard<std::mutex> guard(lock_);
      files_[remote] = content;
    }
    changed_.notify_all();
  }
  CloseRaw(s);
}

void FileHost::ServeDownload(std::string remote, std::shared_ptr<Listener> listener) {
  platform::SocketHandle s = listener->Accept();
  if (s == platform::kInvalidSocket) return;
  platform::SetSocketTimeouts(s, kStepTimeoutMs);
  Bytes content;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // A path that was never stored is served as an empty file.
    content = files_[remote];
  }
  const Script script = script_;
  const uint32_t announce =
      script.announce == UINT32_MAX ? static_cast<uint32_t>(content.size()) : script.announce;
  Bytes frame = MakeFrame(33, announce, content);
  // The header goes out at once, the rest after the client's go frame.
  SendAll(s, Bytes(frame.begin(), frame.begin() + kFrameHeaderSize));
  FrameHeader h;
  Bytes none;
  if (!ReadFrame(s, &h, &none) || h.type != 32 || h.param != 1) {
    CloseRaw(s);
    return;
  }
  // Flipped after MakeFrame, so the trailer still belongs to the unaltered content.
  if (script.corruptLastByte && !content.empty())
    frame[frame.size() - kFrameTrailerSize - 1] ^= 0x01;
  size_t at = kFrameHeaderSize;
  const size_t payloadEnd = kFrameHeaderSize + content.size();
  // closeAfter counts bytes after the header and must not exceed content plus trailer, or the
  // slice below would run past the frame.
  const size_t stop =
      script.closeAfter == SIZE_MAX ? frame.size() : kFrameHeaderSize + script.closeAfter;
  while (at < stop) {
    size_t piece = stop - at;
    // With 10 bytes of content and chunk 4, pieces start at 0, 4 and 8; the third may reach into
    // the trailer, and whatever is left goes in one send.
    if (script.chunk && at < payloadEnd) piece = std::min<size_t>(piece, script.chunk);
    if (!SendAll(s, Bytes(frame.begin() + at, frame.begin() + at + piece))) break;
    at += piece;
    if (script.pauseMs && at < stop)
      std::this_thread::sleep_for(std::chrono::milliseconds(script.pauseMs));
  }
  // A transfer cut short by closeAfter never gets here with the whole frame sent, so it is not
  // counted as acknowledged.
  if (at == frame.size() && ReadFrame(s, &h, &none) && h.type == 32 && h.param == 0) {
    std::lock_guard<std::mutex> guard(lock_);
    ++acknowledged_;
  }
  CloseRaw(s);
}

}  // namespace td::test
