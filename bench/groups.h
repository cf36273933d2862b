// The compared operations, registered with Google Benchmark: one benchmark
// per operation, key kind and table size, each timing Trovik, the limit of the
// design, std::unordered_map and std::map against each other.

#ifndef TROVIK_BENCH_GROUPS_H
#define TROVIK_BENCH_GROUPS_H

namespace bench {

// The ways, in the order each comparison reports them; Trovik is first.
extern const char *const kWayNames[4];

void RegisterGroups();

}  // namespace bench

#endif  // TROVIK_BENCH_GROUPS_H
