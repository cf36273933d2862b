// The vector code of the table: the compares behind the scans (32, sixteen,
// eight or four 32-bit words compared with one value at once, giving a bit
// mask of the words that are equal) and the writer of the index of entry
// pairs (WriteEntryPairs). One type per instruction set, each with the same
// members; the scan in table/scan.h is written once over them. The only file
// that includes the compiler's intrinsic headers.
//
// TROVIK_VECTOR_ISA names the type this target uses; it stays undefined where
// there is none, or where the build's option TROVIK_VECTOR_SCAN is OFF (which
// defines the macro of the same name as 0), and the scan is then a plain loop.

#ifndef TROVIK_TABLE_VECTOR_H
#define TROVIK_TABLE_VECTOR_H

#include "table/bytes.h"

#if !defined(TROVIK_VECTOR_SCAN)
#define TROVIK_VECTOR_SCAN 1
#endif

#if TROVIK_VECTOR_SCAN && defined(__SSE2__)
#define TROVIK_VECTOR_SSE2 1
#include <emmintrin.h>
#define TROVIK_VECTOR_ISA ::trovik::Sse2
#elif TROVIK_VECTOR_SCAN && defined(__aarch64__)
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

  static constexpr int kSize = kWords;

  // No word equal.
  TROVIK_INLINE BitMask() : bits_(0) {}
  TROVIK_INLINE explicit BitMask(Bits bits) : bits_(bits) {}
  TROVIK_INLINE Bits bits() const { return bits_; }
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

// The equal words among twice kWords words, as two masks of kWords: where a
// target's mask of one group already fills its widest word. Built as
// {low, high}.
template <class Mask>
struct MaskPair {
  static constexpr int kSize = 2 * Mask::kSize;

  // One branch for both.
  TROVIK_INLINE bool any() const {
    return (static_cast<int>(low.any()) | static_cast<int>(high.any())) != 0;
  }
  // REQUIRES: any().
  TROVIK_INLINE int First() const { return low.any() ? low.First() : Mask::kSize + high.First(); }

  Mask low;
  Mask high;
};

// Names a group size for the Match overloads below.
template <int kWords>
struct Words {};

#if defined(TROVIK_VECTOR_SSE2)
struct Sse2 {
  static constexpr const char *kName = "sse2";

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
  // ones, in order: sixteen words end as one byte each, eight as two.
  // Bit j: words[j] is equal.
  TROVIK_INLINE static BitMask<unsigned, 16, 0> Match(const unsigned *words, const Probe &probe,
                                                      Words<16>) {
    __m128i low = _mm_packs_epi32(Equal(words, probe), Equal(words + 4, probe));
    __m128i high = _mm_packs_epi32(Equal(words + 8, probe), Equal(words + 12, probe));
    return BitMask<unsigned, 16, 0>(MoveMask(_mm_packs_epi16(low, high)));
  }

  // Bits 2j and 2j+1: words[j] is equal.
  TROVIK_INLINE static BitMask<unsigned, 8, 1> Match(const unsigned *words, const Probe &probe,
                                                     Words<8>) {
    __m128i pairs = _mm_packs_epi32(Equal(words, probe), Equal(words + 4, probe));
    return BitMask<unsigned, 8, 1>(MoveMask(pairs));
  }

  // Bit j: words[j] is equal.
  TROVIK_INLINE static BitMask<unsigned, 4, 0> Match(const unsigned *words, const Probe &probe,
                                                     Words<4>) {
    __m128 lanes = _mm_castsi128_ps(Equal(words, probe));
    return BitMask<unsigned, 4, 0>(static_cast<unsigned>(_mm_movemask_ps(lanes)));
  }

  // Bit j: words[j] is equal; two masks of sixteen, the second shifted above
  // the first.
  TROVIK_INLINE static BitMask<unsigned, 32, 0> Match(const unsigned *words, const Probe &probe,
                                                      Words<32>) {
    unsigned low = Match(words, probe, Words<16>()).bits();
    unsigned high = Match(words + 16, probe, Words<16>()).bits();
    return BitMask<unsigned, 32, 0>(low | high << 16);
  }

  TROVIK_INLINE static unsigned MoveMask(__m128i bytes) {
    return static_cast<unsigned>(_mm_movemask_epi8(bytes));
  }
};
#endif

#if defined(TROVIK_VECTOR_NEON)
struct Neon {
  static constexpr const char *kName = "neon";

  class Probe {
   public:
    TROVIK_INLINE explicit Probe(unsigned value) : v(vdupq_n_u32(value)) {}
    uint32x4_t v;
  };

  TROVIK_INLINE static uint32x4_t Equal(const unsigned *words, const Probe &probe) {
    return vceqq_u32(vld1q_u32(words), probe.v);
  }

  // The even halves of eight equal words keep one halfword each, in order.
  TROVIK_INLINE static uint16x8_t Halves(const unsigned *words, const Probe &probe) {
    return vuzp1q_u16(vreinterpretq_u16_u32(Equal(words, probe)),
                      vreinterpretq_u16_u32(Equal(words + 4, probe)));
  }

  // NEON has no byte mask instruction: shifting each halfword right by four
  // and narrowing it keeps one byte per halfword, or, over bytes, one nibble
  // per byte. Bits 4j to 4j+3: words[j] is equal.
  TROVIK_INLINE static BitMask<unsigned long long, 16, 2> Match(const unsigned *words,
                                                                const Probe &probe, Words<16>) {
    uint8x16_t bytes = vuzp1q_u8(vreinterpretq_u8_u16(Halves(words, probe)),
                                 vreinterpretq_u8_u16(Halves(words + 8, probe)));
    return BitMask<unsigned long long, 16, 2>(Narrow(vreinterpretq_u16_u8(bytes)));
  }

  // Bits 8j to 8j+7: words[j] is equal.
  TROVIK_INLINE static BitMask<unsigned long long, 8, 3> Match(const unsigned *words,
                                                               const Probe &probe, Words<8>) {
    return BitMask<unsigned long long, 8, 3>(Narrow(Halves(words, probe)));
  }

  // Bits 16j to 16j+15: words[j] is equal.
  TROVIK_INLINE static BitMask<unsigned long long, 4, 4> Match(const unsigned *words,
                                                               const Probe &probe, Words<4>) {
    uint16x4_t halves = vmovn_u32(Equal(words, probe));
    return BitMask<unsigned long long, 4, 4>(vget_lane_u64(vreinterpret_u64_u16(halves), 0));
  }

  // Sixteen words fill a 64-bit mask here, so 32 make two.
  TROVIK_INLINE static MaskPair<BitMask<unsigned long long, 16, 2> > Match(const unsigned *words,
                                                                           const Probe &probe,
                                                                           Words<32>) {
    return {Match(words, probe, Words<16>()), Match(words + 16, probe, Words<16>())};
  }

  TROVIK_INLINE static unsigned long long Narrow(uint16x8_t halves) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(halves, 4)), 0);
  }
};
#endif

// Index entries, two at a time where pointers are 64-bit words of an SSE2
// register: the references of positions i and i + 1 of a store are loaded (or,
// for integer slots, computed) as one register each for keys and values, and
// interleaved into two whole entries, one 16-byte store each. Returns how many
// leading positions were written; the caller writes the rest one by one.
#if defined(TROVIK_VECTOR_SSE2) && defined(__x86_64__)
static_assert(sizeof(void *) == 8, "two references per register");

// The addresses of slots i and i + 1.
TROVIK_INLINE __m128i TwoReferences(int *slots, int i) {
  return _mm_add_epi64(_mm_set1_epi64x(reinterpret_cast<long long>(slots + i)),
                       _mm_set_epi64x(sizeof(int), 0));
}
// The strings at i and i + 1 themselves.
TROVIK_INLINE __m128i TwoReferences(char **strings, int i) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(strings + i));
}

// REQUIRES: `entries` has room for `count` pairs of references {key, value}.
template <class Key, class Value>
TROVIK_INLINE int WriteEntryPairs(void **entries, Key *keys, Value *values, int count) {
  int i = 0;
  for (; i + 2 <= count; i += 2) {
    __m128i key = TwoReferences(keys, i);
    __m128i value = TwoReferences(values, i);
    __m128i *at = reinterpret_cast<__m128i *>(entries) + i;  // entry i
    _mm_storeu_si128(at, _mm_unpacklo_epi64(key, value));
    _mm_storeu_si128(at + 1, _mm_unpackhi_epi64(key, value));
  }
  return i;
}

// Integer keys with integer values: every entry is the one before it moved on
// by one slot in both arrays, so one register steps through them.
TROVIK_INLINE int WriteEntryPairs(void **entries, int *keys, int *values, int count) {
  __m128i entry =
      _mm_set_epi64x(reinterpret_cast<long long>(values), reinterpret_cast<long long>(keys));
  const __m128i step = _mm_set1_epi64x(sizeof(int));
  __m128i *at = reinterpret_cast<__m128i *>(entries);
  for (int i = 0; i < count; ++i, entry = _mm_add_epi64(entry, step)) {
    _mm_storeu_si128(at + i, entry);
  }
  return count;
}
#else
template <class Key, class Value>
TROVIK_INLINE int WriteEntryPairs(void **, Key *, Value *, int) {
  return 0;
}
#endif

}  // namespace trovik

#endif  // TROVIK_TABLE_VECTOR_H
