// What the extension's tests stand on: the core tests' fixture (COM, a
// registry with the recording controller, a fresh library per test), the
// recording extension's control block, and the exports and XML members of
// the built library bound as an application binds them: the forwarding
// exports by ordinal, the members by ordinal on Windows (__thiscall, the
// names MSVC callers use) and by their Itanium names on Linux.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "core/core_fixture.h"
#include "platform/types.h"
#include "support/widen.h"
#include "tdapi/tdapi_xml.h"

#ifdef _WIN32
#  define TD_MEMBER_CALL __attribute__((thiscall))
#else
#  define TD_MEMBER_CALL
#endif

namespace td::test {

// A wrapper's storage as an application gives it: one pointer, its own.
struct Wrapper {
  void* inner = nullptr;
};

// Arguments for a call: integers numbered from 100 by position, doubles
// from 0.25, pointers into scratch memory the callee may write (a buffer of
// ample size for each position).
struct Samples {
  alignas(8) TDCHAR scratch[8][64] = {};

  template <class T>
  T At(int i) {
    if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<T>(&scratch[i][0]);
    } else if constexpr (std::is_floating_point_v<T>) {
      return static_cast<T>(0.25 + i);
    } else {
      return static_cast<T>(100 + i);
    }
  }
  template <class T>
  int64_t Widened(int i) {
    return fixture::Widen(At<T>(i));
  }
};

// A call of a function of type Ret(Args...) at `fn` with the samples, the
// object first when there is one. `result` receives the answer widened
// (0 for none).
template <class F>
struct Caller;

template <class Ret, class... Args>
struct Caller<Ret(Args...)> {
  static constexpr int kArgs = static_cast<int>(sizeof...(Args));

  template <std::size_t... I>
  static int64_t Export(void* fn, Samples& s, std::index_sequence<I...>) {
    auto f = reinterpret_cast<Ret(TDAPI_CALL*)(Args...)>(fn);
    if constexpr (std::is_void_v<Ret>) {
      f(s.At<Args>(static_cast<int>(I))...);
      return 0;
    } else {
      return fixture::Widen(f(s.At<Args>(static_cast<int>(I))...));
    }
  }
  static int64_t Export(void* fn, Samples& s) {
    return Export(fn, s, std::index_sequence_for<Args...>{});
  }

  template <std::size_t... I>
  static int64_t Member(void* fn, Wrapper* self, Samples& s, std::index_sequence<I...>) {
    auto f = reinterpret_cast<Ret(TD_MEMBER_CALL*)(Wrapper*, Args...)>(fn);
    if constexpr (std::is_void_v<Ret>) {
      f(self, s.At<Args>(static_cast<int>(I))...);
      return 0;
    } else {
      return fixture::Widen(f(self, s.At<Args>(static_cast<int>(I))...));
    }
  }
  static int64_t Member(void* fn, Wrapper* self, Samples& s) {
    return Member(fn, self, s, std::index_sequence_for<Args...>{});
  }

  // Whether `call` received exactly the samples, in order.
  template <std::size_t... I>
  static bool Received(const TdUserCall& call, Samples& s, std::index_sequence<I...>) {
    if (call.argCount != kArgs) return false;
    bool same = true;
    ((same = same && call.args[I] == s.Widened<Args>(static_cast<int>(I))), ...);
    return same;
  }
  static bool Received(const TdUserCall& call, Samples& s) {
    return Received(call, s, std::index_sequence_for<Args...>{});
  }
};

// The XML members of the loaded library.
struct XmlMembers {
  explicit XmlMembers(const LoadedLibrary& library) : library(library) {}
  void* Find(int ordinal, const char* itaniumName) const {
#ifdef _WIN32
    (void)itaniumName;
    return library.ByOrdinal(ordinal);
#else
    (void)ordinal;
    return library.ByName(itaniumName);
#endif
  }
  void NewReader(Wrapper* w) const { Call<void()>(91, "_ZN16CTdXmlTextReaderC1Ev", w); }
  void NewWriter(Wrapper* w, uint32_t option) const {
    reinterpret_cast<void(TD_MEMBER_CALL*)(Wrapper*, TDULONG)>(
        Find(92, "_ZN16CTdXmlTextWriterC1Ej"))(w, option);
  }
  void EndReader(Wrapper* w) const { Call<void()>(93, "_ZN16CTdXmlTextReaderD1Ev", w); }
  void EndWriter(Wrapper* w) const { Call<void()>(94, "_ZN16CTdXmlTextWriterD1Ev", w); }
  Wrapper* AssignReader(Wrapper* to, Wrapper* from) const {
    return reinterpret_cast<Wrapper*(TD_MEMBER_CALL*)(Wrapper*, Wrapper*)>(
        Find(95, "_ZN16CTdXmlTextReaderaSERKS_"))(to, from);
  }
  Wrapper* AssignWriter(Wrapper* to, Wrapper* from) const {
    return reinterpret_cast<Wrapper*(TD_MEMBER_CALL*)(Wrapper*, Wrapper*)>(
        Find(96, "_ZN16CTdXmlTextWriteraSERKS_"))(to, from);
  }
  // CTdXmlTextReader::loadFile, read and CTdXmlTextWriter::WriteStartElement.
  TDLONG LoadFile(Wrapper* w, const TDCHAR* name, int flags) const {
    return reinterpret_cast<TDLONG(TD_MEMBER_CALL*)(Wrapper*, const TDCHAR*, int)>(
        Find(114, "_ZN16CTdXmlTextReader8loadFileEPKDsi"))(w, name, flags);
  }
  int Read(Wrapper* w) const {
    return reinterpret_cast<int(TD_MEMBER_CALL*)(Wrapper*)>(
        Find(122, "_ZN16CTdXmlTextReader4readEv"))(w);
  }
  void WriteStartElement(Wrapper* w, const TDCHAR* name) const {
    reinterpret_cast<void(TD_MEMBER_CALL*)(Wrapper*, const TDCHAR*)>(
        Find(102, "_ZN16CTdXmlTextWriter17WriteStartElementEPKDs"))(w, name);
  }

  template <class F>
  void Call(int ordinal, const char* name, Wrapper* w) const {
    reinterpret_cast<void(TD_MEMBER_CALL*)(Wrapper*)>(Find(ordinal, name))(w);
  }

  const LoadedLibrary& library;
};

class ExtensionTest : public CoreTest {
 protected:
  // The recording extension loaded by this test itself, so that its
  // control block can be arranged before the library loads it and read
  // after the library has let it go. Dropped with Drop() before the test
  // ends (nothing may keep it loaded beyond a test).
  TdUserDllControl* HoldExtension() {
    held_ = std::make_unique<LoadedLibrary>(TD_USERDLL_SEARCH_PATH);
    EXPECT_TRUE(held_->loaded()) << TD_USERDLL_SEARCH_PATH;
    auto block = reinterpret_cast<TdUserDllControlFn>(held_->ByName(TD_USERDLL_CONTROL_EXPORT));
    EXPECT_NE(block, nullptr);
    TdUserDllControl* control = block ? block() : nullptr;
    if (control) std::memset(control, 0, sizeof *control);
    return control;
  }
  void Drop() { held_.reset(); }
  void TearDown() override {
    Drop();
    CoreTest::TearDown();
  }

  // The calls the extension logged from `from` on.
  static int CallsOf(const TdUserDllControl* c, int iface, int slot, int from = 0) {
    return TdUserCallsOf(c, iface, slot, from);
  }

  std::unique_ptr<LoadedLibrary> held_;
};

}  // namespace td::test
