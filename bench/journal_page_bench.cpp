// A journal page of 50 entries drawn, aiming under 30 ms: the entries as the
// service sends them are made into the page's table (or its cards below 600
// wide), laid out and painted at the width measured.
#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

#include "screen_bench_main.h"
#include "features/accounting/journal/journal_screen.h"
#include "protocol/accounting/ledger.h"

namespace {

using namespace tovera;

JournalPage fullPage() {
    Json items = Json::array();
    for (int at = 1; at <= 50; ++at) {
        Json entry = {{"id", "e" + std::to_string(at)},
                      {"number", "JE-" + std::to_string(10000 + at)},
                      {"entryDate", "2025-03-" + std::string(at % 28 < 9 ? "0" : "") + std::to_string(at % 28 + 1)},
                      {"sourceType", at % 3 == 0 ? "SALES_DAY" : at % 3 == 1 ? "SUPPLIER_BILL" : "MANUAL"},
                      {"status", "POSTED"},
                      {"totalDebit", std::to_string(1000 + at * 37) + ".5000"}};
        if (at % 3 == 1) {
            entry["sourceRef"] = "BILL-" + std::to_string(at);
            entry["referenceDate"] = "2025-02-27";
        }
        if (at % 3 == 2) entry["narration"] = "Rent and services of the branch for the month, paid in cash";
        items.push_back(std::move(entry));
    }
    return JournalPage::fromJson(Json{{"total", 120}, {"items", std::move(items)}});
}

void drawJournalPage(benchmark::State& state) {
    const JournalPage page = fullPage();
    const int width = static_cast<int>(state.range(0));
    tovera::bench::drawEachTime(state, width, [&page, width] {
        return journalEntriesView(page, QStringLiteral("EGP"), QStringLiteral("Mar 2025"), width < 600, [](const std::string&) {});
    });
}
BENCHMARK(drawJournalPage)->Arg(1280)->Arg(420)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovera::bench::runScreenBenchmarks(argc, argv); }
