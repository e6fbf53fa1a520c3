#pragma once

#include <benchmark/benchmark.h>

namespace tovera::bench {

// Runs the benchmarks named on the command line; an unknown argument fails.
inline int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tovera::bench
