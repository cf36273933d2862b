#include "bench/heap_count.h"

#include <cstdlib>

#include "test/common/global_new.h"

namespace bench {
namespace {

// Each block starts with its requested size; 16 bytes keep the alignment.
const std::size_t kHeader = 16;
Held held{0, 0, 0};

// glibc's chunk for a request: the size word added, rounded up to 16, at
// least 32 bytes.
long ChunkOf(std::size_t size) {
  std::size_t chunk = (size + 8 + 15) & ~static_cast<std::size_t>(15);
  return static_cast<long>(chunk < 32 ? 32 : chunk);
}

void Count(std::size_t size, long sign) {
  held.requested += sign * static_cast<long>(size);
  held.heap += sign * ChunkOf(size);
  held.blocks += sign;
}

void *Allocate(std::size_t size) {
  char *block = static_cast<char *>(std::malloc(size + kHeader));
  if (block == nullptr) return nullptr;
  *reinterpret_cast<std::size_t *>(block) = size;
  Count(size, 1);
  return block + kHeader;
}

void Release(void *p) {
  if (p == nullptr) return;
  char *block = static_cast<char *>(p) - kHeader;
  Count(*reinterpret_cast<std::size_t *>(block), -1);
  std::free(block);
}

}  // namespace

Held HeldNow() { return held; }

}  // namespace bench

TROVIK_REPLACE_GLOBAL_NEW(bench::Allocate, bench::Release)
