#include "tools/tdhost/listen_words.h"

#include <cstdio>

namespace tdhost {

namespace {

struct Words {
  td::Status status;
  const char* words;
};

// Only what a listener meets; tdctl names every status of the transport.
constexpr Words kListenWords[] = {
    {TCP_ADDRESS_IN_USE, "address in use"},
    {TCP_BAD_ADDRESS, "not an address of this machine"},
    {TCP_NOT_STARTED, "sockets could not be started"},
    {TCP_NO_SOCKET, "no socket could be created"},
    {TCP_NO_BUFFERS, "no buffer space"},
    {TCP_INVALID, "invalid argument"},
    {TCP_FAULT, "bad address in a socket call"},
};

// Winsock's "access denied" (WSAEACCES), which the seam reports for EACCES
// too: binding a port that needs privileges this program lacks.
constexpr int kSocketAccessDenied = 10013;
// Ports below this one are reserved to privileged programs on POSIX systems.
constexpr int kFirstUnprivilegedPort = 1024;

}  // namespace

std::string ListenFailureWords(td::Status status, int socketError, int port) {
  if (socketError == kSocketAccessDenied)
    return port > 0 && port < kFirstUnprivilegedPort
               ? "permission denied (a port below 1024 needs privileges)"
               : "permission denied";
  for (const Words& w : kListenWords)
    if (w.status == status) return w.words;
  char text[64];
  if (status == TCP_FAILED && socketError) {
    std::snprintf(text, sizeof text, "failed (socket error %d)", socketError);
  } else if (status == TCP_FAILED) {
    std::snprintf(text, sizeof text, "failed");
  } else {
    std::snprintf(text, sizeof text, "failed (status 0x%X)", static_cast<unsigned>(status));
  }
  return text;
}

}  // namespace tdhost
