// The registry as a test arranges it. On Windows: the real registry of the
// (Wine) prefix, under HKEY_LOCAL_MACHINE\Software\Kelmar\Tandrel, which the
// object empties when it starts and when it ends; tests that use it must not
// run at the same time in one prefix (CTest RESOURCE_LOCK td_wine_registry).
// On Linux: a registry file of this process, named to the library through
// TDAPI_REGISTRY while the object lives.
#pragma once

#include <string>
#include <vector>

namespace td::test {

class TestRegistry {
 public:
  TestRegistry();
  ~TestRegistry();
  TestRegistry(const TestRegistry&) = delete;
  TestRegistry& operator=(const TestRegistry&) = delete;

  // A REG_SZ / REG_EXPAND_SZ value under HKEY_LOCAL_MACHINE\`key`; the key
  // must lie under "Software\Kelmar\Tandrel". Texts are ASCII.
  void SetString(const std::string& key, const std::string& name, const std::string& value);
  void SetExpandString(const std::string& key, const std::string& name, const std::string& value);
  // Registers the recording controller component at `serverPath`: on Windows
  // through the component's own DllRegisterServer, on Linux as its
  // HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 line in the file.
  bool RegisterController(const std::string& serverPath);

#ifndef _WIN32
  // Replaces the whole file with `bytes` (what the setters wrote is dropped).
  void WriteRawFile(const std::string& bytes);
  const std::string& path() const { return path_; }
#endif

 private:
#ifndef _WIN32
  struct Entry {
    std::string root, key, name, data;
  };
  void Rewrite();
  std::string path_;
  std::vector<Entry> entries_;
#endif
};

// A build path in the form the platform's own paths take (Z:\... under Wine).
std::string NativePath(const std::string& path);

}  // namespace td::test
