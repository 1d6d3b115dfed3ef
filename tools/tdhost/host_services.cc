/*
 * Answers a decoded request about the simulated controller's machine by filling a ReplyPlan, or
 * returns false so that the controller model answers instead. Control lines store the values to
 * report and Answer reads them, both under lock_. A wait for the host process sleeps on changed_,
 * which a new process state, Reset or Stop notifies. Directory listings and the measuring of disk
 * space run with lock_ released, on a root fetched beforehand. Until Start supplies the options,
 * requests cannot fall back on the file directory.
 */
#include "tools/tdhost/host_services.h"

#include <algorithm>

#include "api/hostsvc/dir_record.h"
#include "platform/dir_search.h"
#include "platform/text.h"
#include "tools/common/numbers.h"
#include "tools/tdhost/control_lines.h"
#include "tools/tdhost/file_paths.h"
#include "tools/tdhost/line_words.h"

namespace tdhost {

namespace {

// The commands of this service.
constexpr uint16_t kWait = 87, kRestart = 163, kVersion = 164, kControllerDir = 176,
                   kListText = 177, kFreeSpace = 181, kListRecords = 182;

// Puts the low byte first whatever the machine's own byte order: 0x0102 gives 02 01 and then six
// zero bytes.
std::vector<uint8_t> Bytes64(uint64_t v) {
  std::vector<uint8_t> out(8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
  return out;
}

// `text` cut to `capacity` - 1 characters and terminated (nothing for capacity 0).
std::vector<uint8_t> TextCutTo(const std::u16string& text, int32_t capacity) {
  // The capacity counts the terminator: 5 cuts "Windows" to "Wind" plus the zero. Without this
  // return, 0 or a negative capacity would wrap to a huge size_t below and let the whole text
  // through.
  if (capacity <= 0) return {};
  return TextBytes(text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(capacity) - 1)),
                   true);
}

std::u16string Utf16(const std::string& s) {
  const td::tdstring wide = td::platform::AnsiToWide(s.c_str());
  return std::u16string(wide.begin(), wide.end());
}

// Builds "." and ".." from a count and a character, so the comparison does not depend on the
// character type of tdstring. An entry without the directory attribute does not match.
bool IsDotEntry(const td::platform::DirEntry& e) {
  return (e.attributes & td::platform::kAttributeDirectory) &&
         (e.name == td::tdstring(1, '.') || e.name == td::tdstring(2, '.'));
}

}  // namespace

void CHostServices::Start(const HostServiceOptions& options) {
  std::lock_guard<std::mutex> lock(lock_);
  listing_ = options.listing;
  filesRoot_ = options.filesRoot;
  // Undoes an earlier Stop; otherwise a wait after a new Start would end at once.
  stopping_ = false;
}

// The flag changes under the lock, so a waiter cannot test the old value and then fall asleep
// after the notification has passed.
void CHostServices::Stop() {
  std::lock_guard<std::mutex> lock(lock_);
  stopping_ = true;
  changed_.notify_all();
}

void CHostServices::Reset() {
  std::lock_guard<std::mutex> lock(lock_);
  process_ = Process::kNone;
  processSet_ = osSet_ = freeSet_ = modelDefaults_ = false;
  major_ = kDefaultMajor;
  minor_ = kDefaultMinor;
  osName_ = kDefaultOsName;
  dirs_.clear();
  freeBytes_ = 0;
  restarts_ = 0;
  changed_.notify_all();
}

// Sleeps until the process ends, the time runs out or the state changes, then looks again. With
// 500 ms to wait, a process ending in 200 ms gives S_OK at 200; one ending in 800 ms gives E_FAIL
// at 500. A time of 0 tests once without sleeping. The state is read anew on each pass, so a
// host-process line also affects a wait already running.
int32_t CHostServices::WaitForProcess(int32_t milliseconds) {
  std::unique_lock<std::mutex> lock(lock_);
  const bool forever = milliseconds < 0;
  const Clock::time_point until =
      Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
  auto ended = [&] {
    return stopping_ || process_ == Process::kNone ||
           (process_ == Process::kEndsAt && Clock::now() >= endsAt_);
  };
  while (!ended()) {
    // The earlier of process end and time limit; max means that neither exists, and then only a
    // notification can end the sleep.
    Clock::time_point next = process_ == Process::kEndsAt ? endsAt_ : Clock::time_point::max();
    if (!forever) next = std::min(next, until);
    if (!forever && Clock::now() >= until) return td::kE_FAIL;
    if (next == Clock::time_point::max()) {
      changed_.wait(lock);
    } else {
      changed_.wait_until(lock, next);
    }
  }
  // A stop fails the wait, unless the process is not running, which counts as success even then.
  return stopping_ && process_ != Process::kNone ? td::kE_FAIL : td::kS_OK;
}

bool CHostServices::ListingRoot(std::filesystem::path* root) {
  std::function<std::filesystem::path()> filesRoot;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!listing_.empty()) {
      *root = std::filesystem::path(listing_);
      return true;
    }
    // Reached without a listing directory of its own, so host-listing wins over "host-defaults
    // model".
    if (modelDefaults_ || !filesRoot_) return false;
    filesRoot = filesRoot_;
  }
  *root = filesRoot();  // the file service's lock: taken outside ours
  return true;
}

bool CHostServices::Answer(const td::CommandRow& row, const DecodedRequest& r, ReplyPlan* plan) {
  switch (row.code) {
    case kWait: {
      {
        // The lock ends with this block because WaitForProcess takes the same mutex, which is not
        // recursive.
        std::lock_guard<std::mutex> lock(lock_);
        if (!processSet_) return false;
      }
      plan->result = WaitForProcess(static_cast<int32_t>(r.value[1]));
      return true;
    }
    case kRestart: {
      std::lock_guard<std::mutex> lock(lock_);
      ++restarts_;
      for (int i = 0; i < 3; ++i) lastRestart_[i] = static_cast<int32_t>(r.value[i + 1]);
      return false;  // recorded; the model gives the result
    }
    case kVersion: {
      std::lock_guard<std::mutex> lock(lock_);
      if (!osSet_ && modelDefaults_) return false;
      plan->value[1] = major_;
      plan->value[2] = minor_;
      plan->bytes[3] = TextCutTo(osName_, static_cast<int32_t>(r.value[4]));
      plan->result = td::kS_OK;
      return true;
    }
    case kFreeSpace: {
      std::function<std::filesystem::path()> filesRoot;
      {
        std::lock_guard<std::mutex> lock(lock_);
        // A preset value comes before the model setting and spares the disk query.
        if (freeSet_) {
          plan->bytes[1] = Bytes64(freeBytes_);
          plan->result = td::kS_OK;
          return true;
        }
        if (modelDefaults_ || !filesRoot_) return false;
        filesRoot = filesRoot_;
      }
      // What the caller could store there, as the host's own system says.
      const std::filesystem::path root = filesRoot();
      std::error_code ec;
      const std::filesystem::space_info space = std::filesystem::space(root, ec);
      // Failure is the result until the query has succeeded; the error_code overload reports a bad
      // path through ec instead of throwing.
      plan->result = td::kE_FAIL;
      if (root.empty() || ec) return true;
      plan->bytes[1] = Bytes64(space.available);
      plan->result = td::kS_OK;
      return true;
    }
    case kControllerDir: {
      std::lock_guard<std::mutex> lock(lock_);
      // With no directory set the model answers; after the first host-dir line, unknown names fail
      // here instead.
      if (dirs_.empty()) return false;
      auto it = dirs_.find(r.text[1]);
      const int32_t cap = static_cast<int32_t>(r.value[3]);
      // The path is refused rather than cut: 7 characters need a capacity of 8 for the terminator.
      // The test for a negative capacity must precede the cast, which would turn it into a huge
      // size.
      if (it == dirs_.end() || cap < 0 || it->second.size() + 1 > static_cast<size_t>(cap)) {
        plan->result = td::kE_FAIL;
        return true;
      }
      plan->bytes[2] = TextBytes(it->second, true);
      plan->result = td::kS_OK;
      return true;
    }
    case kListText:
    case kListRecords:
      break;
    default:
      return false;
  }
  std::filesystem::path root;
  if (!ListingRoot(&root)) return false;
  const bool records = row.code == kListRecords;
  const int32_t limit = static_cast<int32_t>(r.value[records ? 2 : 3]);
  // Stays E_FAIL unless the search itself reports its end. Three entries with a record limit of 3
  // thus give three records and E_FAIL; a limit of 4 gives S_OK.
  plan->result = td::kE_FAIL;
  std::filesystem::path dir;
  std::string why;
  if (root.empty() || !MapRemoteDirectory(root, r.text[1], &dir, &why) || limit < 1) return true;
  const std::u16string native = dir.u16string() + u"\\*";
  const td::tdstring pattern(native.begin(), native.end());
  td::platform::DirEntry entry;
  td::platform::DirSearchHandle search = td::platform::FindFirstEntry(pattern.c_str(), &entry);
  if (!search) return true;
  std::u16string text;
  uint32_t count = 0;
  for (;;) {
    if (records) {
      const td::DirEntryRecord rec = td::MakeDirRecord(entry);
      const auto* p = reinterpret_cast<const uint8_t*>(&rec);
      // Appends the record's bytes as they lie in memory. Dot entries are included here, while the
      // text listing skips them.
      plan->bytes[3].insert(plan->bytes[3].end(), p, p + sizeof rec);
      // A full array ends the listing with E_FAIL, as the library's does:
      // the entries after it are not looked for.
      if (++count == static_cast<uint32_t>(limit)) break;
    } else if (!IsDotEntry(entry)) {
      const std::u16string add = u"|" + std::u16string(entry.name.begin(), entry.name.end());
      // The 1 is for the terminator. With a limit of 10, "|a.nc" fits (5 + 1), but a second name
      // of that length needs 11, so the listing ends with the first and E_FAIL.
      if (text.size() + add.size() + 1 > static_cast<size_t>(limit)) break;  // whole entries only
      text += add;
    }
    bool noMore = false;
    if (!td::platform::FindNextEntry(search, &entry, &noMore)) {
      // Tells the end of the directory from a failed read, which leaves E_FAIL.
      if (noMore) plan->result = td::kS_OK;
      break;
    }
  }
  td::platform::CloseDirSearch(search);
  // What was gathered is sent with a failed result too, so the client receives a partial listing.
  if (records) {
    plan->count[4] = count;
  } else {
    plan->bytes[2] = TextBytes(text, true);
  }
  return true;
}

// Returns false just for an unknown command word; a malformed line returns true with its usage as
// the error, and changes no state. The words must not be empty, since w[0] is read at once.
bool CHostServices::Control(const std::vector<std::string>& w, const std::string& line,
                            std::string* answer) {
  const std::string& cmd = w[0];
  std::lock_guard<std::mutex> lock(lock_);
  if (cmd == "host-process") {
    uint64_t ms = 0;
    if (w.size() == 2 && w[1] == "none") {
      process_ = Process::kNone;
    } else if (w.size() == 2 && w[1] == "never") {
      process_ = Process::kNever;
    } else if (w.size() == 2 && ParseUnsigned(w[1], 0x7FFFFFFF, &ms)) {
      process_ = Process::kEndsAt;
      // The time counts from this control line, not from the start of a later wait.
      endsAt_ = Clock::now() + std::chrono::milliseconds(ms);
    } else {
      *answer = "error host-process none|never|MS";
      return true;
    }
    // Set for "none" as well: 87 is then answered here with success rather than by the model,
    // until Reset.
    processSet_ = true;
    changed_.notify_all();
    *answer = "ok";
  } else if (cmd == "host-restarts") {
    *answer = "ok count=" + std::to_string(restarts_) + " d=" + std::to_string(lastRestart_[0]) +
              " t=" + std::to_string(lastRestart_[1]) + " force=" + std::to_string(lastRestart_[2]);
  } else if (cmd == "host-os") {
    uint32_t major = 0, minor = 0;
    if (w.size() < 4 || !ParseWord32(w[1], &major) || !ParseWord32(w[2], &minor)) {
      *answer = "error host-os MAJOR MINOR NAME";
      return true;
    }
    major_ = static_cast<int32_t>(major);
    minor_ = static_cast<int32_t>(minor);
    // Taken from the raw line rather than from one word, so that a name of several words stays
    // whole.
    osName_ = Utf16(RestOfLine(line, 3));
    osSet_ = true;
    *answer = "ok";
  } else if (cmd == "host-dir") {
    if (w.size() < 3) {
      *answer = "error host-dir NAME PATH";
      return true;
    }
    // A repeated name replaces its earlier path.
    dirs_[Utf16(w[1])] = Utf16(RestOfLine(line, 2));
    *answer = "ok";
  } else if (cmd == "host-free") {
    uint64_t bytes = 0;
    if (w.size() != 2 || !ParseUnsigned(w[1], ~0ull, &bytes)) {
      *answer = "error host-free BYTES";
      return true;
    }
    freeBytes_ = bytes;
    // A separate flag, so that 0 bytes can be a preset value and not mean "unset".
    freeSet_ = true;
    *answer = "ok";
  } else if (cmd == "host-defaults") {
    if (w.size() != 2 || (w[1] != "machine" && w[1] != "model")) {
      *answer = "error host-defaults machine|model";
      return true;
    }
    modelDefaults_ = w[1] == "model";
    *answer = "ok";
  } else if (cmd == "host-listing") {
    if (w.size() < 2) {
      *answer = "error host-listing DIR";
      return true;
    }
    listing_ = RestOfLine(line, 1);
    *answer = "ok";
  } else {
    return false;
  }
  return true;
}

namespace {

// What --help says of the host services before their control lines.
constexpr const char* kHostServicesHeading =
    "Host services (the machine of the controller):\n"
    "  Until its line sets it, 164 answers 10.0 Windows, 181 the free space of the\n"
    "  file directory's disk, 177 and 182 list the file directory (a remote path\n"
    "  maps as for the file service: C:\\jobs is the folder C/jobs there), and the\n"
    "  other commands get the controller model's answer.\n";

// The host services' control lines.
constexpr ControlLine kHostServiceLines[] = {
    {"host-process none|never|MS",
     "   the controller host process that 87 waits for:\n"
     "      not running (87 answers 0 at once), running for ever, or ending MS ms\n"
     "      from now; 87 answers 0 when it ends within the request's time, else\n"
     "      0x80004005 (a negative time waits without limit)\n"},
    {"host-restarts",
     "   restart requests (163) so far, the last one's d, t, force\n"
     "      (163 always gets the model's answer)\n"},
    {"host-os MAJOR MINOR NAME", "   what 164 answers (the name cut to the capacity)\n"},
    {"host-dir NAME PATH",
     "   a directory of the host's registry for 176 (other names\n"
     "      answer 0x80004005)\n"},
    {"host-free BYTES", "   the free bytes that 181 answers\n"},
    {"host-listing DIR",
     "   the directory that 177 and 182 list instead of the file\n"
     "      directory, requested directories below it (.. refused); as --listing DIR\n"},
    {"host-defaults machine|model",
     "\n      what answers 164, 177, 181 and 182 until their lines set them: the\n"
     "      machine as above (the default, again after reset), or the controller\n"
     "      model, as for every other command\n"},
};

}  // namespace

// Built from the same table as ControlUsages. A new control line needs an entry there and a branch
// in Control, as nothing ties the two together.
std::string CHostServices::ControlHelp() {
  return ControlLinesHelp(kHostServicesHeading, kHostServiceLines);
}

std::string CHostServices::ControlUsages() { return ControlLinesSummary(kHostServiceLines); }

}  // namespace tdhost
