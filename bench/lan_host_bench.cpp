// The Main's pairing check against 1 and 10 open codes, each a key derivation
// of the shared iteration count on a worker, with the event loop's longest
// stall while the keys are derived. Then, at 2,000, 20,000 and 50,000
// products sold by box and strip, a paired Secondary's counter screen over a
// till backend with its state file, on kept-alive TLS, beside the Main's own
// counter screen in the same run, each step timed to the window painted: a
// scan's EDIT of a ten-line order, and an APPROVE taking stock; one, two and
// three tills selling in turn, each opening and approving a sale, with the
// Main's own counter opening one after each round; and the view a till reads
// after an action, over the LAN and through the backend directly.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench_catalogue.h"
#include "lan_shop_main.h"
#include "painted_counter.h"
#include "screen_bench_main.h"
#include "features/counter/counter_controller.h"
#include "features/counter/counter_edits.h"
#include "main_runtime/lan/lan_host_fixture.h"
#include "main_runtime/lan/lan_pairing.h"
#include "main_runtime/lan/lan_problem.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_lan_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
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

constexpr std::size_t kMostTills = bench::ShopMain::kTills;

// The shop's Main, with the branch service answering other branches' stock.
class TillsMain final : public bench::ShopMain {
public:
    explicit TillsMain(int products) : ShopMain(products, 2) {
        branch = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
        token = secondaryToken();
        // A Main open a while has made its tills' choices: a till's first view from the moment
        // the Main opens is the first-view benchmark's.
        if (view("").status != 200) throw std::runtime_error("the Main did not make its tills' choices");
    }
    ~TillsMain() override { branch.reset(); }
    using LanHostTest::secondaryToken;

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
    CounterServices services() { return counterServices(*runtime_); }
    LanAnswer view(const std::string& query) {
        LanRequest request{.verb = "GET",
                           .url = QUrl(origin().toString() + QString::fromStdString("/local/v1/view" + query)),
                           .headers = {{"authorization", "Bearer " + token}}};
        return runTask(client_->exchange(std::move(request), kLong), kLong);
    }
    std::unique_ptr<CounterBackend> childBackend() { return lanChildBackend(*runtime_, {kChild, "SECONDARY"}); }

    std::unique_ptr<FakeBranchService> branch;
    std::string token;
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

// A counter screen's steps as its person takes them, each to the window painted.
class Counter {
public:
    // The Main's own counter on a new sale, its catalogue shown as between two sales.
    explicit Counter(TillsMain& main)
        : mains_(std::make_unique<bench::PaintedMainCounter>(main.services(), [&main] { return main.action(); })) {
        runTask(controller().newDraft(), kLong);
        paint();
        noteChoices();
    }
    // The `at`-th Secondary's, its first view read; none when that view did not come.
    static std::unique_ptr<Counter> till(TillsMain& main, std::size_t at) {
        std::unique_ptr<Counter> counter(new Counter(std::make_unique<bench::PaintedTill>(main.origin(), main.pairing(at))));
        if (!counter->till_->load(kLong)) return nullptr;
        counter->noteChoices();
        return counter;
    }

    // The step run to the window painted; false when it failed.
    bool perform(CounterStep step) {
        runTask(controller().perform(std::move(step)), kLong);
        paint();
        const bool done = !controller().error() && controller().view();
        if (done) noteChoices();
        return done;
    }
    // What the last step failed with.
    std::string failure() const {
        try {
            if (controller().error()) std::rethrow_exception(controller().error());
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no view";
    }
    // A new sale, as the screen starts one.
    bool open(std::vector<CounterCartLine> lines) {
        runTask(controller().newDraft(), kLong);
        return perform({.kind = "OPEN", .customerId = kCustomer, .lines = std::move(lines), .orderType = "PICK_UP"});
    }
    // A scan's edit: the first line's quantity turned between 1 and 2.
    bool edit() {
        const std::optional<CounterOrder>& order = controller().view()->order;
        CounterCart lines = CounterEdits::cartOf(order);
        lines.front().quantity = lines.front().quantity == "1" ? "2" : "1";
        return perform({.kind = "EDIT", .customerId = kCustomer, .lines = std::move(lines), .orderType = "PICK_UP",
                        .reviewedVersion = order->version()});
    }
    bool approve() { return perform({.kind = "APPROVE", .reviewedVersion = controller().view()->order->version()}); }
    // The views since the first that brought every choice anew, none of the blocks held before.
    int wholeViews() const noexcept { return wholeViews_; }

private:
    explicit Counter(std::unique_ptr<bench::PaintedTill> till) : till_(std::move(till)) {}
    CounterController& controller() const { return till_ ? till_->controller() : mains_->controller; }
    void paint() {
        if (till_) till_->paint();
        else mains_->shown.paint();
    }
    void noteChoices() {
        const CounterChoices& now = controller().view()->choices;
        if (now.sameAs(held_)) return;
        const bool anyKept = std::any_of(now.blocks().begin(), now.blocks().end(), [this](const CounterChoices::Block& block) {
            return heldBlocks_.contains(block.get());
        });
        if (!held_.empty() && !anyKept) ++wholeViews_;
        held_ = now;
        heldBlocks_.clear();
        for (const CounterChoices::Block& block : now.blocks()) heldBlocks_.insert(block.get());
    }

    std::unique_ptr<bench::PaintedMainCounter> mains_;
    std::unique_ptr<bench::PaintedTill> till_;
    CounterChoices held_;
    std::unordered_set<const void*> heldBlocks_;
    int wholeViews_ = 0;
};

// The mean real time of the Main's own counter's step, by step and products.
std::map<std::pair<std::string, int>, double> mainsCounterMs;

// A till's action to its painted view: a scan's edit, and an approval whose
// view makes again the stock figures of the products it sold only.
std::string goal(int products) {
    return products >= 50'000 ? "goal: at most 150 ms" : products >= 20'000 ? "goal: at most 100 ms" : "";
}

// Each timed step of the counter, with the Main's own figure beside the till's.
void stepToView(benchmark::State& state, bool overTheLan, const std::string& step) {
    const int products = int(state.range(0));
    TillsMain& main = mainOf(products);
    const std::unique_ptr<Counter> shown = overTheLan ? Counter::till(main, 0) : std::make_unique<Counter>(main);
    if (!shown) {
        state.SkipWithError("the till's first view did not come");
        return;
    }
    Counter& counter = *shown;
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

// Products no step before sold, one by one, so every approval takes stock anew.
int nextProduct = 1'000;

// `tills` Secondaries selling in turn, each opening a one-line sale and
// approving it, three rounds; after each round the Main's own counter opens
// a sale, its view taking in what the tills sold. Every step to its window
// painted; a till's view after its first should bring only the changes.
void TillsSellingInTurn(benchmark::State& state) {
    const int products = int(state.range(0));
    const auto tills = std::size_t(state.range(1));
    constexpr int kRounds = 3;
    TillsMain& main = mainOf(products);
    std::vector<std::unique_ptr<Counter>> shop;
    for (std::size_t at = 0; at < tills; ++at) {
        shop.push_back(Counter::till(main, at));
        if (!shop.back()) {
            state.SkipWithError("a till's first view did not come");
            return;
        }
    }
    Counter mains(main);
    using Ms = std::chrono::duration<double, std::milli>;
    const auto timed = [](const std::function<bool()>& step, Ms& spent, Ms& slowest) {
        const auto started = std::chrono::steady_clock::now();
        const bool done = step();
        const Ms took = std::chrono::steady_clock::now() - started;
        spent += took;
        slowest = std::max(slowest, took);
        return done;
    };
    Ms opens{0}, approvals{0}, mainsOpens{0}, slowest{0}, mainsSlowest{0};
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (const std::unique_ptr<Counter>& till : shop) {
                const std::vector<CounterCartLine> line{main.cart(nextProduct++).front()};
                if (!timed([&] { return till->open(line); }, opens, slowest) ||
                    !timed([&] { return till->approve(); }, approvals, slowest)) {
                    state.SkipWithError(("a till's step failed: " + till->failure()).c_str());
                    return;
                }
            }
            const std::vector<CounterCartLine> line{main.cart(nextProduct++).front()};
            if (!timed([&] { return mains.open(line); }, mainsOpens, mainsSlowest)) {
                state.SkipWithError(("the Main's own step failed: " + mains.failure()).c_str());
                return;
            }
        }
    }
    const double steps = double(kRounds) * double(tills) * double(state.iterations());
    int whole = 0;
    for (const std::unique_ptr<Counter>& till : shop) whole += till->wholeViews();
    state.counters["till_open_ms"] = opens.count() / steps;
    state.counters["till_approve_ms"] = approvals.count() / steps;
    state.counters["till_slowest_ms"] = slowest.count();
    state.counters["mains_open_ms"] = mainsOpens.count() / (kRounds * double(state.iterations()));
    state.counters["mains_slowest_ms"] = mainsSlowest.count();
    state.counters["whole_views_after_first"] = whole;
    state.SetLabel(goal(products));
}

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
    // A session of its own: each till counter before it opened the child's anew, ending this one.
    main.token = main.secondaryToken();
    const LanAnswer first = main.view("");
    if (first.status != 200) {
        state.SkipWithError("the first view was refused");
        return;
    }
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
        for (std::size_t tills = 1; tills <= kMostTills; ++tills) {
            benchmark::RegisterBenchmark("TillsSellingInTurn", TillsSellingInTurn)
                ->Args({products, int(tills)})
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        add("ViewReadDirectly", ViewReadDirectly, 20);
        add("ViewOverTheLan", ViewOverTheLan, 20);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerBySize();
    return bench::runScreenBenchmarks(argc, argv, [] { tillsMain.reset(); });
}
