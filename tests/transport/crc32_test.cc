#include "transport/crc32.h"

#include <gtest/gtest.h>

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

// Every kernel must give the reference's bits for any length, any alignment
// and any running CRC; lengths around the 16- and 64-byte steps matter most.
TEST(Crc32, FastKernelsEqualTheByteLoop) {
  std::mt19937 rng(20261222);
  std::vector<unsigned char> data(70000);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (int i = 0; i < 300; ++i) lengths.push_back(rng() % 66000);
  for (size_t n : lengths) {
    size_t offset = rng() % 64;
    uint32_t seed = (n % 3 == 0) ? 0 : static_cast<uint32_t>(rng());
    const unsigned char* p = data.data() + offset;
    uint32_t want = Crc32Reference(seed, p, n);
    ASSERT_EQ(Crc32Update(seed, p, static_cast<uint32_t>(n)), want) << "length " << n << " offset " << offset;
    ASSERT_EQ(Crc32Sliced(seed, p, n), want) << "length " << n << " offset " << offset;
  }
}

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
