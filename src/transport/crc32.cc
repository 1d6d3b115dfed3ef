// CRC-32 (reflected, polynomial 0xEDB88320) in three kernels that give the
// same bits: the byte-at-a-time reference over the 256-entry table, a
// slicing-by-16 loop over sixteen derived tables, and on x86 processors with
// carry-less multiply a folding loop that consumes 64 bytes per step. The
// fast path is chosen once, on first use.
#include "transport/crc32.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TD_CRC_FOLDING 1
#include <immintrin.h>
#endif

namespace td {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
// Sixteen tables: table[k][b] is the register after byte b followed by k zero
// bytes, so sixteen input bytes are combined in one step.
constexpr int kSlices = 16;
// Below this length the folding set-up costs more than it saves.
constexpr size_t kFoldMinimum = 64;

struct Tables {
  uint32_t t[kSlices][256];
  Tables() {
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t c = b;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
      t[0][b] = c;
    }
    for (int k = 1; k < kSlices; ++k) {
      for (uint32_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    }
  }
};

// Built once per process on first use; a concurrent first use builds the same
// table (the language makes the second caller wait).
const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

inline uint32_t Load32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

// The bare register update (no complement) of the byte loop.
uint32_t ByteLoop(uint32_t reg, const unsigned char* p, size_t n) {
  const uint32_t* t0 = GetTables().t[0];
  while (n--) reg = t0[(reg ^ *p++) & 0xFF] ^ (reg >> 8);
  return reg;
}

uint32_t SlicedLoop(uint32_t reg, const unsigned char* p, size_t n) {
  const auto& t = GetTables().t;
  while (n >= 16) {
    uint32_t a = Load32(p) ^ reg, b = Load32(p + 4), c = Load32(p + 8), d = Load32(p + 12);
    reg = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    p += 16;
    n -= 16;
  }
  return ByteLoop(reg, p, n);
}

#ifdef TD_CRC_FOLDING

// Folding constants for the reflected polynomial: x^(512±32) and x^(128±32)
// modulo P, bit-reflected and shifted as carry-less multiplication of
// reflected operands needs them. They move a 128-bit lane forward by four
// lanes (64 bytes) or by one lane (16 bytes) without changing its remainder.
constexpr long long kFold4Low = 0x154442bd4LL, kFold4High = 0x1c6e41596LL;
constexpr long long kFold1Low = 0x1751997d0LL, kFold1High = 0x0ccaa009eLL;

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Load128(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Consumes n bytes (n >= 64, a multiple of 16). The register enters as the
// first four message bytes' mask; the 128 bits left at the end stand for the
// whole prefix, so running the table over them from a zero register gives the
// register after the prefix.
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldLoop(uint32_t reg, const unsigned char* p,
                                                             size_t n) {
  const __m128i k4 = _mm_set_epi64x(kFold4High, kFold4Low);
  const __m128i k1 = _mm_set_epi64x(kFold1High, kFold1Low);
  __m128i x0 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x1 = Load128(p + 16), x2 = Load128(p + 32), x3 = Load128(p + 48);
  p += 64;
  n -= 64;
  while (n >= 64) {
    x0 = _mm_xor_si128(Fold(x0, k4), Load128(p));
    x1 = _mm_xor_si128(Fold(x1, k4), Load128(p + 16));
    x2 = _mm_xor_si128(Fold(x2, k4), Load128(p + 32));
    x3 = _mm_xor_si128(Fold(x3, k4), Load128(p + 48));
    p += 64;
    n -= 64;
  }
  __m128i x = _mm_xor_si128(Fold(x0, k1), x1);
  x = _mm_xor_si128(Fold(x, k1), x2);
  x = _mm_xor_si128(Fold(x, k1), x3);
  while (n >= 16) {
    x = _mm_xor_si128(Fold(x, k1), Load128(p));
    p += 16;
    n -= 16;
  }
  alignas(16) unsigned char rest[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
  return SlicedLoop(0, rest, 16);
}

bool DetectFolding() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

#endif  // TD_CRC_FOLDING

bool FoldingAvailable() {
#ifdef TD_CRC_FOLDING
  static const bool available = DetectFolding();
  return available;
#else
  return false;
#endif
}

uint32_t FastLoop(uint32_t reg, const unsigned char* p, size_t n) {
#ifdef TD_CRC_FOLDING
  if (n >= kFoldMinimum && FoldingAvailable()) {
    size_t whole = n & ~static_cast<size_t>(15);
    reg = FoldLoop(reg, p, whole);
    p += whole;
    n -= whole;
  }
#endif
  return SlicedLoop(reg, p, n);
}

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, uint32_t count) {
  if (count == 0) return crc;
  return ~FastLoop(~crc, static_cast<const unsigned char*>(data), count);
}

uint32_t Crc32Reference(uint32_t crc, const void* data, size_t count) {
  if (count == 0) return crc;
  return ~ByteLoop(~crc, static_cast<const unsigned char*>(data), count);
}

uint32_t Crc32Sliced(uint32_t crc, const void* data, size_t count) {
  if (count == 0) return crc;
  return ~SlicedLoop(~crc, static_cast<const unsigned char*>(data), count);
}

bool Crc32UsesFolding() { return FoldingAvailable(); }

}  // namespace td
