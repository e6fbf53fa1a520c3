// The accounting reports with their largest realistic answers, decoded and
// drawn at a wide window (the trial balance of 500 accounts, the margins of
// 5,000 products, the audit trail of 5,000 changes), aiming under 100 ms, and the same report turned
// into cards at a phone's width, aiming under 50 ms. The answers are given to
// the pages as a read would; nothing goes to the network.
#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "features/accounting/accounting_session_stub.h"
#include "features/accounting/reports/audit_trail_screen.h"
#include "features/accounting/reports/margins_screen.h"
#include "features/accounting/reports/trial_balance_screen.h"
#include "screen_bench_main.h"

namespace {

using namespace tovera;

std::string amount(int seed) { return std::to_string(seed * 37 % 100000) + "." + std::to_string(1000 + seed % 9000); }

// 500 accounts, each with its four figures.
Json trialBalanceOf500() {
    Json rows = Json::array();
    for (int at = 0; at < 500; ++at) {
        const std::string code = std::to_string(1000 + at);
        rows.push_back({{"accountId", "acc-" + code}, {"code", code}, {"name", "Account " + code}, {"nameAr", "حساب " + code},
                        {"type", at % 2 ? "ASSET" : "LIABILITY"}, {"opening", amount(at)}, {"debit", amount(at + 1)},
                        {"credit", amount(at + 2)}, {"closing", amount(at + 3)}});
    }
    return {{"rows", std::move(rows)},
            {"totals", {{"opening", "0.0000"}, {"debit", "1000.0000"}, {"credit", "1000.0000"}, {"closing", "0.0000"}}}};
}

// 5,000 products on one answer, with the check by category.
Json marginsOf5000() {
    Json items = Json::array();
    for (int at = 0; at < 5000; ++at) {
        items.push_back({{"name", "Product " + std::to_string(at)}, {"category", at % 2 ? "MEDICINE" : "SKINCARE"},
                         {"sold", std::to_string(at % 40 + 1)}, {"revenue", amount(at)}, {"cost", amount(at + 5)}, {"marginPct", "23.5"}});
    }
    return {{"groupBy", "product"}, {"page", 1}, {"pageSize", 5000}, {"totalCount", 5000}, {"items", std::move(items)},
            {"totals", {{"revenue", "1000.0000"}, {"cost", "700.0000"}, {"margin", "300.0000"}, {"marginPct", "30.0"}}}};
}

// 5,000 changes on one answer, each with its before and after values.
Json auditOf5000() {
    Json items = Json::array();
    for (int at = 0; at < 5000; ++at) {
        const std::string number = std::to_string(10000 + at);
        items.push_back({{"at", "2025-03-15T10:" + std::to_string(10 + at % 50) + ":00Z"}, {"user", {{"id", "u-" + std::to_string(at % 7)}}},
                         {"who", "Person " + std::to_string(at % 7)}, {"action", at % 2 ? "SUPPLIER_BILL_CONFIRMED" : "EXPENSE_CHANGED"},
                         {"targetType", at % 2 ? "SUPPLIER_BILL" : "EXPENSE"}, {"document", {{"number", "D-" + number}}},
                         {"before", {{"status", "DRAFT"}, {"total", amount(at)}, {"note", "Before " + number}}},
                         {"after", {{"status", "CONFIRMED"}, {"total", amount(at + 1)}, {"note", "After " + number}}}});
    }
    return {{"total", 5000}, {"page", 1}, {"pageSize", 5000}, {"items", std::move(items)}, {"basis", "Every change in the books."}};
}

struct ReportCase {
    std::function<accounting::FilteredReport*(const AccountingScope&)> screen;
    std::function<Json()> answer;
};

ReportCase trialBalance() {
    return {[](const AccountingScope& scope) { return new accounting::TrialBalanceScreen(scope, {}); }, trialBalanceOf500};
}

ReportCase margins() {
    return {[](const AccountingScope& scope) { return new accounting::MarginsScreen(scope, {}); }, marginsOf5000};
}

ReportCase auditTrail() {
    return {[](const AccountingScope& scope) { return new accounting::AuditTrailScreen(scope, {}); }, auditOf5000};
}

// Decodes the answer and lays its report out in a window `width` wide.
void drawReport(benchmark::State& state, const ReportCase& report) {
    test::OfflineWorkspace workspace(std::string("EG"), test::OfflineWorkspace::Rights::owner);
    const AccountingScope scope(workspace.workspace());
    std::unique_ptr<accounting::FilteredReport> screen(report.screen(scope));
    const Json answer = report.answer();
    const int width = static_cast<int>(state.range(0));
    QWidget window;
    window.resize(width, 900);
    window.show();
    QApplication::processEvents();
    state.SetLabel("goal: under 100 ms");
    for (auto _ : state) {
        std::unique_ptr<QWidget> view(screen->drawn(answer));
        view->setParent(&window);
        view->resize(width, view->sizeHint().height());
        view->show();
        QApplication::processEvents();
        QPixmap drawn = view->grab(QRect(0, 0, width, 900));
        benchmark::DoNotOptimize(drawn);
    }
}

// A wide report's window narrowed to a phone's width: the tables turn into cards.
void toCards(benchmark::State& state, const ReportCase& report) {
    test::OfflineWorkspace workspace(std::string("EG"), test::OfflineWorkspace::Rights::owner);
    const AccountingScope scope(workspace.workspace());
    std::unique_ptr<accounting::FilteredReport> screen(report.screen(scope));
    const Json answer = report.answer();
    QWidget window;
    window.resize(1280, 900);
    window.show();
    state.SetLabel("goal: under 50 ms");
    for (auto _ : state) {
        state.PauseTiming();
        window.resize(1280, 900);
        std::unique_ptr<QWidget> view(screen->drawn(answer));
        view->setParent(&window);
        view->resize(1280, 900);
        view->show();
        QApplication::processEvents();
        state.ResumeTiming();
        window.resize(420, 900);
        view->resize(420, 900);
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.get());
    }
}

BENCHMARK_CAPTURE(drawReport, trial_balance_500_accounts, trialBalance())->Arg(1280)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(toCards, trial_balance_500_accounts, trialBalance())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawReport, margins_5000_rows, margins())->Arg(1280)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(toCards, margins_5000_rows, margins())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawReport, audit_trail_5000_changes, auditTrail())->Arg(1280)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(toCards, audit_trail_5000_changes, auditTrail())->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovera::bench::runScreenBenchmarks(argc, argv); }
