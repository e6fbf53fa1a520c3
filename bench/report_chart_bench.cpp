// A report line chart of 365 points (a year of days), with one and with three
// series, painted at 1,200 by 260 px with its axis, labels and a selected
// point; the aim is under 16 ms a paint.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <cmath>

#include "screen_bench_main.h"
#include "features/reports/report_line_chart.h"

namespace {

using namespace tovera;

void yearChart(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    std::vector<QString> labels;
    for (int day = 0; day < 365; ++day) labels.push_back(QString::number(day % 28 + 1) + QStringLiteral(" Mar"));
    std::vector<ChartSeries> series;
    for (int line = 0; line < lines; ++line) {
        ChartSeries one{.color = QColor::fromHsv(line * 90, 200, 200), .name = QStringLiteral("Branch")};
        for (int day = 0; day < 365; ++day) one.values.push_back(20000 + 9000 * std::sin(day / 9.0 + line) + day * 30);
        series.push_back(std::move(one));
    }
    ReportLineChart chart(series, labels, [](double value) { return QString::number(value, 'f', 2); });
    chart.resize(1200, ReportLineChart::chartHeight);
    // A point is selected, as under the mouse: its guide, rings and card are painted too.
    const QPointF at(chart.painter().x(200, chart.size()), 100);
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &move);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

BENCHMARK(yearChart)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tovera::bench::runScreenBenchmarks(argc, argv); }
