/*
 * An application of the installed TDAPI: probes a controller host, opens a
 * connection handle to it, writes an item and reads it back through the
 * handle twins, and closes the handle. Built by this folder's CMake project
 * (find_package(tdapi)) and on its own with `cc consumer.c $(pkg-config
 * --cflags --libs tdapi)`.
 *
 * Usage: consumer HOST   (dotted IPv4 address; exit code 0 when all went well)
 */
#include <stdio.h>
#include <string.h>

#include <tdapi/tdapi.h>

/* The item the program writes and reads back, and the value it writes. */
#define ITEM 3219
#define VALUE 4711
/* Room for a dotted IPv4 address with its terminator. */
#define HOST_CHARS 16
#define TIMEOUT_MS 3000

static int check(const char* what, TDRESULT result) {
  printf("%s: 0x%08lx\n", what, (unsigned long)(uint32_t)result);
  return result == TD_S_OK;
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
  if (!check("OpenLink", OpenLink(host, &link, TIMEOUT_MS))) return 1;
  if (!check("IsLinkConnected", IsLinkConnected(link, &connected)) || connected != 1) return 1;
  if (!check("Api1009", Api1009(link, ITEM, VALUE))) return 1;
  if (!check("Api1010", Api1010(link, ITEM, &value))) return 1;
  printf("item %d reads %ld\n", ITEM, (long)value);
  if (!check("CloseLink", CloseLink(link))) return 1;
  return value == VALUE ? 0 : 1;
}
