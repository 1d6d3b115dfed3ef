/*
 * A Windows application that loads TDAPI.dll by its full path from a folder
 * of its own (neither beside the program nor on PATH), binds InitRemote and
 * UninitRemote by ordinal and initialises remote mode on 127.0.0.1: the
 * library must find the TDUSER.DLL installed beside itself. Checks that the
 * extension loaded is that one.
 *
 * Usage: load_by_path.exe PATH-OF-TDAPI.DLL   (exit code 0 when all went well)
 */
#include <windows.h>
#include <stdio.h>
#include <string.h>

typedef long(__stdcall* InitRemoteFn)(const wchar_t* host, int timeoutMs);
typedef int(__stdcall* UninitRemoteFn)(void);

/* The folder part of `path`, lower-cased, into `out`. */
static void Folder(const wchar_t* path, wchar_t* out, size_t capacity) {
  size_t i, cut = 0;
  for (i = 0; path[i] && i + 1 < capacity; ++i) {
    out[i] = (wchar_t)towlower(path[i]);
    if (path[i] == L'\\' || path[i] == L'/') cut = i;
  }
  out[cut] = 0;
}

int main(int argc, char** argv) {
  wchar_t dll[MAX_PATH], found[MAX_PATH], want[MAX_PATH], got[MAX_PATH];
  HMODULE tdapi, extension;
  InitRemoteFn initRemote;
  UninitRemoteFn uninitRemote;
  long result;
  if (argc != 2 || !MultiByteToWideChar(CP_ACP, 0, argv[1], -1, dll, MAX_PATH)) return 2;
  tdapi = LoadLibraryW(dll);
  if (!tdapi) return 3;
  initRemote = (InitRemoteFn)(void*)GetProcAddress(tdapi, MAKEINTRESOURCEA(401));
  uninitRemote = (UninitRemoteFn)(void*)GetProcAddress(tdapi, MAKEINTRESOURCEA(404));
  if (!initRemote || !uninitRemote) return 4;
  result = initRemote(L"127.0.0.1", 3000);
  printf("InitRemote: 0x%08lx\n", (unsigned long)result);
  if (result != 0) {
    uninitRemote();
    return 1;
  }
  extension = GetModuleHandleW(L"TDUSER.DLL");
  if (!extension || !GetModuleFileNameW(extension, found, MAX_PATH)) return 5;
  Folder(dll, want, MAX_PATH);
  Folder(found, got, MAX_PATH);
  printf("extension: %ls\n", found);
  if (wcscmp(want, got) != 0) return 6;
  return uninitRemote() == 1 ? 0 : 7;
}
