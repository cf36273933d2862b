// trovik_bench [--data=FILE] [Google Benchmark flags]: prints the comparison
// table, and with --data also writes it as tab-separated data.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/groups.h"
#include "bench/table_reporter.h"

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  std::string data;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--data=", 7) == 0) data = argv[i] + 7;
  }
  bench::RegisterGroups();
  bench::TableReporter reporter(data);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
