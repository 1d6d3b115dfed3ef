// A blocking loopback client that writes and reads frames byte by byte (its
// own header layout and CRC use), and a simulated host with a file directory
// of its own for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "tools/tdhost/host.h"
#include "transport/frame.h"

namespace tdhost::test {

using Bytes = std::vector<uint8_t>;

// The little-endian 32-bit value at `at` of `b`, which holds its four bytes.
inline uint32_t Le32(const Bytes& b, size_t at) { return td::LoadLe32(b.data() + at); }

struct RawFrame {
  uint32_t length = 0;
  uint16_t type = 0;
  uint32_t param = 0;
  Bytes payload;
  bool crcOk = false;
};

class RawClient {
 public:
  // Connects to 127.0.0.1:port; every receive waits at most `waitMs`.
  explicit RawClient(uint16_t port, int waitMs = 10000);
  ~RawClient();
  bool connected() const { return socket_ != td::platform::kInvalidSocket; }

  bool Send(const Bytes& bytes);
  // A whole frame: header, payload, CRC trailer (off by `crcXor`).
  bool SendFrame(uint16_t type, const Bytes& payload, uint32_t param, uint32_t crcXor = 0);
  // Exactly `n` bytes; false when the connection ended or the wait passed.
  bool Read(size_t n, Bytes* out);
  // A whole frame with its trailer checked.
  bool ReadFrame(RawFrame* out);
  // True when the host closed the connection (nothing more arrives).
  bool Closed();
  // Everything up to the host's close; false when the wait passed first.
  bool ReadToClose(Bytes* out);

 private:
  td::platform::SocketHandle socket_ = td::platform::kInvalidSocket;
};

// Little-endian UTF-16 bytes of ASCII or UTF-16 text, with a terminator when asked.
Bytes Utf16(const std::u16string& text, bool terminate = false);
uint32_t Crc(const Bytes& bytes);
Bytes Pattern(size_t size, uint32_t seed);
Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

struct SetUpReply {
  uint16_t type = 0;
  uint32_t param = 0;
  uint32_t code() const { return param & 0xFF; }
  uint16_t port() const { return static_cast<uint16_t>(param >> 16); }
};

// A host on 127.0.0.1 with an ephemeral command port and a fresh file
// directory, and one command connection to it.
class FileHostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Control(const std::string& line) { return host_->Control(line); }
  // "file-stats" once no transfer is open any more (at most a few seconds).
  std::string SettledStats();
  uint16_t port() const { return static_cast<uint16_t>(host_->port()); }
  // A set-up of type 32 or 33 for `remote` on the command connection.
  SetUpReply SetUpTransfer(uint16_t type, const std::u16string& remote);
  // A whole upload; the result the host put in its answer's length field,
  // or -1 when no answer came (the connection closed).
  long Upload(const std::u16string& remote, const Bytes& content);
  // A whole download: the header, the go frame, payload and trailer, the
  // "file received" frame. False on any deviation (with a test failure).
  bool Download(const std::u16string& remote, Bytes* content);
  // The answer to a query of `type` on a fresh connection.
  RawFrame Query(uint16_t type, const std::u16string& remote);

  std::filesystem::path dir_;
  std::unique_ptr<CHost> host_;
  std::unique_ptr<RawClient> command_;
};

}  // namespace tdhost::test
