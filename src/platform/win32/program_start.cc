// Starting a program on Windows: the shell's execution without a verb or a
// working directory, no error dialogs, shown without activation.
#include "platform/program_start.h"

#include <windows.h>
#include <shellapi.h>

namespace td::platform {

bool StartProgram(const tdchar* path, const tdchar* parameters, uint32_t* pid) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = nullptr;
  info.lpFile = path;
  info.lpParameters = parameters;
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNA;
  if (!ShellExecuteExW(&info)) return false;
  if (info.hProcess) {
    if (pid) *pid = GetProcessId(info.hProcess);
    CloseHandle(info.hProcess);
  } else if (pid) {
    *pid = 0;  // started through an existing process (a document's program)
  }
  return true;
}

}  // namespace td::platform
