// Many threads, many handles, eight simulated hosts, faults at random, for a
// bounded time. Every call that succeeds must carry what the simulator's
// model gives for exactly that call: a value written through a handle reads
// back through it, other outputs are the model's defaults for the command and
// argument, so a reply lost, mixed up or delivered to another caller shows.
// Handles are opened and closed all the time, some while a call on them is
// in flight; alarms flow meanwhile. At the end no thread of the library is
// left and (under the sanitizers) nothing leaks or races.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/catalogue/rows.h"
#include "tests/remote/twin_call.h"
#include "tests/support/clock.h"
#include "tests/support/tdapi_loader.h"
#include "tests/support/text.h"
#include "tools/tdhost/group.h"
#include "tools/tdhost/model.h"
#include "tools/tdhost/random_faults.h"

namespace td::test {
namespace {

using Model = tdhost::CControllerModel;

// How long the threads call; TD_SOAK_SECONDS may change it.
constexpr int kDefaultSeconds = 25;
constexpr int kWorkers = 8;
constexpr int kHosts = 8;
// The handles' wait limits: a fault costs at most one of them.
constexpr int32_t kWaitLimitsMs[] = {150, 400, 1000};
// Items and records a worker writes: its own range, so that no other
// worker's writes change them.
constexpr int32_t kKeysPerWorker = 16;
// The longest any one call may take: a wait limit, a reconnect and the
// slowest fault, with room for a loaded machine under a sanitizer.
constexpr long kLongestCallMs = 8000;

std::string HostAddress(int i) { return "127.0.0." + std::to_string(i + 1); }

int SoakSeconds() {
  const char* text = std::getenv("TD_SOAK_SECONDS");
  const int s = text ? std::atoi(text) : kDefaultSeconds;
  return s > 0 ? s : kDefaultSeconds;
}

// Threads of this process now, and their names.
int ThreadCount(std::string* names = nullptr) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    ++n;
    if (names) {
      std::ifstream comm(entry.path() / "comm");
      std::string name;
      std::getline(comm, name);
      *names += name + " ";
    }
  }
  return n;
}

// The retrying function of every handle: a failed step ends the call, so a
// fault costs one wait limit.
void TDAPI_CALL StopAtOnce(void*, uint32_t, const TDCHAR*, int32_t* abortFlag) { *abortFlag = 1; }

std::atomic<long> gAlarms{0};
void TDAPI_CALL OnAlarm(intptr_t, int32_t, int32_t) { ++gAlarms; }

// The library and the exports the soak calls.
struct Library {
  LoadedLibrary library{TD_TDAPI_PATH};
  TD_BIND(OpenLink, 1901);
  TD_BIND(CloseLink, 1902);
  TD_BIND(ValidateLink, 1903);
  TD_BIND(ReconnectLink, 1904);
  TD_BIND(IsLinkConnected, 1906);
  TD_BIND(Api1001, 1001);  // command 34: the 16-byte record of a key
  TD_BIND(Api1002, 1002);  // command 33: reads it back
  TD_BIND(Api1009, 1009);  // command 3: an item's value
  TD_BIND(Api1010, 1010);  // command 4: reads it back
  TD_BIND(Api1039, 1039);  // an alarm receiver on the handle
  TD_BIND(Api1411, 1411);  // the retrying function, heard on the handle
};

// A row whose twin takes only 32-bit values and fills one 32-bit output:
// the model answers it with its default for (command, output position) when
// its key arguments name nothing written.
struct ValueRow {
  const CatalogueRow* row;
  Invoker invoke;
  void* function;
  int output;  // the output's position among the row's arguments
};

std::vector<ValueRow> ValueRows(Library& lib) {
  std::vector<ValueRow> rows;
  for (const CatalogueRow& row : kExportRows) {
    if (!row.twin || row.command <= 0 || row.pattern != kPlain || row.result != kResultCode)
      continue;
    if (Model::Writes(static_cast<uint16_t>(row.command))) continue;
    int outputs = 0, output = -1;
    bool plain = true;
    for (int i = 0; i < row.argc; ++i) {
      if (row.args[i].kind == kOutI32) {
        ++outputs;
        output = i;
      } else if (row.args[i].kind != kI32) {
        plain = false;
      }
    }
    if (!plain || outputs != 1) continue;
    const int32_t twin = TwinOrdinal(row);
    rows.push_back({&row, TwinInvokerFor(twin), lib.library.ByOrdinal(twin), output});
  }
  return rows;
}

// What a worker saw go wrong; empty when nothing did.
struct Findings {
  std::mutex lock;
  std::vector<std::string> lines;
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> guard(lock);
    if (lines.size() < 20) lines.push_back(line);
  }
};

class Worker {
 public:
  Worker(int id, Library& lib, const std::vector<ValueRow>& rows, Findings& findings,
         Clock::time_point end)
      : id_(id),
        lib_(lib),
        rows_(rows),
        findings_(findings),
        end_(end),
        random_(1000u + static_cast<unsigned>(id)) {}

  void Run() {
    while (Clock::now() < end_) {
      if (!own_) {
        Open();
        continue;
      }
      const int draw = Pick(0, 99);
      if (draw < 30) {
        ItemRoundTrip();
      } else if (draw < 45) {
        RecordRoundTrip();
      } else if (draw < 75) {
        ValueCall(own_, true, random_);
      } else if (draw < 85) {
        LookAtHandle();
      } else if (draw < 92) {
        Timed("CloseLink", [&] { return lib_.CloseLink(own_) == TD_S_OK; });
        own_ = nullptr;
      } else {
        CloseWhileInFlight();
      }
    }
    if (own_) lib_.CloseLink(own_);
    own_ = nullptr;
  }

  long calls() const { return calls_; }
  long failures() const { return failures_; }

 private:
  static int Pick(std::mt19937& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  }
  int Pick(int low, int high) { return Pick(random_, low, high); }

  // Runs `call`, which must return true, within kLongestCallMs.
  template <class Call>
  void Timed(const char* what, Call call) {
    const auto start = Clock::now();
    if (!call()) Fail(std::string(what) + " failed");
    const long ms = ElapsedMs(start);
    if (ms > kLongestCallMs) Fail(std::string(what) + " took " + std::to_string(ms) + " ms");
  }
  void Fail(const std::string& what) {
    findings_.Add("worker " + std::to_string(id_) + " on " + host_ + ": " + what);
  }
  // Counts one call's outcome: TD_S_OK or TD_E_FAIL (a fault), nothing else.
  bool Outcome(TDRESULT r, const char* what) {
    ++calls_;
    if (r == TD_S_OK) return true;
    ++failures_;
    if (r != TD_E_FAIL) Fail(std::string(what) + " returned " + std::to_string(r));
    return false;
  }

  TDLINK OpenTo(const std::string& host, int32_t waitMs) {
    TDLINK h = nullptr;
    const TDRESULT r = lib_.OpenLink(Text(host).c_str(), &h, waitMs);
    // A host can drop a connection at any time; the next attempt is the next turn.
    if (r != TD_S_OK) {
      if (h) Fail("a failed OpenLink stored a handle");
      return nullptr;
    }
    if (lib_.Api1411(h, &StopAtOnce) != TD_S_OK) Fail("1411 on a new handle");
    int32_t index = 0;
    if (lib_.Api1039(h, reinterpret_cast<intptr_t>(&OnAlarm), id_, &index) != TD_S_OK)
      Fail("1039 on a new handle");
    return h;
  }

  void Open() {
    host_ = HostAddress(Pick(0, kHosts - 1));
    own_ = OpenTo(host_, kWaitLimitsMs[Pick(0, 2)]);
  }

  // What a key may read back: the value written last, and those of failed
  // writes since the last read, which the host may or may not have kept
  // (and may keep late, from a connection the worker gave up).
  struct Expected {
    bool written = false;
    std::vector<uint8_t> last;
    std::set<std::vector<uint8_t>> maybe;
  };
  Expected& Slot(const char* kind, int32_t key) {
    return model_[host_ + kind + std::to_string(key)];
  }
  static void Wrote(Expected& e, std::vector<uint8_t> value, bool surely) {
    if (surely) {
      e.written = true;
      e.last = std::move(value);
    } else {
      e.maybe.insert(std::move(value));
    }
  }
  void Check(Expected& e, const std::vector<uint8_t>& got, const std::vector<uint8_t>& unwritten,
             const char* what) {
    const std::vector<uint8_t>& last = e.written ? e.last : unwritten;
    if (got != last && !e.maybe.count(got)) {
      Fail(std::string(what) + ": read back a value no call of this worker wrote");
      return;
    }
    e.written = true;
    e.last = got;
    e.maybe.clear();
  }
  static std::vector<uint8_t> Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
  }

  int32_t Key() { return id_ * 1000 + Pick(0, kKeysPerWorker - 1); }

  void ItemRoundTrip() {
    const int32_t item = Key();
    const int32_t value = static_cast<int32_t>(random_());
    Expected& e = Slot("item", item);
    Wrote(e, Bytes(&value, 4), Outcome(lib_.Api1009(own_, item, value), "1009"));
    int32_t got = 0;
    if (!Outcome(lib_.Api1010(own_, item, &got), "1010")) return;
    const int32_t unwritten = Model::DefaultValue(4, 2);
    Check(e, Bytes(&got, 4), Bytes(&unwritten, 4), "1010");
  }

  void RecordRoundTrip() {
    const int32_t key = Key();
    uint8_t record[16];
    for (uint8_t& b : record) b = static_cast<uint8_t>(random_());
    Expected& e = Slot("record", key);
    Wrote(e, Bytes(record, 16), Outcome(lib_.Api1001(own_, key, record), "1001"));
    uint8_t got[16] = {};
    if (!Outcome(lib_.Api1002(own_, key, got), "1002")) return;
    Check(e, Bytes(got, 16), Model::DefaultBytes(33, 2, 16), "1002");
  }

  // One value row on `h`, with negative keys that nobody writes. With
  // `counted` its outcome counts; a call racing with a close only checks
  // the value.
  // `random` is the calling thread's own.
  void ValueCall(TDLINK h, bool counted, std::mt19937& random) {
    const ValueRow& v =
        rows_[static_cast<size_t>(Pick(random, 0, static_cast<int>(rows_.size()) - 1))];
    int32_t out = 0;
    std::vector<intptr_t> words{reinterpret_cast<intptr_t>(h)};
    for (int i = 0; i < v.row->argc; ++i)
      words.push_back(i == v.output ? reinterpret_cast<intptr_t>(&out)
                                    : -1 - Pick(random, 0, 1000));
    const TDRESULT r = v.invoke(v.function, words.data());
    if (counted && !Outcome(r, v.row->name)) return;
    if (r != TD_S_OK) return;
    const int32_t want = Model::DefaultValue(static_cast<uint16_t>(v.row->command),
                                             static_cast<uint8_t>(v.output + 1));
    if (out != want)
      Fail(std::string(v.row->name) + "'s twin: " + std::to_string(out) + ", the model gives " +
           std::to_string(want));
  }

  void LookAtHandle() {
    Timed("ValidateLink", [&] { return lib_.ValidateLink(own_) == TD_S_OK; });
    int32_t connected = -1;
    Timed("IsLinkConnected", [&] { return lib_.IsLinkConnected(own_, &connected) == TD_S_OK; });
    if (connected == 0) lib_.ReconnectLink(own_, Text(host_).c_str());
  }

  // A second thread calls on a fresh handle (some without any wait limit)
  // until this thread closes it under its calls.
  void CloseWhileInFlight() {
    const std::string host = HostAddress(Pick(0, kHosts - 1));
    const int32_t waitMs = Pick(0, 1) ? 0 : kWaitLimitsMs[Pick(0, 2)];
    TDLINK h = OpenTo(host, waitMs);
    if (!h) return;
    std::atomic<bool> closed{false};
    std::thread caller([&, seed = random_()] {
      std::mt19937 random(seed);
      // After the close the handle's address may already belong to a new
      // handle of another worker; the value rows' answers are the same on
      // every host, so such a call is checked all the same.
      while (!closed.load()) ValueCall(h, false, random);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(Pick(0, 40)));
    Timed("CloseLink with a call in flight", [&] { return lib_.CloseLink(h) == TD_S_OK; });
    closed = true;
    const auto start = Clock::now();
    caller.join();
    const long ms = ElapsedMs(start);
    if (ms > kLongestCallMs)
      Fail("the call in flight on a closed handle took " + std::to_string(ms) + " ms more");
  }

  const int id_;
  Library& lib_;
  const std::vector<ValueRow>& rows_;
  Findings& findings_;
  const Clock::time_point end_;
  std::mt19937 random_;
  TDLINK own_ = nullptr;
  std::string host_;
  std::map<std::string, Expected> model_;
  long calls_ = 0;
  long failures_ = 0;
};

TEST(HandlesSoak, ManyThreadsHandlesAndFaults) {
  // A sanitizer may start a thread of its own with the first thread of the
  // process; it is there before the count.
  std::thread([] {}).join();
  const int threadsBefore = ThreadCount();
  tdhost::CHostGroup hosts;
  std::vector<std::string> addresses;
  for (int i = 0; i < kHosts; ++i) {
    tdhost::HostOptions o;
    o.address = HostAddress(i);
    o.ackTimeoutMs = 500;
    ASSERT_EQ(hosts.Add(o), 0) << o.address;
    addresses.push_back(o.address);
  }

  auto lib = std::make_unique<Library>();
  ASSERT_TRUE(lib->library.loaded()) << TD_TDAPI_PATH;
  const std::vector<ValueRow> rows = ValueRows(*lib);
  ASSERT_GT(rows.size(), 10u);

  const int seconds = SoakSeconds();
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  Findings findings;
  tdhost::RandomFaultOptions faultOptions;
  faultOptions.seed = 7;
  auto faults = std::make_unique<tdhost::CRandomFaults>(hosts, addresses, faultOptions);

  // Alarms from a host picked at random, to whichever handle is connected to it.
  std::atomic<bool> alarmsStop{false};
  std::thread alarms([&] {
    std::mt19937 random(3);
    while (!alarmsStop.load()) {
      hosts.Control("@" + addresses[random() % addresses.size()] + " alarm 1 2 3");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });

  std::vector<std::unique_ptr<Worker>> workers;
  for (int i = 0; i < kWorkers; ++i)
    workers.push_back(std::make_unique<Worker>(i + 1, *lib, rows, findings, end));
  std::vector<std::thread> threads;
  for (auto& w : workers) threads.emplace_back([&w] { w->Run(); });
  for (auto& t : threads) t.join();
  const auto finished = Clock::now();
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(finished - end).count(), 15)
      << "every worker ended soon after the time was up";

  alarmsStop = true;
  alarms.join();
  faults->Stop();
  EXPECT_EQ(faults->refused(), "");

  long calls = 0, failures = 0;
  for (auto& w : workers) {
    calls += w->calls();
    failures += w->failures();
  }
  std::fprintf(stderr, "soak: %d s, %ld calls, %ld failed by faults, %llu faults, %ld alarms\n",
               seconds, calls, failures, static_cast<unsigned long long>(faults->injected()),
               gAlarms.load());
  for (const std::string& line : findings.lines) ADD_FAILURE() << line;
  EXPECT_GT(calls, 1000);
  EXPECT_LT(failures, calls / 2) << "most calls go through";
  EXPECT_GT(faults->injected(), 10u);
  EXPECT_GT(gAlarms.load(), 0) << "alarms reached the handles";

  lib.reset();  // every handle was closed; unload
  faults.reset();
  hosts.Stop();
  // The hosts' threads are joined; any thread left is the library's.
  int threadsAfter = ThreadCount();
  for (int i = 0; i < 200 && threadsAfter > threadsBefore; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    threadsAfter = ThreadCount();
  }
  std::string names;
  ThreadCount(&names);
  EXPECT_EQ(threadsAfter, threadsBefore) << "no thread left behind: " << names;
}

}  // namespace
}  // namespace td::test
