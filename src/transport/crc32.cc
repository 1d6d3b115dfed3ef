// CRC-32 (reflected, polynomial 0xEDB88320) in four kernels that give the
// same bits: the byte-at-a-time reference over the 256-entry table, a
// slicing-by-16 loop over sixteen derived tables, and on x86 processors with
// carry-less multiply a folding loop that consumes 64 bytes per step in four
// 128-bit lanes; on x86-64 processors with 512-bit carry-less multiply a wider
// folding loop consumes 256 bytes per step in four 512-bit registers and hands
// its last 64 bytes to the 128-bit loop's reduction. The fast path is chosen
// once, on first use.
#include "transport/crc32.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#  define TD_CRC_FOLDING 1
#  include <immintrin.h>
// The 512-bit kernel is built for x86-64 only: in 32-bit code there are eight
// vector registers and the stack is not kept aligned for 64-byte spills, so
// the i686 build keeps the 128-bit kernel.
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
constexpr long long FoldLow(unsigned lanes) { return FoldConstant(lanes * kLaneBits + 32); }
constexpr long long FoldHigh(unsigned lanes) { return FoldConstant(lanes * kLaneBits - 32); }

// One lane forward (16 bytes) and four lanes forward (64 bytes). The values
// are those of the published folding kernels; the asserts keep the derivation
// honest.
constexpr long long kFold1Low = FoldLow(1), kFold1High = FoldHigh(1);
constexpr long long kFold4Low = FoldLow(4), kFold4High = FoldHigh(4);
static_assert(kFold1Low == 0x1751997d0LL && kFold1High == 0x0ccaa009eLL, "x^160, x^96 mod P");
static_assert(kFold4Low == 0x154442bd4LL && kFold4High == 0x1c6e41596LL, "x^544, x^480 mod P");

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Load128(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Folds four consecutive lanes (x0 first) into one, then the n bytes at p (a
// multiple of 16) one lane at a time, and returns the register the 128 bits
// left stand for. Taken as the last 16 bytes of a message they leave the
// remainder the whole prefix leaves, so running the table over them from a
// zero register gives the register after the prefix.
__attribute__((target("pclmul,sse4.1"), always_inline)) inline uint32_t FoldTail(
    __m128i x0, __m128i x1, __m128i x2, __m128i x3, const unsigned char* p, size_t n) {
  const __m128i k1 = _mm_set_epi64x(kFold1High, kFold1Low);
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

// Consumes n bytes (n >= 64, a multiple of 16). The register enters as the
// first four message bytes' mask: XORing it there is what the byte loop does.
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldLoop(uint32_t reg, const unsigned char* p,
                                                           size_t n) {
  const __m128i k4 = _mm_set_epi64x(kFold4High, kFold4Low);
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
  return FoldTail(x0, x1, x2, x3, p, n);
}

bool DetectFolding() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

#endif  // TD_CRC_FOLDING

#ifdef TD_CRC_WIDE

// A 512-bit register holds four consecutive lanes, and every lane folds by
// the same distance, so the 128-bit constants broadcast to all four serve.
// Four registers (256 bytes, sixteen lanes) are folded per step.
constexpr unsigned kWideRegisters = 4;
constexpr unsigned kLanesPerRegister = 4;
constexpr size_t kWideStep = kWideRegisters * kLanesPerRegister * kLaneBits / 8;
constexpr long long kFold16Low = FoldLow(kWideRegisters * kLanesPerRegister);
constexpr long long kFold16High = FoldHigh(kWideRegisters * kLanesPerRegister);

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
  alignas(64) unsigned char lanes[64];
  _mm512_store_si512(lanes, z);
  return FoldTail(Load128(lanes), Load128(lanes + 16), Load128(lanes + 32), Load128(lanes + 48), p,
                  n);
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

bool FoldingAvailable() {
#ifdef TD_CRC_FOLDING
  static const bool available = DetectFolding();
  return available;
#else
  return false;
#endif
}

bool WideFoldingAvailable() {
#ifdef TD_CRC_WIDE
  static const bool available = DetectWideFolding();
  return available;
#else
  return false;
#endif
}

// The kernels by width, each falling back to the next narrower one for what
// it does not take: lengths under kFoldMinimum and the last n mod 16 bytes go
// to the sliced loop.
enum class Width { kSliced, kFold128, kFold512 };

uint32_t KernelLoop(Width width, uint32_t reg, const unsigned char* p, size_t n) {
  if (n >= kFoldMinimum && width != Width::kSliced) {
    size_t whole = n & ~static_cast<size_t>(15);
#ifdef TD_CRC_WIDE
    if (width == Width::kFold512) reg = WideFoldLoop(reg, p, whole);
#endif
#ifdef TD_CRC_FOLDING
    if (width == Width::kFold128) reg = FoldLoop(reg, p, whole);
#endif
    p += whole;
    n -= whole;
  }
  return SlicedLoop(reg, p, n);
}

Width BestWidth() {
  static const Width best = WideFoldingAvailable() ? Width::kFold512
                            : FoldingAvailable()   ? Width::kFold128
                                                   : Width::kSliced;
  return best;
}

uint32_t Run(Width width, uint32_t crc, const void* data, size_t count) {
  if (count == 0) return crc;
  return ~KernelLoop(width, ~crc, static_cast<const unsigned char*>(data), count);
}

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, uint32_t count) {
  return Run(BestWidth(), crc, data, count);
}

uint32_t Crc32Reference(uint32_t crc, const void* data, size_t count) {
  if (count == 0) return crc;
  return ~ByteLoop(~crc, static_cast<const unsigned char*>(data), count);
}

uint32_t Crc32Sliced(uint32_t crc, const void* data, size_t count) {
  return Run(Width::kSliced, crc, data, count);
}

uint32_t Crc32Folded(uint32_t crc, const void* data, size_t count) {
  return Run(FoldingAvailable() ? Width::kFold128 : Width::kSliced, crc, data, count);
}

// BestWidth is the widest kernel the processor has.
uint32_t Crc32WideFolded(uint32_t crc, const void* data, size_t count) {
  return Run(BestWidth(), crc, data, count);
}

bool Crc32UsesFolding() { return FoldingAvailable(); }

bool Crc32UsesWideFolding() { return WideFoldingAvailable(); }

}  // namespace td
