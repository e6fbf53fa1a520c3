#pragma once

#include <benchmark/benchmark.h>

#include <iomanip>
#include <sstream>
#include <string>

namespace tovera::bench {

// The value with `places` digits after the point, for a figure set beside its goal in a label.
inline std::string fixed(double value, int places) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(places) << value;
    return text.str();
}

// Runs the benchmarks named on the command line; an unknown argument fails.
inline int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tovera::bench
