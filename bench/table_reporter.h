// Prints the comparisons as one table, and writes them as tab-separated data
// for the plot.

#ifndef TROVIK_BENCH_TABLE_REPORTER_H
#define TROVIK_BENCH_TABLE_REPORTER_H

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench {

class TableReporter : public benchmark::BenchmarkReporter {
 public:
  explicit TableReporter(std::string dataPath) : dataPath_(std::move(dataPath)) {}
  bool ReportContext(const Context &context) override;
  void ReportRuns(const std::vector<Run> &runs) override;
  void Finalize() override;

 private:
  std::string dataPath_;
  std::vector<Run> runs_;
};

}  // namespace bench

#endif  // TROVIK_BENCH_TABLE_REPORTER_H
