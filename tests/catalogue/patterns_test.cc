// The local patterns of the catalogue against a stand-in controller: what
// reaches the slot, what reaches the caller, and that every text copy stays
// inside both the caller's buffer and the buffer the slot was given.
#include <gtest/gtest.h>

#include <cstring>

#include "api/catalogue/catalogue.h"
#include "fake_controller.h"
#include "text_buffer.h"

namespace td::test {
namespace {

// Undoes ToWord for pointers, turning a recorded argument back into something a slot behaviour can
// read or write through.
template <class T>
T* As(intptr_t word) {
  return reinterpret_cast<T*>(word);
}

// Writes `s` into a slot's text buffer, with or without a terminator.
void Put(intptr_t word, const tdstring& s, bool terminate = true) {
  // There is no bound here: with a terminator s.size() + 1 characters are written, so a test must
  // choose text that fits the buffer the slot was given.
  tdchar* p = As<tdchar>(word);
  for (size_t i = 0; i < s.size(); ++i) p[i] = s[i];
  if (terminate) p[s.size()] = 0;
}

// Writes as much of `s` as `room` characters hold, terminated when it fits:
// a slot that honours the size it was given.
void PutWithin(intptr_t word, const tdstring& s, int32_t room) {
  tdchar* p = As<tdchar>(word);
  size_t i = 0;
  for (; i < s.size() && i < static_cast<size_t>(room); ++i) p[i] = s[i];
  // Text that fills the room exactly stays unterminated: "hello" with room 4 leaves "hell" and no
  // zero.
  if (i < static_cast<size_t>(room)) p[i] = 0;
}

tdstring Repeat(char c, size_t n) { return tdstring(n, static_cast<tdchar>(c)); }

// Allocation that always fails, for the out-of-memory paths.
struct NoMemory {
  // Stands in for the allocator template argument of the patterns; Release has nothing to free
  // because Allocate never hands out memory.
  static tdchar* Allocate(int32_t) { return nullptr; }
  static void Release(tdchar*) {}
};

// Each test gets a fresh fake. Its constructor makes it FakeController::current, so a second one
// built inside a test would take over the recording.
class Patterns : public ::testing::Test {
 protected:
  FakeController fake;
};

TEST_F(Patterns, CountPresetStoresCapBeforeTheSlotAndDropsIt) {
  int32_t seen = -1;
  fake.behaviour = [&](const std::vector<intptr_t>& a) {
    seen = *As<int32_t>(a[2]);
    *As<int32_t>(a[2]) = 3;
    return 5;
  };
  uint8_t buf[40];
  int32_t cnt = 0;
  EXPECT_EQ(CountPresetLocal<7>(fake.get(), int32_t{4}, static_cast<void*>(buf), int32_t{10}, &cnt),
            5);
  ASSERT_EQ(fake.calls.size(), 1u);
  EXPECT_EQ(fake.calls[0].slot, 7);
  EXPECT_EQ(fake.calls[0].args, (std::vector<intptr_t>{4, ToWord(buf), ToWord(&cnt)}));
  EXPECT_EQ(seen, 10);
  EXPECT_EQ(cnt, 3);

  // Without leading arguments (296): the slot receives (buf, &cnt) only.
  fake.behaviour = nullptr;
  fake.result = -7;
  EXPECT_EQ(CountPresetLocal<87>(fake.get(), static_cast<void*>(buf), int32_t{9}, &cnt), -7);
  EXPECT_EQ(fake.calls[1].args, (std::vector<intptr_t>{ToWord(buf), ToWord(&cnt)}));
  EXPECT_EQ(cnt, 9);
}

TEST_F(Patterns, RecordByValuePassesTheFourWords) {
  const int32_t rec[4] = {11, -22, 33, 0x7FFFFFFF};
  fake.result = 1;
  EXPECT_EQ(RecordByValueLocal<36>(fake.get(), int32_t{8}, static_cast<const void*>(rec)), 1);
  EXPECT_EQ(fake.calls[0].args, (std::vector<intptr_t>{8, 11, -22, 33, 0x7FFFFFFF}));
  EXPECT_EQ(
      RecordByValueLocal<62>(fake.get(), int32_t{1}, int32_t{2}, static_cast<const void*>(rec)), 1);
  EXPECT_EQ(fake.calls[1].slot, 62);
  EXPECT_EQ(fake.calls[1].args, (std::vector<intptr_t>{1, 2, 11, -22, 33, 0x7FFFFFFF}));
}

TEST_F(Patterns, SwappedGivesCountFirst) {
  uint8_t buf[268 * 2];
  fake.result = 0x1234;
  // The caller passes (buf, 2) and the slot must see (2, buf).
  EXPECT_EQ(SwappedLocal<4>(fake.get(), buf, 2), 0x1234);
  EXPECT_EQ(fake.calls[0].args, (std::vector<intptr_t>{2, ToWord(buf)}));
}

// Fixed local buffers: what the slot writes and what the caller then holds.
struct FixedCase {
  // Also becomes the test's name, so two cases must still differ once their punctuation and spaces
  // have turned into underscores.
  const char* what;
  int slotWrites;  // characters the slot writes into its buffer
  bool terminated;
  // Returned by the slot and expected back from the pattern unchanged; a negative value also means
  // the text must come out empty.
  int32_t result;
  int32_t cap;
  int expectChars;  // characters of text the caller holds (-1: untouched)
};

class FixedBuffer80 : public Patterns, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedBuffer80, CopiesBoundedByCapAndByTheLocalBuffer) {
  const FixedCase& k = GetParam();
  const tdstring written = Repeat('x', static_cast<size_t>(k.slotWrites));
  fake.behaviour = [&](const std::vector<intptr_t>& a) {
    Put(a[0], written, k.terminated);
    return k.result;
  };
  GuardedText out(k.cap);
  EXPECT_EQ((FixedBufferLocal<38, 80, false>(fake.get(), out.data(), k.cap)), k.result);
  ASSERT_EQ(fake.calls.size(), 1u);
  EXPECT_EQ(fake.calls[0].args.size(), 1u) << "slot 38 receives the buffer only";
  EXPECT_NE(fake.calls[0].args[0], ToWord(out.data())) << "the slot fills a local buffer";
  // -1 and 0 differ: 0 means a lone terminator was written, -1 means not even that. An untouched
  // buffer holds no zero, so text() must not be called on it.
  if (k.expectChars < 0) {
    EXPECT_TRUE(out.untouched());
  } else {
    EXPECT_EQ(out.text(), Repeat('x', static_cast<size_t>(k.expectChars)));
    EXPECT_TRUE(out.guardIntact());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedBuffer80,
    ::testing::Values(FixedCase{"fits", 5, true, 0, 80, 5},
                      FixedCase{"positive result is returned too", 5, true, 7, 80, 5},
                      FixedCase{"slot fails: empty text", 5, true, -5, 80, 0},
                      FixedCase{"longer than cap: cut and terminated", 79, true, 0, 10, 9},
                      FixedCase{"cap 1: only the terminator", 40, true, 0, 1, 0},
                      FixedCase{"cap 0: nothing written", 40, true, 0, 0, -1},
                      FixedCase{"cap 0 and slot fails: nothing written", 4, true, -1, 0, -1},
                      FixedCase{"unterminated 80 characters read no further", 80, false, 0, 200,
                                80}),
    [](const auto& info) {
      std::string s;
      for (const char* p = info.param.what; *p; ++p)
        s += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return s;
    });

TEST_F(Patterns, FixedBuffer20GivesTheSlotTheCallersCap) {
  fake.behaviour = [&](const std::vector<intptr_t>& a) {
    Put(a[0], Utf16("ab-cd-ef-gh-ij-kl-m"));  // 19 characters and a terminator
    return 0;
  };
  GuardedText out(6);
  // The true argument makes the slot receive the cap as well. The 20 characters written fill the
  // local buffer exactly, and cap 6 leaves five of them plus a terminator.
  EXPECT_EQ((FixedBufferLocal<115, 20, true>(fake.get(), out.data(), out.cap())), 0);
  ASSERT_EQ(fake.calls[0].args.size(), 2u);
  EXPECT_EQ(fake.calls[0].args[1], 6);
  EXPECT_EQ(out.text(), Utf16("ab-cd"));
  EXPECT_TRUE(out.guardIntact());
}

TEST_F(Patterns, FixedBufferKeepsLeadingArguments) {
  fake.behaviour = [&](const std::vector<intptr_t>& a) {
    // The leading -9 takes position 0, which moves the local buffer to position 1.
    Put(a[1], Utf16("unit"));
    return 2;
  };
  GuardedText out(80);
  EXPECT_EQ((FixedBufferLocal<148, 80, false>(fake.get(), int32_t{-9}, out.data(), out.cap())), 2);
  ASSERT_EQ(fake.calls[0].args.size(), 2u);
  EXPECT_EQ(fake.calls[0].args[0], -9);
  EXPECT_EQ(out.text(), Utf16("unit"));
}

TEST_F(Patterns, TemporaryBufferOfCapCharacters) {
  int32_t capSeen = 0;
  fake.behaviour = [&](const std::vector<intptr_t>& a) {
    capSeen = *As<int32_t>(a[1]);
    // Writing cap characters with no zero checks that the library terminates the text itself: of
    // the 12 written, the caller gets 11 and a terminator.
    Put(a[0], Repeat('t', static_cast<size_t>(capSeen)), false);  // fills all cap, no terminator
    *As<int32_t>(a[1]) = 1000;  // the library must not read it back
    return 3;
  };
  GuardedText out(12);
  EXPECT_EQ(TemporaryBufferLocal<45>(fake.get(), out.data(), out.cap()), 3);
  EXPECT_EQ(capSeen, 12);
  EXPECT_NE(fake.calls[0].args[0], ToWord(out.data()));
  EXPECT_EQ(out.text(), Repeat('t', 11));
  EXPECT_TRUE(out.guardIntact());
}

TEST_F(Patterns, TemporaryBufferArgumentOrder) {
  const tdstring name = Utf16("name");
  int32_t capSeen = 0;
  fake.behaviour = [&](const std::vector<intptr_t>& a) {
    capSeen = *As<int32_t>(a[2]);
    Put(a[1], Utf16("ok"));
    return 0;
  };
  GuardedText out(8);
  EXPECT_EQ(TemporaryBufferLocal<77>(fake.get(), name.c_str(), out.data(), out.cap(), int32_t{42}),
            0);
  const auto& a = fake.calls[0].args;
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0], ToWord(name.c_str()));
  EXPECT_EQ(capSeen, 8);
  EXPECT_EQ(a[3], 42);
  EXPECT_EQ(out.text(), Utf16("ok"));

  fake.behaviour = nullptr;
  fake.result = -1;
  GuardedText failed(8);
  EXPECT_EQ(
      TemporaryBufferLocal<71>(fake.get(), int32_t{0}, int32_t{5}, failed.data(), failed.cap()),
      -1);
  EXPECT_EQ(fake.calls[1].args[0], 0);
  EXPECT_EQ(fake.calls[1].args[1], 5);
  EXPECT_EQ(failed.text(), tdstring());
}

TEST_F(Patterns, TemporaryBufferOutOfMemoryCallsNothing) {
  GuardedText out(8);
  EXPECT_EQ((TemporaryBufferLocal<45, NoMemory>(fake.get(), out.data(), out.cap())),
            kE_OUTOFMEMORY);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_TRUE(out.untouched());
}

TEST_F(Patterns, BoundedCopyFromLocalBuffer) {
  const tdstring query = Utf16("q");
  int32_t nSeen = 0;
  fake.behaviour = [&](const std::vector<intptr_t>& a) {
    nSeen = *As<int32_t>(a[2]);
    Put(a[1], Utf16("abcdef"));
    return 0;
  };
  GuardedText three(3);
  EXPECT_EQ((BoundedCopyLocal<104, kCopyFromLocal>(fake.get(), query.c_str(), three.data(), 3)), 0);
  EXPECT_EQ(nSeen, kBoundedLocalChars);
  EXPECT_EQ(three.text(), Utf16("ab"));
  EXPECT_EQ(three.at(2), 0);
  EXPECT_TRUE(three.guardIntact());

  GuardedText none(0);
  EXPECT_EQ((BoundedCopyLocal<104, kCopyFromLocal>(fake.get(), query.c_str(), none.data(), 0)), 0);
  EXPECT_TRUE(none.untouched());

  // cap beyond the local buffer: at most its 128 characters are read, the
  // rest of cap is zeros.
  fake.behaviour = [&](const std::vector<intptr_t>& a) {
    Put(a[1], Repeat('w', kBoundedLocalChars), false);
    return 0;
  };
  GuardedText wide(200);
  EXPECT_EQ((BoundedCopyLocal<111, kCopyFromLocal>(fake.get(), query.c_str(), wide.data(), 200)),
            0);
  EXPECT_EQ(wide.text(), Repeat('w', kBoundedLocalChars));
  for (int i = kBoundedLocalChars; i < 200; ++i) ASSERT_EQ(wide.at(i), 0) << i;
  EXPECT_TRUE(wide.guardIntact());
}

TEST_F(Patterns, BoundedCopyPadsWithZerosAndFailsEmpty) {
  const tdstring query = Utf16("q");
  fake.behaviour = [&](const std::vector<intptr_t>& a) {
    Put(a[1], Utf16("ab"));
    return 0;
  };
  GuardedText out(6);
  EXPECT_EQ((BoundedCopyLocal<107, kCopyCap>(fake.get(), query.c_str(), out.data(), 6)), 0);
  // The slot's own terminator covers index 2 at most; indexes 3 to 5 are zero because the whole
  // cap is padded.
  for (int i = 2; i < 6; ++i) EXPECT_EQ(out.at(i), 0) << i;
  EXPECT_EQ(out.text(), Utf16("ab"));

  fake.behaviour = nullptr;
  fake.result = -3;
  GuardedText failed(6);
  EXPECT_EQ((BoundedCopyLocal<107, kCopyCap>(fake.get(), query.c_str(), failed.data(), 6)), -3);
  EXPECT_EQ(failed.at(0), 0);
  // Failure does not pad: the first character is zeroed and the rest keeps its fill.
  EXPECT_EQ(failed.at(1), kUntouched);
}

TEST_F(Patterns, BoundedCopyCopiesTheReportedCountNeverMoreThanCap) {
  const tdstring query = Utf16("q");
  int32_t report = 0;
  int32_t nSeen = 0;
  fake.behaviour = [&](const std::vector<intptr_t>& a) {
    nSeen = *As<int32_t>(a[2]);
    PutWithin(a[1], Utf16("hello"), nSeen);
    *As<int32_t>(a[2]) = report;
    return 0;
  };
  report = 3;
  GuardedText out(10);
  EXPECT_EQ((BoundedCopyLocal<110, kCopyReported>(fake.get(), query.c_str(), out.data(), 10)), 0);
  EXPECT_EQ(nSeen, 10);
  EXPECT_EQ(out.text(), Utf16("he"));
  EXPECT_EQ(out.at(3), kUntouched) << "exactly n characters are written";

  report = 50;  // more than the caller's buffer holds
  GuardedText small(4);
  EXPECT_EQ((BoundedCopyLocal<110, kCopyReported>(fake.get(), query.c_str(), small.data(), 4)), 0);
  EXPECT_EQ(small.text(), Utf16("hel"));
  EXPECT_TRUE(small.guardIntact());

  report = -2;
  GuardedText negative(4);
  EXPECT_EQ((BoundedCopyLocal<110, kCopyReported>(fake.get(), query.c_str(), negative.data(), 4)),
            0);
  EXPECT_TRUE(negative.untouched());
}

TEST_F(Patterns, BoundedCopyOutOfMemoryCallsNothing) {
  GuardedText out(8);
  EXPECT_EQ((BoundedCopyLocal<108, kCopyCap, NoMemory>(fake.get(), int32_t{1}, out.data(), 8)),
            kE_OUTOFMEMORY);
  EXPECT_EQ((BoundedCopyLocal<108, kCopyCap>(fake.get(), int32_t{1}, out.data(), -1)),
            kE_OUTOFMEMORY);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_TRUE(out.untouched());
}

}  // namespace
}  // namespace td::test
