// The Main's pairing check against 1 and 10 open codes, each a key derivation
// of the shared iteration count on a worker, with the event loop's longest
// stall while the keys are derived; and a paired terminal's view of a
// ten-line order over kept-alive TLS beside the backend's read called directly.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

#include "bench_catalogue.h"
#include "bench_main.h"
#include "main_runtime/lan/lan_host_fixture.h"
#include "main_runtime/lan/lan_pairing.h"
#include "main_runtime/lan/lan_problem.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_lan_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/sample_commands.h"
#include "support/fake_branch_service.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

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

constexpr int kLines = 10;

// The counter's selling Main serving its host, with an open order of ten
// lines of ten products, and the branch service answering other branches' stock.
class ViewingMain final : public LanHostTest {
public:
    ViewingMain() {
        LanHostTest::SetUp(bench::catalogueOf(kLines, 2));
        branch = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
        std::vector<CounterCartLine> cart;
        for (int n = 1; n <= kLines; ++n) cart.push_back({countedId(0x4, n), countedId(0x5, n), "1", "0", std::nullopt});
        MainCounterBackend backend(counterServices(*runtime_));
        const CounterAction opened = runTask(backend.prepare(openSale(nextAction(), cart)));
        orderId = runTask(backend.execute(opened)).orderId;
        token = secondaryToken();
    }
    ~ViewingMain() override {
        branch.reset();
        TearDown();
    }
    void TestBody() override {}

    LanAnswer view() {
        return call("GET", "/local/v1/view?order_id=" + orderId, {{"authorization", "Bearer " + token}});
    }
    std::unique_ptr<CounterBackend> childBackend() { return lanChildBackend(*runtime_, {kChild, "SECONDARY"}); }

    std::unique_ptr<FakeBranchService> branch;
    std::string orderId;
    std::string token;
};

std::unique_ptr<ViewingMain> viewing;

ViewingMain& viewingMain() {
    if (!viewing) viewing = std::make_unique<ViewingMain>();
    return *viewing;
}

void ViewOverTheLan(benchmark::State& state) {
    ViewingMain& main = viewingMain();
    std::size_t bytes = main.view().body.size();
    for (auto _ : state) {
        const LanAnswer answer = main.view();
        if (answer.status != 200) {
            state.SkipWithError("the view was refused");
            break;
        }
        bytes = answer.body.size();
    }
    state.counters["body_bytes"] = double(bytes);
}

void ViewReadDirectly(benchmark::State& state) {
    ViewingMain& main = viewingMain();
    const std::unique_ptr<CounterBackend> backend = main.childBackend();
    std::size_t lines = 0;
    for (auto _ : state) lines = runTask(backend->read(main.orderId)).order->lines().size();
    state.counters["lines"] = double(lines);
}

BENCHMARK(ViewReadDirectly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ViewOverTheLan)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int result = bench::runBenchmarks(argc, argv);
    viewing.reset();
    return result;
}
