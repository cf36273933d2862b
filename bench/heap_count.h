// The memory binary's own allocation operators: they count the bytes asked
// for and the blocks held, so the memory a structure holds can be read off.

#ifndef TROVIK_BENCH_HEAP_COUNT_H
#define TROVIK_BENCH_HEAP_COUNT_H

namespace bench {

struct Held {
  long requested;  // bytes asked for, in live blocks
  long heap;       // what those blocks take from a 64-bit glibc heap
  long blocks;
};

Held HeldNow();

}  // namespace bench

#endif  // TROVIK_BENCH_HEAP_COUNT_H
