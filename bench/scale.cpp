// trovik_scale [N...]: what a table of n keys costs as a whole (n from 3,000
// to 100,000 unless given), built one SetValue at a time and then emptied one
// DelKey at a time in the order of addition, for integer keys and values and
// for string keys and values.
// Beside it, the limit of the design (bench/limit.h) doing the same: the same
// searches, exact-length arrays allocated and copied for every change, the
// index written once per change.
//
// Each build runs in a process of its own, forked before the keys are made,
// so that every one meets the C library's heap as a fresh host does: what an
// earlier build left (glibc's mmap threshold moves with the blocks it frees)
// decides where the next one's arrays come from. From getrusage, user and
// system time apart, and the minor page faults: pages the kernel had to supply
// and zero. Then the same again with glibc told to keep the memory it is given
// back (a fixed mmap threshold above every array, no trimming), which shows
// what of that system time is glibc returning freed arrays to the kernel.

#include <malloc.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Trovik.h"
#include "bench/keys.h"
#include "bench/limit.h"

namespace {

const int kSizes[] = {3000, 10000, 30000, 100000};

struct Cost {
  double seconds, user, system;
  long faults;
};

double Seconds(const timeval &t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// What `run` costs the process.
template <class Run>
Cost Measure(Run run) {
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  auto start = std::chrono::steady_clock::now();
  run();
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  getrusage(RUSAGE_SELF, &after);
  return Cost{took.count(), Seconds(after.ru_utime) - Seconds(before.ru_utime),
              Seconds(after.ru_stime) - Seconds(before.ru_stime),
              after.ru_minflt - before.ru_minflt};
}

// The keys and values of one kind, and the limit's store for them.
struct IntKind {
  static const char *Name() { return "int"; }
  typedef std::vector<int> Keys;
  static Keys Make(int n) { return bench::IntKeys(n); }
  static int Pass(int k) { return k; }
  typedef bench::Limit<int, int> Limit;
};

struct StringKind {
  static const char *Name() { return "str"; }
  typedef std::vector<std::string> Keys;
  static Keys Make(int n) { return bench::StringKeys(n); }
  static const char *Pass(const std::string &k) { return k.c_str(); }
  typedef bench::Limit<char *, char *> Limit;
};

template <class K>
void BuildAndEmptyTrovik(const typename K::Keys &keys, const typename K::Keys &values) {
  CTrovik table;
  for (std::size_t i = 0; i < keys.size(); ++i)
    table.SetValue(K::Pass(keys[i]), K::Pass(values[i]));
  for (const auto &key : keys) table.DelKey(K::Pass(key));
  if (table.GetMax() != 0) std::abort();
}

template <class K>
void BuildAndEmptyLimit(const typename K::Keys &keys, const typename K::Keys &values) {
  typename K::Limit limit;
  for (std::size_t i = 0; i < keys.size(); ++i) limit.Add(K::Pass(keys[i]), K::Pass(values[i]));
  for (const auto &key : keys) limit.Remove(K::Pass(key));
}

enum Way { kTrovik, kLimit };

// glibc's limits for an mmap threshold set by hand (no higher than half its
// largest heap), and a trim threshold no table here reaches.
const int kKeptMmapThreshold = 32 << 20;
const int kKeptTrimThreshold = 1 << 30;

// One build and emptying in a child process: its cost, or exits on failure.
template <class K>
Cost InChild(Way way, int n, bool keepFreed) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) std::exit(1);
  pid_t child = fork();
  if (child < 0) std::exit(1);
  if (child == 0) {
    close(pipeEnds[0]);
    if (keepFreed && (mallopt(M_MMAP_THRESHOLD, kKeptMmapThreshold) != 1 ||
                      mallopt(M_TRIM_THRESHOLD, kKeptTrimThreshold) != 1)) {
      _exit(1);
    }
    typename K::Keys keys = K::Make(n);
    typename K::Keys values = K::Make(n);
    Cost cost = Measure([&] {
      way == kTrovik ? BuildAndEmptyTrovik<K>(keys, values) : BuildAndEmptyLimit<K>(keys, values);
    });
    _exit(write(pipeEnds[1], &cost, sizeof cost) == sizeof cost ? 0 : 1);
  }
  close(pipeEnds[1]);
  Cost cost{};
  bool read = ::read(pipeEnds[0], &cost, sizeof cost) == sizeof cost;
  close(pipeEnds[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      !read) {
    std::fprintf(stderr, "trovik_scale: the build of %d keys failed\n", n);
    std::exit(1);
  }
  return cost;
}

// Small tables are built several times, in turn with the limit, and the
// median build of each way is kept; 100,000 string keys take tens of seconds.
int RoundsFor(int n) { return n <= 3000 ? 11 : n <= 10000 ? 5 : n <= 30000 ? 3 : 1; }

Cost Median(std::vector<Cost> costs) {
  std::sort(costs.begin(), costs.end(),
            [](const Cost &a, const Cost &b) { return a.seconds < b.seconds; });
  return costs[costs.size() / 2];
}

// The kernel splits a process's time into user and system time by the ticks
// it samples, so a split of less than a few ticks' worth tells nothing.
const double kShortestSplit = 0.05;

void Print(const char *kind, int n, const Cost &t, const Cost &l) {
  char userRatio[16] = "-";
  if (t.user >= kShortestSplit && l.user >= kShortestSplit) {
    std::snprintf(userRatio, sizeof userRatio, "%.2f", t.user / l.user);
  }
  std::printf("%-4s %7d | %7.3f %7.3f %7.3f %8ld | %7.3f %7.3f %7.3f %8ld | %7.2f %7s\n", kind, n,
              t.seconds, t.user, t.system, t.faults, l.seconds, l.user, l.system, l.faults,
              t.seconds / l.seconds, userRatio);
  std::fflush(stdout);
}

template <class K>
void Rows(const std::vector<int> &sizes, bool keepFreed) {
  for (int n : sizes) {
    std::vector<Cost> trovik, limit;
    for (int round = 0; round < RoundsFor(n); ++round) {
      bool trovikFirst = round % 2 == 0;
      if (trovikFirst) trovik.push_back(InChild<K>(kTrovik, n, keepFreed));
      limit.push_back(InChild<K>(kLimit, n, keepFreed));
      if (!trovikFirst) trovik.push_back(InChild<K>(kTrovik, n, keepFreed));
    }
    Print(K::Name(), n, Median(trovik), Median(limit));
  }
}

void Table(const char *title, const std::vector<int> &sizes, bool keepFreed) {
  std::printf("\n%s\n", title);
  std::printf("%-4s %7s | %7s %7s %7s %8s | %7s %7s %7s %8s | %7s %7s\n", "key", "n", "Trovik",
              "user", "system", "faults", "limit", "user", "system", "faults", "T/limit", "user");
  Rows<IntKind>(sizes, keepFreed);
  Rows<StringKind>(sizes, keepFreed);
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
  if (argc > 1) sizes.clear();
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  std::printf(
      "Building a table of n keys and emptying it again: seconds (wall, user, system) and\n"
      "minor page faults, for Trovik and for the limit of its design; T/limit of wall and\n"
      "of user time (- where too short to split). Each build in a fresh process.\n");
  Table("glibc as it is:", sizes, false);
  Table("glibc keeping freed memory (mmap threshold 32 MiB, no trimming):", sizes, true);
  return 0;
}
