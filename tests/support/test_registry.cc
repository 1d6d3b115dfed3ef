/*
 * Gives a test a registry to fill and clears it away afterwards. On Windows the values go straight
 * into the real registry, and the test's subtree is deleted at both ends of the object's life. On
 * Linux the object keeps a list of entries and writes the whole file anew after each change, while
 * an environment variable carries the file's path.
 */
#include "support/test_registry.h"

#include <cstdio>
#include <cstdlib>

#include "support/tdapi_loader.h"

#ifdef _WIN32
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace td::test {

namespace {
[[maybe_unused]] constexpr char kTestRoot[] = "Software\\Kelmar\\Tandrel";  // Windows only
constexpr char kControllerServerKey[] =
    "CLSID\\{5A3C9E21-7B40-4D8E-9F12-3C6B8A0E4D57}\\InprocServer32";
}  // namespace

#ifdef _WIN32

namespace {

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

void SetValue(const std::string& key, const std::string& name, const std::string& value,
              DWORD type) {
  HKEY handle = nullptr;
  // Opens the key or creates it with any missing parents; on failure the value is silently not
  // written.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS) {
    return;
  }
  std::wstring text = Wide(value);
  // The size is in bytes and includes the terminator: "ab" takes (2 + 1) * 2 = 6.
  RegSetValueExW(handle, Wide(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
}

void DeleteTestRoot() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, Wide(kTestRoot).c_str()); }

}  // namespace

TestRegistry::TestRegistry() { DeleteTestRoot(); }
TestRegistry::~TestRegistry() { DeleteTestRoot(); }

void TestRegistry::SetString(const std::string& key, const std::string& name,
                             const std::string& value) {
  SetValue(key, name, value, REG_SZ);
}
void TestRegistry::SetExpandString(const std::string& key, const std::string& name,
                                   const std::string& value) {
  SetValue(key, name, value, REG_EXPAND_SZ);
}

bool TestRegistry::RegisterController(const std::string& serverPath) {
  // The component is unloaded again on return; only what its registration function wrote remains.
  LoadedLibrary server(serverPath);
  using Register = HRESULT(__stdcall*)();
  auto reg = reinterpret_cast<Register>(server.ByName("DllRegisterServer"));
  return reg && SUCCEEDED(reg());
}

std::string NativePath(const std::string& path) {
  std::string p = path;
  if (!p.empty() && p[0] == '/') p = "Z:" + p;
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  return p;
}

#else

namespace {

constexpr char kRegistryVariable[] = "TDAPI_REGISTRY";

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Backslashes and quotes get a backslash in front, so a\b is written as "a\\b" within the
    // quotes.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

TestRegistry::TestRegistry()
    : path_("/tmp/tdapi-test-registry-" + std::to_string(getpid()) + ".reg") {
  // The file is written before the variable names it, so the path never points at a file not yet
  // created.
  Rewrite();
  setenv(kRegistryVariable, path_.c_str(), 1);
}

TestRegistry::~TestRegistry() {
  unsetenv(kRegistryVariable);
  std::remove(path_.c_str());
}

void TestRegistry::SetString(const std::string& key, const std::string& name,
                             const std::string& value) {
  entries_.push_back({"HKEY_LOCAL_MACHINE", key, name, Quoted(value)});
  Rewrite();
}
void TestRegistry::SetExpandString(const std::string& key, const std::string& name,
                                   const std::string& value) {
  // The prefix stands outside the quotes and is all that sets this entry apart from a plain
  // string.
  entries_.push_back({"HKEY_LOCAL_MACHINE", key, name, "expand:" + Quoted(value)});
  Rewrite();
}

bool TestRegistry::RegisterController(const std::string& serverPath) {
  entries_.push_back({"HKEY_CLASSES_ROOT", kControllerServerKey, "", Quoted(serverPath)});
  Rewrite();
  return true;
}

// The entries stay in memory, so the next setter call rewrites the file from them and the raw
// bytes are lost.
void TestRegistry::WriteRawFile(const std::string& bytes) {
  FILE* f = std::fopen(path_.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// One section per entry: sections may repeat, which the format allows.
void TestRegistry::Rewrite() {
  std::string text = "; registry of a test\n";
  for (const Entry& e : entries_) {
    text += "[" + e.root + "\\" + e.key + "]\n";
    // An entry without a name is written as "@", the key's default value.
    text += (e.name.empty() ? std::string("@") : Quoted(e.name)) + "=" + e.data + "\n";
  }
  WriteRawFile(text);
}

std::string NativePath(const std::string& path) { return path; }

#endif

}  // namespace td::test
