// The count editor of a first Count holding 2,000 lines, over a signed-in
// Main and the fake count service on loopback: the editor built and shown in a
// scrolled page (goal: under 1 s), and a controller notification's refresh of
// the shown editor (goal: under 50 ms; the line blocks are updated, never
// built again).
#include <QApplication>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "screen_bench_main.h"
#include "features/main/count_editor_panel.h"
#include "features/main/main_count_fixture.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/new_id.h"
#include "support/run_task.h"

namespace {

using namespace tovera;
using namespace tovera::test;

constexpr int kLines = 2'000;
constexpr std::chrono::minutes kSetUp{10};

// A new branch's Main counting its first stock: 2,000 rows imported as
// starting stock, the Count's lines read.
class CountingMain final : public MainCountTest {
public:
    CountingMain() {
        SetUp();
        startCount("INITIAL");
        std::vector<StartingStockInput> rows;
        for (int n = 0; n < kLines; ++n) rows.push_back(gauzeRow(std::to_string(n % 40 + 1)));
        runTask(controller_->previewStartingStock(rows), kSetUp);
        runTask(controller_->importPreview(newId()), kSetUp);
        runTask(controller_->readCount(), kSetUp);
    }
    ~CountingMain() override { TearDown(); }
    void TestBody() override {}

    MainAuthController& controller() { return *controller_; }
    // Waits for the reads queued so far, the editor's product words among them, and their answers.
    void drainReads() {
        runTask(controller_->runtime()->services().storage().read([](StorageTransaction&) { return 0; }), kSetUp);
        QApplication::processEvents();
    }
    std::size_t lines() const {
        const auto& snapshot = controller_->snapshot();
        return snapshot && snapshot->count && snapshot->count->hasLines() ? snapshot->count->lines().size() : 0;
    }
};

// Closed at the end of main, while the application still runs.
std::unique_ptr<CountingMain> countingMain;

CountingMain& theCountingMain() {
    if (!countingMain) countingMain = std::make_unique<CountingMain>();
    return *countingMain;
}

// The page's scrolled column at 1280 x 900, as the count-and-day page holds the editor.
struct Page {
    Page() {
        area.setWidgetResizable(true);
        area.resize(1280, 900);
        area.show();
        QApplication::processEvents();
    }
    void settle() {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    QScrollArea area;
};

void FirstBuild(benchmark::State& state) {
    CountingMain& main = theCountingMain();
    if (main.lines() != kLines) {
        state.SkipWithError("the Count does not hold 2,000 lines");
        return;
    }
    Page page;
    state.SetLabel("goal: under 1 s");
    std::chrono::duration<double, std::milli> words{0};
    for (auto _ : state) {
        page.area.setWidget(new CountEditorPanel(main.controller()));
        page.settle();
        page.area.repaint();
        state.PauseTiming();
        // The product words are read on the storage worker after the first frame; timed apart.
        const auto asked = std::chrono::steady_clock::now();
        main.drainReads();
        words += std::chrono::steady_clock::now() - asked;
        delete page.area.takeWidget();
        page.settle();
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
    state.counters["words_ms"] = benchmark::Counter(words.count(), benchmark::Counter::kAvgIterations);
}

void NotificationRefresh(benchmark::State& state) {
    CountingMain& main = theCountingMain();
    if (main.lines() != kLines) {
        state.SkipWithError("the Count does not hold 2,000 lines");
        return;
    }
    Page page;
    page.area.setWidget(new CountEditorPanel(main.controller()));
    // The product words are read once after the first build; the refreshes below come after them.
    page.settle();
    main.drainReads();
    state.SetLabel("goal: under 50 ms");
    for (auto _ : state) {
        Q_EMIT main.controller().changed();
        page.settle();
        page.area.repaint();
    }
    state.counters["lines"] = kLines;
}

BENCHMARK(FirstBuild)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NotificationRefresh)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return tovera::bench::runScreenBenchmarks(argc, argv, [] { countingMain.reset(); });
}
