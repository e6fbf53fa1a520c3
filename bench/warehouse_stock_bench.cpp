// The warehouse stock page's lines panel with 2,000 lines, drawn to its first
// page in sight (goal under 50 ms), and 5,000 starting-stock lines prepared as import rows (goal under
// 200 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "features/warehouse/cloud_warehouse.h"
#include "features/warehouse/warehouse_lines_panel.h"
#include "features/warehouse/warehouse_samples.h"
#include "screen_bench_main.h"
#include "ui/design/tovera_look.h"

namespace {

using namespace tovera;

std::vector<WarehouseLine> linesOf(int count) {
    std::vector<WarehouseLine> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        const std::string number = std::to_string(n);
        lines.push_back(test::sampleLine(std::to_string(n % 40 + 1), "12.5", n % 3 == 0 ? "1" : "10", n % 5 == 0 ? "2" : "0",
                                         "B-" + number));
    }
    return lines;
}

// Arg 1: the page opened for the first time, nothing of its rows measured yet;
// arg 0: the page built again after a change, as every added line builds it.
void linesPanelDrawn(benchmark::State& state) {
    const std::vector<WarehouseLine> lines = linesOf(2'000);
    state.SetLabel("goal: under 50 ms");
    const bool firstOpen = state.range(0) == 1;
    bench::drawFirstPageEachTime(
        state, 820, 900,
        [&lines] {
            return new WarehouseLinesPanel(
                {.lines = lines, .receiving = true, .currency = QStringLiteral("EGP"), .remove = [](std::size_t) {}, .save = [] {}});
        },
        [firstOpen] {
            // A change of look forgets every measured and drawn row.
            if (firstOpen) emit ToveraLook::instance().changed();
        });
    state.counters["lines"] = 2'000;
}
BENCHMARK(linesPanelDrawn)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void startingStockPrepared(benchmark::State& state) {
    const std::vector<WarehouseLine> lines = linesOf(5'000);
    for (auto _ : state) {
        std::vector<Json> rows;
        rows.reserve(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            rows.push_back(startingStockRow(lines[i], static_cast<std::int64_t>(i + 1),
                                            i % 2 == 0 ? std::optional<std::string>("a5000000-0000-4000-8000-000000000001")
                                                       : std::nullopt));
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetLabel("goal: under 200 ms");
    state.counters["lines"] = 5'000;
}
BENCHMARK(startingStockPrepared)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovera::bench::runScreenBenchmarks(argc, argv); }
