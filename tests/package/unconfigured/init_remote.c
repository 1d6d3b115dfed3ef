/*
 * An application that links only the library and sets nothing up: no
 * environment variable, no extension of its own. It initialises remote mode
 * on HOST, which needs the user extension that the installation put beside
 * the library, and leaves it again.
 *
 * Usage: init_remote HOST   (dotted IPv4; exit code 0 when all went well)
 */
#include <stdio.h>
#include <string.h>

#include <tdapi/tdapi.h>

#define HOST_CHARS 16
#define TIMEOUT_MS 3000

int main(int argc, char** argv) {
  TDCHAR host[HOST_CHARS];
  size_t i, n;
  TDRESULT result;
  if (argc != 2 || (n = strlen(argv[1])) >= HOST_CHARS) {
    fprintf(stderr, "usage: init_remote HOST\n");
    return 2;
  }
  for (i = 0; i <= n; ++i) host[i] = (TDCHAR)argv[1][i];
  result = InitRemote(host, TIMEOUT_MS);
  printf("InitRemote: 0x%08lx\n", (unsigned long)(uint32_t)result);
  if (result != TD_S_OK) {
    UninitRemote(); /* a failed InitRemote can leave the connection open */
    return 1;
  }
  if (IsRemoteConnected() != 1) return 3;
  return UninitRemote() == 1 ? 0 : 4;
}
