/*
 * Prints each finished benchmark run as a table row at once and keeps a copy, from which Finalize
 * writes the tab-separated file after the last run. RowOf turns a run into a Row for both outputs,
 * so screen and file take their figures from the same counters.
 */
#include "bench/table_reporter.h"

#include <cstdio>
#include <fstream>

#include "bench/groups.h"

namespace bench {
namespace {

// A benchmark is named "<kind> <operation>", with n as its argument.
struct Row {
  std::string kind, operation, n;
  double nanos[4];
  double ratios[3];  // Trovik over limit, umap, map
};

Row RowOf(const benchmark::BenchmarkReporter::Run &run) {
  const std::string &name = run.run_name.function_name;
  // Splits at the first space: "int GetValue last" gives "int" and "GetValue last". Without a
  // space, npos + 1 wraps to 0 and both parts hold the whole name.
  std::size_t space = name.find(' ');
  Row row{name.substr(0, space), name.substr(space + 1), run.run_name.args, {}, {}};
  for (int w = 0; w < 4; ++w) {
    row.nanos[w] = run.counters.at(kWayNames[w]).value;
    // Way 0 is the numerator, so way w fills ratios[w - 1]. at() throws if a counter is missing.
    if (w > 0) row.ratios[w - 1] = run.counters.at(std::string("T/") + kWayNames[w]).value;
  }
  return row;
}

void Print(const Row &r) {
  std::printf("%-7s %-29s %5s %11.1f %11.1f %11.1f %11.1f %8.2f %8.2f %8.2f\n", r.kind.c_str(),
              r.operation.c_str(), r.n.c_str(), r.nanos[0], r.nanos[1], r.nanos[2], r.nanos[3],
              r.ratios[0], r.ratios[1], r.ratios[2]);
}

void Write(std::ofstream &out, const Row &r) {
  out << r.kind << '\t' << r.operation << '\t' << r.n;
  for (double v : r.nanos) out << '\t' << v;
  for (double v : r.ratios) out << '\t' << v;
  out << '\n';
}

}  // namespace

bool TableReporter::ReportContext(const Context &context) {
  std::printf("%d CPUs at %.0f MHz; time per operation in ns, medians of %s\n",
              context.cpu_info.num_cpus, context.cpu_info.cycles_per_second / 1e6,
              "batches run in turn; ratios are medians of the per-batch ratios");
  // Column widths must match those in Print.
  std::printf("%-7s %-29s %5s %11s %11s %11s %11s %8s %8s %8s\n", "key", "operation", "n", "Trovik",
              "limit", "unord_map", "map", "T/limit", "T/umap", "T/map");
  return true;
}

void TableReporter::ReportRuns(const std::vector<Run> &runs) {
  for (const Run &run : runs) {
    // A failed run may lack the counters RowOf requires.
    if (run.error_occurred) continue;
    runs_.push_back(run);
    Print(RowOf(run));
    std::fflush(stdout);
  }
}

void TableReporter::Finalize() {
  if (dataPath_.empty()) return;
  std::ofstream out(dataPath_);
  out << "# kind\toperation\tn\ttrovik\tlimit\tumap\tmap\tT/limit\tT/umap\tT/map\n";
  for (const Run &run : runs_) Write(out, RowOf(run));
}

}  // namespace bench
