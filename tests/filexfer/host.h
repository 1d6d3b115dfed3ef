// A scripted controller host for the transfer tests: it accepts one command
// connection on a loopback port and answers the file set-ups (32, 33) with a
// transfer port of their own, 48 and 49; each transfer is served on a thread
// of its own, so several can run at once. Files live in memory by remote path.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "transport/support.h"

namespace td::test {

class FileHost {
 public:
  // What the host does; set before the client acts.
  struct Script {
    uint32_t refuse = 0;             // nonzero: reply param bits 0-7 of every set-up
    uint32_t setupExtra = 0;         // set-up replies carry this many payload bytes
    uint16_t uploadResult = 0;       // the upload answer's length field
    bool corruptLastByte = false;    // downloads: flip the last payload byte on the wire
    size_t closeAfter = SIZE_MAX;    // downloads: close after this many payload bytes
    uint32_t chunk = 0;              // downloads: payload sent in pieces of this size ...
    int pauseMs = 0;                 // ... with this pause between them
    uint32_t announce = UINT32_MAX;  // downloads: header param (UINT32_MAX: the real size)
    int uploadStallMs = 0;           // uploads: read nothing this long ...
    uint32_t uploadChunk = 0;        // ... then the frame in pieces of this size
    int uploadPauseMs = 0;           // ... with this pause between them
    uint32_t answer48 = 0;           // param of the answer to 48 (0: value + 1000)
    uint32_t param49 = 0;            // param of the answer to 49
    Bytes payload49;                 // payload of the answer to 49
  };

  FileHost();
  ~FileHost();
  FileHost(const FileHost&) = delete;
  FileHost& operator=(const FileHost&) = delete;

  uint16_t port() const { return listener_.port(); }
  Script& script() { return script_; }

  void Put(const std::string& remote, const Bytes& content);
  // The content stored by an upload, once its answer went out (waits up to 5 s).
  bool WaitStored(const std::string& remote, Bytes* content);
  // Frames the host received on command and transfer connections, by type.
  int Count(uint16_t type);
  // Frames of type 32 with param 0 received on download connections.
  int Acknowledged();
  // Values of the requests of type 48 and 49.
  std::vector<uint32_t> Values();
  // Remote paths of the set-ups, in arrival order.
  std::vector<std::string> Paths();

 private:
  void ServeCommands();
  void ServeUpload(std::string remote, std::shared_ptr<Listener> listener);
  void ServeDownload(std::string remote, std::shared_ptr<Listener> listener);
  void Start(bool upload, const std::string& remote, platform::SocketHandle command);

  Listener listener_;
  Script script_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::map<std::string, Bytes> files_;
  std::map<uint16_t, int> counts_;
  std::vector<uint32_t> values_;
  std::vector<std::string> paths_;
  int acknowledged_ = 0;
  std::thread server_;
  std::vector<std::thread> transfers_;
};

// The narrow form of a UTF-16 payload (ASCII paths).
std::string PathOf(const Bytes& payload);
// A UTF-16 payload of an ASCII path, without a terminating zero.
Bytes PathPayload(const std::string& path);

}  // namespace td::test
