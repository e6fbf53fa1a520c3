// The LAN host's two promises under each attack of the shop's network, on its
// real timers and limits: attacker processes on loopback source addresses
// while a paired till calls on its kept-alive connection, on fresh ones from
// its own address and from new leases, and a device pairs, all during the
// attack. Each row: the calls answered of those made, their median and
// slowest in ms, and in its label whether each promise held against its
// bound (goal: every call answered within 1 s, the pairing within 5 s). The
// promises suite holds the same attacks to what the host's rules make of
// them, every call answered and the pairing done, with no clock.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <string>

#include "bench_main.h"
#include "main_runtime/lan/lan_attacks.h"

namespace {

using namespace tovera;
using namespace tovera::test;
using std::chrono::milliseconds;

// The promises, as the host's header states them.
constexpr milliseconds kCallBound{1000};
constexpr milliseconds kPairingBound{5000};

// The promises run, standing alone for one attack.
class AttackedMain final : public LanPromisesRun {
public:
    AttackedMain() { SetUp(); }
    ~AttackedMain() override { TearDown(); }
    void TestBody() override {}
    using LanPromisesRun::during;
};

void setFigures(benchmark::State& state, const std::string& prefix, const Figures& figures) {
    state.counters[prefix + "_answered"] = double(figures.answered);
    state.counters[prefix + "_calls"] = double(figures.calls());
    state.counters[prefix + "_p50_ms"] = double(figures.median().count());
    state.counters[prefix + "_max_ms"] = double(figures.slowest().count());
}

// "<what> all answered, slowest <ms> of <bound> ms: held", or BROKEN when one was not answered or took longer.
std::string promise(const char* what, bool allAnswered, milliseconds slowest, milliseconds bound) {
    return std::string(what) + (allAnswered ? " all answered" : " NOT all answered") + ", slowest " +
           std::to_string(slowest.count()) + " of " + std::to_string(bound.count()) +
           " ms: " + (allAnswered && slowest <= bound ? "held" : "BROKEN");
}

void UnderAttack(benchmark::State& state, const Attack& attack) {
    AttackedMain main;
    PromiseFigures seen;
    for (auto _ : state) seen = main.during(attack);
    setFigures(state, "kept", seen.keptAlive);
    setFigures(state, "own", seen.ownAddress);
    setFigures(state, "lease", seen.newLease);
    state.counters["paired"] = double(seen.pairing.answered);
    state.counters["pair_ms"] = double(seen.pairing.slowest().count());
    const milliseconds slowest =
        std::max({seen.keptAlive.slowest(), seen.ownAddress.slowest(), seen.newLease.slowest()});
    state.SetLabel(
        promise("calls",
                seen.keptAlive.allAnswered() && seen.ownAddress.allAnswered() && seen.newLease.allAnswered(), slowest,
                kCallBound) +
        "; " + promise("pairing", seen.pairing.allAnswered(), seen.pairing.slowest(), kPairingBound));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    for (const Attack& attack : shopNetworkAttacks()) {
        benchmark::RegisterBenchmark(attack.name.c_str(), [attack](benchmark::State& state) { UnderAttack(state, attack); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return bench::runBenchmarks(argc, argv);
}
