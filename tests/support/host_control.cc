/*
 * Builds a blocking client for line-based control addresses and picks apart the text that comes
 * back. An endpoint string is split into address and port, the constructor makes the single
 * connection attempt, and each exchange then sends one line and collects one answer. The free
 * functions work on that answer alone and report malformed or absent data as an empty result, 0 or
 * -1.
 */
#include "support/host_control.h"

#include <cstdlib>
#include <sstream>

#include "tools/common/hex.h"

namespace td::test {

namespace p = platform;

namespace {

// The parts of "ADDRESS:PORT"; an address of "" (never connected) without a colon.
std::string EndpointAddress(const std::string& endpoint) {
  const size_t colon = endpoint.rfind(':');
  return colon == std::string::npos ? "" : endpoint.substr(0, colon);
}

uint16_t EndpointPort(const std::string& endpoint) {
  const size_t colon = endpoint.rfind(':');
  return colon == std::string::npos
             ? 0
             : static_cast<uint16_t>(std::atoi(endpoint.c_str() + colon + 1));
}

}  // namespace

ControlConnection::ControlConnection(const std::string& address, uint16_t port, int timeoutMs) {
  // The function-local static runs the socket startup once per process, before the first socket is
  // created.
  static const int started = p::SocketStartup();
  (void)started;
  uint32_t ip = 0;
  if (!p::ParseIPv4(address.c_str(), &ip)) return;
  socket_ = p::CreateStreamSocket();
  if (socket_ == p::kInvalidSocket) return;
  if (timeoutMs > 0) p::SetSocketTimeouts(socket_, timeoutMs);
  if (p::Connect(socket_, ip, port) != 0) {
    p::CloseSocket(socket_);
    // Resetting the handle makes connected() false and keeps the destructor from closing the
    // socket twice.
    socket_ = p::kInvalidSocket;
  }
}

ControlConnection::ControlConnection(const std::string& endpoint)
    : ControlConnection(EndpointAddress(endpoint), EndpointPort(endpoint)) {}

ControlConnection::~ControlConnection() {
  if (connected()) p::CloseSocket(socket_);
}

bool ControlConnection::Exchange(const std::string& line, std::string* answer) {
  answer->clear();
  if (!connected()) return false;
  const std::string out = line + "\n";
  // A stream socket may take only part of the data, so the loop resends from the first unsent
  // byte.
  for (size_t at = 0; at < out.size();) {
    const int n = p::Send(socket_, out.data() + at, static_cast<int>(out.size() - at));
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  // Reading single bytes leaves anything after the newline in the socket for the next exchange.
  for (char c; p::Receive(socket_, &c, 1) == 1 && c != '\n';) *answer += c;
  return true;
}

std::vector<int> LogCodes(const std::string& answer) {
  std::vector<int> out;
  if (answer.size() < 2) return out;
  std::istringstream in(answer.substr(2));
  // atoi stops at the first colon, so "12:5:4:1" yields 12.
  for (std::string entry; in >> entry;) out.push_back(std::atoi(entry.c_str()));
  return out;
}

std::vector<uint8_t> LastPayload(const std::string& answer) {
  std::vector<uint8_t> bytes;
  if (answer.rfind("ok ", 0) == 0) tdhost::FromHex(answer.substr(3), &bytes);
  return bytes;
}

int32_t Word(const std::vector<uint8_t>& payload, size_t offset) {
  if (payload.size() < offset + 4) return 0;
  // The top byte is shifted as unsigned to stay out of int's sign bit; FF FF FF FF gives -1.
  return static_cast<int32_t>(payload[offset] | payload[offset + 1] << 8 |
                              payload[offset + 2] << 16 |
                              static_cast<uint32_t>(payload[offset + 3]) << 24);
}

std::string FieldText(const std::string& answer, const std::string& name) {
  // " name=" in the answer with a blank in front, a field at its very start included.
  const size_t at = (" " + answer).find(" " + name + "=");
  if (at == std::string::npos) return "";
  // The blank added in front cancels the one matched: in "ok a=5", at is 3 and from is 5, the
  // digit.
  const size_t from = at + name.size() + 1;
  const size_t end = answer.find(' ', from);
  return answer.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

long Field(const std::string& answer, const std::string& name) {
  const std::string text = FieldText(answer, name);
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 0);
  return text.empty() || *end != '\0' ? -1 : value;
}

}  // namespace td::test
