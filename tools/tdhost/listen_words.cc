/*
 * Turns a status into fixed words by a linear search of a small table, and falls back to the
 * number in hex for a status the table lacks.
 */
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
    {TCP_FAILED, "refused (a port below 1024 needs privileges)"},
};

}  // namespace

std::string ListenFailureWords(td::Status status) {
  for (const Words& w : kListenWords)
    if (w.status == status) return w.words;
  // The longest result, with eight hex digits, takes 26 characters and the terminating zero, so 40
  // is enough.
  char text[40];
  std::snprintf(text, sizeof text, "failed (status 0x%X)", static_cast<unsigned>(status));
  return text;
}

}  // namespace tdhost
