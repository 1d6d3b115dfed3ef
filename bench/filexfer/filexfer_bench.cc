// Prints one "name: figure" line per figure, the transfers made through the
// library's exports in remote mode:
//   upload_vs_raw     throughput of an upload to the in-process simulator over
//                     that of a raw loopback copy of the same file, the median
//                     of passes that pair each upload with a raw copy just
//                     before it (higher is better)
//   download_vs_raw   the same for a download
//   transfer_rss_kib  growth of the peak resident memory during a 1 GiB upload
//                     or download, the larger of the two, each in a fresh
//                     process after its set-up and a 1000-byte transfer each
//                     way (the figure without that warm-up goes to stderr)
// Files live on tmpfs so that the disk does not set the pace.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/remote.h"
#include "common/stats.h"
#include "platform/file.h"
#include "platform/socket.h"
#include "tdapi/tdapi.h"
#include "tools/tdhost/host.h"

namespace {

namespace fs = std::filesystem;
namespace p = td::platform;
using td::bench::Clock;
using td::bench::Seconds;

// The file of the throughput figures: large enough that set-up costs vanish.
constexpr uint64_t kThroughputBytes = 256ull << 20;
// The file of the memory figure: large against every buffer on the way.
constexpr uint64_t kMemoryBytes = 1ull << 30;
// The warm-up file of a memory child: far smaller than any buffer.
constexpr uint64_t kWarmUpBytes = 1000;
// The raw copy moves chunks of the endpoint's stream buffer.
constexpr uint32_t kChunkBytes = 204800;
// Passes per side, raw and library taking turns; the median ratio counts
// (eleven: a loaded machine moves single passes by a fifth either way).
constexpr int kPasses = 11;
// Where the files go: memory-backed, so no disk is involved.
constexpr char kScratchParent[] = "/dev/shm";

td::tdstring Text(const std::string& ascii) { return td::tdstring(ascii.begin(), ascii.end()); }

// A folder of its own on tmpfs, removed with everything in it at the end.
struct Scratch {
  fs::path dir;
  Scratch() {
    const auto stamp = Clock::now().time_since_epoch().count();
    dir = fs::path(kScratchParent) / ("tdapi-filexfer-bench-" + std::to_string(stamp));
    fs::create_directories(dir / "host");
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void WriteRandomFile(const fs::path& path, uint64_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::mt19937_64 rng(11);
  std::unique_ptr<uint64_t[]> block(new uint64_t[1 << 16]);
  constexpr uint64_t kBlockBytes = sizeof(uint64_t) << 16;
  for (uint64_t at = 0; at < size; at += kBlockBytes) {
    for (int i = 0; i < (1 << 16); ++i) block[i] = rng();
    out.write(reinterpret_cast<const char*>(block.get()),
              static_cast<std::streamsize>(std::min(kBlockBytes, size - at)));
  }
}

// A file of `size` zero bytes that takes no memory until it is written.
void MakeSparseFile(const fs::path& path, uint64_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).close();
  fs::resize_file(path, size);
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  if (fs::file_size(a) != fs::file_size(b)) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::unique_ptr<char[]> ba(new char[1 << 20]), bb(new char[1 << 20]);
  while (fa && fb) {
    fa.read(ba.get(), 1 << 20);
    fb.read(bb.get(), 1 << 20);
    if (fa.gcount() != fb.gcount() || std::memcmp(ba.get(), bb.get(), fa.gcount()) != 0)
      return false;
  }
  return true;
}

// The raw copy: file read, blocking send; blocking receive, file write; one
// chunk at a time on each side. Seconds from the first open to the last
// byte written and the file closed, or a negative value on a failure.
double RawCopySeconds(const fs::path& from, const fs::path& to, uint64_t size) {
  p::SocketHandle listener = p::CreateStreamSocket();
  uint16_t port = 0;
  if (p::Bind(listener, p::LoopbackAddress(), 0) != 0 || p::Listen(listener, 1) != 0 ||
      p::LocalAddress(listener, nullptr, &port) != 0)
    return -1;
  bool received = false;
  Clock::time_point end;
  std::thread sink([&] {
    p::SocketHandle s = p::Accept(listener, nullptr, nullptr);
    if (s == p::kInvalidSocket) return;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kChunkBytes]);
    p::FileHandle file = p::FileOpenWrite(Text(to.string()).c_str());
    uint64_t got = 0;
    while (file && got < size) {
      const int n = p::Receive(s, buffer.get(), static_cast<int>(kChunkBytes));
      if (n <= 0 || !p::FileWrite(file, buffer.get(), static_cast<size_t>(n))) break;
      got += static_cast<uint64_t>(n);
    }
    received = p::FileClose(file) && got == size;
    end = Clock::now();
    p::CloseSocket(s);
  });

  const Clock::time_point start = Clock::now();
  p::SocketHandle s = p::CreateStreamSocket();
  bool sent = p::Connect(s, p::LoopbackAddress(), port) == 0;
  p::FileHandle file = p::FileOpenRead(Text(from.string()).c_str());
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kChunkBytes]);
  for (uint64_t at = 0; sent && file && at < size;) {
    const size_t n = p::FileRead(file, buffer.get(), kChunkBytes);
    if (n == 0) break;
    for (size_t off = 0; sent && off < n;) {
      const int k = p::Send(s, buffer.get() + off, static_cast<int>(n - off));
      sent = k > 0;
      if (sent) off += static_cast<size_t>(k);
    }
    at += n;
  }
  p::FileClose(file);
  p::CloseSocket(s);
  sink.join();
  p::CloseSocket(listener);
  return sent && received ? Seconds(start, end) : -1;
}

// The exports, bound by ordinal, in remote mode against the simulator on
// 127.0.0.1:5566 (the library's fixed port; the bench runs in a network
// namespace of its own).
class ExportDriver {
 public:
  using Completion = void(TDAPI_CALL*)(void* transfer, int32_t result);
  using StartFn = int32_t(TDAPI_CALL*)(void** transfer, const TDCHAR* first, const TDCHAR* second,
                                       Completion completion);

  // True when the library has the transfer exports; nothing is started yet.
  bool Bind() {
    init_ = reinterpret_cast<td::bench::InitRemoteFn>(TdApiByOrdinal(kInitRemote));
    uninit_ = reinterpret_cast<UninitFn>(TdApiByOrdinal(kUninitRemote));
    upload_ = reinterpret_cast<StartFn>(TdApiByOrdinal(kUploadFile));
    download_ = reinterpret_cast<StartFn>(TdApiByOrdinal(kDownloadFile));
    wait_ = reinterpret_cast<HandleFn>(TdApiByOrdinal(kWaitTransfer));
    destroy_ = reinterpret_cast<DestroyFn>(TdApiByOrdinal(kDestroyTransfer));
    return init_ && uninit_ && upload_ && download_ && wait_ && destroy_;
  }
  // InitRemote, with the stand-in user-extension library loaded first when
  // the machine has none of its own.
  bool Open() {
    open_ = td::bench::OpenRemoteWithStandIn(init_, "127.0.0.1", kConnectWaitMs,
                                             TD_BENCH_EXTENSION_PATH);
    return open_;
  }
  ~ExportDriver() {
    if (open_) uninit_();
  }
  // Seconds from the start to the end of the wait, or a negative value when
  // the transfer did not start or ended with a nonzero result.
  double Upload(const fs::path& local, const std::string& remote) {
    return Run(upload_, Text(local.string()), Text(remote));
  }
  double Download(const std::string& remote, const fs::path& local) {
    return Run(download_, Text(local.string()), Text(remote));
  }

 private:
  using UninitFn = int32_t(TDAPI_CALL*)();
  using HandleFn = int32_t(TDAPI_CALL*)(void* transfer);
  using DestroyFn = int32_t(TDAPI_CALL*)(void* transfer);
  static constexpr int kInitRemote = 401, kUninitRemote = 404, kUploadFile = 421,
                       kDownloadFile = 434, kWaitTransfer = 425, kDestroyTransfer = 422;
  // Loopback answers at once; this only bounds a broken set-up.
  static constexpr int32_t kConnectWaitMs = 5000;

  // The completion's result; one transfer runs at a time.
  static int32_t& LastResult() {
    static int32_t result = -1;
    return result;
  }
  static void TDAPI_CALL Completed(void* /*transfer*/, int32_t result) { LastResult() = result; }

  // Both starts take the local path first, then the remote one.
  double Run(StartFn start, const td::tdstring& local, const td::tdstring& remote) {
    LastResult() = -1;
    void* transfer = nullptr;
    const Clock::time_point t0 = Clock::now();
    const int32_t started = start(&transfer, reinterpret_cast<const TDCHAR*>(local.c_str()),
                                  reinterpret_cast<const TDCHAR*>(remote.c_str()), Completed);
    if (started != 0 || !transfer) return -1;
    wait_(transfer);
    const Clock::time_point t1 = Clock::now();
    destroy_(transfer);
    return LastResult() == 0 ? Seconds(t0, t1) : -1;
  }

  td::bench::InitRemoteFn init_ = nullptr;
  UninitFn uninit_ = nullptr;
  StartFn upload_ = nullptr, download_ = nullptr;
  HandleFn wait_ = nullptr;
  DestroyFn destroy_ = nullptr;
  bool open_ = false;
};

// The library's side: the simulator in this process on the library's fixed
// port, and the library in remote mode against it.
class LibrarySide {
 public:
  explicit LibrarySide(const fs::path& hostDir) : host_(Options(hostDir)) {}
  ~LibrarySide() {
    exports_.reset();
    host_.Stop();
  }
  bool Start() {
    exports_.reset(new ExportDriver);
    if (!exports_->Bind()) {
      std::fprintf(stderr, "filexfer: the library lacks the file transfer exports\n");
      return false;
    }
    return host_.Start() == TCP_OK && exports_->Open();
  }
  double UploadSeconds(const fs::path& local, const std::string& remote) {
    return exports_->Upload(local, remote);
  }
  double DownloadSeconds(const std::string& remote, const fs::path& local) {
    return exports_->Download(remote, local);
  }

 private:
  static tdhost::HostOptions Options(const fs::path& hostDir) {
    tdhost::HostOptions o;
    o.files.directory = hostDir.string();
    return o;
  }
  tdhost::CHost host_;
  std::unique_ptr<ExportDriver> exports_;
};

// A figure in KiB from /proc/self/status ("VmHWM", "VmRSS"); -1 when absent.
long StatusKib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, field.size() + 1, field + ":") == 0)
      return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// Sets the peak resident memory back to the current one (Linux: writing 5
// to clear_refs); false when the system does not allow it.
bool ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return static_cast<bool>(clear);
}

// The best (shortest) wall time of a side and the least processor time of
// the whole process during one of its passes: the latter shows what a side
// costs whatever else runs on the machine.
struct Best {
  double wall = -1, cpu = -1;
  bool failed = false;
};

template <typename F>
void Measure(Best* best, F f) {
  const std::clock_t c0 = std::clock();
  const double s = f();
  const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
  if (s < 0) best->failed = true;
  if (best->failed) return;
  best->wall = best->wall < 0 ? s : std::min(best->wall, s);
  best->cpu = best->cpu < 0 ? cpu : std::min(best->cpu, cpu);
}

struct Throughput {
  double upload = 0, download = 0;  // ratios over the raw copy
};

bool MeasureThroughput(const fs::path& dir, LibrarySide& lib, Throughput* out) {
  const fs::path source = dir / "source.bin";
  const fs::path copy = dir / "copy.bin";
  const fs::path uploaded = dir / "host" / "up.bin";
  WriteRandomFile(source, kThroughputBytes);
  // Each library pass follows a raw pass of its own, and the figure is the
  // median of their ratios: a loaded machine slows both of a pair alike.
  Best raw, up, down;
  std::vector<double> upRatios, downRatios;
  for (int pass = 0; pass < kPasses; ++pass) {
    double rawBeforeUp = -1, upSeconds = -1, rawBeforeDown = -1, downSeconds = -1;
    Measure(&raw, [&] { return rawBeforeUp = RawCopySeconds(source, copy, kThroughputBytes); });
    fs::remove(copy);
    // The raw copy writes a new file; so does the upload: the last pass's
    // copy is removed before the clock runs, not truncated while it runs.
    fs::remove(uploaded);
    Measure(&up, [&] { return upSeconds = lib.UploadSeconds(source, "up.bin"); });
    if (up.failed || (pass == 0 && !SameBytes(source, uploaded))) {
      std::fprintf(stderr, "filexfer: upload failed or changed the bytes\n");
      return false;
    }
    Measure(&raw, [&] { return rawBeforeDown = RawCopySeconds(source, copy, kThroughputBytes); });
    fs::remove(copy);
    Measure(&down, [&] { return downSeconds = lib.DownloadSeconds("up.bin", copy); });
    if (down.failed || (pass == 0 && !SameBytes(source, copy))) {
      std::fprintf(stderr, "filexfer: download failed or changed the bytes\n");
      return false;
    }
    fs::remove(copy);
    if (raw.failed) {
      std::fprintf(stderr, "filexfer: the raw copy failed\n");
      return false;
    }
    upRatios.push_back(rawBeforeUp / upSeconds);
    downRatios.push_back(rawBeforeDown / downSeconds);
  }
  fs::remove(source);
  fs::remove(uploaded);
  // What a transfer costs besides its bytes: set-up, connection, end.
  const fs::path small = dir / "small.bin";
  WriteRandomFile(small, kWarmUpBytes);
  Best smallUp, smallDown;
  for (int pass = 0; pass < kPasses; ++pass) {
    Measure(&smallUp, [&] { return lib.UploadSeconds(small, "small.bin"); });
    Measure(&smallDown, [&] { return lib.DownloadSeconds("small.bin", copy); });
  }
  fs::remove(small);
  fs::remove(copy);
  fs::remove(dir / "host" / "small.bin");
  std::fprintf(stderr, "filexfer: a %llu-byte file: upload %.2f ms, download %.2f ms\n",
               static_cast<unsigned long long>(kWarmUpBytes), smallUp.wall * 1e3,
               smallDown.wall * 1e3);
  const double mb = kThroughputBytes / 1e6;
  std::fprintf(
      stderr,
      "filexfer: %llu MiB, best of %d: raw %.0f MB/s, upload %.0f MB/s, download %.0f MB/s; "
      "processor time raw %.0f ms, upload %.0f ms, download %.0f ms\n",
      static_cast<unsigned long long>(kThroughputBytes >> 20), kPasses, mb / raw.wall, mb / up.wall,
      mb / down.wall, raw.cpu * 1e3, up.cpu * 1e3, down.cpu * 1e3);
  out->upload = td::bench::Median(upRatios);
  out->download = td::bench::Median(downRatios);
  std::fprintf(stderr, "filexfer: pass ratios upload %.2f to %.2f, download %.2f to %.2f\n",
               *std::min_element(upRatios.begin(), upRatios.end()),
               *std::max_element(upRatios.begin(), upRatios.end()),
               *std::min_element(downRatios.begin(), downRatios.end()),
               *std::max_element(downRatios.begin(), downRatios.end()));
  return true;
}

// The memory figure of one direction ("upload" or "download"), in a process
// of its own so that nothing of the throughput passes is resident yet: the
// simulator starts and the command connection is made; when `warm`, a small
// transfer each way brings in the code, the tables and the threads' memory
// pools that any first transfer needs (its buffers fit its small file). Then
// the peak is set back to the current resident memory and one 1 GiB transfer
// runs. Prints the peak's growth in KiB; the parent made the file to send.
int MemoryChild(const std::string& direction, bool warm, const fs::path& dir) {
  long growth = -1;
  {
    LibrarySide lib(dir / "host");
    bool ready = lib.Start();
    if (ready && warm) {
      const fs::path small = dir / "small.bin";
      WriteRandomFile(small, kWarmUpBytes);
      ready = lib.UploadSeconds(small, "small.bin") >= 0 &&
              lib.DownloadSeconds("small.bin", small) >= 0;
      fs::remove(small);
      fs::remove(dir / "host" / "small.bin");
    }
    if (ready && ResetPeakMemory()) {
      const long before = StatusKib("VmHWM");
      const double s = direction == "upload" ? lib.UploadSeconds(dir / "large.bin", "large.bin")
                                             : lib.DownloadSeconds("large.bin", dir / "large.bin");
      if (s >= 0) growth = StatusKib("VmHWM") - before;
    }
  }
  std::printf("%ld\n", growth);
  return growth < 0 ? 1 : 0;
}

// Runs this program again with `arguments` (already quoted), its standard
// output into `answer`; true when it succeeded. Each phase that starts the
// library runs in a process of its own: the library keeps its alarm port
// (5568) for the process's lifetime, and a fresh process counts only its own
// memory.
bool RunChild(const std::string& arguments, const fs::path& answer) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const std::string command =
      "'" + self.string() + "' " + arguments + " > '" + answer.string() + "'";
  return std::system(command.c_str()) == 0;
}

// Runs MemoryChild in a new process; -1 on a failure.
long ChildGrowthKib(const std::string& direction, bool warm, const fs::path& dir) {
  const fs::path answer = dir / ("rss-" + direction + ".txt");
  long kib = -1;
  if (RunChild("--memory " + direction + (warm ? " warm '" : " cold '") + dir.string() + "'",
               answer))
    std::ifstream(answer) >> kib;
  fs::remove(answer);
  return kib;
}

struct MemoryGrowth {
  long upload = -1, download = -1;
};

// Uploads a sparse 1 GiB file, then downloads one, each in a child.
bool MeasureMemory(const fs::path& dir, bool warm, MemoryGrowth* out) {
  const fs::path local = dir / "large.bin";
  const fs::path remote = dir / "host" / "large.bin";
  MakeSparseFile(local, kMemoryBytes);
  out->upload = ChildGrowthKib("upload", warm, dir);
  const bool uploaded = fs::exists(remote) && fs::file_size(remote) == kMemoryBytes;
  fs::remove(local);
  // The download reads a sparse file again, rather than the upload's copy.
  fs::remove(remote);
  MakeSparseFile(remote, kMemoryBytes);
  out->download = ChildGrowthKib("download", warm, dir);
  const bool downloaded = fs::exists(local) && fs::file_size(local) == kMemoryBytes;
  fs::remove(local);
  fs::remove(remote);
  std::fprintf(
      stderr,
      "filexfer: peak memory growth over 1 GiB after %s: upload %ld KiB%s, download %ld KiB%s\n",
      warm ? "a 1000-byte transfer each way" : "the set-up only", out->upload,
      uploaded ? "" : " (incomplete)", out->download, downloaded ? "" : " (incomplete)");
  return out->upload >= 0 && out->download >= 0 && uploaded && downloaded;
}

// The throughput figures, in a process of its own: prints the two ratios.
int ThroughputChild(const fs::path& dir) {
  Throughput t;
  bool ok = false;
  {
    LibrarySide lib(dir / "host");
    if (!lib.Start()) {
      std::fprintf(stderr,
                   "filexfer: the simulator did not start, or the library did not connect\n");
    } else {
      ok = MeasureThroughput(dir, lib, &t);
    }
  }
  std::printf("%.2f %.2f\n", t.upload, t.download);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  p::SocketStartup();
  int status = 0;
  if (argc == 5 && std::string(argv[1]) == "--memory") {
    status = MemoryChild(argv[2], std::string(argv[3]) == "warm", argv[4]);
  } else if (argc == 3 && std::string(argv[1]) == "--throughput") {
    status = ThroughputChild(argv[2]);
  } else {
    Scratch scratch;
    Throughput t;
    const fs::path answer = scratch.dir / "throughput.txt";
    if (!RunChild("--throughput '" + scratch.dir.string() + "'", answer)) status = 1;
    std::ifstream(answer) >> t.upload >> t.download;
    fs::remove(answer);
    // The figure is the warm one: what a transfer adds once a first one ran.
    // The cold one (code, tables and thread pools of a first transfer
    // included) goes to the details.
    MemoryGrowth warm, cold;
    if (!MeasureMemory(scratch.dir, false, &cold) || !MeasureMemory(scratch.dir, true, &warm))
      status = 1;
    std::printf("upload_vs_raw: %.2f\n", t.upload);
    std::printf("download_vs_raw: %.2f\n", t.download);
    std::printf("transfer_rss_kib: %ld\n", std::max(warm.upload, warm.download));
  }
  p::SocketCleanup();
  return status;
}
