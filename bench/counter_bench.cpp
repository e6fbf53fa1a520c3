// The counter on a Main of 2,000 and 20,000 products holding 100,000 lots: a
// warm read of the counter view, which the counter repaints from after every
// scan; the view read right after a scan's one-line edit of an open order; and
// a ten-line sale opened through the counter backend (prepare and execute),
// from the view it was built from, beside the same order opened through the
// order service alone, and the order number such an OPEN draws. The Main
// holds a history of finished orders of earlier days, as the other
// terminals' orders reach it. Apart, the view read on a Main holding hundreds
// of its own orders, warm and after an edit, as the orders page reads it; and
// the view of the Main's own counter, which lists only the day's orders,
// beside 100 to 5,000 orders of earlier days.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <map>
#include <memory>

#include "bench_catalogue.h"
#include "bench_main.h"
#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/order_number.h"
#include "main_runtime/sales/order_number_marks.h"
#include "main_runtime/sales/quote_builder.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace {

using namespace tovera;
using namespace tovera::test;

constexpr int kLots = 100000;
constexpr int kLines = 10;
constexpr int kFinishedOrders = 100000;

// The counter's selling Main, open for the whole run.
class CounterMain final : public CounterRuntimeTest {
public:
    explicit CounterMain(int products, int finishedOrders = kFinishedOrders) {
        CounterRuntimeTest::SetUp(bench::catalogueOf(products, kLots / products));
        runtime = &open();
        inRuntime([finishedOrders](SqliteConnection& db) {
            writeFinishedOrders(db, finishedOrders);
            // Numbering takes in orders as they arrive; here they arrived at once, so they are taken in
            // now, or the first OPEN timed (whichever benchmark it falls in) pays for all of them.
            OrderNumberMarks(db).highest(kBranchCode + "-");
        });
    }
    ~CounterMain() override { TearDown(); }
    void TestBody() override {}

    std::vector<CounterCartLine> lines(int products) const {
        std::vector<CounterCartLine> cart;
        for (int line = 1; line <= kLines; ++line) {
            const int product = line * (products / kLines);
            cart.push_back({countedId(0x4, product), countedId(0x5, product), "1", "0", std::nullopt});
        }
        return cart;
    }
    std::string action() { return nextAction(); }

    MainRuntime* runtime = nullptr;

private:
    // Finished orders spread over a year of earlier days, each with its commercial order.
    static void writeFinishedOrders(SqliteConnection& db, int count) {
        auto insert = db.prepare("INSERT INTO local_documents(kind,id,raw_json) VALUES('POS_ORDER',?,?)");
        for (int order = 1; order <= count; ++order) {
            const std::string id = countedId(0x7, order);
            const std::string number =
                "CAI01-" + std::to_string(20000101 + order / 10 % 28 + order / 280 % 12 * 100) + "-0000" +
                std::to_string(10 + order % 10);
            const std::string commercial = WireJson::javascript(Json{
                {"order", {{"id", id}, {"order_number", number}, {"customer_id", kCustomer}, {"grand_total", "12.5000"}}},
                {"lines", {{{"id", countedId(0x8, order)}, {"branch_batch_stock_id", kCentralStock},
                            {"base_unit_quantity", "2.000000"}}}}});
            const Json document{{"id", id}, {"order_number", number}, {"commercial", commercial}, {"status", "CLOSED"}};
            insert.bindText(1, id).bindText(2, WireJson::javascript(document)).run();
            insert.reset();
        }
    }
};

std::map<int, std::unique_ptr<CounterMain>> mains;

// The mean real time of a ten-line OPEN through the counter, by products, beside which the service's is shown.
std::map<int, double> counterOpenMs;

CounterMain& mainOf(int products) {
    auto& found = mains[products];
    if (!found) found = std::make_unique<CounterMain>(products);
    return *found;
}

void WarmCounterView(benchmark::State& state) {
    CounterMain& main = mainOf(int(state.range(0)));
    MainCounterBackend backend(counterServices(*main.runtime));
    runTask(backend.read(std::nullopt), std::chrono::minutes(5));
    for (auto _ : state) benchmark::DoNotOptimize(runTask(backend.read(std::nullopt), std::chrono::minutes(5)));
    state.counters["choices"] = double(runTask(backend.read(std::nullopt)).choices.size());
}

// Opens an order of `line`, then edits it before each timed read, as each scan
// does: the repaint after it reads a view just after a write.
void readAfterEdits(benchmark::State& state, CounterMain& main, CounterCartLine line,
                    CounterViewOrders orders = CounterViewOrders::every) {
    MainCounterBackend backend(counterServices(*main.runtime), std::nullopt, nullptr, orders);
    const CounterAction opened = runTask(backend.prepare(
        {.kind = "OPEN", .actionId = main.action(), .customerId = kCustomer, .lines = {line}, .orderType = "PICK_UP"}));
    runTask(backend.execute(opened));
    runTask(backend.read(opened.orderId()), std::chrono::minutes(5));
    int version = 1;
    for (auto _ : state) {
        state.PauseTiming();
        line.quantity = version % 2 == 1 ? "2" : "1";
        const CounterAction edit = runTask(backend.prepare({.kind = "EDIT",
                                                            .actionId = main.action(),
                                                            .customerId = kCustomer,
                                                            .expectedVersion = std::to_string(version),
                                                            .lines = {line},
                                                            .orderId = opened.orderId(),
                                                            .orderType = "PICK_UP"}));
        runTask(backend.execute(edit));
        ++version;
        state.ResumeTiming();
        benchmark::DoNotOptimize(runTask(backend.read(opened.orderId()), std::chrono::minutes(5)));
    }
}

void CounterViewAfterAnEdit(benchmark::State& state) {
    const int products = int(state.range(0));
    CounterMain& main = mainOf(products);
    readAfterEdits(state, main, main.lines(products).front());
}

void TenLineOpenThroughTheCounter(benchmark::State& state) {
    const int products = int(state.range(0));
    CounterMain& main = mainOf(products);
    MainCounterBackend backend(counterServices(*main.runtime));
    const std::vector<CounterCartLine> cart = main.lines(products);
    const auto openOrder = [&] {
        const CounterAction action = runTask(backend.prepare(
            {.kind = "OPEN", .actionId = main.action(), .customerId = kCustomer, .lines = cart, .orderType = "PICK_UP"}));
        return runTask(backend.execute(action));
    };
    // The first OPEN on a Main, after its first view, fills what later ones find kept; the service's
    // figure starts warm too.
    runTask(backend.read(std::nullopt));
    openOrder();
    std::chrono::duration<double, std::milli> spent{0};
    for (auto _ : state) {
        // A counter builds its cart from the view it last read, and reads it again after every action.
        state.PauseTiming();
        runTask(backend.read(std::nullopt));
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(openOrder());
        spent += std::chrono::steady_clock::now() - started;
    }
    counterOpenMs[products] = spent.count() / double(state.iterations());
}

// The number alone, as the counter's OPEN draws it for the Main's business day.
void OrderNumberOfAnOpen(benchmark::State& state) {
    CounterMain& main = mainOf(int(state.range(0)));
    MainRuntime& runtime = *main.runtime;
    const MainSaleContext context = runTask(runtime.mainSaleContext());
    MainOrderNumbers numbers(runtime.services().storage());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            runTask(numbers.allocate(kBranchCode, context.businessDate(), main.action(), main.action())));
    }
}

// A Main of its own without the history, so that only its own orders count and they reach no other figure.
std::unique_ptr<CounterMain> ordersMain;
int storedOrders = 0;

constexpr int kOrdersMainProducts = 2000;

// The Main of its own, holding at least `count` orders of one line each.
CounterMain& mainWithOrders(int count) {
    if (!ordersMain) ordersMain = std::make_unique<CounterMain>(kOrdersMainProducts, 0);
    MainCounterBackend backend(counterServices(*ordersMain->runtime));
    const std::vector<CounterCartLine> cart = ordersMain->lines(kOrdersMainProducts);
    for (; storedOrders < count; ++storedOrders) {
        const CounterAction opened = runTask(backend.prepare({.kind = "OPEN",
                                                              .actionId = ordersMain->action(),
                                                              .customerId = kCustomer,
                                                              .lines = {cart[std::size_t(storedOrders) % cart.size()]},
                                                              .orderType = "PICK_UP"}),
                                              std::chrono::minutes(5));
        runTask(backend.execute(opened), std::chrono::minutes(5));
    }
    return *ordersMain;
}

void CounterViewWithStoredOrders(benchmark::State& state) {
    MainCounterBackend backend(counterServices(*mainWithOrders(int(state.range(0))).runtime));
    std::size_t listed = runTask(backend.read(std::nullopt), std::chrono::minutes(5)).orders.size();
    for (auto _ : state) listed = runTask(backend.read(std::nullopt), std::chrono::minutes(5)).orders.size();
    state.counters["orders"] = double(listed);
    state.SetLabel("goal: under 5 ms, flat in the number of orders");
}

// The read after each edit of one order among the stored ones: only the edited one is made again.
void CounterViewAfterAnEditWithStoredOrders(benchmark::State& state) {
    CounterMain& main = mainWithOrders(int(state.range(0)));
    readAfterEdits(state, main, main.lines(kOrdersMainProducts).front());
    state.SetLabel("goal: under 5 ms, flat in the number of orders");
}

constexpr int kDayOrders = 20;
// Long bulk jobs run far longer than the test runner's default bound.
constexpr std::chrono::minutes kLongJob{30};

// A Main of its own holding the day's first orders, one line each, and
// `earlier` copies of the first of them spread over the year before, as a
// Main keeps its history until retention removes it.
class HistoryMain {
public:
    explicit HistoryMain(int earlier) : main_(kOrdersMainProducts, 0) {
        MainCounterBackend backend(counterServices(*main_.runtime));
        const std::vector<CounterCartLine> cart = main_.lines(kOrdersMainProducts);
        std::string first;
        for (int order = 0; order < kDayOrders; ++order) {
            const CounterAction opened = runTask(backend.prepare({.kind = "OPEN",
                                                                  .actionId = main_.action(),
                                                                  .customerId = kCustomer,
                                                                  .lines = {cart[std::size_t(order) % cart.size()]},
                                                                  .orderType = "PICK_UP"}));
            runTask(backend.execute(opened));
            if (first.empty()) first = opened.orderId();
        }
        runTask(main_.runtime->services().storage().serialized([first, earlier](StorageTransaction& transaction) {
            auto copy = transaction.connection().prepare(
                "INSERT INTO local_documents(kind,id,raw_json) SELECT kind,?1,json_set(replace(raw_json,?3,?1),"
                "'$.commercial',json_set(replace(raw_json,?3,?1)->>'$.commercial','$.order.business_date',"
                "date('2025-03-01','-'||(1+?2%365)||' days'))||'') FROM local_documents "
                "WHERE kind='MAIN_LOCAL_ORDER' AND id=?3");
            for (int order = 1; order <= earlier; ++order) {
                copy.bindText(1, countedId(0x7, order)).bindInt64(2, order).bindText(3, first).run();
                copy.reset();
            }
        }), kLongJob);
    }
    CounterMain& main() { return main_; }

private:
    CounterMain main_;
};

// One Main per pair of arguments, so that the edits of one figure's day reach no other.
std::map<std::pair<std::int64_t, std::int64_t>, std::unique_ptr<HistoryMain>> histories;

CounterMain& mainWithHistory(const benchmark::State& state) {
    auto& found = histories[{state.range(0), state.range(1)}];
    if (!found) found = std::make_unique<HistoryMain>(int(state.range(0)));
    return found->main();
}

// The second argument 1 for the Main's own counter, which lists only the day's
// orders; 0 for a view of every order, as the orders page and the tills read it.
CounterViewOrders viewOrdersOf(const benchmark::State& state) {
    return state.range(1) == 1 ? CounterViewOrders::ofTheDay : CounterViewOrders::every;
}

void CounterViewWithEarlierOrders(benchmark::State& state) {
    MainCounterBackend backend(counterServices(*mainWithHistory(state).runtime), std::nullopt, nullptr,
                               viewOrdersOf(state));
    std::size_t listed = runTask(backend.read(std::nullopt), std::chrono::minutes(5)).orders.size();
    for (auto _ : state) listed = runTask(backend.read(std::nullopt), std::chrono::minutes(5)).orders.size();
    state.counters["orders"] = double(listed);
    if (state.range(1) == 1) state.SetLabel("goal: under 5 ms, flat in the number of orders");
}

// The read after each edit of one of the day's orders.
void CounterViewAfterAnEditWithEarlierOrders(benchmark::State& state) {
    CounterMain& main = mainWithHistory(state);
    readAfterEdits(state, main, main.lines(kOrdersMainProducts).front(), viewOrdersOf(state));
    if (state.range(1) == 1) state.SetLabel("goal: under 5 ms, flat in the number of orders");
}

void TenLineOpenThroughTheOrderService(benchmark::State& state) {
    const int products = int(state.range(0));
    CounterMain& main = mainOf(products);
    MainRuntime& runtime = *main.runtime;
    const MainSaleContext context = runTask(runtime.mainSaleContext());
    const std::vector<CounterCartLine> cart = main.lines(products);
    const auto quoted = [&] {
        const std::string orderId = main.action();
        auto quote = [&](StorageTransaction& transaction) {
            const auto catalogue = LocalSaleCatalogue(runtime.services().storage()).snapshotInTransaction(transaction);
            const MainQuoteBuilder builder(catalogue, context.at());
            std::vector<QuotedSaleLine> lines;
            for (const CounterCartLine& line : cart) {
                lines.push_back(builder.line({.id = main.action(), .discount = "0", .saleQuantity = line.quantity,
                                              .stockId = line.stockId, .packagingUnitId = line.unitId}));
            }
            return builder.order({.businessDate = context.businessDate(), .customerId = kCustomer, .orderId = orderId,
                                  .orderType = "PICK_UP"},
                                 lines);
        };
        return runTask(runtime.services().storage().read(std::move(quote)));
    };
    // Started warm, as the counter's figure is.
    runTask(runtime.orders().open(quoted(), context, main.action()));
    std::chrono::duration<double, std::milli> spent{0};
    for (auto _ : state) {
        state.PauseTiming();
        const CommercialOrder order = quoted();
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(runTask(runtime.orders().open(order, context, main.action())));
        spent += std::chrono::steady_clock::now() - started;
    }
    const auto counter = counterOpenMs.find(products);
    if (counter == counterOpenMs.end()) return;
    const double times = counter->second / (spent.count() / double(state.iterations()));
    state.counters["counter_open_times"] = times;
    state.SetLabel("the counter's OPEN " + bench::fixed(times, 2) + " times this; goal: at most 1.5 times");
}

// The work runs on the storage worker: the CPU column counts every thread of
// the process, which holds on a loaded machine where the real time does not.
BENCHMARK(WarmCounterView)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(CounterViewAfterAnEdit)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(TenLineOpenThroughTheCounter)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(OrderNumberOfAnOpen)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(TenLineOpenThroughTheOrderService)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// Ascending, so that each figure adds the orders it lacks to the ones before.
BENCHMARK(CounterViewWithStoredOrders)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(CounterViewAfterAnEditWithStoredOrders)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(CounterViewWithEarlierOrders)
    ->ArgsProduct({{100, 1000, 5000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(CounterViewAfterAnEditWithEarlierOrders)
    ->ArgsProduct({{100, 1000, 5000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int result = bench::runBenchmarks(argc, argv);
    mains.clear();
    ordersMain.reset();
    histories.clear();
    return result;
}
