// The profitability report view built and laid out for a report of 5,000
// products and 365 periods, wide and narrow, aiming under 50 ms: the table
// makes only the first 50 rows and the chart only reads the periods.
#include <QApplication>

#include <benchmark/benchmark.h>

#include "screen_bench_main.h"
#include "features/reports/views/profitability_report_view.h"
#include "support/report_answers.h"

namespace {

using namespace tovera;
namespace answers = tovera::test::report_answers;

ProfitabilityReport bigReport() {
    Json series = Json::array();
    for (int day = 0; day < 365; ++day) {
        series.push_back(answers::profitPoint("2024-" + std::to_string(1 + day / 31 % 12) + "-01", 1000 + day,
                                              day % 7 == 0 ? -50 : 400 + day, day % 7 == 0 ? "-5" : "28.5"));
    }
    Json products = Json::array();
    for (int i = 0; i < 5000; ++i) {
        products.push_back(answers::profitProduct("Product " + std::to_string(i), 10000 + i, 1400, 6000,
                                                  i % 3 == 0 ? nullptr : "2.5"));
    }
    return ProfitabilityReport::fromJson(answers::profitability(std::move(series), std::move(products)));
}

void profitabilityView(benchmark::State& state) {
    const ProfitabilityReport report = bigReport();
    const int width = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ProfitabilityReportView view(report);
        view.resize(width, 2000);
        view.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.table());
    }
}

}  // namespace

BENCHMARK(profitabilityView)->Arg(1280)->Arg(480)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::runScreenBenchmarks(argc, argv); }
