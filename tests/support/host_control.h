// Control lines of the simulated controller hosts: a client for a host's
// control address, and the parsers of the answers the tests read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/socket.h"

namespace td::test {

// One connection to a control address; it carries one line and its answer
// at a time.
class ControlConnection {
 public:
  // Connects to `address`:`port`; a `timeoutMs` above 0 bounds every send
  // and receive on it.
  ControlConnection(const std::string& address, uint16_t port, int timeoutMs = 0);
  // As above for an "ADDRESS:PORT" endpoint, with no time bound.
  explicit ControlConnection(const std::string& endpoint);
  ~ControlConnection();
  ControlConnection(const ControlConnection&) = delete;
  ControlConnection& operator=(const ControlConnection&) = delete;

  bool connected() const { return socket_ != platform::kInvalidSocket; }
  // Sends `line` and reads its answer up to the end of its line (the answer
  // stops early when the connection closes); false when not connected or
  // the line could not be sent.
  bool Exchange(const std::string& line, std::string* answer);

 private:
  platform::SocketHandle socket_ = platform::kInvalidSocket;
};

// The command codes of a "log get" answer ("ok CODE:SEQUENCE:LENGTH:CONNECTION ..."), in order.
std::vector<int> LogCodes(const std::string& answer);
// The payload of a "last CODE" answer ("ok HEX"); empty for any other answer.
std::vector<uint8_t> LastPayload(const std::string& answer);
// The little-endian 32-bit value at `offset` of a payload (0 when it is shorter).
int32_t Word(const std::vector<uint8_t>& payload, size_t offset);
// The text after "name=" in an answer, up to the next blank ("" when absent).
std::string FieldText(const std::string& answer, const std::string& name);
// The number after "name=" in an answer (decimal, or hex after "0x"); -1
// when the field is absent or not a number.
long Field(const std::string& answer, const std::string& name);

}  // namespace td::test
