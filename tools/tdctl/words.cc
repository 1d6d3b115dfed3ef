#include "tools/tdctl/words.h"

#include <cstdio>

#include "tdapi/tdapi.h"

namespace tdctl {

namespace {

struct StatusRow {
  uint16_t code;
  const char* name;
  const char* words;
};

// One row per status of the transport.
constexpr StatusRow kStatuses[] = {
    {TCP_OK, "TCP_OK", "ok"},
    {TCP_FAILED, "TCP_FAILED", "failed"},
    {TCP_NOT_STARTED, "TCP_NOT_STARTED", "sockets could not be started"},
    {TCP_NO_SOCKET, "TCP_NO_SOCKET", "no socket could be created"},
    {TCP_FAULT, "TCP_FAULT", "bad address in a socket call"},
    {TCP_NO_BUFFERS, "TCP_NO_BUFFERS", "no buffer space"},
    {TCP_WOULD_BLOCK, "TCP_WOULD_BLOCK", "the operation would block"},
    {TCP_STOPPED, "TCP_STOPPED", "stopped"},
    {TCP_FILE_READ, "TCP_FILE_READ", "reading the local file failed"},
    {TCP_BAD_ADDRESS, "TCP_BAD_ADDRESS", "not a dotted IPv4 address"},
    {TCP_INVALID, "TCP_INVALID", "invalid argument"},
    {TCP_ADDRESS_IN_USE, "TCP_ADDRESS_IN_USE", "address already in use"},
    {TCP_SEARCH_MISMATCH, "TCP_SEARCH_MISMATCH", "the one answer did not match"},
    {TCP_SEARCH_AMBIGUOUS, "TCP_SEARCH_AMBIGUOUS", "several answers, none matched"},
    {TCP_SEARCH_CANCELLED, "TCP_SEARCH_CANCELLED", "cancelled"},
    {TCP_SEARCH_NOT_FOUND, "TCP_SEARCH_NOT_FOUND", "not found"},
    {TCP_SEARCH_BAD_FACTOR, "TCP_SEARCH_BAD_FACTOR", "wait factor above its limit"},
    {TCP_HOST_NOT_FOUND, "TCP_HOST_NOT_FOUND", "host not found"},
    {TCP_TRY_AGAIN, "TCP_TRY_AGAIN", "name service unavailable, try again"},
    {TCP_REFUSED, "TCP_REFUSED", "refused"},
    {TCP_NET_UNREACHABLE, "TCP_NET_UNREACHABLE", "network unreachable"},
    {TCP_HOST_UNREACHABLE, "TCP_HOST_UNREACHABLE", "host unreachable"},
    {TCP_NOT_CONNECTED, "TCP_NOT_CONNECTED", "not connected"},
    {TCP_NOT_LISTENING, "TCP_NOT_LISTENING", "not listening"},
    {TCP_ABORTED, "TCP_ABORTED", "connection aborted"},
    {TCP_RESET, "TCP_RESET", "connection reset by the peer"},
    {TCP_NET_RESET, "TCP_NET_RESET", "network reset"},
    {TCP_MESSAGE_SIZE, "TCP_MESSAGE_SIZE", "message too long"},
    {TCP_TOO_LARGE, "TCP_TOO_LARGE", "frame larger than the buffer"},
    {TCP_BAD_CRC, "TCP_BAD_CRC", "frame with a bad CRC"},
    {TCP_BAD_TYPE, "TCP_BAD_TYPE", "not a controller host"},
    {TCP_WRONG_REPLY, "TCP_WRONG_REPLY", "the reply names another command"},
    {TCP_RECV_TIMEOUT, "TCP_RECV_TIMEOUT", "nothing received within the time limit"},
    {TCP_WAIT_TIMEOUT, "TCP_WAIT_TIMEOUT", "no answer within the time limit"},
    {TCP_PEER_CLOSED, "TCP_PEER_CLOSED", "the peer closed the connection"},
};

const StatusRow* FindStatus(uint16_t status) {
  for (const StatusRow& row : kStatuses)
    if (row.code == status) return &row;
  return nullptr;
}

}  // namespace

const char* StatusName(uint16_t status) {
  const StatusRow* row = FindStatus(status);
  return row ? row->name : "";
}

std::string StatusWords(uint16_t status) {
  if (const StatusRow* row = FindStatus(status)) return row->words;
  char text[32];
  std::snprintf(text, sizeof text, "status 0x%X", static_cast<unsigned>(status));
  return text;
}

std::string NamedStatusWords(uint16_t status) {
  const StatusRow* row = FindStatus(status);
  return row ? std::string(row->words) + " (" + row->name + ")" : StatusWords(status);
}

const char* ResultName(int32_t result) {
  switch (result) {
    case TD_S_OK:
      return "S_OK";
    case TD_E_FAIL:
      return "E_FAIL";
    case TD_E_OUTOFMEMORY:
      return "E_OUTOFMEMORY";
    case TD_E_INVALIDARG:
      return "E_INVALIDARG";
    default:
      return "";
  }
}

std::string ResultWords(int32_t result) {
  std::string text = Hex32(static_cast<uint32_t>(result));
  const char* name = ResultName(result);
  if (*name) return text + " " + name;
  return text + " (" + std::to_string(result) + ")";
}

std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::string HexBytes(const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0xF]);
  }
  return text;
}

std::string HexDump(const uint8_t* bytes, size_t count, const std::string& indent) {
  constexpr size_t kPerLine = 16;
  // Offset "00000000: ", 16 bytes as eight pairs with a space after each, one more space.
  constexpr size_t kAsciiColumn = 10 + kPerLine / 2 * 5 + 1;
  std::string text;
  for (size_t at = 0; at < count; at += kPerLine) {
    char offset[24];
    std::snprintf(offset, sizeof offset, "%08llx: ", static_cast<unsigned long long>(at));
    std::string line = offset;
    const size_t n = count - at < kPerLine ? count - at : kPerLine;
    for (size_t i = 0; i < n; ++i) {
      line += HexBytes(bytes + at + i, 1);
      if (i % 2 == 1) line += ' ';
    }
    line.resize(kAsciiColumn, ' ');
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = bytes[at + i];
      line += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
    }
    text += indent + line + "\n";
  }
  return text;
}

}  // namespace tdctl
