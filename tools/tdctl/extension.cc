#include "tools/tdctl/extension.h"

#include <cstdlib>
#include <vector>

#include "platform/dynlib.h"
#include "platform/file.h"
#include "tdapi/tdapi.h"
#include "tools/tdctl/options.h"
#include "tools/tdctl/text.h"

namespace tdctl {

namespace {

// The name the library loads its user-extension library by (on POSIX the
// platform maps it to libtduser.so), and where it looks next: under the
// installation's registered System directory.
constexpr char kExtensionName[] = "TDUSER.DLL";
constexpr char kExtensionUnderSystem[] = "\\Bin\\TDUSER.DLL";
// Room for a registered directory, as the library gives it.
constexpr int32_t kDirCapacity = 256;
// The extension's factory.
constexpr int kFactoryOrdinal = 1;

// A library loaded beforehand serves the library's load by name only when
// the system takes it for that name.
#ifdef _WIN32
constexpr char kSearchedName[] = "TDUSER.DLL";
constexpr char kFactoryName[] = "ordinal 1";
constexpr char kNameRule[] = "its file must be named TDUSER.DLL";
#else
constexpr char kSearchedName[] = "libtduser.so";
constexpr char kFactoryName[] = "ordinal 1 (the symbol TdOrdinal1)";
constexpr char kNameRule[] = "its SONAME must be libtduser.so";
// InitRemote's ordinal, to find the library's own file.
constexpr int kInitRemoteOrdinal = 401;
#endif

tdtext Wide(const std::string& utf8) {
  tdtext wide;
  td::platform::Utf8ToWide(utf8, &wide);
  return wide;
}

td::platform::LibraryHandle LoadPath(const std::string& path) {
  const tdtext wide = Wide(path);
  return wide.empty() ? nullptr : td::platform::LoadLibraryByPath(wide.c_str());
}

// The file TDAPI_EXTENSION names, or "".
std::string VariableFile() {
  const char* value = std::getenv(kExtensionVariable);
  return value ? value : "";
}

// The directory registered as "System", or "" when none is.
std::string SystemDir() {
  TDCHAR dir[kDirCapacity] = {};
  const tdtext name = Wide("System");
  if (GetRegisteredDir(name.c_str(), dir, kDirCapacity) != TD_S_OK) return "";
  return TerminatedToUtf8(dir, kDirCapacity);
}

// An extension library loaded as the library would load it: by name through
// the system's search, else from below the registered System directory.
struct Found {
  td::platform::LibraryHandle library = nullptr;
  std::string where;  // "the libtduser.so the system's search finds", or the path
};

Found FindAsTheLibraryDoes() {
  Found found;
  const tdtext name = Wide(kExtensionName);
  found.library = td::platform::LoadLibraryByName(name.c_str());
  if (found.library) {
    found.where = std::string("the ") + kSearchedName + " the system's search finds";
    return found;
  }
  const std::string system = SystemDir();
  if (system.empty()) return found;
  found.where = system + kExtensionUnderSystem;
  found.library = LoadPath(found.where);
  return found;
}

// What is wrong with the loaded extension `library` at `where`, or "".
std::string FactoryTrouble(td::platform::LibraryHandle library, const std::string& where) {
  if (td::platform::FindExportByOrdinal(library, kFactoryOrdinal)) return "";
  return "the extension's factory failed: " + where + " has no factory at " + kFactoryName;
}

// The folder of the module that holds `address`, or "".
std::string FolderOf(const void* address) {
  const tdtext file = td::platform::ModuleFileOf(address);
  const std::string path = td::platform::WideToUtf8(file.data(), file.size());
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Where the library's search looks, in words.
std::string SearchedPlaces() {
#ifdef _WIN32
  // A load by name searches from the program's folder, whichever module asks.
  const std::string folder = FolderOf(reinterpret_cast<const void*>(&PrepareExtension));
  std::string places = (folder.empty() ? "" : folder + " (the program's folder), ") +
                       "the system folders, the current folder and PATH";
#else
  // dlopen from inside libtdapi.so: LD_LIBRARY_PATH, then the library's own
  // folder (its RUNPATH), then the system's places.
  const std::string folder = FolderOf(TdApiByOrdinal(kInitRemoteOrdinal));
  std::string places = std::string(std::getenv("LD_LIBRARY_PATH") ? "LD_LIBRARY_PATH, " : "") +
                       (folder.empty() ? "" : folder + " (beside libtdapi.so), ") +
                       "the ld.so cache, /lib and /usr/lib";
#endif
  const std::string system = SystemDir();
  places += std::string(", then for ") + kExtensionUnderSystem + " below the registered System " +
            (system.empty() ? "directory (none is registered)" : "directory " + system);
  return places + ", and last the library's own folder";
}

struct Prepared {
  bool done = false;
  std::string variableTrouble;  // what went wrong with TDAPI_EXTENSION's file
};

Prepared& PreparedState() {
  static Prepared prepared;
  return prepared;
}

// Loads TDAPI_EXTENSION's file (it stays loaded); "" or what went wrong.
std::string LoadVariableFile(const std::string& path) {
  const std::string named = std::string(kExtensionVariable) + " names " + path;
  const tdtext wide = Wide(path);
  if (wide.empty() || td::platform::PathKindOf(wide.c_str()) == td::platform::PathKind::kNone)
    return named + ", which is not there";
  td::platform::LibraryHandle library = LoadPath(path);
  if (!library) return named + ", which is no library this system can load";
  const std::string factory = FactoryTrouble(library, path);
  if (!factory.empty()) return factory;
  const tdtext name = Wide(kExtensionName);
  td::platform::LibraryHandle byName = td::platform::LoadLibraryByName(name.c_str());
  const bool same = byName == library;
  td::platform::UnloadLibrary(byName);
  if (!same)
    return named + ", which the library's load by the name " + kSearchedName +
           " does not find: " + kNameRule;
  return "";
}

}  // namespace

bool LoadBuildExtension() {
#ifdef TD_CTL_BUILD_EXTENSION
  static td::platform::LibraryHandle loaded = nullptr;
  if (loaded) return true;
  // A library named by the variable is the one meant: no other hides it.
  if (!VariableFile().empty()) return false;
  loaded = LoadPath(TD_CTL_BUILD_EXTENSION);
  return loaded != nullptr;
#else
  return false;
#endif
}

std::string PrepareExtension() {
  Prepared& prepared = PreparedState();
  if (prepared.done) return prepared.variableTrouble;
  prepared.done = true;
  const std::string variable = VariableFile();
  if (!variable.empty()) {
    prepared.variableTrouble = LoadVariableFile(variable);
    return prepared.variableTrouble;
  }
  Found own = FindAsTheLibraryDoes();
  td::platform::UnloadLibrary(own.library);
  if (!own.library) LoadBuildExtension();
  return "";
}

std::string ExtensionTrouble() {
  PrepareExtension();
  const Prepared& prepared = PreparedState();
  if (!prepared.variableTrouble.empty()) return prepared.variableTrouble;
  Found found = FindAsTheLibraryDoes();
  if (!found.library)
    return std::string("no user-extension library found (looked for ") + kSearchedName + " in " +
           SearchedPlaces() + "; " + kExtensionVariable + " may name one)";
  const std::string trouble = FactoryTrouble(found.library, found.where);
  td::platform::UnloadLibrary(found.library);
  return trouble;
}

}  // namespace tdctl
