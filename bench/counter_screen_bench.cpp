// One keystroke in a six-row payment step, and the interaction banner with 45
// warnings that carry further findings; each aims at one frame (16 ms).
// The counter screen on a Main of 20,000 products holding 100,000 lots, over
// the real controller and backend: a scan's keys to the quantity dialog, and
// "Save line" to the new line painted (aim: 100 ms for both), beside the same
// edit and view read through the backend alone; and a search keystroke (16 ms).
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench_catalogue.h"
#include "bench_keys.h"
#include "painted_counter.h"
#include "screen_bench_main.h"
#include "features/counter/counter_controller.h"
#include "features/counter/counter_edits.h"
#include "features/counter/counter_screen.h"
#include "features/counter/interaction_banner.h"
#include "features/counter/payment_step.h"
#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/runtime/main_counter_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "support/event_loop_wait.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/wedge_scan.h"
#include "ui/design/tv_button.h"

namespace {

using namespace tovera;
using namespace tovera::test;

PaymentMethodRef method(int n, bool givesChange) {
    return *PaymentMethodRef::tryParse(Json{{"id", "m" + std::to_string(n)},
                                            {"name", n == 0 ? std::string("Cash") : "Card " + std::to_string(n)},
                                            {"kind", "IMMEDIATE_DISBURSEMENT"},
                                            {"gives_change", givesChange}});
}

// Each keystroke re-splits the six rows, refreshes their notes and repaints the step.
void paymentKeystroke(benchmark::State& state) {
    PaymentStepConfig config;
    for (int n = 0; n < 6; ++n) config.methods.push_back(method(n, n == 0));
    config.due = "1234.5600";
    config.currency = QStringLiteral("EGP");
    PaymentStep step(config);
    step.resize(560, 2400);
    step.show();
    for (int n = 1; n < 6; ++n) step.findChild<TvButton*>(QStringLiteral("payment-add"))->click();
    QApplication::processEvents();
    auto* amount = step.findChild<QLineEdit*>(QStringLiteral("payment-amount-0"));
    amount->setFocus();
    amount->end(false);
    bool typed = false;
    for (auto _ : state) {
        if (typed) bench::press(amount, Qt::Key_Backspace, {});
        else bench::press(amount, Qt::Key_5, QStringLiteral("5"));
        typed = !typed;
        step.repaint();
    }
    state.counters["rows"] = 6;
}

InteractionWarning warning(int n) {
    const auto finding = [](const char* severity, const char* kind, const std::string& effect) {
        return WarningText(severity, kind, std::nullopt, effect, std::string("تأثير ") + effect,
                           std::string("Space the doses of acetaminophen"), std::nullopt);
    };
    const char* severities[] = {"AVOID", "CAUTION", "WATCH", "OTHER"};
    return InteractionWarning(finding(severities[n % 4], "PD", "Raises the bleeding risk " + std::to_string(n)),
                              {"p" + std::to_string(n), "q" + std::to_string(n)},
                              {WarningName("Aspirin " + std::to_string(n), std::nullopt), WarningName("Warfarin", std::string("وارفارين"))},
                              {WarningName("Acetylsalicylic acid", std::nullopt)},
                              {finding("WATCH", "PK", "Levels rise"), finding("CAUTION", "SAME_INGREDIENT", "Same ingredient"),
                               finding("AVOID", "PD", "Kidney strain")});
}

// 45 warnings from the first-th on.
std::vector<InteractionWarning> warningsFrom(int first) {
    std::vector<InteractionWarning> warnings;
    for (int n = first; n < first + 45; ++n) warnings.push_back(warning(n));
    return warnings;
}

// A new list: 45 pairs no banner of this process has shown before, made outside the timing.
std::vector<InteractionWarning> unseenWarnings(benchmark::State& state) {
    static int shown = 0;
    state.PauseTiming();
    std::vector<InteractionWarning> warnings = warningsFrom(45 * ++shown);
    state.ResumeTiming();
    return warnings;
}

// 45 warnings reach the banner: rank, word, lay out and paint. Arg 0: a new
// list each time (nothing shown before); arg 1: the same list again, as after
// a scan that changed no warning.
void bannerOf45(benchmark::State& state) {
    const std::vector<InteractionWarning> warnings = warningsFrom(0);
    InteractionBanner banner({}, false, false);
    banner.resize(900, 400);
    banner.show();
    const bool same = state.range(0) != 0;
    if (same) banner.setWarnings(warnings, false);
    for (auto _ : state) {
        if (!same) banner.setWarnings({}, false);
        banner.setWarnings(same ? warnings : unseenWarnings(state), false);
        banner.resize(900, banner.heightForWidth(900) > 0 ? banner.heightForWidth(900) : banner.sizeHint().height());
        QApplication::processEvents();
        banner.repaint();
    }
    state.counters["warnings"] = 45;
}

// The same, as a window shows it: the banner in a scrolling page of a
// 900 x 1000 window, of which one frame paints what is in view.
void bannerOf45InAWindow(benchmark::State& state) {
    const std::vector<InteractionWarning> warnings = warningsFrom(0);
    QScrollArea page;
    page.setWidgetResizable(true);
    auto* banner = new InteractionBanner({}, false, false);
    page.setWidget(banner);
    page.resize(900, 1000);
    page.show();
    const bool same = state.range(0) != 0;
    if (same) banner->setWarnings(warnings, false);
    QApplication::processEvents();
    for (auto _ : state) {
        if (!same) banner->setWarnings({}, false);
        banner->setWarnings(same ? warnings : unseenWarnings(state), false);
        QApplication::processEvents();
        page.repaint();
    }
    state.counters["warnings"] = 45;
}

constexpr int kProducts = 20000;
constexpr int kLots = 100000;
// Each scan adds one product's line to the open order; both sides add as many.
constexpr int kScans = 40;

// Product n's barcode, on the products that the scans take.
QString codeOf(int product) { return QStringLiteral("20%1").arg(product, 11, 10, QLatin1Char('0')); }

SeededMainDatabase withCodes(SeededMainDatabase seed, int from, int count) {
    for (int n = from; n < from + count; ++n)
        seed.with("catalog.product_identifiers", Json{{"id", countedId(0xb, std::uint64_t(n))},
                                                      {"product_id", countedId(0x1, std::uint64_t(n))},
                                                      {"identifier_value", codeOf(n).toStdString()}});
    return seed;
}

// The counter's selling Main, open for the whole run: the screen scans from
// product 1 on, the backend alone from product 1,001 on.
class CounterScreenMain final : public CounterRuntimeTest {
public:
    CounterScreenMain() {
        CounterRuntimeTest::SetUp(withCodes(bench::catalogueOf(kProducts, kLots / kProducts), 1, 2 * kScans + 1000));
        runtime = &open();
    }
    ~CounterScreenMain() override { TearDown(); }
    void TestBody() override {}
    std::string action() { return nextAction(); }
    static CounterCartLine lineOf(int product) {
        return {countedId(0x4, std::uint64_t(product)), countedId(0x5, std::uint64_t(product)), "1", "0", std::nullopt};
    }
    // An order opened through the backend with product n's line.
    std::string openWith(MainCounterBackend& backend, int product) {
        const CounterAction opened = runTask(backend.prepare({.kind = "OPEN", .actionId = action(), .customerId = kCustomer,
                                                              .lines = {lineOf(product)}, .orderType = "PICK_UP"}));
        runTask(backend.execute(opened));
        return opened.orderId();
    }

    MainRuntime* runtime = nullptr;
};

// Closed at the end of main, while the application still runs.
std::unique_ptr<CounterScreenMain> sellingMain;

CounterScreenMain& counterMain() {
    if (!sellingMain) sellingMain = std::make_unique<CounterScreenMain>();
    return *sellingMain;
}

// The Main's counter screen over its own controller.
struct ShownCounter : bench::PaintedMainCounter {
    explicit ShownCounter(CounterScreenMain& main)
        : PaintedMainCounter(counterServices(*main.runtime), [&main] { return main.action(); }) {}
    std::size_t lines() const { return controller.view() && controller.view()->order ? controller.view()->order->lines().size() : 0; }
};

QWidget* openDialog(const QString& key) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == key && top->isVisible()) return top;
    return nullptr;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The burst's keys to the quantity dialog shown, then "Save line" to the order
// panel painted with the new line; the person's time in the dialog is not counted.
void ScanToPaintedLine(benchmark::State& state) {
    CounterScreenMain& main = counterMain();
    ShownCounter counter(main);
    runTask(counter.controller.selectOrder(main.openWith(counter.backend, 1)));
    counter.shown.paint();
    ulong at = 1'000'000;
    int product = 2;
    double toDialog = 0;
    double toPainted = 0;
    for (auto _ : state) {
        const std::size_t before = counter.lines();
        auto start = std::chrono::steady_clock::now();
        wedgeScan(*counter.shown.window().windowHandle(), codeOf(product++), at);
        if (!waitUntil([] { return openDialog(QStringLiteral("counter-fields")) != nullptr; })) {
            state.SkipWithError("no quantity dialog");
            break;
        }
        const double dialog = msSince(start);
        QWidget* fields = openDialog(QStringLiteral("counter-fields"));
        auto* save = fields->findChild<QAbstractButton*>(QStringLiteral("counter-save-line"));
        start = std::chrono::steady_clock::now();
        save->click();
        if (!waitUntil([&] { return counter.lines() == before + 1 && !counter.controller.busy(); },
                       std::chrono::minutes(1))) {
            state.SkipWithError("no new line");
            break;
        }
        counter.shown.paint();
        const double painted = msSince(start);
        toDialog += dialog;
        toPainted += painted;
        state.SetIterationTime((dialog + painted) / 1000.0);
    }
    state.counters["to_dialog_ms"] = benchmark::Counter(toDialog, benchmark::Counter::kAvgIterations);
    state.counters["save_to_painted_ms"] = benchmark::Counter(toPainted, benchmark::Counter::kAvgIterations);
}

// The same step through the backend alone: the EDIT that adds one more line, and the view read after it.
void EditAndViewReadAlone(benchmark::State& state) {
    CounterScreenMain& main = counterMain();
    MainCounterBackend backend(counterServices(*main.runtime));
    const std::string orderId = main.openWith(backend, 1001);
    CounterView view = runTask(backend.read(orderId), std::chrono::minutes(5));
    int product = 1002;
    for (auto _ : state) {
        CounterCart cart = CounterEdits::cartOf(view.order);
        cart.push_back(CounterScreenMain::lineOf(product++));
        const CounterAction edit = runTask(backend.prepare({.kind = "EDIT",
                                                            .actionId = main.action(),
                                                            .customerId = kCustomer,
                                                            .expectedVersion = view.order->version(),
                                                            .lines = cart,
                                                            .orderId = orderId,
                                                            .orderType = "PICK_UP"}));
        runTask(backend.execute(edit));
        view = runTask(backend.read(orderId), std::chrono::minutes(5));
    }
}

// One letter typed into the counter's search field, or taken back, and the window repainted.
void CounterSearchKeystroke(benchmark::State& state) {
    CounterScreenMain& main = counterMain();
    ShownCounter counter(main);
    auto* search = counter.shown.window().findChild<QLineEdit*>(QStringLiteral("counter-search"));
    if (search == nullptr) {
        state.SkipWithError("no search field");
        return;
    }
    search->setFocus();
    bool typed = false;
    for (auto _ : state) {
        if (typed) bench::press(search, Qt::Key_Backspace, {});
        else bench::press(search, Qt::Key_P, QStringLiteral("p"));
        typed = !typed;
        counter.shown.paint();
    }
}

BENCHMARK(paymentKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanToPaintedLine)->Iterations(kScans)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EditAndViewReadAlone)->Iterations(kScans)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CounterSearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(bannerOf45)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(bannerOf45InAWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runScreenBenchmarks(argc, argv, [] { sellingMain.reset(); });
}
