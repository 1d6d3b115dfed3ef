/*
 * An application of the installed TDAPI: probes a controller host, puts the
 * library into remote mode with it (which needs the user-extension library
 * where the library looks for it), writes an item and reads it back, leaves
 * remote mode, then does the same through a connection handle. Built by this
 * folder's CMake project (find_package(tdapi)) and on its own with
 * `cc consumer.c $(pkg-config --cflags --libs tdapi)`.
 *
 * Usage: consumer HOST   (dotted IPv4 address; exit code 0 when all went well)
 */
#include <stdio.h>
#include <string.h>

#include <tdapi/tdapi.h>

/* The item the program writes and reads back, and the values it writes. */
#define ITEM 3219
#define REMOTE_VALUE 4242
#define LINK_VALUE 4711
/* Room for a dotted IPv4 address with its terminator. */
#define HOST_CHARS 16
#define TIMEOUT_MS 3000

static int check(const char* what, TDRESULT result) {
  printf("%s: 0x%08lx\n", what, (unsigned long)(uint32_t)result);
  return result == TD_S_OK;
}

/* Remote mode with `host`, which answered the probe: the library's own
 * connection. */
static int remote_mode(const TDCHAR* host) {
  int32_t value = 0, ok;
  if (!check("InitRemote", InitRemote(host, TIMEOUT_MS))) {
    /* A failed InitRemote may leave the command connection open (when the
     * extension step failed): closed here, so that nothing stays open. The
     * host answered the probe, so the connect went through: the library
     * found no user-extension library where it looks for it. */
    printf("UninitRemote: %ld\n", (long)UninitRemote());
    fprintf(stderr,
            "consumer: remote mode failed although the host answers: no user-extension library "
            "(libtduser.so beside libtdapi.so or on the loader's path; TDUSER.DLL on the DLL "
            "search path)\n");
    return 0;
  }
  ok = check("Api9", Api9(ITEM, REMOTE_VALUE)) && check("Api10", Api10(ITEM, &value));
  printf("item %d reads %ld in remote mode\n", ITEM, (long)value);
  printf("UninitRemote: %ld\n", (long)UninitRemote());
  return ok && value == REMOTE_VALUE;
}

int main(int argc, char** argv) {
  TDCHAR host[HOST_CHARS];
  size_t i, n;
  uint32_t param = 0;
  uint16_t status = 0;
  TDLINK link = NULL;
  int32_t value = 0, connected = 0;

  if (argc != 2 || (n = strlen(argv[1])) >= HOST_CHARS) {
    fprintf(stderr, "usage: consumer HOST\n");
    return 2;
  }
  for (i = 0; i <= n; ++i) host[i] = (TDCHAR)argv[1][i];

  if (!check("ProbeHost", ProbeHost(host, TIMEOUT_MS, &param, &status))) return 1;
  printf("host status %u\n", (unsigned)status);
  if (!remote_mode(host)) return 1;
  if (!check("OpenLink", OpenLink(host, &link, TIMEOUT_MS))) return 1;
  if (!check("IsLinkConnected", IsLinkConnected(link, &connected)) || connected != 1) return 1;
  if (!check("Api1009", Api1009(link, ITEM, LINK_VALUE))) return 1;
  if (!check("Api1010", Api1010(link, ITEM, &value))) return 1;
  printf("item %d reads %ld\n", ITEM, (long)value);
  if (!check("CloseLink", CloseLink(link))) return 1;
  return value == LINK_VALUE ? 0 : 1;
}
