#include "transport/crc32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace td {
namespace {

TEST(Crc32, CheckValueOfTheStandard) {
  EXPECT_EQ(Crc32Update(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32Reference(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32Sliced(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32Update(0, nullptr, 0), 0u);
  EXPECT_EQ(Crc32Update(0x12345678u, nullptr, 0), 0x12345678u);
}

struct Kernel {
  const char* name;
  bool (*available)();
  uint32_t (*run)(uint32_t crc, const void* data, size_t count);
};

uint32_t RunUpdate(uint32_t crc, const void* data, size_t count) {
  return Crc32Update(crc, data, static_cast<uint32_t>(count));
}
bool Always() { return true; }

const Kernel kKernels[] = {
    {"Update", Always, RunUpdate},
    {"Sliced", Always, Crc32Sliced},
    {"Folded128", Crc32UsesFolding, Crc32Folded},
    {"Folded256", Crc32UsesYmmFolding, Crc32YmmFolded},
    {"Folded512", Crc32UsesWideFolding, Crc32WideFolded},
};

class Crc32Kernel : public ::testing::TestWithParam<Kernel> {};

// Every kernel must give the reference's bits for any length, any alignment
// and any running CRC. Lengths around the 4-, 16-, 64-, 128- and 256-byte
// steps matter most: under 64 bytes the short path pads whole lanes (under 4
// the byte loop runs), from 64 the four-lane loop, from 128 the eight-lane
// one, from 256 the wide registers and their reductions; odd offsets make
// every load unaligned.
TEST_P(Crc32Kernel, EqualsTheByteLoop) {
  const Kernel& kernel = GetParam();
  // A kernel the target, the processor or the OS lacks runs the next one down
  // instead; that one must equal the reference just the same.
  if (!kernel.available())
    std::printf("kernel %s is not available here: its entry runs the next narrower kernel\n",
                kernel.name);
  std::mt19937 rng(20261222);
  std::vector<unsigned char> data(70000);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 600; ++n) lengths.push_back(n);
  for (size_t n : {1023u, 1024u, 1025u, 4096u + 48u, 4096u + 63u}) lengths.push_back(n);
  for (int i = 0; i < 300; ++i) lengths.push_back(rng() % 66000);
  for (size_t n : lengths) {
    size_t offset = (n % 2 == 0) ? (rng() % 32) * 2 + 1 : rng() % 64;
    uint32_t seed = (n % 3 == 0) ? 0 : static_cast<uint32_t>(rng());
    const unsigned char* p = data.data() + offset;
    ASSERT_EQ(kernel.run(seed, p, n), Crc32Reference(seed, p, n))
        << "length " << n << " offset " << offset;
  }
}

INSTANTIATE_TEST_SUITE_P(All, Crc32Kernel, ::testing::ValuesIn(kKernels),
                         [](const ::testing::TestParamInfo<Kernel>& info) {
                           return info.param.name;
                         });

#if defined(__i386__)
struct StackCase {
  const unsigned char* data;
  uint32_t length;
};

uint32_t CrcOfCase(const void* c) {
  const auto* sc = static_cast<const StackCase*>(c);
  return Crc32Update(0, sc->data, sc->length);
}

// Calls fn(arg) with the stack pointer `pad` + 4 bytes below a 16-byte
// boundary at the call, where the compiler expects the boundary itself.
uint32_t CallWithStackOff(uint32_t (*fn)(const void*), const void* arg, uint32_t pad) {
  uint32_t result;
  asm volatile(
      "mov %%esp, %%esi\n\t"
      "and $-16, %%esp\n\t"
      "sub %[pad], %%esp\n\t"
      "push %[arg]\n\t"
      "call *%[fn]\n\t"
      "mov %%esi, %%esp\n\t"
      : "=a"(result)
      : [fn] "r"(fn), [arg] "r"(arg), [pad] "r"(pad)
      : "esi", "ecx", "edx", "memory", "cc");
  return result;
}
#endif

#if defined(__i386__)
// A 32-bit caller built by another compiler (MSVC) may keep its stack
// aligned to 4 bytes only; the vector kernels must not depend on more. (The
// 64-bit ABI keeps the stack aligned for every caller: 32-bit builds only.)
TEST(Crc32, AStackAlignedToFourBytesOnlyIsEnough) {
  std::vector<unsigned char> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 13 + 1);
  for (uint32_t length : {12u, 20u, 63u, 64u, 100u, 1000u}) {
    const StackCase c = {data.data(), length};
    for (uint32_t pad : {0u, 4u, 8u, 12u}) {
      EXPECT_EQ(CallWithStackOff(CrcOfCase, &c, pad), Crc32Reference(0, data.data(), length))
          << "length " << length << ", stack " << pad << " bytes further down";
    }
  }
}
#endif

TEST(Crc32, IncrementalEqualsWhole) {
  std::vector<unsigned char> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + 3);
  uint32_t whole = Crc32Update(0, data.data(), static_cast<uint32_t>(data.size()));
  for (uint32_t cut : {0u, 1u, 12u, 63u, 64u, 65u, 4095u, 4999u, 5000u}) {
    uint32_t part = Crc32Update(0, data.data(), cut);
    part = Crc32Update(part, data.data() + cut, static_cast<uint32_t>(data.size() - cut));
    EXPECT_EQ(part, whole) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace td
