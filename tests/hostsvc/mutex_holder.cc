// A stand-in for the controller host process: holds the named mutex
// "TDHost" open for MS milliseconds, then ends. Writes READY_FILE once it
// holds the mutex. Usage: hostsvc_mutex_holder MS READY_FILE
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/named_mutex.h"
#include "platform/thread.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hostsvc_mutex_holder MS READY_FILE\n");
    return 2;
  }
  const long ms = std::strtol(argv[1], nullptr, 10);
  static const td::tdchar kName[] = {'T', 'D', 'H', 'o', 's', 't', 0};
  td::platform::NamedMutexHandle mutex = td::platform::OpenNamedMutex(kName);
  if (!mutex) {
    std::fprintf(stderr, "hostsvc_mutex_holder: the mutex cannot be opened\n");
    return 1;
  }
  std::ofstream(argv[2]) << "holding\n";
  td::platform::SleepMs(static_cast<uint32_t>(ms));
  td::platform::CloseNamedMutex(mutex);
  return 0;
}
