#pragma once
// What every engine benchmark's main() does: the engine draws through Qt, so the run sits inside
// an application (offscreen unless the caller chose a platform). Every benchmark first runs half a
// second unmeasured, so that fonts, caches and the allocator are as a working program has them,
// and is then measured three times; the rows give the mean, the median and the spread. Options
// given on the command line take precedence.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <vector>

inline int annBenchmarkMain(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  static char warm[] = "--benchmark_min_warmup_time=0.5", repeat[] = "--benchmark_repetitions=3",
              aggregates[] = "--benchmark_report_aggregates_only=true";
  std::vector<char*> args{argv[0], warm, repeat, aggregates};
  args.insert(args.end(), argv + 1, argv + argc);
  args.push_back(nullptr);
  int count = int(args.size()) - 1;  // the application keeps argc and argv as they were given
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
