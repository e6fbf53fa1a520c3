// The bills tab with a page of 100 supplier bills drawn, aiming under 30 ms:
// the page as the service sends it is made into the pickers and the table
// (or its cards below 640 wide), laid out and painted.
#include <benchmark/benchmark.h>

#include "screen_bench_main.h"
#include "features/accounting/accounting_session_stub.h"
#include "features/accounting/suppliers/bills_tab.h"
#include "protocol/accounting/bills.h"
#include "transport/human_cloud_client.h"

namespace {

using namespace tovera;

// Builds 100 bills whose fields follow remainders of the row number, so statuses, suppliers, holds
// and overdue days are mixed down the page and each run draws the same rows. Bill 17, for example,
// is on hold, comes from RECEIPT and has status WAITING_APPROVAL.
BillPage fullPage() {
    const char* statuses[] = {"CONFIRMED", "PARTLY_PAID", "WAITING_APPROVAL", "PAID", "DRAFT"};
    const char* suppliers[] = {"Nile Pharma", "Delta Services", "Cairo Med", "Aswan Labs"};
    Json items = Json::array();
    for (int at = 1; at <= 100; ++at) {
        // Days stay within 01 to 28, valid in both May and June: bill 8 gives 09, bill 9 gives 10
        // without the added zero, and bill 28 wraps to 01.
        const std::string day = std::string(at % 28 < 9 ? "0" : "") + std::to_string(at % 28 + 1);
        Json bill = {{"id", "bill-" + std::to_string(at)},
                     {"number", "BILL-" + std::to_string(1000 + at)},
                     {"supplier", {{"id", "sup-" + std::to_string(at % 4)}, {"name", suppliers[at % 4]}}},
                     {"source", at % 3 == 0 ? "MANUAL" : "RECEIPT"},
                     {"billDate", "2026-05-" + day},
                     {"total", std::to_string(500 + at * 37) + ".2500"},
                     {"outstanding", std::to_string(at * 11) + ".2500"},
                     {"paid", "120.0000"},
                     {"status", statuses[at % 5]},
                     {"onHold", at % 17 == 0},
                     {"holdReason", "Prices to check with the supplier"},
                     {"overdueDays", at % 7 == 0 ? 12 : 0}};
        // Odd bills go without an invoice number and every fifth without a due date, so rows with
        // absent fields are in the page too.
        if (at % 2 == 0) bill["invoiceNumber"] = "INV-" + std::to_string(77000 + at);
        if (at % 5 != 0) bill["dueDate"] = "2026-06-" + day;
        items.push_back(std::move(bill));
    }
    // The total is larger than the items sent, as for one page of a longer list.
    return BillPage::fromJson(Json{{"total", 340}, {"items", std::move(items)}});
}

void drawBillsTab(benchmark::State& state) {
    const BillPage page = fullPage();
    const int width = static_cast<int>(state.range(0));
    HumanCloudClient client("https://127.0.0.1:9");
    test::StubAccountingSession session(&client);
    session.signIn(test::sampleLogin(true));
    AccountingWorkspace workspace(session, AccountingHttp(client, session.login()));
    const AccountingScope scope(workspace);
    const AccountingLinks links{.navigate = [](const QString&) {}};
    // The page is decoded once above, while each call here builds a new body: 1280 passes false
    // for narrow, 420 passes true.
    tovera::bench::drawEachTime(state, width, [&] { return billsTabBody(scope, links, page, {}, width < 640); });
}
BENCHMARK(drawBillsTab)->Arg(1280)->Arg(420)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tovera::bench::runScreenBenchmarks(argc, argv); }
