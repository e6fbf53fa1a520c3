// The expenses list of a month drawn with its four key figures and its 200
// rows, aiming under 30 ms: the month as the service sends it is made into the
// page's tiles and table (or its cards below 640 wide), laid out, and its
// first window painted.
#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

#include "screen_bench_main.h"
#include "features/accounting/accounting_session_stub.h"
#include "features/accounting/expenses/expenses_screen.h"
#include "transport/human_cloud_client.h"

namespace {

using namespace tovera;

// Shared by the expenses and the session's only branch, so the rows belong to a branch the session
// knows.
constexpr char kBranch[] = "11111111-1111-4111-8111-111111111111";

ExpensesMonth fullMonth() {
    const char* statuses[] = {"POSTED", "POSTED", "WAITING_APPROVAL", "DRAFT", "DECLINED"};
    Json items = Json::array();
    // Statuses repeat every five rows, leaving 80 of the 200 POSTED and 40 in each other state.
    // Days stay within 01 to 28, padded to two digits: row 1 is EXP-1001, 113.2500, dated
    // 2026-03-02, and row 28 falls on 2026-03-01.
    for (int at = 1; at <= 200; ++at) {
        Json expense = {{"id", "exp-" + std::to_string(at)},
                        {"number", "EXP-" + std::to_string(1000 + at)},
                        {"branchId", kBranch},
                        {"category", {{"id", "cat-rent"}, {"name", "Rent"}, {"nameAr", "الإيجار"}, {"accountCode", "5110"}}},
                        {"amountNet", std::to_string(100 + at * 13) + ".2500"},
                        {"total", std::to_string(100 + at * 13) + ".2500"},
                        {"paidFrom", at % 2 == 0 ? "MONEY_ACCOUNT" : "PAY_LATER"},
                        {"moneyAccount", {{"id", "bank-1"}, {"name", "National Bank"}}},
                        {"supplier", {{"id", "sup-1"}, {"name", "Nile Pharma"}}},
                        {"note", "Paid for the branch this month"},
                        {"status", statuses[at % 5]},
                        {"date", "2026-03-" + std::string(at % 28 < 9 ? "0" : "") + std::to_string(at % 28 + 1)}};
        items.push_back(std::move(expense));
    }
    ExpensesMonth month;
    // The total exceeds the 200 items given, as in a month whose list goes on past its first page.
    month.month = ExpensePage::fromJson(Json{{"total", 250}, {"items", std::move(items)}});
    for (int at = 1; at <= 3; ++at) {
        month.templates.push_back(ExpenseTemplate::fromJson(Json{{"id", "tpl-" + std::to_string(at)}, {"status", "ACTIVE"}}));
    }
    return month;
}

void drawExpensesList(benchmark::State& state) {
    // Parsed once before drawing starts, then read by reference on each draw, so JSON parsing is
    // not part of what is drawn.
    const ExpensesMonth month = fullMonth();
    const int width = static_cast<int>(state.range(0));
    HumanCloudClient client("https://127.0.0.1:9");
    test::StubAccountingSession session(&client);
    // Signing in comes first because the workspace's AccountingHttp is built from the session's
    // login.
    session.signIn(test::sampleLogin(true));
    session.setBranches({test::sampleBranch(kBranch, "Downtown", "EG")});
    AccountingWorkspace workspace(session, AccountingHttp(client, session.login()));
    const AccountingScope scope(workspace);
    const AccountingLinks links{.navigate = [](const QString&) {}};
    state.SetLabel("goal: under 30 ms");
    // The body is built anew on each call from the same month, whose rows match the 2026-03
    // filter. Width 1280 gives the table, and 420, being under 640, the cards.
    tovera::bench::drawFirstPageEachTime(state, width, 900,
                                         [&] { return expensesListBody(scope, links, month, {.month = "2026-03"}, width < 640); });
}
BENCHMARK(drawExpensesList)->Arg(1280)->Arg(420)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovera::bench::runScreenBenchmarks(argc, argv); }
