// The vector compares behind the scans: sixteen or four 32-bit words compared
// with one value at once, giving a bit mask of the words that are equal. One
// type per instruction set, each with the same members; the scan in
// table/scan.h is written once over them. The only file that includes the
// compiler's intrinsic headers.
//
// TROVIK_VECTOR_ISA names the type this target uses; it stays undefined where
// there is none (or TROVIK_PLAIN_SCAN asks for none), and the scan is then a
// plain loop.

#ifndef TROVIK_TABLE_VECTOR_H
#define TROVIK_TABLE_VECTOR_H

#include "table/bytes.h"

#if !defined(TROVIK_PLAIN_SCAN) && defined(__SSE2__)
#define TROVIK_VECTOR_SSE2 1
#include <emmintrin.h>
#define TROVIK_VECTOR_ISA ::trovik::Sse2
#elif !defined(TROVIK_PLAIN_SCAN) && defined(__aarch64__)
#define TROVIK_VECTOR_NEON 1
#include <arm_neon.h>
#define TROVIK_VECTOR_ISA ::trovik::Neon
#endif

namespace trovik {

static_assert(sizeof(unsigned) == 4 && sizeof(int) == 4, "keys and fingerprints are 32-bit words");
static_assert(sizeof(unsigned long long) == 8, "masks of 64 bits");

TROVIK_INLINE int TrailingZeros(unsigned bits) { return __builtin_ctz(bits); }
TROVIK_INLINE int TrailingZeros(unsigned long long bits) { return __builtin_ctzll(bits); }

// The words equal to the probe among kWords words compared at once: for word
// j, the bits from j << kShift up to (j + 1) << kShift are all set when it is
// equal and all clear when not; no other bit is set.
template <class Bits, int kWords, int kShift>
class BitMask {
 public:
  static_assert((kWords << kShift) <= static_cast<int>(8 * sizeof(Bits)), "mask too narrow");

  TROVIK_INLINE explicit BitMask(Bits bits) : bits_(bits) {}
  TROVIK_INLINE bool any() const { return bits_ != 0; }
  // The first equal word. REQUIRES: any().
  TROVIK_INLINE int First() const { return TrailingZeros(bits_) >> kShift; }
  // The same words with the first `words` of them left out; 0 <= words < kWords.
  TROVIK_INLINE BitMask After(int words) const {
    return BitMask(bits_ & (~Bits(0) << (words << kShift)));
  }

 private:
  Bits bits_;
};

#if defined(TROVIK_VECTOR_SSE2)
struct Sse2 {
  static constexpr const char *kName = "sse2";
  typedef BitMask<unsigned, 16, 0> Mask16;  // bit j: words[j] is equal
  typedef BitMask<unsigned, 4, 0> Mask4;    // bit j: words[j] is equal

  class Probe {
   public:
    TROVIK_INLINE explicit Probe(unsigned value) : v(_mm_set1_epi32(static_cast<int>(value))) {}
    __m128i v;
  };

  // Unaligned loads: a store's array starts wherever the heap put it.
  TROVIK_INLINE static __m128i Equal(const unsigned *words, const Probe &probe) {
    __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i *>(words));
    return _mm_cmpeq_epi32(loaded, probe.v);
  }

  // Equal words are all ones, so the signed saturating packs keep them all
  // ones, and each word ends as one byte in order.
  TROVIK_INLINE static Mask16 Match16(const unsigned *words, const Probe &probe) {
    __m128i low = _mm_packs_epi32(Equal(words, probe), Equal(words + 4, probe));
    __m128i high = _mm_packs_epi32(Equal(words + 8, probe), Equal(words + 12, probe));
    return Mask16(static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high))));
  }

  TROVIK_INLINE static Mask4 Match4(const unsigned *words, const Probe &probe) {
    return Mask4(static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(Equal(words, probe)))));
  }
};
#endif

#if defined(TROVIK_VECTOR_NEON)
struct Neon {
  static constexpr const char *kName = "neon";
  typedef BitMask<unsigned long long, 16, 2> Mask16;  // bits 4j to 4j+3: words[j] is equal
  typedef BitMask<unsigned long long, 4, 4> Mask4;    // bits 16j to 16j+15: words[j] is equal

  class Probe {
   public:
    TROVIK_INLINE explicit Probe(unsigned value) : v(vdupq_n_u32(value)) {}
    uint32x4_t v;
  };

  TROVIK_INLINE static uint32x4_t Equal(const unsigned *words, const Probe &probe) {
    return vceqq_u32(vld1q_u32(words), probe.v);
  }

  // The even halves of the equal words, then their even bytes, keep one byte
  // per word in order; shifting pairs of bytes right by four and narrowing
  // keeps one nibble per word, as NEON has no byte mask instruction.
  TROVIK_INLINE static Mask16 Match16(const unsigned *words, const Probe &probe) {
    uint16x8_t low = vuzp1q_u16(vreinterpretq_u16_u32(Equal(words, probe)),
                                vreinterpretq_u16_u32(Equal(words + 4, probe)));
    uint16x8_t high = vuzp1q_u16(vreinterpretq_u16_u32(Equal(words + 8, probe)),
                                 vreinterpretq_u16_u32(Equal(words + 12, probe)));
    uint8x16_t bytes = vuzp1q_u8(vreinterpretq_u8_u16(low), vreinterpretq_u8_u16(high));
    uint8x8_t nibbles = vshrn_n_u16(vreinterpretq_u16_u8(bytes), 4);
    return Mask16(vget_lane_u64(vreinterpret_u64_u8(nibbles), 0));
  }

  TROVIK_INLINE static Mask4 Match4(const unsigned *words, const Probe &probe) {
    return Mask4(vget_lane_u64(vreinterpret_u64_u16(vmovn_u32(Equal(words, probe))), 0));
  }
};
#endif

}  // namespace trovik

#endif  // TROVIK_TABLE_VECTOR_H
