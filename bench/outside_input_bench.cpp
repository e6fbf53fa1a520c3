// What comes from outside, in size series past the fuzzers' 64 KB inputs: the
// strict JSON reader on wide objects (a LAN body, a discovery datagram, an
// answer), long bracketed GS1 scans, long figures in the lenient amount readers
// and a long LAN request target. Each series is fitted to its complexity; the
// library's own parse of the same objects is shown beside the reader's.
#include <QString>

#include <benchmark/benchmark.h>

#include <string>

#include "features/accounting/common/money_text.h"
#include "features/scanning/scanned_code.h"
#include "main_runtime/lan/lan_request.h"
#include "protocol/accounting/withholding.h"
#include "protocol/core/decode.h"

namespace tovera {
namespace {

// {"m0":0,"m1":1,...}: one object of `members` members.
std::string wideObject(std::int64_t members) {
    std::string text = "{";
    for (std::int64_t at = 0; at < members; ++at) {
        if (at > 0) text += ',';
        text += "\"m" + std::to_string(at) + "\":" + std::to_string(at);
    }
    return text + "}";
}

void strictReaderOnAWideObject(benchmark::State& state) {
    const std::string text = wideObject(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(parseJsonText(text));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(strictReaderOnAWideObject)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The library's own builder looks each key up among the earlier ones.
void libraryParseOfAWideObject(benchmark::State& state) {
    const std::string text = wideObject(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(libraryParseOfAWideObject)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNSquared);

// Every member the same key: each replaces the first in its place.
void strictReaderOnOneKeyRepeated(benchmark::State& state) {
    std::string text = "{";
    for (std::int64_t at = 0; at < state.range(0); ++at) text += (at > 0 ? ",\"k\":" : "\"k\":") + std::to_string(at);
    text += "}";
    for (auto _ : state) benchmark::DoNotOptimize(parseJsonText(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(strictReaderOnOneKeyRepeated)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// (01)<GTIN>(AI)X… with distinct AIs, up to 1 MB: read up to the scan bound,
// a plain code past it.
void bracketedScan(benchmark::State& state) {
    std::string scan = "(01)09501101530003";
    for (int ai = 0; scan.size() < static_cast<std::size_t>(state.range(0)); ++ai) {
        scan += "(" + std::to_string(1000 + ai % 9000) + ")X";
    }
    for (auto _ : state) benchmark::DoNotOptimize(ScannedCode::parse(scan));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(bracketedScan)->RangeMultiplier(2)->Range(256, 1 << 20)->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// The same series up to the bound alone, where every AI is read.
void bracketedScanWithinTheBound(benchmark::State& state) {
    std::string scan = "(01)09501101530003";
    for (int ai = 0; scan.size() + 7 <= static_cast<std::size_t>(state.range(0)); ++ai) {
        scan += "(" + std::to_string(1000 + ai) + ")X";
    }
    for (auto _ : state) benchmark::DoNotOptimize(ScannedCode::parse(scan));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(bracketedScanWithinTheBound)->Arg(389)->Arg(778)->Arg(1557)->Arg(3116)->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// A figure of n digits in the lenient readers, which read none past the bound.
void lenientAmounts(benchmark::State& state) {
    const std::string digits(static_cast<std::size_t>(state.range(0)), '7');
    const QString shown = QString::fromStdString(digits) + QStringLiteral(".125");
    for (auto _ : state) {
        benchmark::DoNotOptimize(amountUnits(digits));
        benchmark::DoNotOptimize(rateMillionths(digits));
        benchmark::DoNotOptimize(accountingAmount(shown));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(lenientAmounts)->RangeMultiplier(8)->Range(8, 1 << 21)->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// A LAN request target of n bytes in segments of escapes.
void lanTarget(benchmark::State& state) {
    std::string target = "/local/v1";
    while (target.size() < static_cast<std::size_t>(state.range(0))) target += "/a%20b%C3%A9";
    for (auto _ : state) benchmark::DoNotOptimize(LanTarget::parse(target));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(lanTarget)->RangeMultiplier(8)->Range(1 << 10, 1 << 22)->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace tovera

BENCHMARK_MAIN();
