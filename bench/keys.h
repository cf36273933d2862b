// The keys and values every benchmark uses: distinct, in a fixed pseudo-random
// order, the same in every run.

#ifndef TROVIK_BENCH_KEYS_H
#define TROVIK_BENCH_KEYS_H

#include <string>
#include <vector>

namespace bench {

// `count` distinct integers spread over the whole int range.
std::vector<int> IntKeys(int count);

// `count` distinct strings of 8 to 24 lowercase letters.
std::vector<std::string> StringKeys(int count);

// `count` distinct keys of 11 bytes that share their first 4, "key-00017-x":
// a scan learns nothing from their first bytes.
std::vector<std::string> PrefixKeys(int count);

}  // namespace bench

#endif  // TROVIK_BENCH_KEYS_H
