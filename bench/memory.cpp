// trovik_memory: the bytes each structure holds per entry, for the sizes the
// timings use, beside the least the design can hold them in: per entry a key
// and a value slot, one index entry of two pointers, and for strings the
// copies of the key and the value with their NULs and the 32-bit fingerprint
// kept beside each string key.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Trovik.h"
#include "bench/heap_count.h"
#include "bench/keys.h"

namespace {

const int kSizes[] = {8, 64, 512, 4096};

struct PerEntry {
  double requested, heap, blocks;
};

// What `build` leaves held, per entry, while it is still alive.
template <class Build>
PerEntry Measure(int n, Build build) {
  bench::Held before = bench::HeldNow();
  auto structure = build();
  bench::Held after = bench::HeldNow();
  double d = n;
  return PerEntry{static_cast<double>(after.requested - before.requested) / d,
                  static_cast<double>(after.heap - before.heap) / d,
                  static_cast<double>(after.blocks - before.blocks) / d};
}

void Print(const char *kind, int n, double minimum, PerEntry t, PerEntry u, PerEntry m) {
  std::printf("%-4s %5d %8.1f %9.1f %6.1f %5.2f %9.1f %6.1f %5.2f %9.1f %6.1f %5.2f %8.3f %7.3f\n",
              kind, n, minimum, t.requested, t.heap, t.blocks, u.requested, u.heap, u.blocks,
              m.requested, m.heap, m.blocks, t.requested / minimum, t.requested / u.requested);
}

const double kIndexEntry = 2 * sizeof(void *);
const double kFingerprint = sizeof(std::uint32_t);

void IntRows(int n) {
  std::vector<int> keys = bench::IntKeys(n);
  auto trovik = [&] {
    auto t = std::make_unique<CTrovik>();
    for (int k : keys) t->SetValue(k, k);
    return t;
  };
  auto hashed = [&] {
    auto h = std::make_unique<std::unordered_map<int, int>>();
    for (int k : keys) h->emplace(k, k);
    return h;
  };
  auto ordered = [&] {
    auto o = std::make_unique<std::map<int, int>>();
    for (int k : keys) o->emplace(k, k);
    return o;
  };
  double minimum = 2 * sizeof(int) + kIndexEntry;
  Print("int", n, minimum, Measure(n, trovik), Measure(n, hashed), Measure(n, ordered));
}

void StringRows(int n) {
  std::vector<std::string> keys = bench::StringKeys(n);
  std::vector<std::string> values = bench::StringKeys(n);
  double text = 0;
  for (int i = 0; i < n; ++i) text += static_cast<double>(keys[i].size() + values[i].size() + 2);
  auto trovik = [&] {
    auto t = std::make_unique<CTrovik>();
    for (int i = 0; i < n; ++i) t->SetValue(keys[i].c_str(), values[i].c_str());
    return t;
  };
  auto hashed = [&] {
    auto h = std::make_unique<std::unordered_map<std::string, std::string>>();
    for (int i = 0; i < n; ++i) h->emplace(keys[i], values[i]);
    return h;
  };
  auto ordered = [&] {
    auto o = std::make_unique<std::map<std::string, std::string>>();
    for (int i = 0; i < n; ++i) o->emplace(keys[i], values[i]);
    return o;
  };
  double minimum = 2 * sizeof(char *) + kIndexEntry + kFingerprint + text / n;
  Print("str", n, minimum, Measure(n, trovik), Measure(n, hashed), Measure(n, ordered));
}

}  // namespace

int main() {
  std::printf(
      "Bytes held per entry: requested from operator new, the same in 64-bit glibc\n"
      "heap chunks, and blocks; the design minimum in requested bytes\n");
  std::printf("%-4s %5s %8s %9s %6s %5s %9s %6s %5s %9s %6s %5s %8s %7s\n", "key", "n", "minimum",
              "Trovik", "heap", "blks", "unord_map", "heap", "blks", "map", "heap", "blks", "T/min",
              "T/umap");
  for (int n : kSizes) IntRows(n);
  for (int n : kSizes) StringRows(n);
  return 0;
}
