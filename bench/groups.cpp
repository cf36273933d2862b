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

const char *const kWayNames[4] = {"trovik", "limit", "umap", "map"};

namespace {

const int kSizes[] = {8, 64, 512, 4096};
const int kRounds = 51;
const double kBatchSeconds = 300e-6;

// Integer keys with integer values.
struct IntKind {
  typedef int Peer;  // how the standard containers hold a key or a value
  typedef int Arg;   // how Trovik and the limit take one
  typedef int Stored;
  static const char *Name() { return "int"; }
  static std::vector<int> Make(int count) { return IntKeys(count); }
  static int Pass(int key) { return key; }
  static void *TrovikList(CTrovik &t) { return t.GetKeyInt(); }
  static void *LimitList(Limit<int, int> &l) { return l.IntKeyList(); }
};

// String keys with string values.
struct StringKind {
  typedef std::string Peer;
  typedef const char *Arg;
  typedef char *Stored;
  static const char *Name() { return "str"; }
  static std::vector<std::string> Make(int count) { return StringKeys(count); }
  static const char *Pass(const std::string &key) { return key.c_str(); }
  static void *TrovikList(CTrovik &t) { return t.GetKeyStr(); }
  static void *LimitList(Limit<char *, const char *> &l) { return l.StringKeyList(); }
};

// The same n entries in each structure, and one more key that none holds.
template <class K>
struct World {
  typedef typename K::Peer Peer;

  explicit World(int n) : keys(K::Make(n + 1)), values(K::Make(n + 1)) {
    extraKey = keys.back();
    extraValue = values.back();
    keys.pop_back();
    values.pop_back();
    for (int i = 0; i < n; ++i) {
      trovik.SetValue(K::Pass(keys[i]), K::Pass(values[i]));
      limit.Add(K::Pass(keys[i]), K::Pass(values[i]));
      hashed.emplace(keys[i], values[i]);
      ordered.emplace(keys[i], values[i]);
    }
  }

  std::vector<Peer> keys, values;
  Peer extraKey, extraValue;
  CTrovik trovik;
  Limit<typename K::Stored, typename K::Arg> limit;
  std::unordered_map<Peer, Peer> hashed;
  std::map<Peer, Peer> ordered;
};

// A way that repeats `op` in a plain loop.
template <class Op>
std::function<void(long)> Repeat(Op op) {
  return [op](long times) mutable {
    for (long i = 0; i < times; ++i) op();
  };
}

template <class K>
using Maker = std::vector<std::function<void(long)>> (*)(World<K> &w, int position);

template <class K>
std::vector<std::function<void(long)>> GetValueWays(World<K> &w, int position) {
  const typename K::Peer &key = w.keys[static_cast<std::size_t>(position)];
  return {Repeat([&] { benchmark::DoNotOptimize(w.trovik.GetValue(K::Pass(key))); }),
          Repeat([&] { benchmark::DoNotOptimize(w.limit.Get(K::Pass(key))); }),
          Repeat([&] { benchmark::DoNotOptimize(w.hashed.find(key)); }),
          Repeat([&] { benchmark::DoNotOptimize(w.ordered.find(key)); })};
}

template <class K>
std::vector<std::function<void(long)>> GetTypeWays(World<K> &w, int position) {
  const typename K::Peer &key = w.keys[static_cast<std::size_t>(position)];
  return {Repeat([&] { benchmark::DoNotOptimize(w.trovik.GetType(K::Pass(key))); }),
          Repeat([&] { benchmark::DoNotOptimize(w.limit.Get(K::Pass(key)) != nullptr); }),
          Repeat([&] { benchmark::DoNotOptimize(w.hashed.find(key) != w.hashed.end()); }),
          Repeat([&] { benchmark::DoNotOptimize(w.ordered.find(key) != w.ordered.end()); })};
}

// A new key and then its removal, so the size holds.
template <class K>
std::vector<std::function<void(long)>> AddRemoveWays(World<K> &w, int) {
  typename K::Arg key = K::Pass(w.extraKey);
  typename K::Arg value = K::Pass(w.extraValue);
  return {Repeat([&w, key, value] {
            w.trovik.SetValue(key, value);
            w.trovik.DelKey(key);
          }),
          Repeat([&w, key, value] {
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
  const typename K::Peer &key = w.keys[static_cast<std::size_t>(position)];
  typename K::Arg value = K::Pass(w.extraValue);
  return {Repeat([&w, &key, value] { w.trovik.SetValue(K::Pass(key), value); }),
          Repeat([&w, &key, value] { w.limit.Replace(K::Pass(key), value); }),
          Repeat([&w, &key] { w.hashed[key] = w.extraValue; }),
          Repeat([&w, &key] { w.ordered[key] = w.extraValue; })};
}

// Removing the key at `position` and adding it back moves it to the end, so
// the keys from `position` on rotate by one: the k-th removal takes this one.
std::size_t Rotated(int n, int position, long k) {
  return static_cast<std::size_t>(position + k % (n - position));
}

template <class K>
std::vector<std::function<void(long)>> RemoveAddWays(World<K> &w, int position) {
  int n = static_cast<int>(w.keys.size());
  auto keyAndValue = [&w, n, position](long &k) {
    std::size_t at = Rotated(n, position, k++);
    return std::make_pair(K::Pass(w.keys[at]), K::Pass(w.values[at]));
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
            const typename K::Peer &key = w.keys[static_cast<std::size_t>(position)];
            w.hashed.erase(key);
            w.hashed.emplace(key, w.values[static_cast<std::size_t>(position)]);
          }),
          Repeat([&w, position] {
            const typename K::Peer &key = w.keys[static_cast<std::size_t>(position)];
            w.ordered.erase(key);
            w.ordered.emplace(key, w.values[static_cast<std::size_t>(position)]);
          })};
}

// Every key into a fresh list; the peers into a vector.
template <class K>
std::vector<std::function<void(long)>> KeyListWays(World<K> &w, int) {
  auto listOf = [](const auto &container) {
    std::vector<typename K::Peer> list;
    list.reserve(container.size());
    for (const auto &entry : container) list.push_back(entry.first);
    benchmark::DoNotOptimize(list.data());
  };
  return {Repeat([&w] { benchmark::DoNotOptimize(K::TrovikList(w.trovik)); }),
          Repeat([&w] { benchmark::DoNotOptimize(K::LimitList(w.limit)); }),
          Repeat([&w, listOf] { listOf(w.hashed); }), Repeat([&w, listOf] { listOf(w.ordered); })};
}

enum Position { kNone, kFirst, kMiddle, kLast };

int PositionIn(int n, Position p) { return p == kLast ? n - 1 : p == kMiddle ? n / 2 : 0; }

template <class K>
void RunGroup(benchmark::State &state, Maker<K> make, Position position) {
  int n = static_cast<int>(state.range(0));
  World<K> world(n);
  std::vector<std::function<void(long)>> runs = make(world, PositionIn(n, position));
  std::vector<Way> ways;
  for (std::size_t i = 0; i < runs.size(); ++i) ways.push_back(Way{kWayNames[i], runs[i]});
  Comparison result;
  for (auto _ : state) result = Compare(ways, kRounds, kBatchSeconds);
  for (std::size_t i = 0; i < ways.size(); ++i) {
    state.counters[ways[i].name] = result.nanosPerOp[i];
    if (i > 0) state.counters[std::string("T/") + ways[i].name] = result.ratioToFirst[i];
  }
}

template <class K>
void Register(const std::string &operation, Maker<K> make, Position position) {
  std::string name = std::string(K::Name()) + " " + operation;
  benchmark::RegisterBenchmark(
      name.c_str(),
      [make, position](benchmark::State &state) { RunGroup<K>(state, make, position); })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->ArgsProduct({std::vector<int64_t>(std::begin(kSizes), std::end(kSizes))});
}

template <class K>
void RegisterKind(const char *keyList) {
  Register<K>("SetValue new + DelKey", AddRemoveWays<K>, kNone);
  Register<K>("SetValue replace last", ReplaceWays<K>, kLast);
  Register<K>("GetValue first", GetValueWays<K>, kFirst);
  Register<K>("GetValue middle", GetValueWays<K>, kMiddle);
  Register<K>("GetValue last", GetValueWays<K>, kLast);
  Register<K>("GetType first", GetTypeWays<K>, kFirst);
  Register<K>("GetType middle", GetTypeWays<K>, kMiddle);
  Register<K>("GetType last", GetTypeWays<K>, kLast);
  Register<K>("DelKey middle, SetValue back", RemoveAddWays<K>, kMiddle);
  Register<K>(keyList, KeyListWays<K>, kNone);
}

}  // namespace

void RegisterGroups() {
  RegisterKind<IntKind>("GetKeyInt");
  RegisterKind<StringKind>("GetKeyStr");
}

}  // namespace bench
