// CRC-32 (reflected, polynomial 0xEDB88320) in five kernels that give the
// same bits: the byte-at-a-time reference over the 256-entry table, a
// slicing-by-16 loop over sixteen derived tables (with 8- and 4-byte steps for
// short frames), and on x86 processors with carry-less multiply three folding
// loops: 128-bit registers folding eight lanes (128 bytes) per step (four
// lanes on i686, which has eight vector registers), on x86-64 processors with
// 256-bit carry-less multiply (AVX2 and VPCLMULQDQ, without AVX-512) eight
// 256-bit registers folding 256 bytes per step, and on those with 512-bit
// carry-less multiply four 512-bit registers folding 256 bytes per step. The
// wide loops hand what they leave to the 128-bit loop's reduction; where the
// processor folds, an input under 64 bytes is padded to whole lanes and
// reduced by Barrett's method, with no table. The tables are constants of the
// program; the kernel is chosen once, on the first input.
#include "transport/crc32.h"

#include <atomic>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#  define TD_CRC_FOLDING 1
#  include <immintrin.h>
// The 256- and 512-bit kernels are built for x86-64 only: in 32-bit code
// there are eight vector registers and the stack is not kept aligned for
// 32- and 64-byte spills, so the i686 build keeps the 128-bit kernel.
#  if defined(__x86_64__)
#    define TD_CRC_WIDE 1
#  endif
#endif

namespace td {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
// Sixteen tables: table[k][b] is the register after byte b followed by k zero
// bytes, so sixteen input bytes are combined in one step.
constexpr int kSlices = 16;
// Below this length a folding loop's set-up costs more than it saves:
// shorter inputs (every frame header, most command frames) take the short
// path (ShortFold) where the processor folds, else the table loop.
constexpr size_t kFoldMinimum = 64;

struct Tables {
  uint32_t t[kSlices][256] = {};
  constexpr Tables() {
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

// Computed by the compiler: a constant of the program, so no call looks up
// or builds a table at run time, and concurrent first uses cannot race.
constexpr Tables kTables;
static_assert(kTables.t[0][1] == 0x77073096u && kTables.t[0][255] == 0x2D02EF8Du,
              "the standard table");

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
  const uint32_t* t0 = kTables.t[0];
  while (n--) reg = t0[(reg ^ *p++) & 0xFF] ^ (reg >> 8);
  return reg;
}

// Sixteen bytes per step, then one step of eight and one of four bytes where
// they fit, and the last up to three bytes one at a time: a 12-byte header
// is one 8- and one 4-byte step, a 28-byte command frame three steps.
uint32_t SlicedLoop(uint32_t reg, const unsigned char* p, size_t n) {
  const auto& t = kTables.t;
  while (n >= 16) {
    uint32_t a = Load32(p) ^ reg, b = Load32(p + 4), c = Load32(p + 8), d = Load32(p + 12);
    reg = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    p += 16;
    n -= 16;
  }
  if (n >= 8) {
    uint32_t a = Load32(p) ^ reg, b = Load32(p + 4);
    reg = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
          t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
    p += 8;
    n -= 8;
  }
  if (n >= 4) {
    uint32_t a = Load32(p) ^ reg;
    reg = t[3][a & 0xFF] ^ t[2][(a >> 8) & 0xFF] ^ t[1][(a >> 16) & 0xFF] ^ t[0][a >> 24];
    p += 4;
    n -= 4;
  }
  return ByteLoop(reg, p, n);
}

#ifdef TD_CRC_FOLDING

// Folding. A 128-bit lane holds 16 message bytes; read as a little-endian
// integer its bit i is the coefficient of x^(127-i), so the low 64-bit half A
// (the first eight bytes) and the high half B make the polynomial
// A*x^64 + B. Moving a lane D bits further along the message multiplies it by
// x^D, and only its remainder modulo P matters: the lane may be replaced by
// anything of degree < 128 congruent to A*x^(D+64) + B*x^D and XORed into the
// lane that sits D bits later.
//
// XPowModP(e) is x^e mod P in the table's register form (bit 31-j holds the
// coefficient of x^j), found by the reference loop's own step applied e times
// to x^0: a right shift multiplies by x, and the x^32 that falls out is
// replaced by P's lower terms.
constexpr uint32_t XPowModP(unsigned e) {
  uint32_t reg = 0x80000000u;
  while (e--) reg = (reg & 1) ? (reg >> 1) ^ kPolynomial : reg >> 1;
  return reg;
}

// In a reflected 64-bit value bit i is the coefficient of x^(63-i), so the
// carry-less product of two has x^(126-m) at bit m: read as a lane (x^(127-m))
// it is the true product times x. The register-form remainder shifted left
// once, read as a reflected 64-bit value, is (x^e mod P) * x^31. Together:
//   clmul(half, FoldConstant(e)) == half * (x^e mod P) * x^32   (as a lane),
// of degree at most 63 + 31 + 32 < 128; so the constant for the low half
// (which carries x^64 within the lane) is e = D + 32, for the high half
// e = D - 32.
constexpr long long FoldConstant(unsigned e) {
  return static_cast<long long>(uint64_t{XPowModP(e)} << 1);
}

// The constants that move a lane forward by a whole number of lanes
// (lanes * 128 bits of message).
constexpr unsigned kLaneBits = 128;
constexpr size_t kLaneBytes = kLaneBits / 8;
constexpr long long FoldLow(unsigned lanes) { return FoldConstant(lanes * kLaneBits + 32); }
constexpr long long FoldHigh(unsigned lanes) { return FoldConstant(lanes * kLaneBits - 32); }

// One lane forward (16 bytes) and four lanes forward (64 bytes). The values
// are those of the published folding kernels; the asserts keep the derivation
// honest.
constexpr long long kFold1Low = FoldLow(1), kFold1High = FoldHigh(1);
constexpr long long kFold4Low = FoldLow(4), kFold4High = FoldHigh(4);
static_assert(kFold1Low == 0x1751997d0LL && kFold1High == 0x0ccaa009eLL, "x^160, x^96 mod P");
static_assert(kFold4Low == 0x154442bd4LL && kFold4High == 0x1c6e41596LL, "x^544, x^480 mod P");

// The 128-bit loop's lanes: eight, so that eight independent multiplies are
// in flight and the loop runs at the multiplier's throughput rather than its
// latency; on i686 four, as many as its eight registers hold beside the
// constant and the loads.
#  if defined(__x86_64__)
constexpr unsigned kFoldLanes = 8;
#  else
constexpr unsigned kFoldLanes = 4;
#  endif
constexpr size_t kFoldStep = kFoldLanes * kLaneBytes;

#  define TD_CRC_FOLD_TARGET "pclmul,sse4.1"
// Callers built by other compilers keep the 32-bit stack aligned to 4 bytes
// only (MSVC does), while the vector code assumes 16 for its lanes on the
// stack and its spills: on i686 the functions that hold such lanes align
// their own frame.
#  if defined(__i386__)
#    define TD_CRC_OWN_FRAME __attribute__((force_align_arg_pointer))
#  else
#    define TD_CRC_OWN_FRAME
#  endif

// Asks for the cache line kPrefetchAhead bytes past p: an input larger than
// the caches comes from memory faster than the processor's own prefetcher
// fetches it (measured here: 64 MiB at 16 GB/s instead of 11 with the 256-bit
// loop, the 128-bit loop from 10 to 12; nearer distances gained less). A
// prefetch past the input's end is harmless: it never faults.
constexpr size_t kPrefetchAhead = 4096;
inline void Prefetch(const unsigned char* p) {
  _mm_prefetch(reinterpret_cast<const char*>(p + kPrefetchAhead), _MM_HINT_T0);
}

__attribute__((target(TD_CRC_FOLD_TARGET))) inline __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target(TD_CRC_FOLD_TARGET))) inline __m128i Load128(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The register a lane stands for: what running the table over its 16 bytes
// from a zero register gives, by three multiplies and no table. The lane
// (A*x^64 + B) is folded to 96 bits (A moved by x^96 mod P onto B's place,
// the constant for one lane's high half), then to 64 (the upper 32 bits moved
// by x^64 mod P), and the 64 bits are reduced to 32 by Barrett's method: with
// mu = floor(x^64 / P), q = floor(top * mu / x^32) is the quotient, and the
// remainder is what is left after subtracting q * P. Both constants are in
// the reflected 33-bit form of the other constants: P itself with its x^32
// term, and mu.
constexpr long long kFold64 = FoldConstant(64);
static_assert(kFold64 == 0x163cd6124LL, "x^64 mod P");
constexpr long long kPolynomial33 = (static_cast<long long>(kPolynomial) << 1) | 1;
static_assert(kPolynomial33 == 0x1db710641LL, "P, reflected, with its x^32 term");

// floor(x^64 / P) in the same reflected 33-bit form: long division in
// normal bit order (bit j the coefficient of x^j), the quotient reflected.
constexpr long long BarrettMu() {
  uint64_t p = 1ull << 32;  // P with its x^32 term
  for (int j = 0; j < 32; ++j)
    if (kPolynomial & (1u << (31 - j))) p |= 1ull << j;
  // The quotient's x^32 takes x^64 away and leaves x^32 * (P - x^32); then
  // each lower term of the quotient takes away the highest term left.
  uint64_t quotient = 1ull << 32;
  uint64_t rest = (p & 0xFFFFFFFFull) << 32;
  for (int d = 31; d >= 0; --d) {
    if (rest & (1ull << (32 + d))) {
      quotient |= 1ull << d;
      rest ^= p << d;
    }
  }
  uint64_t reflected = 0;
  for (int j = 0; j <= 32; ++j)
    if (quotient & (1ull << j)) reflected |= 1ull << (32 - j);
  return static_cast<long long>(reflected);
}
constexpr long long kBarrettMu = BarrettMu();
static_assert(kBarrettMu == 0x1f7011641LL, "floor(x^64 / P)");

__attribute__((target(TD_CRC_FOLD_TARGET))) inline uint32_t ReduceLane(__m128i x) {
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  // To 96 bits: A * (x^96 mod P) onto B.
  const __m128i k1 = _mm_set_epi64x(kFold1High, kFold1Low);
  x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, k1, 0x10));
  // To 64 bits: the lowest 32 bits of the register's form by x^64 mod P.
  const __m128i k64 = _mm_set_epi64x(0, kFold64);
  x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low32), k64, 0x00));
  // Barrett: the quotient from the low 32 bits and mu, then the quotient
  // times P taken away; the remainder is left in the second 32-bit word.
  const __m128i barrett = _mm_set_epi64x(kBarrettMu, kPolynomial33);
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, q), 1));
}

// The bare register after n bytes (4 <= n < kFoldMinimum) from `reg`, with
// no table, so a short frame costs no cache misses for the tables when
// nothing else of the library is in the caches. The bytes are copied behind
// enough zero bytes to make whole lanes: zeros in front of a message leave a
// zero register as it is, and the register enters as the mask of the
// message's first four bytes, so the lanes from a zero register give the
// register after the message.
__attribute__((target(TD_CRC_FOLD_TARGET))) TD_CRC_OWN_FRAME uint32_t
ShortFold(uint32_t reg, const unsigned char* p, size_t n) {
  alignas(16) unsigned char lanes[kFoldMinimum] = {};
  const size_t whole = (n + kLaneBytes - 1) & ~(kLaneBytes - 1);
  unsigned char* message = lanes + (whole - n);
  std::memcpy(message, p, n);
  uint32_t first;
  std::memcpy(&first, message, 4);
  first ^= reg;
  std::memcpy(message, &first, 4);
  const __m128i k1 = _mm_set_epi64x(kFold1High, kFold1Low);
  __m128i x = Load128(lanes);
  for (size_t at = kLaneBytes; at < whole; at += kLaneBytes)
    x = _mm_xor_si128(Fold(x, k1), Load128(lanes + at));
  return ReduceLane(x);
}

// Folds one lane through the n bytes at p (a multiple of 16), one lane at a
// time, and returns the register the 128 bits left stand for. Taken as the
// last 16 bytes of a message they leave the remainder the whole prefix
// leaves, so their register from a zero register is the register after the
// prefix.
__attribute__((target(TD_CRC_FOLD_TARGET), always_inline)) inline uint32_t FoldTail(
    __m128i x, const unsigned char* p, size_t n) {
  const __m128i k1 = _mm_set_epi64x(kFold1High, kFold1Low);
  while (n >= kLaneBytes) {
    x = _mm_xor_si128(Fold(x, k1), Load128(p));
    p += kLaneBytes;
    n -= kLaneBytes;
  }
  return ReduceLane(x);
}

// Folds `count` consecutive lanes (x[0] first) into one, then as FoldTail.
__attribute__((target(TD_CRC_FOLD_TARGET), always_inline)) inline uint32_t FoldLanesTail(
    const __m128i* x, unsigned count, const unsigned char* p, size_t n) {
  const __m128i k1 = _mm_set_epi64x(kFold1High, kFold1Low);
  __m128i folded = x[0];
  for (unsigned i = 1; i < count; ++i) folded = _mm_xor_si128(Fold(folded, k1), x[i]);
  return FoldTail(folded, p, n);
}

// Consumes n bytes (n >= 64, a multiple of 16). The register enters as the
// first four message bytes' mask: XORing it there is what the byte loop does.
// From kFoldStep bytes on, kFoldLanes lanes fold that far forward per step;
// what is left (and a shorter input) folds four lanes at a time.
__attribute__((target(TD_CRC_FOLD_TARGET))) TD_CRC_OWN_FRAME uint32_t
FoldLoop(uint32_t reg, const unsigned char* p, size_t n) {
  const __m128i mask = _mm_cvtsi32_si128(static_cast<int>(reg));
  __m128i x[kFoldLanes];
  if constexpr (kFoldLanes > 4) {
    if (n >= kFoldStep) {
      const __m128i k = _mm_set_epi64x(FoldHigh(kFoldLanes), FoldLow(kFoldLanes));
#  pragma GCC unroll 8
      for (unsigned i = 0; i < kFoldLanes; ++i) x[i] = Load128(p + i * kLaneBytes);
      x[0] = _mm_xor_si128(x[0], mask);
      p += kFoldStep;
      n -= kFoldStep;
      while (n >= kFoldStep) {
        Prefetch(p);
        Prefetch(p + 64);
#  pragma GCC unroll 8
        for (unsigned i = 0; i < kFoldLanes; ++i)
          x[i] = _mm_xor_si128(Fold(x[i], k), Load128(p + i * kLaneBytes));
        p += kFoldStep;
        n -= kFoldStep;
      }
      return FoldLanesTail(x, kFoldLanes, p, n);
    }
  }
  const __m128i k4 = _mm_set_epi64x(kFold4High, kFold4Low);
  x[0] = _mm_xor_si128(Load128(p), mask);
  x[1] = Load128(p + 16), x[2] = Load128(p + 32), x[3] = Load128(p + 48);
  p += 64;
  n -= 64;
  while (n >= 64) {
    x[0] = _mm_xor_si128(Fold(x[0], k4), Load128(p));
    x[1] = _mm_xor_si128(Fold(x[1], k4), Load128(p + 16));
    x[2] = _mm_xor_si128(Fold(x[2], k4), Load128(p + 32));
    x[3] = _mm_xor_si128(Fold(x[3], k4), Load128(p + 48));
    p += 64;
    n -= 64;
  }
  return FoldLanesTail(x, 4, p, n);
}

bool DetectFolding() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

#endif  // TD_CRC_FOLDING

#ifdef TD_CRC_WIDE

// The wide loops: every lane of a wide register folds by the same distance,
// so the 128-bit constants broadcast to all its lanes serve. Both fold
// sixteen lanes (256 bytes) per step.
constexpr unsigned kWideStepLanes = 16;
constexpr size_t kWideStep = kWideStepLanes * kLaneBytes;
constexpr long long kFold16Low = FoldLow(kWideStepLanes);
constexpr long long kFold16High = FoldHigh(kWideStepLanes);

// 256 bits: eight registers of two lanes each. The processor needs AVX2 and
// VPCLMULQDQ (and the operating system the 256-bit state, which the
// compiler's runtime check includes).
constexpr unsigned kYmmRegisters = 8;
constexpr size_t kYmmBytes = 2 * kLaneBytes;
static_assert(kYmmRegisters * kYmmBytes == kWideStep, "eight registers make one step");

#  define TD_CRC_YMM_TARGET "avx2,vpclmulqdq,pclmul,sse4.1"

__attribute__((target(TD_CRC_YMM_TARGET))) inline __m256i Fold256(__m256i x, __m256i k,
                                                                  __m256i data) {
  return _mm256_xor_si256(
      _mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00), _mm256_clmulepi64_epi128(x, k, 0x11)),
      data);
}

__attribute__((target(TD_CRC_YMM_TARGET))) inline __m256i Load256(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target(TD_CRC_YMM_TARGET))) inline __m256i Broadcast256(long long high,
                                                                       long long low) {
  return _mm256_set_epi64x(high, low, high, low);
}

// Consumes n bytes (n >= 64, a multiple of 16), as FoldLoop does. From 256
// bytes on, eight registers fold sixteen lanes forward per step, then fold
// into one register two lanes at a time; that register folds 32 bytes per
// step while they last, and its two lanes go to the 128-bit tail. A shorter
// input is FoldLoop's.
__attribute__((target(TD_CRC_YMM_TARGET))) uint32_t YmmFoldLoop(uint32_t reg,
                                                                const unsigned char* p, size_t n) {
  if (n < kWideStep) return FoldLoop(reg, p, n);
  const __m256i k16 = Broadcast256(kFold16High, kFold16Low);
  __m256i y[kYmmRegisters];
#  pragma GCC unroll 8
  for (unsigned i = 0; i < kYmmRegisters; ++i) y[i] = Load256(p + i * kYmmBytes);
  y[0] = _mm256_xor_si256(y[0], _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(reg))));
  p += kWideStep;
  n -= kWideStep;
  while (n >= kWideStep) {
    Prefetch(p);
    Prefetch(p + 64);
    Prefetch(p + 128);
    Prefetch(p + 192);
#  pragma GCC unroll 8
    for (unsigned i = 0; i < kYmmRegisters; ++i)
      y[i] = Fold256(y[i], k16, Load256(p + i * kYmmBytes));
    p += kWideStep;
    n -= kWideStep;
  }
  const __m256i k2 = Broadcast256(FoldHigh(2), FoldLow(2));
  __m256i z = y[0];
  for (unsigned i = 1; i < kYmmRegisters; ++i) z = Fold256(z, k2, y[i]);
  while (n >= kYmmBytes) {
    z = Fold256(z, k2, Load256(p));
    p += kYmmBytes;
    n -= kYmmBytes;
  }
  const __m128i lanes[2] = {_mm256_castsi256_si128(z), _mm256_extracti128_si256(z, 1)};
  return FoldLanesTail(lanes, 2, p, n);
}

bool DetectYmmFolding() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq") &&
         __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

// 512 bits: four registers of four lanes each.
constexpr unsigned kWideRegisters = 4;
constexpr unsigned kLanesPerRegister = 4;
static_assert(kWideRegisters * kLanesPerRegister == kWideStepLanes, "four registers make one step");

#  define TD_CRC_WIDE_TARGET "avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1"

__attribute__((target(TD_CRC_WIDE_TARGET))) inline __m512i Broadcast(long long high,
                                                                     long long low) {
  return _mm512_set_epi64(high, low, high, low, high, low, high, low);
}

// x moved forward by the distance of k, XORed into the data that sits there
// (0x96 is the truth table of a three-way XOR).
__attribute__((target(TD_CRC_WIDE_TARGET))) inline __m512i Fold512(__m512i x, __m512i k,
                                                                   __m512i data) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00),
                                   _mm512_clmulepi64_epi128(x, k, 0x11), data, 0x96);
}

__attribute__((target(TD_CRC_WIDE_TARGET))) inline __m512i Load512(const unsigned char* p) {
  return _mm512_loadu_si512(p);
}

// Consumes n bytes (n >= 64, a multiple of 16), as FoldLoop does. From 256
// bytes on, four registers fold sixteen lanes forward per step and then fold
// into one register; that register folds 64 bytes per step while they last,
// and its four lanes go to the 128-bit tail.
__attribute__((target(TD_CRC_WIDE_TARGET))) uint32_t WideFoldLoop(uint32_t reg,
                                                                  const unsigned char* p,
                                                                  size_t n) {
  const __m512i k4 = Broadcast(kFold4High, kFold4Low);
  const __m512i mask = _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(reg)));
  __m512i z;
  if (n >= kWideStep) {
    const __m512i k16 = Broadcast(kFold16High, kFold16Low);
    __m512i z0 = _mm512_xor_si512(Load512(p), mask);
    __m512i z1 = Load512(p + 64), z2 = Load512(p + 128), z3 = Load512(p + 192);
    p += kWideStep;
    n -= kWideStep;
    while (n >= kWideStep) {
      z0 = Fold512(z0, k16, Load512(p));
      z1 = Fold512(z1, k16, Load512(p + 64));
      z2 = Fold512(z2, k16, Load512(p + 128));
      z3 = Fold512(z3, k16, Load512(p + 192));
      p += kWideStep;
      n -= kWideStep;
    }
    z = Fold512(z0, k4, z1);
    z = Fold512(z, k4, z2);
    z = Fold512(z, k4, z3);
  } else {
    z = _mm512_xor_si512(Load512(p), mask);
    p += 64;
    n -= 64;
  }
  while (n >= 64) {
    z = Fold512(z, k4, Load512(p));
    p += 64;
    n -= 64;
  }
  alignas(64) unsigned char bytes[64];
  _mm512_store_si512(bytes, z);
  const __m128i lanes[4] = {Load128(bytes), Load128(bytes + 16), Load128(bytes + 32),
                            Load128(bytes + 48)};
  return FoldLanesTail(lanes, 4, p, n);
}

// The processor must have the instructions and the operating system must
// save the opmask and all 512 bits of the vector registers on a context
// switch, or the first wide instruction faults or loses state. The compiler's
// runtime checks both: it reports the AVX-512 features only when XCR0 shows
// that state enabled.
bool DetectWideFolding() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul") &&
         __builtin_cpu_supports("sse4.1");
}

#endif  // TD_CRC_WIDE

// The kernels by width, each falling back to the next narrower one where the
// processor lacks it.
enum class Width { kSliced, kFold128, kFold256, kFold512 };

Width DetectWidth() {
#ifdef TD_CRC_WIDE
  if (DetectWideFolding()) return Width::kFold512;
  if (DetectYmmFolding()) return Width::kFold256;
#endif
#ifdef TD_CRC_FOLDING
  if (DetectFolding()) return Width::kFold128;
#endif
  return Width::kSliced;
}

// The widest kernel the processor has, found once (concurrent first calls
// find the same).
Width BestWidth() {
  static const Width best = DetectWidth();
  return best;
}

// At most `width`: the widest kernel the processor has that is not wider.
Width Narrowed(Width width) { return BestWidth() < width ? BestWidth() : width; }

// A kernel over the bare register. A folding one gives lengths under
// kFoldMinimum to ShortFold (under 4 bytes to the byte loop) and the last
// n mod 16 bytes of a longer input to the sliced loop; the sliced kernel
// takes everything.
using Kernel = uint32_t (*)(uint32_t reg, const unsigned char* p, size_t n);

template <Width W>
uint32_t KernelOf(uint32_t reg, const unsigned char* p, size_t n) {
#ifdef TD_CRC_FOLDING
  if (W != Width::kSliced && n < kFoldMinimum)
    return n >= 4 ? ShortFold(reg, p, n) : ByteLoop(reg, p, n);
#endif
  if (W != Width::kSliced && n >= kFoldMinimum) {
    const size_t whole = n & ~static_cast<size_t>(15);
#ifdef TD_CRC_WIDE
    if (W == Width::kFold512) reg = WideFoldLoop(reg, p, whole);
    if (W == Width::kFold256) reg = YmmFoldLoop(reg, p, whole);
#endif
#ifdef TD_CRC_FOLDING
    if (W == Width::kFold128) reg = FoldLoop(reg, p, whole);
#endif
    p += whole;
    n -= whole;
  }
  return SlicedLoop(reg, p, n);
}

Kernel KernelFor(Width width) {
  switch (width) {
    case Width::kFold512:
      return &KernelOf<Width::kFold512>;
    case Width::kFold256:
      return &KernelOf<Width::kFold256>;
    case Width::kFold128:
      return &KernelOf<Width::kFold128>;
    case Width::kSliced:
      break;
  }
  return &KernelOf<Width::kSliced>;
}

uint32_t ChooseAndRun(uint32_t reg, const unsigned char* p, size_t n);

// Crc32Update's kernel: at first a stand-in that chooses it, stores it and
// runs it, so that every later input costs one indirect call and no test.
// Threads that meet the stand-in at once store the same kernel.
std::atomic<Kernel> gKernel{&ChooseAndRun};

uint32_t ChooseAndRun(uint32_t reg, const unsigned char* p, size_t n) {
  const Kernel kernel = KernelFor(BestWidth());
  gKernel.store(kernel, std::memory_order_relaxed);
  return kernel(reg, p, n);
}

uint32_t Run(Width width, uint32_t crc, const void* data, size_t count) {
  if (count == 0) return crc;
  return ~KernelFor(Narrowed(width))(~crc, static_cast<const unsigned char*>(data), count);
}

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, uint32_t count) {
  if (count == 0) return crc;
  return ~gKernel.load(std::memory_order_relaxed)(~crc, static_cast<const unsigned char*>(data),
                                                  count);
}

uint32_t Crc32Reference(uint32_t crc, const void* data, size_t count) {
  if (count == 0) return crc;
  return ~ByteLoop(~crc, static_cast<const unsigned char*>(data), count);
}

uint32_t Crc32Sliced(uint32_t crc, const void* data, size_t count) {
  return Run(Width::kSliced, crc, data, count);
}

uint32_t Crc32Folded(uint32_t crc, const void* data, size_t count) {
  return Run(Width::kFold128, crc, data, count);
}

uint32_t Crc32YmmFolded(uint32_t crc, const void* data, size_t count) {
  return Run(Width::kFold256, crc, data, count);
}

uint32_t Crc32WideFolded(uint32_t crc, const void* data, size_t count) {
  return Run(Width::kFold512, crc, data, count);
}

bool Crc32UsesFolding() { return BestWidth() >= Width::kFold128; }

bool Crc32UsesYmmFolding() { return BestWidth() >= Width::kFold256; }

bool Crc32UsesWideFolding() { return BestWidth() == Width::kFold512; }

}  // namespace td
