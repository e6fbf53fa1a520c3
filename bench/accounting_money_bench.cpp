// Formatting accounting amounts for display: the goal is over 5 million a second.
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "features/accounting/common/money_text.h"

namespace {

// Wire amounts as a ledger answer carries them: four places, both signs, small and large.
QStringList wireAmounts() {
    QStringList amounts;
    for (int i = 0; i < 1024; ++i) {
        const qint64 units = (static_cast<qint64>(i) * 7919 * 104729) % 100000000000LL;
        const QString text = QString::number(units / 10000) + u'.' + QString::number(units % 10000).rightJustified(4, u'0');
        amounts << (i % 3 == 0 ? u'-' + text : text);
    }
    return amounts;
}

void formatAmounts(benchmark::State& state) {
    const QStringList amounts = wireAmounts();
    qsizetype at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tovera::accountingAmount(amounts[at]));
        at = (at + 1) % amounts.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void formatMoney(benchmark::State& state) {
    const QStringList amounts = wireAmounts();
    const QString currency = QStringLiteral("EGP");
    qsizetype at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tovera::accountingMoney(currency, amounts[at], at % 2 == 0));
        at = (at + 1) % amounts.size();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(formatAmounts);
BENCHMARK(formatMoney);

}  // namespace

int main(int argc, char** argv) { return tovera::bench::runBenchmarks(argc, argv); }
