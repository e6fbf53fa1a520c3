// The Main's pairing check against 1 and 10 open codes, each a key derivation
// of the shared iteration count on a worker, with the event loop's longest
// stall while the keys are derived.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

#include "main_runtime/lan/lan_pairing.h"
#include "main_runtime/lan/lan_problem.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "main_runtime/sample_commands.h"

namespace {

using namespace tovera;
using namespace tovera::test;

// A wrong proof, so every open code is derived and the check ends refused;
// each attempt comes from an address of its own, so none is blocked.
void PairingCheck(benchmark::State& state) {
    auto clock = std::make_shared<ManualClock>();
    LanSessionTable sessions(std::make_shared<PublishedLanSessions>(), clock);
    auto pairing = std::make_shared<MainLanPairing>(
        sessions, [](std::string) -> QCoro::Task<std::string> { co_return std::string("SECONDARY"); }, clock);
    pairing->setFingerprint(std::string(64, 'a'));
    for (int terminal = 0; terminal < state.range(0); ++terminal) runTask(pairing->issue(testUuid(100 + terminal)));
    const Json wrong{{"role", "SECONDARY"}, {"nonce", std::string(32, '0')}, {"proof", std::string(64, '0')}};

    qint64 longestStallMs = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestStallMs = std::max(longestStallMs, sinceTick.restart()); });
    int attempt = 0;
    for (auto _ : state) {
        sinceTick.start();
        ticker.start();
        try {
            runTask(pairing->pair(wrong, "10.0." + std::to_string(attempt / 250) + "." + std::to_string(attempt % 250)),
                    std::chrono::minutes(2));
        } catch (const LanProblem&) {
        }
        ticker.stop();
        ++attempt;
    }
    state.counters["longest_stall_ms"] = double(longestStallMs);
}

BENCHMARK(PairingCheck)->Arg(1)->Arg(10)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
