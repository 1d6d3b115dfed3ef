// The system's XmlLite (xmllite.dll), loaded from the system folder on first
// use: its four creation functions, or null where it is missing.
#pragma once

#include <windows.h>
#include <xmllite.h>

namespace tduser::xmllite {

struct Functions {
  HRESULT(WINAPI* createReader)(REFIID, void**, IMalloc*);
  HRESULT(WINAPI* createReaderInput)
  (IUnknown*, IMalloc*, LPCWSTR, BOOL, LPCWSTR, IXmlReaderInput**);
  HRESULT(WINAPI* createWriter)(REFIID, void**, IMalloc*);
  HRESULT(WINAPI* createWriterOutput)(IUnknown*, IMalloc*, LPCWSTR, IXmlWriterOutput**);
};

// The functions, all four present, or null.
const Functions* Library();

// Releases a COM interface when it goes out of scope.
template <class T>
class Ref {
 public:
  Ref() = default;
  ~Ref() {
    if (p_) p_->Release();
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** out() { return &p_; }
  void** out_void() { return reinterpret_cast<void**>(&p_); }

 private:
  T* p_ = nullptr;
};

}  // namespace tduser::xmllite
