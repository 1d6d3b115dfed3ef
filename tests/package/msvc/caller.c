/*
 * An application with MSVC's ABI and name decoration (clang
 * --target=i686-pc-windows-msvc), linked with lld-link through the installed
 * TDAPI.lib and no C runtime: opens a connection handle to the controller
 * host at 127.0.0.1, writes an item and reads it back through the handle
 * twins, closes the handle. Exit code 0 when all went well, else the step
 * that failed.
 */
#include <tdapi/tdapi.h>

__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

/* The item written and read back, and the value. */
#define ITEM 3219
#define VALUE 4711
#define TIMEOUT_MS 3000

static unsigned int run(void) {
  TDLINK link = 0;
  int32_t connected = 0, value = 0;
  if (OpenLink(L"127.0.0.1", &link, TIMEOUT_MS) != TD_S_OK) return 1;
  if (IsLinkConnected(link, &connected) != TD_S_OK || connected != 1) return 2;
  if (Api1009(link, ITEM, VALUE) != TD_S_OK) return 3;
  if (Api1010(link, ITEM, &value) != TD_S_OK) return 4;
  if (CloseLink(link) != TD_S_OK) return 5;
  return value == VALUE ? 0 : 6;
}

void mainCRTStartup(void) { ExitProcess(run()); }
