// The Main's pairing check against 1 and 10 open codes, each a key derivation
// of the shared iteration count on a worker, with the event loop's longest
// stall while the keys are derived. Then, at 2,000, 20,000 and 50,000
// products sold by box and strip, a paired Secondary's counter over
// kept-alive TLS beside the Main's own counter in the same run: a scan's EDIT
// of a ten-line order to the view the controller then holds, and an APPROVE
// taking stock to its view; and the view a till reads after an action, over
// the LAN and through the backend directly.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>

#include "bench_catalogue.h"
#include "bench_main.h"
#include "features/counter/counter_controller.h"
#include "features/counter/counter_edits.h"
#include "main_runtime/lan/lan_host_fixture.h"
#include "main_runtime/lan/lan_pairing.h"
#include "main_runtime/lan/lan_problem.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_lan_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/sample_commands.h"
#include "protocol/core/decode.h"
#include "support/fake_branch_service.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "transport/lan_counter_client.h"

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
// A view as large as 50,000 products make takes longer than a test's call waits.
constexpr std::chrono::minutes kLong{5};

// The counter's selling Main of `products` products sold by box and strip,
// serving its host, with the branch service answering other branches' stock.
class TillsMain final : public LanHostTest {
public:
    explicit TillsMain(int products) : products(products) {
        LanHostTest::SetUp(bench::catalogueOf(products, 2, true));
        branch = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
        token = secondaryToken();
    }
    ~TillsMain() override {
        branch.reset();
        TearDown();
    }
    void TestBody() override {}

    std::string action() { return nextAction(); }
    // Ten boxes of products spread over the catalogue, from the `first`-th on.
    std::vector<CounterCartLine> cart(int first) const {
        std::vector<CounterCartLine> lines;
        for (int line = 0; line < kLines; ++line) {
            const auto product = std::uint64_t(first + line * (products / kLines));
            lines.push_back({countedId(0x4, product), countedId(0x5, product), "1", "0", std::nullopt});
        }
        return lines;
    }
    std::unique_ptr<CounterBackend> till() {
        return std::make_unique<LanCounterBackend>(origin(), token,
                                                   LanCounterBackend::Options{.fingerprint = identity_->fingerprint()});
    }
    std::unique_ptr<CounterBackend> mains() { return std::make_unique<MainCounterBackend>(counterServices(*runtime_)); }
    LanAnswer view(const std::string& query) {
        LanRequest request{.verb = "GET",
                           .url = QUrl(origin().toString() + QString::fromStdString("/local/v1/view" + query)),
                           .headers = {{"authorization", "Bearer " + token}}};
        return runTask(client_->exchange(std::move(request), kLong), kLong);
    }
    std::unique_ptr<CounterBackend> childBackend() { return lanChildBackend(*runtime_, {kChild, "SECONDARY"}); }

    std::unique_ptr<FakeBranchService> branch;
    std::string token;
    int products;
};

// One Main at a time: the benchmarks run size by size.
std::unique_ptr<TillsMain> tillsMain;

TillsMain& mainOf(int products) {
    if (!tillsMain || tillsMain->products != products) {
        tillsMain.reset();
        tillsMain = std::make_unique<TillsMain>(products);
    }
    return *tillsMain;
}

// A counter's controller over its backend, as its screen drives it.
class Counter {
public:
    Counter(TillsMain& main, std::unique_ptr<CounterBackend> backend)
        : backend_(std::move(backend)),
          controller_(*backend_, [&main] { return main.action(); },
                      [](std::function<void()>) { return QMetaObject::Connection(); }) {
        runTask(controller_.load(), kLong);
    }
    ~Counter() { controller_.dispose(); }

    // The step run to the view the controller then holds; false when it failed.
    bool perform(CounterStep step) {
        runTask(controller_.perform(std::move(step)), kLong);
        return !controller_.error() && controller_.view();
    }
    // What the last step failed with.
    std::string failure() const {
        try {
            if (controller_.error()) std::rethrow_exception(controller_.error());
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no view";
    }
    // A new sale, as the screen starts one.
    bool open(std::vector<CounterCartLine> lines) {
        runTask(controller_.newDraft(), kLong);
        return perform({.kind = "OPEN", .customerId = kCustomer, .lines = std::move(lines), .orderType = "PICK_UP"});
    }
    // A scan's edit: the first line's quantity turned between 1 and 2.
    bool edit() {
        const std::optional<CounterOrder>& order = controller_.view()->order;
        CounterCart lines = CounterEdits::cartOf(order);
        lines.front().quantity = lines.front().quantity == "1" ? "2" : "1";
        return perform({.kind = "EDIT", .customerId = kCustomer, .lines = std::move(lines), .orderType = "PICK_UP",
                        .reviewedVersion = order->version()});
    }
    bool approve() {
        return perform({.kind = "APPROVE", .reviewedVersion = controller_.view()->order->version()});
    }

private:
    std::unique_ptr<CounterBackend> backend_;
    CounterController controller_;
};

// The mean real time of the Main's own counter's step, by step and products.
std::map<std::pair<std::string, int>, double> mainsCounterMs;

// A till's action to its view: a scan's edit, and an approval whose view makes
// again the stock figures of the products it sold only.
std::string goal(int products) {
    return products >= 50'000 ? "goal: at most 150 ms" : products >= 20'000 ? "goal: at most 100 ms" : "";
}

// Each timed step of the counter, with the Main's own figure beside the till's.
void stepToView(benchmark::State& state, bool overTheLan, const std::string& step) {
    const int products = int(state.range(0));
    TillsMain& main = mainOf(products);
    Counter counter(main, overTheLan ? main.till() : main.mains());
    int first = overTheLan ? 2 : 1;
    if (step == "EDIT" && !counter.open(main.cart(first))) {
        state.SkipWithError("the order did not open");
        return;
    }
    std::chrono::duration<double, std::milli> spent{0};
    for (auto _ : state) {
        if (step == "APPROVE") {
            state.PauseTiming();
            // A one-line order of a product no earlier step sold.
            first += 2;
            const bool opened = counter.open({main.cart(first).front()});
            state.ResumeTiming();
            if (!opened) {
                state.SkipWithError("the order did not open");
                return;
            }
        }
        const auto started = std::chrono::steady_clock::now();
        if (!(step == "EDIT" ? counter.edit() : counter.approve())) {
            state.SkipWithError(("the step failed: " + counter.failure()).c_str());
            return;
        }
        spent += std::chrono::steady_clock::now() - started;
    }
    const double ms = spent.count() / double(state.iterations());
    if (!overTheLan) {
        mainsCounterMs[{step, products}] = ms;
        return;
    }
    std::string label = goal(products);
    const auto mains = mainsCounterMs.find({step, products});
    if (mains != mainsCounterMs.end()) {
        state.counters["mains_counter_ms"] = mains->second;
        label += (label.empty() ? "" : "; ") + std::string("the Main's own counter ") + bench::fixed(mains->second, 1) + " ms";
    }
    state.SetLabel(label);
}

void MainsCounterEditToView(benchmark::State& state) { stepToView(state, false, "EDIT"); }
void TillEditToView(benchmark::State& state) { stepToView(state, true, "EDIT"); }
void MainsCounterApprovalToView(benchmark::State& state) { stepToView(state, false, "APPROVE"); }
void TillApprovalToView(benchmark::State& state) { stepToView(state, true, "APPROVE"); }

// The mean real time of the child's view read directly, by products.
std::map<int, double> directReadMs;

void ViewReadDirectly(benchmark::State& state) {
    const int products = int(state.range(0));
    TillsMain& main = mainOf(products);
    const std::unique_ptr<CounterBackend> backend = main.childBackend();
    std::size_t choices = 0;
    std::chrono::duration<double, std::milli> spent{0};
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        choices = runTask(backend->read(std::nullopt), kLong).choices.size();
        spent += std::chrono::steady_clock::now() - started;
    }
    directReadMs[products] = spent.count() / double(state.iterations());
    state.counters["choices"] = double(choices);
}

// What a till reads after an action: the view with the choices it holds named.
void ViewOverTheLan(benchmark::State& state) {
    const int products = int(state.range(0));
    TillsMain& main = mainOf(products);
    const LanAnswer first = main.view("");
    const std::string held = "?choices_version=" + parseJsonText(first.body).at("choices_version").get<std::string>();
    std::size_t bytes = 0;
    std::chrono::duration<double, std::milli> spent{0};
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const LanAnswer answer = main.view(held);
        spent += std::chrono::steady_clock::now() - started;
        if (answer.status != 200) {
            state.SkipWithError("the view was refused");
            return;
        }
        bytes = answer.body.size();
    }
    state.counters["body_bytes"] = double(bytes);
    state.counters["whole_view_bytes"] = double(first.body.size());
    const auto direct = directReadMs.find(products);
    if (direct == directReadMs.end()) return;
    const double added = spent.count() / double(state.iterations()) - direct->second;
    state.counters["added_ms"] = added;
    state.SetLabel(bench::fixed(added, 1) + " ms added to the read itself; goal: under 5 ms");
}

// Size by size, so that one Main of each size serves all of its figures.
void registerBySize() {
    for (const int products : {2'000, 20'000, 50'000}) {
        const auto add = [products](const char* name, void (*run)(benchmark::State&), int iterations) {
            benchmark::RegisterBenchmark(name, run)
                ->Arg(products)
                ->Iterations(iterations)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
        };
        add("MainsCounterEditToView", MainsCounterEditToView, 20);
        add("TillEditToView", TillEditToView, 20);
        add("MainsCounterApprovalToView", MainsCounterApprovalToView, 5);
        add("TillApprovalToView", TillApprovalToView, 5);
        add("ViewReadDirectly", ViewReadDirectly, 20);
        add("ViewOverTheLan", ViewOverTheLan, 20);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    registerBySize();
    const int result = bench::runBenchmarks(argc, argv);
    tillsMain.reset();
    return result;
}
