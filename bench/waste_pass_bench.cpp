// A routine pass of a signed-in Main that meets 50 pending WASTE commands: it
// applies each under the lease alone, uploads the applications to the fake
// branch service on loopback and takes their echoes. Every pass is handed 50
// commands it has not met; the commands of earlier passes stay listed as
// acknowledged, as the service keeps them.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>
#include <string>

#include "bench_main.h"
#include "main_runtime/runtime/runtime_waste_fixture.h"
#include "protocol/core/members.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace {

using namespace tovera;
using namespace tovera::test;

constexpr int kCommands = 50;

// The seeded Main of the waste tests, its runtime attached for the whole run.
class WasteMain final : public RuntimeWasteTest {
public:
    WasteMain() {
        SetUp();
        runtime = &attachRuntime();
    }
    ~WasteMain() override { TearDown(); }
    void TestBody() override {}

    // The next commands, each writing off a hundredth of a unit of the late lot.
    void sendNext() {
        for (int n = 0; n < kCommands; ++n, ++sent) {
            waste_->waste(countedId(0x81, sent + 1), countedId(0x82, sent + 1), lateLot(), "0.010000");
        }
    }
    bool allAcknowledged() const {
        for (int n = 1; n <= sent; ++n) {
            if (!memberIs(waste_->commandOf(countedId(0x82, n)), "state", "ACKNOWLEDGED")) return false;
        }
        return branch_->acknowledged() == branch_->revision();
    }
    std::string errorAfterPass() { return errorOf(runTask(runtime->refresh(), std::chrono::minutes(5))); }

    MainRuntime* runtime = nullptr;
    int sent = 0;
};

std::unique_ptr<WasteMain> waste;

void RoutinePassOfFiftyWasteCommands(benchmark::State& state) {
    if (!waste) waste = std::make_unique<WasteMain>();
    for (auto _ : state) {
        state.PauseTiming();
        waste->sendNext();
        state.ResumeTiming();
        const std::string error = waste->errorAfterPass();
        state.PauseTiming();
        // A pass that left echoes to a later one gets them now, untimed.
        for (int pass = 0; pass < 3 && error == "none" && !waste->allAcknowledged(); ++pass) waste->errorAfterPass();
        if (error != "none" || !waste->allAcknowledged()) state.SkipWithError(("the pass failed: " + error).c_str());
        state.ResumeTiming();
    }
    state.SetLabel("50 WASTE commands a pass");
}

}  // namespace

BENCHMARK(RoutinePassOfFiftyWasteCommands)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int result = tovera::bench::runBenchmarks(argc, argv);
    waste.reset();
    return result;
}
