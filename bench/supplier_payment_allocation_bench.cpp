// The record-payment figures while an amount is typed: 500 open bills and 500
// credit notes, all ticked, worked out again after each key stroke (the
// request is built only when Save is pressed). The goal is under 5 ms a key stroke.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <string>

#include "bench_main.h"
#include "features/accounting/suppliers/payment_figures.h"
#include "protocol/accounting/bills.h"
#include "protocol/accounting/payments.h"

namespace {

using namespace tovera;
using namespace tovera::accounting;

constexpr int kRows = 500;

PaymentDraft openBooks() {
    PaymentDraft draft;
    draft.supplierId = "sup-1";
    draft.moneyAccountId = "cash-1";
    draft.date = QStringLiteral("2026-06-30");
    for (int at = 0; at < kRows; ++at) {
        const std::string id = "bill-" + std::to_string(at);
        const int net = 100 + at * 7;
        const std::string total = std::to_string(net) + ".1400";
        draft.openBills.push_back(Bill::fromJson({{"id", id},
                                                  {"number", "BILL-" + std::to_string(at)},
                                                  {"status", "CONFIRMED"},
                                                  {"netTotal", std::to_string(net) + ".0000"},
                                                  {"total", total},
                                                  {"outstanding", total},
                                                  {"withholdingTypeSnapshot", at % 3 == 0 ? "SERVICES" : "SUPPLIES"}}));
        draft.billAmounts[id] = QString::number(net);
        const std::string note = "note-" + std::to_string(at);
        draft.notes.push_back(CreditNote::fromJson({{"id", note},
                                                    {"number", "CN-" + std::to_string(at)},
                                                    {"source", at % 2 == 0 ? "ADVANCE" : "RETURN"},
                                                    {"left", "5.0000"},
                                                    {"status", "OPEN"}}));
        draft.noteAmounts[note] = QStringLiteral("5");
    }
    return draft;
}

void recomputeOnEachKeyStroke(benchmark::State& state) {
    PaymentDraft draft = openBooks();
    const PaymentRules rules{{"0.01", "0.03", std::nullopt, "100.00"}, "SUPPLIES", QStringLiteral("EGP")};
    const QString typed = QStringLiteral("1234.56");
    int keys = 0;
    for (auto _ : state) {
        // One key stroke on the middle bill: its text grows by a character, then starts again.
        QString& field = draft.billAmounts["bill-250"];
        field = typed.left(keys % typed.size() + 1);
        const PaymentFigures figures = paymentFigures(draft, rules);
        benchmark::DoNotOptimize(figures.moneyLeaving);
        ++keys;
    }
    state.SetItemsProcessed(keys);
}

BENCHMARK(recomputeOnEachKeyStroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return tovera::bench::runBenchmarks(argc, argv);
}
