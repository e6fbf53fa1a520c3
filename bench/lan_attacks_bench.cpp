// The LAN host's two promises under each attack of the shop's network, on its
// real timers and limits: attacker processes on loopback source addresses
// while a paired till calls on its kept-alive connection, on fresh ones from
// its own address and from new leases, and a device pairs, all during the
// attack. Each row: the calls answered of those made, their median and
// slowest in ms (goal: every call answered within 1 s, the pairing within 5 s).

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "bench_main.h"
#include "main_runtime/lan/lan_attacks.h"

namespace {

using namespace tovera;
using namespace tovera::test;

// The promises run, standing alone for one attack.
class AttackedMain final : public LanPromisesRun {
public:
    AttackedMain() { SetUp(); }
    ~AttackedMain() override { TearDown(); }
    void TestBody() override {}
    using LanPromisesRun::during;
};

void setFigures(benchmark::State& state, const std::string& prefix, const Figures& figures) {
    state.counters[prefix + "_answered"] = double(figures.taken.size()) - figures.refused;
    state.counters[prefix + "_calls"] = double(figures.taken.size());
    state.counters[prefix + "_p50_ms"] = double(figures.median().count());
    state.counters[prefix + "_max_ms"] = double(figures.slowest().count());
}

void UnderAttack(benchmark::State& state, const Attack& attack) {
    AttackedMain main;
    PromiseFigures seen;
    for (auto _ : state) seen = main.during(attack);
    setFigures(state, "kept", seen.keptAlive);
    setFigures(state, "own", seen.ownAddress);
    setFigures(state, "lease", seen.newLease);
    state.counters["paired"] = double(seen.pairing.taken.size()) - seen.pairing.refused;
    state.counters["pair_ms"] = double(seen.pairing.slowest().count());
    const bool kept = seen.keptAlive.refused + seen.ownAddress.refused + seen.newLease.refused == 0 &&
                      std::max({seen.keptAlive.slowest(), seen.ownAddress.slowest(), seen.newLease.slowest()}) <=
                          kCallBound &&
                      seen.pairing.refused == 0 && seen.pairing.slowest() <= kPairingBound;
    state.SetLabel(kept ? "both promises kept" : "a promise broken");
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
