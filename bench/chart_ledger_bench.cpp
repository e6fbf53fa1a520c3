// The chart of accounts of 2,024 accounts drawn from a new tree and searched a
// keystroke at a time, each aiming under 50 ms, and a ledger page of 50 lines
// drawn, aiming under 30 ms. The answers are handed to the pages' controllers
// as a load would; nothing goes to the network.
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/accounting/accounting_session_stub.h"
#include "features/accounting/journal/chart_controller.h"
#include "features/accounting/journal/chart_screen.h"
#include "features/accounting/journal/ledger_controller.h"
#include "features/accounting/journal/ledger_screen.h"
#include "protocol/accounting/ledger.h"
#include "screen_bench_main.h"

namespace {

using namespace tovera;

// Odd levels are debit accounts and even ones credit, so both sides occur in the tree. The id
// follows from the code, so codes must be unique.
Json account(const std::string& code, int level, Json children) {
    return {{"id", "id-" + code},   {"code", code},           {"name", "Account " + code}, {"nameAr", "حساب " + code},
            {"level", level},       {"normalSide", level % 2 ? "DEBIT" : "CREDIT"}, {"balance", "1250.5000"},
            {"children", std::move(children)}};
}

// 4 groups of 5, each of 10 accounts with 9 branch accounts under each.
std::vector<AccountNode> bigChart() {
    // 4 + 20 + 200 + 1,800 accounts make the 2,024. Each level is built from the inside out,
    // because an account takes its finished children.
    Json roots = Json::array();
    for (int a = 1; a <= 4; ++a) {
        Json second = Json::array();
        for (int b = 1; b <= 5; ++b) {
            Json third = Json::array();
            for (int c = 1; c <= 10; ++c) {
                // The last part always has two digits: a = 2, b = 3 gives 2304 for c = 4 and 2310
                // for c = 10. Its branch accounts run from 2310-001 to 2310-009.
                const std::string code = std::to_string(a) + std::to_string(b) + (c < 10 ? "0" : "") + std::to_string(c);
                Json fourth = Json::array();
                for (int d = 1; d <= 9; ++d) fourth.push_back(account(code + "-00" + std::to_string(d), 4, Json::array()));
                third.push_back(account(code, 3, std::move(fourth)));
            }
            second.push_back(account(std::to_string(a) + std::to_string(b), 2, std::move(third)));
        }
        roots.push_back(account(std::to_string(a), 1, std::move(second)));
    }
    return AccountNode::listFromJson({{"items", roots}});
}

// The page's own first load goes to no service: its failure is let in before the answers are handed over.
void settleOffline(const std::function<bool()>& failed) {
    // A turn handles events for up to 5 ms and returns sooner when none wait, so the loop ends
    // after about ten seconds at the latest, even if no failure came.
    for (int turn = 0; turn < 2000 && !failed(); ++turn) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The order of the members matters: the scope is made from the workspace and the screen from the
// scope, and they are destroyed the other way round.
struct ChartPage {
    test::OfflineWorkspace workspace{std::string("EG"), test::OfflineWorkspace::Rights::owner};
    AccountingScope scope{workspace.workspace()};
    ChartScreen screen{scope, AccountingLinks{.navigate = [](const QString&) {}}};

    ChartPage() {
        screen.resize(1280, 720);
        screen.show();
        // A failure that came in after show() could take the place of the chart being timed.
        settleOffline([this] { return screen.controller().failure().has_value(); });
    }
};

// Each time a new page, so the tree is laid out and drawn from nothing.
void BM_ChartDrawn(benchmark::State& state) {
    const std::vector<AccountNode> roots = bigChart();
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that the page can be destroyed while the clock is stopped; building
        // and tearing down stay out of the figure.
        auto page = std::make_unique<ChartPage>();
        state.ResumeTiming();
        page->screen.controller().show(roots);
        // Grabbing renders the whole screen into a pixmap, which forces the pending layout and
        // painting into the timed part without waiting for the window system.
        benchmark::DoNotOptimize(page->screen.grab());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChartDrawn)->Unit(benchmark::kMillisecond);

void BM_ChartSearchedAKeystrokeAtATime(benchmark::State& state) {
    ChartPage page;
    page.screen.controller().show(bigChart());
    auto* search = page.screen.findChild<QLineEdit*>(QStringLiteral("chart-search"));
    // Read as the start of a name with case ignored, "a" fits all 2,024 accounts, "account 2" 506,
    // "account 23" 101, and the last two the same ten: 2310 and its nine branch accounts. After
    // the seventh text the list starts over, so a pass may also widen the result.
    const QStringList typed{QStringLiteral("a"), QStringLiteral("ac"), QStringLiteral("acc"), QStringLiteral("account 2"),
                            QStringLiteral("account 23"), QStringLiteral("account 231"), QStringLiteral("account 2310")};
    int at = 0;
    for (auto _ : state) {
        search->setText(typed[at++ % typed.size()]);
        benchmark::DoNotOptimize(page.screen.grab());
    }
}
BENCHMARK(BM_ChartSearchedAKeystrokeAtATime)->Unit(benchmark::kMillisecond);

// Page 1 has the numbers 101 to 150 and page 2 201 to 250, so the two pages share no entry.
LedgerPage fullLedgerPage(int page) {
    Json lines = Json::array();
    for (int n = 1; n <= 50; ++n) {
        const std::string number = "JE-" + std::to_string(page * 100 + n);
        lines.push_back({{"entryId", "e" + number}, {"number", number}, {"entryDate", "2025-03-" + std::string(n % 28 < 9 ? "0" : "") + std::to_string(n % 28 + 1)},
                         {"sourceType", n % 3 ? "SALES_DAY" : "SUPPLIER_BILL"}, {"narration", "Line " + number},
                         {"contact", {{"name", "Nile Pharma"}}}, {"memo", "memo"}, {"debit", n % 2 ? "125.5000" : "0"},
                         {"credit", n % 2 ? "0" : "80.2500"}, {"balance", std::to_string(1000 + n * page) + ".0000"}});
    }
    // The totals agree with the lines: 25 odd ones of 125.5000 make 3137.5000 in debit, 25 even
    // ones of 80.2500 make 2006.2500 in credit. Change the amounts above and these must follow.
    return LedgerPage::fromJson({{"account", {{"code", "1101"}, {"name", "Cash"}}}, {"from", "2025-03-01"}, {"to", "2025-03-31"},
                                 {"opening", "1000.0000"}, {"closing", "5000.0000"}, {"totals", {{"debit", "3137.5000"}, {"credit", "2006.2500"}}},
                                 {"total", 500}, {"page", page}, {"pageSize", 50}, {"lines", lines}});
}

void BM_LedgerPageDrawn(benchmark::State& state) {
    test::OfflineWorkspace workspace{std::string("EG"), test::OfflineWorkspace::Rights::owner};
    LedgerScreen screen{AccountingScope(workspace.workspace()), AccountingLinks{.navigate = [](const QString&) {}},
                        LedgerRoute{"id-1101", true}};
    screen.resize(1280, 720);
    screen.show();
    settleOffline([&screen] { return screen.controller().failure().has_value(); });
    // Made before the loop and shown in turn, so each pass replaces all 50 lines and parsing the
    // answers is not timed.
    const LedgerPage pages[] = {fullLedgerPage(1), fullLedgerPage(2)};
    int at = 0;
    for (auto _ : state) {
        screen.controller().show(pages[at++ % 2]);
        benchmark::DoNotOptimize(screen.grab());
    }
}
BENCHMARK(BM_LedgerPageDrawn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovera::bench::runScreenBenchmarks(argc, argv); }
