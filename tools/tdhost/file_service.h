// The host's file transfer service: set-ups of uploads (type 32) and
// downloads (type 33) on a command connection, each with a listening port of
// its own for one transfer connection; the requests 48 and 49; the file
// queries 2, 3 and 4. Files live in one directory (file_paths.h maps the
// remote paths into it).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/socket.h"
#include "tools/tdhost/file_faults.h"
#include "transport/endpoint.h"

namespace tdhost {

// Packet types of the service.
constexpr uint16_t kPacketQueryExists = 2;
constexpr uint16_t kPacketQuerySize = 3;
constexpr uint16_t kPacketQueryCrc = 4;
constexpr uint16_t kPacketUpload = 32;    // set-up of an upload; the go and done frames
constexpr uint16_t kPacketDownload = 33;  // set-up of a download; every file frame
constexpr uint16_t kPacketPending = 48;
constexpr uint16_t kPacketRequest = 49;

// Set-up refusals (reply param bits 0-7).
constexpr uint32_t kRefuseBadPath = 1;
constexpr uint32_t kRefuseNoFile = 2;
constexpr uint32_t kRefuseCannotOpen = 3;
constexpr uint32_t kRefuseNoPort = 4;
constexpr uint32_t kRefuseTooLarge = 5;
constexpr uint32_t kRefuseByFault = 0xFF;  // the refuse fault without a code

// Upload results, in the length field of the host's answer frame: the
// transport statuses that mean the same on the library's side.
constexpr uint32_t kResultOk = 0;
constexpr uint32_t kResultWriteFailed = 1;   // TCP_FAILED
constexpr uint32_t kResultNoSpace = 4;       // TCP_FAULT: the receiver's disk is too small
constexpr uint32_t kResultBadCrc = 0x6000;   // TCP_BAD_CRC
constexpr uint32_t kResultNotFile = 0x8000;  // TCP_BAD_TYPE: the frame was not of type 33

// Longest answer to type 49: 1023 characters and the terminator.
constexpr uint32_t kRequestAnswerBytes = 2048;

struct FileServiceOptions {
  std::string directory;     // empty: a temporary directory made on first use, removed at Stop
  int acceptWaitMs = 10000;  // how long a transfer port waits for its connection
  int idleWaitMs = 30000;    // how long a transfer waits for the client's next bytes
};

class CFileService {
 public:
  CFileService() = default;
  ~CFileService();
  CFileService(const CFileService&) = delete;
  CFileService& operator=(const CFileService&) = delete;

  // Opens the directory (created if missing), or without one plans a
  // temporary directory (made on first use, removed at Stop); false with
  // `why` when the directory is unusable. `name` prefixes the log lines.
  bool Start(const FileServiceOptions& options, uint32_t ownAddress, const std::string& name,
             const std::atomic<bool>* log, std::string* why);
  // Ends every transfer and waits for it; removes a temporary directory.
  void Stop();

  // True for the packet types this service answers.
  static bool Handles(uint16_t type);
  // Answers one frame of the service that came on connection `connection`
  // (`first`: the connection's first frame). False when the connection is to
  // be closed: after a query on a fresh connection, or when a send failed.
  bool Serve(td::CTCPFunction& ep, int connection, uint16_t type, const uint8_t* payload,
             uint32_t length, uint32_t param, bool first);

  // Runs a control line that begins with "file-"; false when `words` is not
  // one of them.
  bool Control(const std::vector<std::string>& words, const std::string& line, std::string* answer);
  // Removes every file fault.
  void ClearFaults() { faults_.Clear(); }
  static std::string ControlHelp();
  // The usages of the control lines above, separated by "; ".
  static std::string ControlUsages();

  // The file directory; a temporary one is made here on first use. Empty
  // when it cannot be made.
  std::filesystem::path Root();

 private:
  struct Transfer {
    std::thread thread;
    std::atomic<bool> done{false};
    td::CTCPFunction ep;
  };
  struct Job;

  bool SetUp(td::CTCPFunction& ep, int connection, uint16_t type, const std::u16string& remote,
             uint32_t param);
  bool Query(td::CTCPFunction& ep, int connection, uint16_t type, const std::u16string& remote);
  bool AnswerRequest(td::CTCPFunction& ep, int connection, uint32_t param);
  void RunTransfer(Transfer* t, std::shared_ptr<Job> job);
  void RunUpload(td::CTCPFunction& ep, Job& job);
  void RunDownload(td::CTCPFunction& ep, Job& job);
  void Record(uint16_t type, uint32_t param, int connection, const std::string& outcome,
              const std::u16string& remote);
  void Reap(bool all);
  // MapRemotePath under Root().
  bool Map(const std::u16string& remote, std::filesystem::path* out, std::string* why);

  std::mutex rootLock_;
  std::filesystem::path root_;
  bool temporary_ = false;
  bool started_ = false;
  FileServiceOptions options_;
  uint32_t ownAddress_ = 0;
  std::string name_;
  const std::atomic<bool>* log_ = nullptr;
  std::atomic<bool> stopping_{false};

  std::mutex transfersLock_;
  std::list<std::unique_ptr<Transfer>> transfers_;

  CFileFaultList faults_;

  std::mutex stateLock_;
  std::deque<std::u16string> offers_;
  std::vector<std::string> logEntries_;
  uint64_t uploads_ = 0, downloads_ = 0, failed_ = 0;
};

}  // namespace tdhost
