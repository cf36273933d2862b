#include "bench/groups.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Trovik.h"
#include "bench/compare.h"
#include "bench/keys.h"
#include "bench/limit.h"

namespace bench {

// Indexed like the four loops each Ways function returns; RunGroup pairs them by position, so the
// orders must agree. Trovik has to stay first, as Compare takes its ratios against way 0.
const char *const kWayNames[4] = {"trovik", "limit", "umap", "map"};

namespace {

const int kSizes[] = {8, 64, 512, 4096};
const Schedule kSchedule = {101, 300e-6};  // rounds, and seconds a batch takes at least

// How the peers hold a key or a value of one kind, how Trovik and the limit
// take it, and how a table lists keys of that kind.
struct Int {
  typedef int Peer;
  typedef int Stored;
  static int Pass(int v) { return v; }
  static void *TrovikList(CTrovik &t) { return t.GetKeyInt(); }
  template <class L>
  static void *LimitList(L &l) {
    return l.IntKeyList();
  }
};

struct Text {
  typedef std::string Peer;
  typedef char *Stored;
  // The pointer is into v, so v must stay alive and unchanged while it is used; World alters its
  // strings only in its constructor.
  static const char *Pass(const std::string &v) { return v.c_str(); }
  static void *TrovikList(CTrovik &t) { return t.GetKeyStr(); }
  template <class L>
  static void *LimitList(L &l) {
    return l.StringKeyList();
  }
};

// The kinds of row: what keys and values are, and how they are made.
struct IntKind {
  typedef Int Key;
  typedef Int Value;
  static const char *Name() { return "int"; }
  static std::vector<int> Keys(int count) { return IntKeys(count); }
  static std::vector<int> Values(int count) { return IntKeys(count); }
};

struct StringKind {
  typedef Text Key;
  typedef Text Value;
  static const char *Name() { return "str"; }
  static std::vector<std::string> Keys(int count) { return StringKeys(count); }
  static std::vector<std::string> Values(int count) { return StringKeys(count); }
};

// String keys with integer values: the peers are std::unordered_map<
// std::string, int> and std::map<std::string, int>, probed with a ready
// std::string as Trovik is with a ready C string.
struct StringIntKind {
  typedef Text Key;
  typedef Int Value;
  static const char *Name() { return "str-int"; }
  static std::vector<std::string> Keys(int count) { return StringKeys(count); }
  static std::vector<int> Values(int count) { return IntKeys(count); }
};

// Keys of 11 bytes with a common prefix, integer values.
struct PrefixKind {
  typedef Text Key;
  typedef Int Value;
  static const char *Name() { return "pfx"; }
  static std::vector<std::string> Keys(int count) { return PrefixKeys(count); }
  static std::vector<int> Values(int count) { return IntKeys(count); }
};

// The same n entries in each structure, and one more key that none holds.
template <class K>
struct World {
  typedef typename K::Key::Peer Key;
  typedef typename K::Value::Peer Value;

  // Makes n + 1 distinct keys and takes the last one out: for n = 8, nine are made, eight are
  // entered, and the ninth is sure to be absent.
  explicit World(int n) : keys(K::Keys(n + 1)), values(K::Values(n + 1)) {
    extraKey = keys.back();
    extraValue = values.back();
    keys.pop_back();
    values.pop_back();
    for (int i = 0; i < n; ++i) {
      // Entered in the order of `keys`, so that an index into `keys` is also the entry's place in
      // the limit's arrays, which Add extends at the end.
      trovik.SetValue(K::Key::Pass(keys[i]), K::Value::Pass(values[i]));
      limit.Add(K::Key::Pass(keys[i]), K::Value::Pass(values[i]));
      hashed.emplace(keys[i], values[i]);
      ordered.emplace(keys[i], values[i]);
    }
  }

  std::vector<Key> keys;
  std::vector<Value> values;
  Key extraKey;
  Value extraValue;
  CTrovik trovik;
  Limit<typename K::Key::Stored, typename K::Value::Stored> limit;
  std::unordered_map<Key, Value> hashed;
  std::map<Key, Value> ordered;
};

// A way that repeats `op` in a plain loop.
template <class Op>
std::function<void(long)> Repeat(Op op) {
  // Mutable, because an op may carry a counter. The std::function keeps this copy of it, so the
  // count goes on from one batch to the next.
  return [op](long times) mutable {
    for (long i = 0; i < times; ++i) op();
  };
}

template <class K>
using Maker = std::vector<std::function<void(long)>> (*)(World<K> &w, int position);

template <class K>
std::vector<std::function<void(long)>> GetValueWays(World<K> &w, int position) {
  const typename World<K>::Key &key = w.keys[static_cast<std::size_t>(position)];
  return {Repeat([&] { benchmark::DoNotOptimize(w.trovik.GetValue(K::Key::Pass(key))); }),
          Repeat([&] { benchmark::DoNotOptimize(w.limit.Get(K::Key::Pass(key))); }),
          Repeat([&] { benchmark::DoNotOptimize(w.hashed.find(key)); }),
          Repeat([&] { benchmark::DoNotOptimize(w.ordered.find(key)); })};
}

template <class K>
std::vector<std::function<void(long)>> GetTypeWays(World<K> &w, int position) {
  const typename World<K>::Key &key = w.keys[static_cast<std::size_t>(position)];
  // The limit records no types and each peer has a single one, so for them the question comes down
  // to whether the key is present.
  return {Repeat([&] { benchmark::DoNotOptimize(w.trovik.GetType(K::Key::Pass(key))); }),
          Repeat([&] { benchmark::DoNotOptimize(w.limit.Get(K::Key::Pass(key)) != nullptr); }),
          Repeat([&] { benchmark::DoNotOptimize(w.hashed.find(key) != w.hashed.end()); }),
          Repeat([&] { benchmark::DoNotOptimize(w.ordered.find(key) != w.ordered.end()); })};
}

// The floor of every call into the library: an exported member that only
// reads a field, against the lookups the other ways make of a key.
template <class K>
std::vector<std::function<void(long)>> CallWays(World<K> &w, int position) {
  std::vector<std::function<void(long)>> ways = GetValueWays(w, position);
  ways[0] = Repeat([&] { benchmark::DoNotOptimize(w.trovik.GetMax()); });
  return ways;
}

// A new key and then its removal, so the size holds.
template <class K>
std::vector<std::function<void(long)>> AddRemoveWays(World<K> &w, int) {
  auto key = K::Key::Pass(w.extraKey);
  auto value = K::Value::Pass(w.extraValue);
  return {Repeat([&w, key, value] {
            w.trovik.SetValue(key, value);
            w.trovik.DelKey(key);
          }),
          Repeat([&w, key, value] {
            // Add returns early for a key it already holds, so each pass needs the Remove for the
            // next Add to do its full work.
            w.limit.Add(key, value);
            w.limit.Remove(key);
          }),
          Repeat([&w] {
            w.hashed.emplace(w.extraKey, w.extraValue);
            w.hashed.erase(w.extraKey);
          }),
          Repeat([&w] {
            w.ordered.emplace(w.extraKey, w.extraValue);
            w.ordered.erase(w.extraKey);
          })};
}

template <class K>
std::vector<std::function<void(long)>> ReplaceWays(World<K> &w, int position) {
  const typename World<K>::Key &key = w.keys[static_cast<std::size_t>(position)];
  auto value = K::Value::Pass(w.extraValue);
  // From the second pass on the new value equals the old, but for strings the limit still makes a
  // fresh copy and frees the previous one.
  return {Repeat([&w, &key, value] { w.trovik.SetValue(K::Key::Pass(key), value); }),
          Repeat([&w, &key, value] { w.limit.Replace(K::Key::Pass(key), value); }),
          Repeat([&w, &key] { w.hashed[key] = w.extraValue; }),
          Repeat([&w, &key] { w.ordered[key] = w.extraValue; })};
}

// Removing the key at `position` and adding it back moves it to the end, so
// the keys from `position` on rotate by one: the k-th removal takes this one.
std::size_t Rotated(int n, int position, long k) {
  // With n = 8 and position 4, k = 0 to 3 give 4 to 7 and k = 4 gives 4 again: once the key at 4
  // has gone to the end, the one from 5 is in its place. `position` must be below n, or the
  // remainder divides by zero.
  return static_cast<std::size_t>(position + k % (n - position));
}

template <class K>
std::vector<std::function<void(long)>> RemoveAddWays(World<K> &w, int position) {
  int n = static_cast<int>(w.keys.size());
  // Steps the caller's counter, so Trovik and the limit each keep their own. Their batches may
  // differ in length, and a shared count would lose step with the order of keys in both.
  auto keyAndValue = [&w, n, position](long &k) {
    std::size_t at = Rotated(n, position, k++);
    return std::make_pair(K::Key::Pass(w.keys[at]), K::Value::Pass(w.values[at]));
  };
  return {Repeat([&w, keyAndValue, k = 0L]() mutable {
            auto [key, value] = keyAndValue(k);
            w.trovik.DelKey(key);
            w.trovik.SetValue(key, value);
          }),
          Repeat([&w, keyAndValue, k = 0L]() mutable {
            auto [key, value] = keyAndValue(k);
            w.limit.Remove(key);
            w.limit.Add(key, value);
          }),
          Repeat([&w, position] {
            // The peers keep no order of insertion, so putting a key back shifts nothing and the
            // same key serves each time.
            const typename World<K>::Key &key = w.keys[static_cast<std::size_t>(position)];
            w.hashed.erase(key);
            w.hashed.emplace(key, w.values[static_cast<std::size_t>(position)]);
          }),
          Repeat([&w, position] {
            const typename World<K>::Key &key = w.keys[static_cast<std::size_t>(position)];
            w.ordered.erase(key);
            w.ordered.emplace(key, w.values[static_cast<std::size_t>(position)]);
          })};
}

// Every key into a fresh list; the peers into a vector.
template <class K>
std::vector<std::function<void(long)>> KeyListWays(World<K> &w, int) {
  auto listOf = [](const auto &container) {
    std::vector<typename World<K>::Key> list;
    list.reserve(container.size());
    for (const auto &entry : container) list.push_back(entry.first);
    benchmark::DoNotOptimize(list.data());
  };
  return {Repeat([&w] { benchmark::DoNotOptimize(K::Key::TrovikList(w.trovik)); }),
          Repeat([&w] { benchmark::DoNotOptimize(K::Key::LimitList(w.limit)); }),
          Repeat([&w, listOf] { listOf(w.hashed); }), Repeat([&w, listOf] { listOf(w.ordered); })};
}

enum Position { kNone, kFirst, kMiddle, kLast };

// For n = 8: first 0, middle 4, last 7. kNone gives 0 too, which the functions registered with it
// ignore.
int PositionIn(int n, Position p) { return p == kLast ? n - 1 : p == kMiddle ? n / 2 : 0; }

template <class K>
void RunGroup(benchmark::State &state, Maker<K> make, Position position) {
  int n = static_cast<int>(state.range(0));
  World<K> world(n);
  std::vector<std::function<void(long)>> runs = make(world, PositionIn(n, position));
  std::vector<Way> ways;
  for (std::size_t i = 0; i < runs.size(); ++i) ways.push_back(Way{kWayNames[i], runs[i]});
  Comparison result;
  // Runs once, since Register asks for one iteration. Google Benchmark's own time covers the whole
  // comparison; the times per operation go into the counters.
  for (auto _ : state) result = Compare(ways, kSchedule);
  for (std::size_t i = 0; i < ways.size(); ++i) {
    state.counters[ways[i].name] = result.nanosPerOp[i];
    // The ratio is Trovik's time over this way's: 30 ns against 20 ns gives 1.5, so above 1 Trovik
    // is the slower. Way 0 is skipped, its ratio to itself being 1.
    if (i > 0) state.counters[std::string("T/") + ways[i].name] = result.ratioToFirst[i];
  }
}

template <class K>
void Register(const std::string &operation, Maker<K> make, Position position,
              std::vector<int64_t> sizes = std::vector<int64_t>(std::begin(kSizes),
                                                                std::end(kSizes))) {
  std::string name = std::string(K::Name()) + " " + operation;
  benchmark::RegisterBenchmark(
      name.c_str(),
      [make, position](benchmark::State &state) { RunGroup<K>(state, make, position); })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->ArgsProduct({sizes});
}

template <class K>
void RegisterLookups() {
  Register<K>("GetValue first", GetValueWays<K>, kFirst);
  Register<K>("GetValue middle", GetValueWays<K>, kMiddle);
  Register<K>("GetValue last", GetValueWays<K>, kLast);
}

// Every operation, for the kinds a host meets most.
template <class K>
void RegisterAll(const char *keyList) {
  Register<K>("SetValue new + DelKey", AddRemoveWays<K>, kNone);
  Register<K>("SetValue replace last", ReplaceWays<K>, kLast);
  RegisterLookups<K>();
  Register<K>("GetType first", GetTypeWays<K>, kFirst);
  Register<K>("GetType middle", GetTypeWays<K>, kMiddle);
  Register<K>("GetType last", GetTypeWays<K>, kLast);
  Register<K>("DelKey middle, SetValue back", RemoveAddWays<K>, kMiddle);
  Register<K>(keyList, KeyListWays<K>, kNone);
}

}  // namespace

void RegisterGroups() {
  RegisterAll<IntKind>("GetKeyInt");
  Register<IntKind>("GetMax, the call alone", CallWays<IntKind>, kLast, {8});
  RegisterAll<StringKind>("GetKeyStr");
  RegisterLookups<StringIntKind>();
  Register<PrefixKind>("SetValue new + DelKey", AddRemoveWays<PrefixKind>, kNone);
  RegisterLookups<PrefixKind>();
  Register<PrefixKind>("GetType last", GetTypeWays<PrefixKind>, kLast);
}

}  // namespace bench
