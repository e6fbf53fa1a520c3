/*
 * Takes an owner's or staff member's action on a freshly seeded pharmacy and checks that the pages
 * and reports showing its effect agree to the last unit. Most tests build an `OwnersBooks`, read
 * figures through the service, act by request, then read again: differences show what the action
 * moved, and absolute comparisons show that two pages hold one balance. State lives in that
 * object, so a case starts from the seed and cannot see what another case posted. The \"before\"
 * reading has to come ahead of the action. Amounts are compared as whole numbers of
 * ten-thousandths, so no rounding can hide a difference.
 */
#include <QDate>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <string>
#include <tuple>

#include "protocol/accounting/withholding.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "support/fake_accounting_service.h"
#include "support/fake_human_service.h"
#include "support/run_task.h"
#include "support/seeded_back_office.h"
#include "support/seeded_books.h"
#include "support/seeded_main_database.h"
#include "support/seeded_pharmacy.h"
#include "support/untimed_transport_clock.h"
#include "transport/human_cloud_client.h"
#include "tools/owners_books.h"

namespace tovera::test {
namespace {

// The owner books 70.00 of purchase VAT paid from the drawer on `day`, by hand.
void postPurchaseVat(OwnersBooks& books, const std::string& day) {
    // The two lines carry the same amount, so the entry balances: 70.00 is debited to 1160 and
    // credited to 1110. The request id is fixed, so a test calls this once on a given set of
    // books. `day` decides which month's VAT return and trial balance the entry falls in.
    books.accounting("POST", "/journal/manual",
                     {{"requestId", "r-1"},
                      {"date", day},
                      {"narration", "VAT on a cash purchase"},
                      {"lines", Json::array({{{"accountCode", "1160"}, {"debit", "70.00"}},
                                             {{"accountCode", "1110"}, {"credit", "70.00"}}})}});
}

// A business day of the counter that closed today: two boxes of a shelf product for 250.00.
SalesDay counterDay(const OwnersBooks& books) {
    // The day's total and its single product line both say 250.0000, so the day agrees with its
    // lines. The day is taken from the books' own today, which keeps the sale inside the month the
    // tests read. How much was paid by card is not part of the day; the caller gives it to
    // `postClosedDay`.
    return {books.today(), "250.0000", 1, 2, {{pharmacyShelf().front().name, 2, "250.0000"}}};
}

// One thing the owner does, and what it must move: the month's net profit, the bank, and one
// account in the chart (its balance on its own side) and in the month's trial balance (debit − credit).
struct OwnerAction {
    // Shown in the trace with the date, so a failure among the many combinations tells which
    // action and which day it belongs to.
    const char* name;
    // Run once on its own books, between the two readings. The requests go through `accounting` or
    // `ask`, which fail the test on an answer that is not 2xx, so a refused action is reported
    // where it happens and not just as figures that did not move.
    std::function<void(OwnersBooks&)> act;
    // The code handed to `read`, which picks this account out of the chart and the trial balance.
    // Its counterpart in the entry is covered by the bank figure or by the check that debit equals
    // credit.
    const char* account;
    // The expected change, not the resulting figure, and so are the amounts below. Written as text
    // and turned into units by `amountUnits`, so \"120.5\" and \"120.50\" mean the same amount.
    const char* profit;
    const char* bank;
    // The chart's balance runs on from the start of the books while the trial figure covers the
    // month alone. The two differ when an entry is dated in an earlier month: the bank's charge
    // moves the chart by 15 and the month's trial balance by 0.
    const char* chart;
    const char* trial;
};

// Each action is tried on two dates with new books for both, so the cases may reuse the request id
// \"r-1\" and do not depend on their order. A new action needs one row here with the amounts it
// should move; the checks in the loop are the same for all of them.
TEST(SeededBooksActionsTest, WhatTheOwnerDoesShowsOnTheHomeTheReportsTheChartAndTheBanks) {
    for (const OwnerAction& action : {
             OwnerAction{"the waiting rent is approved",
                         [](OwnersBooks& books) { books.accounting("POST", "/expenses/exp-1/approve", Json::object()); }, "6110",
                         "-4500", "-4500", "4500", "4500"},
             OwnerAction{"a manual entry is posted",
                         [](OwnersBooks& books) {
                             books.accounting("POST", "/journal/manual",
                                              {{"requestId", "r-1"},
                                               {"date", books.today()},
                                               {"narration", "Cleaning paid from the bank"},
                                               {"lines", Json::array({{{"accountCode", "6110"}, {"debit", "120.50"}},
                                                                      {{"accountCode", "1120"}, {"credit", "120.50"}}})}});
                         },
                         "6110", "-120.5", "-120.5", "120.5", "120.5"},
             // The statement's charge is dated on its last day, in the month before.
             OwnerAction{"the bank's charge is booked from its statement",
                         [](OwnersBooks& books) {
                             // Booking the statement line takes no date from the caller. The entry
                             // lands on the statement's last day, which is why the row expects no
                             // change in this month's profit or trial balance although the bank
                             // and the chart both move by 15.
                             books.accounting("POST", "/bank-statements/s1/bank-only", {{"statementLineId", "l3"}, {"accountCode", "6150"}});
                         },
                         "6150", "0", "-15", "15", "0"},
             OwnerAction{"money goes from the bank to the drawer",
                         [](OwnersBooks& books) {
                             // Both sides are money accounts, so profit stays at 0. The bank falls
                             // by 1000 and the row follows the drawer's account 1110, which rises
                             // by the same 1000 in the chart and in the month.
                             books.accounting("POST", "/money-moves",
                                              {{"kind", "TRANSFER"}, {"date", books.today()}, {"amount", "1000.00"},
                                               {"fromAccountId", "bank-1"}, {"toAccountId", "drawer-1"}});
                         },
                         "1110", "0", "-1000", "1000", "1000"},
             // The company pays part of its claim, withholds tax on it and refuses a part, which the books write off.
             OwnerAction{"an insurance company pays into the bank", [](OwnersBooks& books) { books.payCompany(); }, "1130",
                         "-50", "500", "-560", "-560"},
             // What is still open of the claim is written off as rejected.
             OwnerAction{"the sent claim is closed", [](OwnersBooks& books) { books.closeClaim(); }, "1130", "-760", "0",
                         "-760", "-760"},
             // 250.00 sold at the 30% margin, 100.00 of it by card.
             OwnerAction{"a closed business day's counter sales are posted",
                         [](OwnersBooks& books) { books.office().postClosedDay(counterDay(books), amountUnits("100")); }, "1110",
                         "75", "100", "150", "150"},
         }) {
        // In the middle of a month, and on a month's first day.
        for (const QDate& today : {QDate(2026, 6, 17), QDate(2026, 7, 1)}) {
            // On the first of July the month holds a single day, so a report that took its month
            // from the wrong end or left out its first day would show here and could pass in
            // mid-June.
            SCOPED_TRACE(std::string(action.name) + " on " + today.toString(Qt::ISODate).toStdString());
            OwnersBooks books(today);
            // Taken from the same object the action runs on. The seed already holds sales and
            // expenses, so absolute figures would tie the rows to the seed's contents, while
            // differences do not.
            const OwnersBooks::Figures before = books.read(action.account);
            action.act(books);
            const OwnersBooks::Figures after = books.read(action.account);
            // For the insurance payment the change is -50: the refused part is a loss, while the
            // 500 received and the 10 withheld merely turn the receivable into other balances. The
            // receivable itself falls by 500 + 10 + 50 = 560.
            EXPECT_EQ(after.homeNet - before.homeNet, amountUnits(action.profit));
            // Compared as absolute figures, since the home and the income statement must show the
            // same profit for the month and not just move alike. The same holds for the bank on
            // the home and on the banks page below.
            EXPECT_EQ(after.statementNet, after.homeNet);
            EXPECT_EQ(after.homeBank - before.homeBank, amountUnits(action.bank));
            EXPECT_EQ(after.banksPage, after.homeBank);
            EXPECT_EQ(after.chart - before.chart, amountUnits(action.chart));
            // For the posted business day the drawer gets 250 - 100 by card = 150, the bank gets
            // the 100, and the profit is 30% of 250 = 75, leaving 175 as the cost of what was
            // sold.
            EXPECT_EQ(after.trial - before.trial, amountUnits(action.trial));
            // An action that posted twice, or split its effect over two entries, could still move
            // the right amounts; the count catches that. `read` takes the journal's total and not
            // the rows on the page, so the page size does not limit it.
            EXPECT_EQ(after.entries, before.entries + 1) << "one entry, in the one journal";
            EXPECT_EQ(after.balanceDifference, "0.0000");
            EXPECT_TRUE(after.trialBalanced);
        }
    }
}

// One thing the owner does and how the tax and operational reports of the month follow the books:
// the change it records in the audit trail, and what it moves in the drawer and in purchase VAT.
struct OwnerChange {
    // Used in the trace together with the date, as in the table of the test above.
    const char* name;
    std::function<void(OwnersBooks&)> act;
    // The audit row's action, which follows from the kind of document and not from the accounts
    // moved: a customer's payment, a claim's close and a manual entry are all ENTRY_POSTED on a
    // JOURNAL_ENTRY, while a money move or a supplier's payment has a name of its own.
    const char* action;
    const char* targetType;
    // The change in the sum of the drawer days' parts from the start of the books to today,
    // negative when cash leaves. \"0\" states that the action must not touch the drawer, which is
    // checked just as strictly as a movement.
    const char* drawer;
    // Also decides how many entries the VAT return should gain: the check in the loop compares
    // this text with \"0\", so an action without VAT has to be written exactly as \"0\", not
    // \"0.00\".
    const char* vat;
};

// The reports are built from the same books in different ways, so besides the expected movement
// the test compares them with the ledger: the drawer's days with account 1110 and the return's
// deductible VAT with account 1160. These comparisons use absolute figures, so they cover the
// seed's own entries as well as the new one.
TEST(SeededBooksActionsTest, WhatTheOwnerDoesShowsInTheAuditTrailTheCashDrawerAndTheVatReturnAsInTheBooks) {
    for (const OwnerChange& change : {
             OwnerChange{"a manual entry of purchase VAT paid from the drawer",
                         [](OwnersBooks& books) { postPurchaseVat(books, books.today()); }, "ENTRY_POSTED", "JOURNAL_ENTRY",
                         "-70", "70"},
             OwnerChange{"the waiting rent is approved",
                         [](OwnersBooks& books) { books.accounting("POST", "/expenses/exp-1/approve", Json::object()); },
                         "EXPENSE_POSTED", "EXPENSE", "0", "0"},
             OwnerChange{"the bank's charge is booked from its statement",
                         [](OwnersBooks& books) {
                             // This charge is dated in the month before, yet the audit trail of
                             // the current month must gain a row: the trail goes by when the
                             // change was made, and the entry's date plays no part in it.
                             books.accounting("POST", "/bank-statements/s1/bank-only", {{"statementLineId", "l3"}, {"accountCode", "6150"}});
                         },
                         "STATEMENT_BANK_ONLY_POSTED", "BANK_STATEMENT", "0", "0"},
             OwnerChange{"money goes from the bank to the drawer",
                         [](OwnersBooks& books) {
                             books.accounting("POST", "/money-moves",
                                              {{"kind", "TRANSFER"}, {"date", books.today()}, {"amount", "1000.00"},
                                               {"fromAccountId", "bank-1"}, {"toAccountId", "drawer-1"}});
                         },
                         "MONEY_MOVE_POSTED", "MONEY_MOVE", "1000", "0"},
             OwnerChange{"a supplier's bill is paid from the drawer",
                         [](OwnersBooks& books) {
                             // The last bill of the seeded supplier books is paid in part or in
                             // full with 800.00. The bill is read just to fill in the request,
                             // where the supplier has to be the bill's own, so both ids come from
                             // the same record.
                             const Json& bill = books.office().supplierBooks().bills.back();
                             books.accounting("POST", "/payments",
                                              {{"supplierId", bill["supplier"]["id"]}, {"date", books.today()},
                                               {"moneyAccountId", "drawer-1"},
                                               {"allocations", Json::array({{{"billId", bill["id"]}, {"amount", "800.00"}}})}});
                         },
                         "SUPPLIER_PAYMENT_POSTED", "SUPPLIER_PAYMENT", "-800", "0"},
             OwnerChange{"a customer pays into the drawer", [](OwnersBooks& books) { books.payCustomer(); }, "ENTRY_POSTED",
                         "JOURNAL_ENTRY", "300", "0"},
             OwnerChange{"the sent claim is closed", [](OwnersBooks& books) { books.closeClaim(); }, "ENTRY_POSTED",
                         "JOURNAL_ENTRY", "0", "0"},
         }) {
        // The same two dates as in the test above. On the first of July the audit and VAT figures
        // cover one day, while the drawer's figures still run from the start of the books.
        for (const QDate& today : {QDate(2026, 6, 17), QDate(2026, 7, 1)}) {
            SCOPED_TRACE(std::string(change.name) + " on " + today.toString(Qt::ISODate).toStdString());
            OwnersBooks books(today);
            // `reports` sends just GET requests, so taking the reading does not itself add a
            // change to the trail that is counted below.
            const OwnersBooks::ReportFigures before = books.reports();
            change.act(books);
            const OwnersBooks::ReportFigures after = books.reports();
            EXPECT_EQ(after.changes, before.changes + 1);
            // `newest` is the first row of the trail, which lists the latest change first. When
            // the trail is empty it is null, but the count above must then have failed already.
            EXPECT_EQ(after.newest.value("action", ""), change.action);
            EXPECT_EQ(after.newest.value("targetType", ""), change.targetType);
            EXPECT_EQ(after.newest.value("who", ""), "Amal") << "the owner made it";
            // The time of the change starts with the ISO date, so a prefix check is enough to tie
            // it to the books' own today and leaves the hour open. A service that used the
            // machine's clock would fail here.
            EXPECT_TRUE(after.newest.value("at", "").starts_with(books.today())) << after.newest.dump();
            EXPECT_EQ(after.drawerMoved - before.drawerMoved, amountUnits(change.drawer));
            // One side adds up the six parts of each drawer day, the other is debit less credit of
            // 1110 over the same period. A movement that fell into none of the parts would leave
            // the two apart, even if the action under test did not cause it.
            EXPECT_EQ(after.drawerMoved, after.trialDrawer) << "the drawer's days are its entries";
            // `reports` overwrites this figure day by day, so it holds the end of the last day
            // listed. The days therefore have to come in date order for it to match the chart's
            // balance.
            EXPECT_EQ(after.drawerAtEnd, after.chartDrawer);
            EXPECT_EQ(after.vatInput - before.vatInput, amountUnits(change.vat));
            // Wrapping \"0\" in a `std::string` makes this compare the text; two `const char*`
            // would be compared by address. An action that moves 1160 must add exactly one entry
            // to the return's list, and any other action none.
            EXPECT_EQ(after.vatInputEntries - before.vatInputEntries, change.vat == std::string("0") ? 0U : 1U);
            EXPECT_EQ(after.vatInput, after.trialVat) << "the return's deductible VAT is 1160's month";
            EXPECT_EQ(after.withholdingDifference, "0.0000");
        }
    }
}

// What the seed holds of the reports that are not statements, and nothing more.
TEST(SeededBooksActionsTest, TheSeedsTaxAndOperationalReportsHoldWhatItsBooksHoldAndNothingElse) {
    // Nothing is posted in this test, so it describes the seed itself. When the seed gains a
    // write-off, a shift count, a second claim or a bill with VAT, the matching block here has to
    // change with it.
    OwnersBooks books;
    SeededBackOffice& office = books.office();
    const std::string whole = "?from=" + office.accountingStart().toString(Qt::ISODate).toStdString() + "&to=" + books.today();
    // Finds a balance by account code among the children of the chart's roots.
    const auto chart = [&books](const char* code) {
        Json accounts = books.accounting("GET", "/accounts");
        for (const Json& root : accounts["items"]) {
            for (const Json& account : root["children"]) {
                if (account["code"] == code) return answerUnits(account["balance"]);
            }
        }
        // Returned when the code is not in the chart. It cannot pass for a real match below, since
        // the books' figure has to equal a stock value that is above zero.
        return BigInteger(-1);
    };

    // Nothing was written off.
    Json writeOffs = books.accounting("GET", "/reports/write-offs" + whole);
    EXPECT_TRUE(writeOffs["rows"].empty());
    // The parts are checked along with the total, so that two parts cancelling each other out
    // would not go unnoticed.
    for (const char* figure : {"expired", "damaged", "returnedPacks", "count", "other", "total"}) {
        EXPECT_EQ(writeOffs["totals"][figure], "0.0000") << figure;
    }
    EXPECT_EQ(writeOffs["ledgerCheck"]["difference"], "0.0000");

    // No shift was counted: each sales day's cash is a day without a count, and another branch has no drawer here.
    Json drawer = books.accounting("GET", "/reports/cash-drawer" + whole);
    EXPECT_TRUE(drawer["shifts"].empty());
    // The count must match before the amounts are compared: one uncounted day for each seeded
    // sales day. The sums below then show that no cash sale is missing from either list.
    ASSERT_EQ(drawer["noCount"].size(), office.salesDays().size());
    BigInteger uncounted = 0;
    for (Json& day : drawer["noCount"]) uncounted += answerUnits(day["cashSales"]);
    BigInteger cashSales = 0;
    for (Json& day : drawer["days"]) cashSales += answerUnits(day["cashSales"]);
    EXPECT_EQ(uncounted, cashSales);
    // Without this, two empty or all-zero lists would satisfy the equality above and prove
    // nothing.
    EXPECT_GT(cashSales, 0);
    // `whole` already carries the start and end, so the branch is simply added to the query. The
    // filter must narrow the report to nothing for an unknown branch and not fall back to the
    // whole pharmacy.
    Json elsewhere = books.accounting("GET", "/reports/cash-drawer" + whole + "&branchId=another");
    EXPECT_TRUE(elsewhere["days"].empty());
    EXPECT_TRUE(elsewhere["noCount"].empty());

    // The one sent claim is open as the company owes it, expected its payment days after it was sent.
    Json claims = books.accounting("GET", "/reports/insurance-claims" + whole);
    // Stops the test when the report is empty, because the next line takes the first row. The
    // checks with ASSERT in front of an index elsewhere do the same.
    ASSERT_EQ(claims["rows"].size(), 1U);
    // Bound without const, so a member the row lacks reads as null and fails its comparison. On a
    // const value, `[]` needs the member to exist.
    Json& company = claims["rows"][0];
    EXPECT_EQ(company["claimed"], "760.0000");
    EXPECT_EQ(company["received"], "0.0000");
    EXPECT_EQ(company["open"], "760.0000");
    // The expected date is worked out from the second seeded sales day plus 45 days, and not
    // written as a fixed date, so it follows the seed when its days move with today.
    EXPECT_EQ(company["expectedBy"], QDate::fromString(QString::fromStdString(office.salesDays().at(1).day), Qt::ISODate)
                                         .addDays(45).toString(Qt::ISODate).toStdString());
    Json aged = books.accounting("GET", "/reports/aged-receivables");
    for (const Json& row : aged["rows"]) {
        if (row["kind"] == "Insurance") {
            // The receivables row is compared with the claims report's open total. They can agree
            // because the seed has one claim; a second company would need the rows added up first.
            EXPECT_EQ(answerUnits(row["balance"]), answerUnits(claims["totals"]["open"]));
        }
    }

    // The lots on hand at their cost are what the inventory account holds; a day before today has no difference.
    Json stock = books.accounting("GET", "/reports/inventory-vs-books");
    ASSERT_EQ(stock["branches"].size(), 1U);
    Json& branch = stock["branches"][0];
    // Three figures are tied together: the stock report's books side equals account 1200, and it
    // also equals the lots at cost. The check above zero between them rules out agreement on an
    // empty stock.
    EXPECT_EQ(answerUnits(branch["books"]), chart("1200"));
    EXPECT_GT(answerUnits(branch["stock"]), 0);
    EXPECT_EQ(branch["books"], branch["stock"]);
    EXPECT_EQ(branch["difference"], "0.0000");
    EXPECT_EQ(stock["openingPosted"], true);
    const std::string yesterday = QDate::fromString(QString::fromStdString(books.today()), Qt::ISODate).addDays(-1).toString(Qt::ISODate).toStdString();
    // For a past day the member is absent altogether, not zero. A zero would claim that stock and
    // books had been compared on that day.
    EXPECT_FALSE(books.accounting("GET", "/reports/inventory-vs-books?asOf=" + yesterday)["branches"][0].contains("difference"));

    // Not VAT-registered: nothing is due, and no supplier's bill carried VAT to deduct.
    Json vat = books.accounting("GET", "/reports/vat-return?month=2026-06-01");
    EXPECT_EQ(vat["registered"], false);
    // Being unregistered shows as a zero amount together with no `due` member at all, and the two
    // are checked separately, since a due date on a zero return would still ask the owner for
    // something.
    EXPECT_EQ(vat["netDue"]["amount"], "0.0000");
    EXPECT_FALSE(vat.contains("due"));
    EXPECT_EQ(vat["input"]["deductibleBills"]["count"], 0);
    EXPECT_EQ(vat["input"]["deductibleBills"]["vat"], "0.0000");
    EXPECT_EQ(vat["input"]["ledger1160"], "0.0000");
    for (const Json& bill : office.supplierBooks().bills) EXPECT_EQ(answerUnits(bill["vatTotal"]), 0) << bill["invoiceNumber"];
    EXPECT_TRUE(vat["output"]["byRate"].empty()) << "no sale carried a tax";
    // With no taxed sale, the whole of June's sales must appear under the part without VAT. The
    // other side is asked from the books directly and not through a request, so a mistake in the
    // report cannot appear on both sides.
    EXPECT_EQ(answerUnits(vat["output"]["noVat"]["net"]), office.books().sales("2026-06-01", "2026-06-30"));

    // Nothing was withheld from a supplier.
    Json withholding = books.accounting("GET", "/reports/withholding" + whole);
    EXPECT_TRUE(withholding["rows"].empty());
    EXPECT_EQ(withholding["totals"]["withheld"], "0.0000");
    EXPECT_EQ(withholding["ledgerCheck"]["difference"], "0.0000");

    // Every entry is a change: the sales days by the system, the rest by the owner.
    const std::string ever = "?from=2000-01-01&to=" + books.today() + "&pageSize=500";
    Json audit = books.accounting("GET", "/audit" + ever);
    // Holds because each journal entry gives one row in the trail. The period begins in 2000, long
    // before the books, so that no entry is cut off by its date.
    EXPECT_EQ(audit["total"], office.books().journalEntries().size());
    const std::string owner = office.humans().account(FakeHumanService::kOwnerName)->id;
    Json owners = books.accounting("GET", "/audit" + ever + "&userId=" + owner);
    std::size_t bySystem = 0;
    // A row the system made has no `user` member. The count walks the rows on the page, so it is
    // complete just as long as the seed stays within the 500 rows asked for.
    for (const Json& row : audit["items"]) bySystem += row.contains("user") ? 0 : 1;
    EXPECT_GE(bySystem, office.salesDays().size());
    // What the system did not make must all belong to the owner. A third maker in the seed would
    // make the owner's total too small and fail here.
    EXPECT_EQ(owners["total"].get<std::size_t>(), audit["total"].get<std::size_t>() - bySystem);
    for (Json& row : owners["items"]) EXPECT_EQ(row["user"]["id"], owner);
    EXPECT_EQ(books.accounting("GET", "/audit" + ever + "&targetType=SUPPLIER_BILL")["total"], office.supplierBooks().bills.size());
    // The query already holds pageSize=500, and the later pageSize=10 is the one that has to
    // count. Page one is then rows 0 to 9, so page two begins at row 10 of the full list, as the
    // last check expects.
    Json second = books.accounting("GET", "/audit" + ever + "&page=2&pageSize=10");
    ASSERT_EQ(second["items"].size(), 10U);
    EXPECT_EQ(second["items"][0], audit["items"][10]);
}

// Follows a single posted day through three reports. Of 250 sold, 100 went to the card, so the
// drawer gets 150; the margin report gains the full 250; and the stock falls by the cost, 250 less
// 30% = 175.
TEST(SeededBooksActionsTest, AClosedBusinessDaysSalesShowInTheDrawersLedgerAndTheMarginsAndLeaveTheStockAtTheBooks) {
    OwnersBooks books;
    const std::string month = "?from=" + books.office().accountingStart().toString(Qt::ISODate).toStdString() + "&to=" + books.today();
    // Asks the drawer's ledger for today alone, so the line count and the last line concern the
    // posted day and not earlier sales days.
    const auto drawer = [&books] {
        return books.accounting("GET", "/reports/ledger?from=" + books.today() + "&to=" + books.today() +
                                           "&accountId=acc-1110&includeSubAccounts=false&page=1&pageSize=50");
    };
    // The lambda returns by value, so the branch is copied out of the answer before the answer
    // goes away. Each call sends a new request, which is what lets the same lambda serve before
    // and after the post.
    const auto stock = [&books] { return books.accounting("GET", "/reports/inventory-vs-books")["branches"][0]; };
    const auto revenue = [&books, &month] {
        return answerUnits(books.accounting("GET", "/reports/margins" + month + "&groupBy=product")["totals"]["revenue"]);
    };
    // All three readings must be taken ahead of `postClosedDay`, as the checks below measure what
    // it changed.
    const BigInteger stockBefore = answerUnits(stock()["stock"]);
    const BigInteger soldBefore = revenue();
    const Json drawerBefore = drawer();

    books.office().postClosedDay(counterDay(books), amountUnits("100"));
    const Json after = drawer();
    EXPECT_EQ(after["total"], drawerBefore["total"].get<std::size_t>() + 1);
    EXPECT_EQ(answerUnits(after["closing"]) - answerUnits(drawerBefore["closing"]), amountUnits("150")) << "the day's cash";
    const Json line = after["lines"].back();
    EXPECT_EQ(line["sourceType"], "SALES_DAY");
    EXPECT_EQ(line["entryDate"], books.today());
    EXPECT_EQ(revenue() - soldBefore, amountUnits("250"));
    EXPECT_EQ(stockBefore - answerUnits(stock()["stock"]), amountUnits("175")) << "the lots sold from at their cost";
    // The stock fell by 175 above, and this shows that the inventory account fell by the same
    // amount. If the sale took the lots but not their cost in the books, the difference would be
    // 175 and not zero.
    EXPECT_EQ(stock()["difference"], "0.0000");
}

// Registered from a month on, the return of that month is due: output VAT less the deductible VAT the books hold.
TEST(SeededBooksActionsTest, OnceTheOwnerRegistersForVatTheMonthsReturnIsDueFromTheBooks) {
    OwnersBooks books;
    // Registering changes how existing months are read: June, where `vatSince` falls, becomes
    // registered, and May stays as it was. The two returns below are asked after the same change.
    books.accounting("PATCH", "/settings", {{"vatRegistered", true}, {"vatNumber", "100-200-300"}, {"vatSince", "2026-06-01"}});
    postPurchaseVat(books, books.today());
    Json june = books.accounting("GET", "/reports/vat-return?month=2026-06-01");
    EXPECT_EQ(june["registered"], true);
    // Output VAT is 0 and deductible VAT is 70, so the return comes to 0 - 70 = -70. The sign
    // matters: a negative amount is in the owner's favour.
    EXPECT_EQ(june["netDue"]["amount"], "-70.0000") << "no sale carried VAT, the purchase did";
    // The return for June falls due on the last day of the month after it.
    EXPECT_EQ(june["due"]["dueOn"], "2026-07-31");
    Json may = books.accounting("GET", "/reports/vat-return?month=2026-05-01");
    EXPECT_EQ(may["registered"], false) << "before the registration";
    EXPECT_EQ(may["netDue"]["amount"], "0.0000");
}

// The home's VAT card is the return of the books' first month, registered or not.
TEST(SeededBooksActionsTest, TheHomesVatCardIsTheReturnOfItsMonth) {
    // On 3 July the month of the return and the current month differ, so a card that used the
    // current month would be caught by the first check.
    OwnersBooks books(QDate(2026, 7, 3));
    const auto card = [&books] {
        Json home = books.accounting("GET", "/home");
        return home["comingUp"]["vatReturn"];
    };
    EXPECT_EQ(card()["month"], "2026-06-01");
    EXPECT_EQ(card()["netDue"], "0.0000");
    EXPECT_FALSE(card().contains("due")) << "nothing is due while not registered";
    books.accounting("PATCH", "/settings", {{"vatRegistered", true}, {"vatNumber", "100-200-300"}, {"vatSince", "2026-06-01"}});
    // Dated on the last day of June and not on today: an entry of 3 July would belong to July's
    // return and leave the card at zero.
    postPurchaseVat(books, "2026-06-30");
    Json june = books.accounting("GET", "/reports/vat-return?month=2026-06-01");
    EXPECT_EQ(card()["netDue"], june["netDue"]["amount"]);
    EXPECT_EQ(card()["netDue"], "-70.0000");
    // The whole `due` object is compared with the return's, so the home cannot show a due date or
    // other detail that the return does not have.
    EXPECT_EQ(card()["due"], june["due"]);
}

TEST(SeededBooksActionsTest, AFinishedReconciliationShowsOnTheHomeAndOnBanksAndCashAndTheBankHoldsTheStatementsClosing) {
    OwnersBooks books;
    const auto bank = [&books] {
        // The answer is kept under a name because the loop walks a part of it. Before C++23 a loop
        // over a part of an unnamed answer would use it after its end; in `banksPage` the answer
        // itself is the range, and then it lives as long as the loop.
        const Json home = books.accounting("GET", "/home");
        for (const Json& account : home["money"]["accounts"]) {
            if (account["id"] == "bank-1") return account;
        }
        return Json::object();
    };
    const auto banksPage = [&books] {
        for (const Json& account : books.accounting("GET", "/money-accounts")) {
            if (account["id"] == "bank-1") return account;
        }
        return Json::object();
    };
    // The number of statements still being matched, as the home counts them. It should go from 1
    // to 0 on finishing and back to 1 on undoing.
    const auto matching = [&books] { return books.accounting("GET", "/home")["attention"]["statementsInProgress"]; };
    const Json before = bank();
    EXPECT_FALSE(before.contains("reconciledTo")) << "no statement is finished yet";
    EXPECT_FALSE(banksPage().contains("reconciledTo"));
    EXPECT_EQ(matching(), 1);
    // The statement's lines are dealt with before it is finished: l1 and l2 are matched to lines
    // of the books, and l3, the bank's charge, has no counterpart and gets an entry of its own on
    // 6150.
    books.accounting("POST", "/bank-statements/s1/matches", {{"bankLineIds", {"l1"}}, {"bookLineIds", {"j1"}}});
    books.accounting("POST", "/bank-statements/s1/matches", {{"bankLineIds", {"l2"}}, {"bookLineIds", {"j2"}}});
    books.accounting("POST", "/bank-statements/s1/bank-only", {{"statementLineId", "l3"}, {"accountCode", "6150"}});
    const Json statement = books.accounting("POST", "/bank-statements/s1/finish", Json::object());
    ASSERT_EQ(statement["status"], "FINISHED");
    const Json after = bank();
    // `before` is const and lacks the member, so `value` with a null default is used in place of
    // `[]`. The check then says that a date has appeared where there was none.
    EXPECT_NE(after["reconciledTo"], before.value("reconciledTo", Json()));
    EXPECT_EQ(after["reconciledTo"], statement["endsOn"]);
    EXPECT_EQ(banksPage()["reconciledTo"], statement["endsOn"]);
    EXPECT_EQ(banksPage()["reconciledBasis"], after["reconciledBasis"]);
    EXPECT_EQ(matching(), 0);
    // Finishing the statement must not clear the unrelated item that blocks the month's lock. A
    // home that recounted everything as settled would fail here.
    EXPECT_EQ(books.accounting("GET", "/home")["attention"]["blockingLock"], 1) << "the attention item still stops the lock";
    // Both amounts arrive as text and are compared in units. They agree because the charge from l3
    // is now in the books and the seed has no later movement in the bank.
    EXPECT_EQ(amountUnits(after["balance"].get<std::string>()), amountUnits(statement["closingBalance"].get<std::string>()))
        << "nothing else moved the bank since the statement";
    books.accounting("POST", "/bank-statements/s1/undo-finish", {{"reason", "A line was wrong"}});
    // The result of `bank()` is a fresh, mutable value, so a missing member reads as null here and
    // equals the null default for `before`. Undoing must take the date away, not leave an old one.
    EXPECT_EQ(bank()["reconciledTo"], before.value("reconciledTo", Json()));
    EXPECT_FALSE(banksPage().contains("reconciledTo"));
    EXPECT_EQ(matching(), 1);
}

TEST(SeededBooksActionsTest, ACustomersPaymentIntoTheBankShowsTheOneBalanceOnTheCustomersPageInCreditAndInsuranceAndTheHome) {
    OwnersBooks books;
    const std::string customer = SeededBackOffice::kFirstCustomer;
    // Returns the customer's account from Credit, or an empty object when the customer is not
    // listed. The later amounts would then not match, so a missing account still fails the test.
    const auto creditAccount = [&books, &customer] {
        const Json accounts = books.ask("GET", "/api/v1/pos/credit/accounts");
        for (const Json& account : accounts["customers"]) {
            if (account["customerId"] == customer) return account;
        }
        return Json::object();
    };
    // Gives the customers' part and the grand total with the companies, both from one answer of
    // the home, so that the two figures belong to the same moment.
    const auto owed = [&books] {
        const Json home = books.accounting("GET", "/home");
        return std::pair{answerUnits(home["customersAndCompaniesOwe"]["parts"]["customers"]["amount"]),
                         answerUnits(home["customersAndCompaniesOwe"]["amount"])};
    };
    // The customers page lists the customer on account with Credit's limit, and refuses to end the account
    // while the customer owes, saying how much.
    const auto customersPage = [&books, &customer] {
        Json row = Json::object();
        for (const Json& each : books.ask("GET", "/api/v1/pos/customers?q=&limit=100&offset=0")) {
            if (each["id"] == customer) row = each;
        }
        // Sent through `send`, since `ask` would fail the test on the refusal that is wanted here.
        // The reading relies on the customer owing something: with nothing owed, this request
        // could really end the account.
        const std::optional<FakeAnswer> ended = books.send("PATCH", "/api/v1/pos/customers/" + customer, {{"on_account", false}});
        const Json refusal = ended ? parseJsonText(ended->body) : Json::object();
        EXPECT_EQ(refusal.value("code", ""), "ACCOUNT_HAS_BALANCE");
        // The refusal's details hold the balance as the customers page knows it. When they are
        // missing the result is -1 unit, which cannot equal what a debtor owes.
        return std::pair{row, refusal.contains("details") ? answerUnits(refusal["details"]["balance"]) : BigInteger(-1)};
    };
    const OwnersBooks::Figures before = books.read("1130");
    const BigInteger creditBefore = answerUnits(creditAccount()["balance"]);
    const auto [customersBefore, allBefore] = owed();
    const auto [rowBefore, pageOwedBefore] = customersPage();
    EXPECT_EQ(rowBefore["on_account"], true);
    // Compared in units and not as text, so the two services may write the same limit with a
    // different number of decimals.
    EXPECT_EQ(amountUnits(rowBefore.value("credit_limit", "")), answerUnits(creditAccount()["creditLimit"]));
    EXPECT_EQ(pageOwedBefore, creditBefore);
    // Credit and insurance sums what customers and companies owe as the home does, and ages it as the books do.
    BigInteger creditOwes = 0;
    const Json accounts = books.ask("GET", "/api/v1/pos/credit/accounts");
    for (const char* list : {"customers", "companies"}) {
        for (const Json& each : accounts[list]) creditOwes += answerUnits(each["balance"]);
    }
    // Credit's customers and companies are added up one by one and must give the home's single
    // total. This is checked ahead of the payment, so that a later mismatch can be blamed on the
    // payment.
    EXPECT_EQ(creditOwes, allBefore);
    const Json aged = books.accounting("GET", "/reports/aged-receivables");
    for (const Json& row : aged["rows"]) {
        if (row["contactId"] != customer) continue;
        const Json ages = creditAccount()["ages"];
        // The two services name the same four age ranges differently, and each pair links one to
        // the other. Only the first pair spells out its type; the others are converted to it.
        for (const auto& [credit, aged] : {std::pair{"d0_30", "age0_30"}, {"d31_60", "age31_60"}, {"d61_90", "age61_90"},
                                           {"over90", "ageOver90"}}) {
            EXPECT_EQ(answerUnits(ages[credit]), answerUnits(row[aged])) << credit;
        }
    }

    // The same payment as `payCustomer`, but into the bank and not the drawer, which is why it is
    // written out here.
    books.ask("POST", "/api/v1/pos/credit/customer-payments",
              {{"customerId", customer}, {"amount", "300.00"}, {"receivedOn", books.today()}, {"moneyAccountId", "bank-1"}});
    const OwnersBooks::Figures after = books.read("1130");
    const auto [customersAfter, allAfter] = owed();
    const BigInteger paid = amountUnits("300");
    const BigInteger creditAfter = answerUnits(creditAccount()["balance"]);
    EXPECT_EQ(creditAfter, creditBefore - paid);
    // Calling `customersPage` again repeats the refused request, which also proves that a part
    // payment does not yet let the account be ended.
    EXPECT_EQ(customersPage().second, creditAfter);
    EXPECT_EQ(customersAfter, customersBefore - paid);
    EXPECT_EQ(allAfter, allBefore - paid);
    EXPECT_EQ(after.homeBank - before.homeBank, paid);
    // The receivable falls by what the bank gained, so the payment moves value between two
    // balances. That is why the net profit below has to stay the same.
    EXPECT_EQ(after.chart - before.chart, -paid);
    EXPECT_EQ(after.homeNet, before.homeNet) << "a payment is not profit";
    EXPECT_EQ(books.accounting("GET", "/reports/aged-receivables")["ledgerCheck"]["difference"], "0.0000");
    const Json statement =
        books.accounting("GET", "/reports/customer-statement/" + customer + "?from=" + books.today() + "&to=" + books.today());
    EXPECT_EQ(answerUnits(statement["closingBalance"]), creditAfter);
    // The period is today alone, so the payment is its one row, while the closing balance checked
    // above still includes the debt from earlier days.
    ASSERT_EQ(statement["rows"].size(), 1U);
    EXPECT_EQ(statement["rows"][0]["paid"], "300.0000");
}

// What Nile Care owes on the home, in Credit and insurance, on the aged receivables and open on its claim.
struct Owed {
    BigInteger home;
    BigInteger credit;
    BigInteger aged;
    BigInteger claimOpen;
};

// Credit's figure adds up all companies and the home's part covers them too, whereas the aged
// receivables and the claim are read for one company. The four can agree just as long as no other
// company owes anything. A company without a row in the aged receivables leaves `aged` at its
// starting value.
Owed owedByTheCompany(OwnersBooks& books) {
    Owed figures{.home = answerUnits(books.accounting("GET", "/home")["customersAndCompaniesOwe"]["parts"]["companies"]["amount"])};
    const Json accounts = books.ask("GET", "/api/v1/pos/credit/accounts");
    for (const Json& company : accounts["companies"]) figures.credit += answerUnits(company["balance"]);
    const Json aged = books.accounting("GET", "/reports/aged-receivables");
    for (const Json& row : aged["rows"]) {
        if (row["contactId"] == "ic-1") figures.aged = answerUnits(row["balance"]);
    }
    figures.claimOpen = answerUnits(books.ask("GET", "/api/v1/pos/credit/claims/cl-1")["settled"]["open"]);
    return figures;
}

TEST(SeededBooksActionsTest, ACompanysPaymentSettlesItsClaimAndWhatTheHomeTheAgedReceivablesAndCreditSayItOwes) {
    OwnersBooks books;
    const auto owed = [&books] { return owedByTheCompany(books); };
    const Owed before = owed();
    EXPECT_EQ(before.credit, before.home);
    EXPECT_EQ(before.aged, before.home);
    // The whole debt of the company comes from its one claim, so what is open on the claim equals
    // what it owes. This is the ground for expecting all four figures to fall together below.
    EXPECT_EQ(before.claimOpen, before.home);

    const Json saved = books.payCompany();
    // The claim was for 760, and 560 of it is settled, so 200 is left open and the status is
    // partly paid.
    ASSERT_EQ(saved["claims"][0]["status"], "PARTLY_PAID");
    const Owed after = owed();
    // The sum of the three parts in the payment: 500 received, 10 withheld and 50 refused. Each of
    // them reduces what the company owes, although just the 500 is money.
    const BigInteger settled = amountUnits("560");
    for (const auto& [where, was, is] : {std::tuple{"home", before.home, after.home}, {"credit", before.credit, after.credit},
                                         {"aged receivables", before.aged, after.aged}, {"claim", before.claimOpen, after.claimOpen}}) {
        EXPECT_EQ(is, was - settled) << where;
    }
    const Json aged = books.accounting("GET", "/reports/aged-receivables");
    EXPECT_EQ(aged["ledgerCheck"]["difference"], "0.0000");
    const Json flow = books.accounting("GET", "/reports/cash-flow?from=" + books.today() + "&to=" + books.today());
    EXPECT_EQ(flow["check"]["difference"], "0.0000");
    // The cash flow takes the 500 that reached the bank and not the 560 settled; the withheld and
    // refused parts are not movements of money.
    EXPECT_EQ(answerUnits(flow["sections"][0]["lines"][0]["amount"]), amountUnits("500")) << "the company's money came in";
    const Json received = books.ask("GET", "/api/v1/pos/credit/payments?kind=COMPANY");
    ASSERT_EQ(received["items"].size(), 1U) << "the company's payment is not among the payments received";
    EXPECT_EQ(received["items"][0]["number"], saved["number"]);
    EXPECT_EQ(received["items"][0]["from"], "Nile Care");
    EXPECT_EQ(received["items"][0]["into"], "Cairo Bank");
    EXPECT_EQ(answerUnits(received["items"][0]["received"]), amountUnits("500"));
}

TEST(SeededBooksActionsTest, AClosedClaimWritesItsOpenRestOffAsRejectedInTheJournalTheLedgerAndTheInsuranceClaimsReport) {
    OwnersBooks books;
    books.payCompany();
    // Counted after the payment and before the close, so the rise by one further down belongs to
    // the close alone.
    const std::size_t entries = books.accounting("GET", "/journal?pageSize=500")["total"].get<std::size_t>();
    // Of the 760.00 claimed, 560.00 was settled by the payment: 200.00 is still open.
    ASSERT_EQ(books.closeClaim()["status"], "CLOSED");

    const Json journal = books.accounting("GET", "/journal?pageSize=500&sourceType=INSURANCE_CLAIM_CLOSED");
    ASSERT_EQ(journal["items"].size(), 1U) << "the close posted no entry";
    EXPECT_EQ(books.accounting("GET", "/journal?pageSize=500")["total"], entries + 1);
    const Json entry = books.accounting("GET", "/journal/" + journal["items"][0]["id"].get<std::string>());
    EXPECT_EQ(entry["entryDate"], books.today());
    // The number is padded with zeros to four digits: with 41 entries before, the next one is
    // JE-0042. Four is a minimum width, so a longer number is written in full. It also shows that
    // closing a claim draws from the same series as the other entries.
    EXPECT_EQ(entry["number"], QStringLiteral("JE-%1").arg(entries + 1, 4, 10, QLatin1Char('0')).toStdString())
        << "the next number of the one series";
    // Maps an account code to its debit and credit, with null for the side a line does not have.
    // Comparing whole maps also fails on a line too many, on an unexpected account.
    std::map<std::string, std::pair<Json, Json>> lines;
    for (const Json& line : entry["lines"]) lines[line["accountCode"]] = {line.value("debit", Json()), line.value("credit", Json())};
    // The extra parentheses keep the commas inside the braces from being read as separate
    // arguments of the macro.
    EXPECT_EQ(lines, (std::map<std::string, std::pair<Json, Json>>{{"6190", {"200.0000", nullptr}}, {"1130", {nullptr, "200.0000"}}}));

    const Json ledger = books.accounting("GET", "/reports/ledger?accountId=acc-1130&from=" + books.today() + "&to=" + books.today() +
                                                    "&includeSubAccounts=false&page=1&pageSize=50");
    ASSERT_FALSE(ledger["lines"].empty());
    EXPECT_EQ(ledger["lines"].back()["number"], entry["number"]);
    EXPECT_EQ(ledger["lines"].back()["credit"], "200.0000");

    const Json report = books.accounting("GET", "/reports/insurance-claims?from=" + books.office().accountingStart().toString(Qt::ISODate).toStdString() +
                                                    "&to=" + books.today());
    ASSERT_EQ(report["rows"].size(), 1U);
    EXPECT_EQ(report["rows"][0]["claims"][0]["status"], "CLOSED");
    // 50 refused with the payment plus the 200 written off by the close makes 250. Together with
    // the 500 received and 10 withheld that accounts for the 760 claimed, which is why nothing is
    // open.
    EXPECT_EQ(report["totals"]["rejected"], "250.0000") << "the line refused with the payment and the rest closed";
    EXPECT_EQ(report["totals"]["open"], "0.0000");
    const Owed owed = owedByTheCompany(books);
    for (const auto& [where, is] : {std::pair{"home", owed.home}, {"credit", owed.credit}, {"aged receivables", owed.aged},
                                    {"claim", owed.claimOpen}}) {
        // A company that owes nothing may have dropped off a list altogether. The helper then
        // leaves the figure at its starting value, and that reads as nothing owed.
        EXPECT_EQ(is, 0) << where;
    }
    EXPECT_EQ(books.accounting("GET", "/reports/aged-receivables")["ledgerCheck"]["difference"], "0.0000");
}

// Each row of a statement reads as what it is: the company's payment with its parts, the rest of its claim
// written off when the claim closed, each under its number; the customer's payment where it was taken.
TEST(SeededBooksActionsTest, AStatementNamesEachPaymentAndWriteOffAsWhatItIs) {
    OwnersBooks books;
    const Json payment = books.payCompany();
    books.closeClaim();
    const Json paid = books.payCustomer();
    struct Row {
        std::string contact;
        // The row's place in today's statement, oldest first: the payment comes at 0 and the close
        // that followed it at 1.
        std::size_t at;
        std::string document;
        const char* what;
        const char* paid;
        // Null where the balance is not checked. For the company it runs 760 - 560 = 200 after the
        // payment, then 200 - 200 = 0 after the close.
        const char* balance;
    };
    for (const Row& row : {Row{"ic-1", 0, payment["number"], "Payment: received 500.0000, withheld 10.0000, rejected 50.0000",
                               "560.0000", "200.0000"},
                           Row{"ic-1", 1, "CL-2026-05", "Claim closed: the still-open part written off", "200.0000", "0.0000"},
                           Row{SeededBackOffice::kFirstCustomer, 0, paid["number"], "Payment in the user account", "300.0000", nullptr}}) {
        SCOPED_TRACE(row.what);
        const Json statement =
            books.accounting("GET", "/reports/customer-statement/" + row.contact + "?from=" + books.today() + "&to=" + books.today());
        // The index has to be inside the rows before the row is taken. The printed statement shows
        // what came instead when a row is missing.
        ASSERT_GT(statement["rows"].size(), row.at) << statement.dump();
        const Json& shown = statement["rows"][row.at];
        EXPECT_EQ(shown.value("what", ""), row.what);
        EXPECT_EQ(shown.value("document", ""), row.document);
        EXPECT_EQ(shown.value("paid", ""), row.paid);
        if (row.balance != nullptr) {
            EXPECT_EQ(shown.value("balance", ""), row.balance);
        }
    }
}

// Whoever is signed in makes what they post: the staff member's payments and the claim she closes are hers
// in the audit trail and listed under her, while the seed's changes keep the makers the seed gave them.
TEST(SeededBooksActionsTest, TheAuditTrailNamesWhoeverMadeEachChange) {
    // The staff member signs in for the whole test, so the requests below carry her token, and the
    // maker is taken from that token and not from the request's body.
    OwnersBooks books(QDate(2026, 6, 17), SeededBackOffice::kStaffName, SeededBackOffice::kStaffPassword);
    const FakeHumanService::Account* staff = books.office().humans().account(SeededBackOffice::kStaffName);
    ASSERT_NE(staff, nullptr);
    const std::string ever = "?from=2000-01-01&to=" + books.today() + "&pageSize=500";
    const Json before = books.accounting("GET", "/audit" + ever);
    books.payCustomer();
    books.payCompany();
    books.closeClaim();
    const Json after = books.accounting("GET", "/audit" + ever);
    const std::size_t made = 3;
    // Checked with ASSERT because the loops below index both lists by this relation. As rows are
    // counted and not the total, the trail has to fit in the 500 rows asked for.
    ASSERT_EQ(after["items"].size(), before["items"].size() + made);
    // The newest changes come first, so her three take places 0 to 2 and the older ones move down
    // by three.
    for (std::size_t at = 0; at < made; ++at) {
        EXPECT_EQ(after["items"][at]["who"], staff->displayName) << at;
        EXPECT_EQ(after["items"][at]["user"], (Json{{"id", staff->id}})) << at;
    }
    // Row `at` after the actions is row `at - 3` from before: row 3 is the old row 0. Comparing
    // the complete text shows that no older change was given another maker or altered in any other
    // way.
    for (std::size_t at = made; at < after["items"].size(); ++at) EXPECT_EQ(after["items"][at].dump(), before["items"][at - made].dump());
    EXPECT_EQ(books.accounting("GET", "/audit" + ever + "&userId=" + staff->id)["total"], made);
}

// The code the service refused a call with, or "" when it took it.
template <typename T>
std::string refusalOf(QCoro::Task<T> call) {
    // The call is run to its end in here, so the temporary arguments the caller built for it still
    // exist while it runs. A refusal without a code gives its HTTP status as text, so it is not
    // mistaken for success. Exceptions of other types pass through and fail the test.
    try {
        runTask(std::move(call));
        return {};
    } catch (const ProblemFailure& failure) {
        return failure.problem().code().value_or(std::to_string(failure.problem().status()));
    }
}

std::vector<std::string> methodNames(HumanCloudClient& client, const HumanLoginResponse& login) {
    std::vector<std::string> names;
    // Keeps the order in which the service lists the methods, so the comparisons in the test below
    // check the order as well as the names.
    for (const Json& method : runTask(client.paymentMethods(login))) names.push_back(method.value("name", ""));
    return names;
}

TEST(SeededBooksActionsTest, ThePaymentMethodsPageAddsAMethodAndRemovesOneThatPaidNoOrderButNotTheMainsOrABuiltInOne) {
    OwnersBooks books;
    // The real client talks to the fake cloud, so its own request and answer handling is part of
    // what is tested. It signs in by itself and does not share the token that `books` holds.
    HumanCloudClient client(books.cloud().origin(), untimedCloudSettings(books.cloud().clientTls()));
    const HumanLoginResponse login = runTask(
        client.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword}));
    // The page's word that On account and Insurance are built in holds: both are listed.
    const std::vector<std::string> seeded{"Cash", "Card", "On account", "Insurance"};
    // Has to hold before going on: the removals further down pick methods by their place in this
    // list.
    ASSERT_EQ(methodNames(client, login), seeded);

    // The caller chooses the id. That lets a repeated request be recognised as the same method, as
    // the next check shows, and is why the clashing name below comes with a new id.
    const Json added = runTask(client.addPaymentMethod(login, "a4000000-0000-4000-8000-000000000001", "Wallet", "IMMEDIATE_DISBURSEMENT", std::nullopt));
    EXPECT_EQ(added.value("status", ""), "ACTIVE");
    // The same request again is the same method, not a second one.
    EXPECT_EQ(runTask(client.addPaymentMethod(login, "a4000000-0000-4000-8000-000000000001", "Wallet", "IMMEDIATE_DISBURSEMENT",
                                              std::nullopt))["id"],
              added["id"]);
    EXPECT_EQ(methodNames(client, login), (std::vector<std::string>{"Cash", "Card", "On account", "Insurance", "Wallet"}));
    // Differs from the listed \"Cash\" just in its capital letter, so names are compared without
    // regard to case.
    EXPECT_EQ(refusalOf(client.addPaymentMethod(login, "a4000000-0000-4000-8000-000000000002", "cash", "IMMEDIATE_DISBURSEMENT",
                                                std::nullopt)),
              "NAME_TAKEN");

    struct Removal {
        const char* name;
        std::string id;
        // The code expected from `refusalOf`; empty means that the removal has to be accepted.
        const char* refusal;
    };
    // Read after the new method was added. Place 0 is Cash, 2 is On account and 3 is Insurance, as
    // the list above has shown.
    const std::vector<Json> methods = runTask(client.paymentMethods(login));
    for (const Removal& removal : {Removal{"the Main's cash, which paid the sales days", methods[0]["id"], "PAYMENT_METHOD_IN_USE"},
                                   Removal{"the built-in On account", methods[2]["id"], "BUILT_IN_METHOD"},
                                   Removal{"the built-in Insurance", methods[3]["id"], "BUILT_IN_METHOD"},
                                   Removal{"the new method", added["id"], ""}}) {
        SCOPED_TRACE(removal.name);
        EXPECT_EQ(refusalOf(client.removePaymentMethod(login, removal.id)), removal.refusal);
    }
    // The refused removals left their methods in place and the accepted one took away the added
    // method, so the list is back at its start.
    EXPECT_EQ(methodNames(client, login), seeded);
}

TEST(SeededBooksActionsTest, ACreditLimitChangedOnTheCustomersPageIsTheLimitCreditAndInsuranceWorksWith) {
    struct LimitChange {
        const char* customer;
        // Also serves as the trace. What is left to spend is the limit less the debt, but not
        // below zero: 3000.50 - 1240.00 = 1760.50, whereas 500 - 850 gives 0 available and 350
        // over the limit.
        const char* limit;
        const char* available;
        const char* overLimit;  // empty: within the limit
    };
    // Mona owes 850.00 and Omar 1,240.00, over his 1,000.00.
    for (const LimitChange& change : {LimitChange{SeededBackOffice::kFirstCustomer, "500", "0.0000", "350.0000"},
                                      LimitChange{SeededBackOffice::kSecondCustomer, "3000.50", "1760.5000", ""}}) {
        SCOPED_TRACE(change.limit);
        // New books for each change, so that the first customer's new limit is not there when the
        // second one is tried.
        OwnersBooks books;
        const Json saved = books.ask("PATCH", std::string("/api/v1/pos/customers/") + change.customer,
                                     {{"on_account", true}, {"credit_limit", change.limit}});
        Json account = Json::object();
        const Json accounts = books.ask("GET", "/api/v1/pos/credit/accounts");
        for (const Json& each : accounts["customers"]) {
            if (each["customerId"] == change.customer) account = each;
        }
        // Checked against the answer to the save as well as the amount asked for: the first shows
        // that both pages hold one value, the second that it is the value that was sent.
        EXPECT_EQ(account["creditLimit"], saved["credit_limit"]);
        EXPECT_EQ(amountUnits(account.value("creditLimit", "")), amountUnits(change.limit));
        EXPECT_EQ(account["available"], change.available);
        // Within the limit the member is missing, and the empty default then equals the empty text
        // in the table.
        EXPECT_EQ(account.value("overLimit", ""), change.overLimit);
        const Json statement = books.ask("GET", std::string("/api/v1/pos/credit/customers/") + change.customer + "/statement");
        EXPECT_EQ(statement["customer"]["creditLimit"], saved["credit_limit"]);
    }
}

TEST(SeededBooksActionsTest, ACustomerSavedOnTheCustomersPageAsBuyingOnAccountIsAnAccountInCreditAndInsuranceUntilItNoLongerIs) {
    OwnersBooks books;
    // Gives null when the customer has no account in Credit, so the test can tell \"not listed\"
    // from an account with nothing owed.
    const auto account = [&books](const std::string& id) {
        const Json accounts = books.ask("GET", "/api/v1/pos/credit/accounts");
        for (const Json& each : accounts["customers"]) {
            if (each["customerId"] == id) return each;
        }
        return Json(nullptr);
    };
    const Json created = books.ask("POST", "/api/v1/pos/customers",
                                   {{"pharmacy_id", SeededMainDatabase::scope().pharmacyId()},
                                    {"request_id", "c0000000-0000-4000-8000-0000000000a1"},
                                    {"name", "Hala Nabil"},
                                    {"phone_normalized", "01000000009"},
                                    {"on_account", true},
                                    {"credit_limit", "1500"}});
    const std::string id = created.value("id", "");
    const Json opened = account(id);
    // The figures below are read from this object, so the test stops here if the customer was not
    // listed.
    ASSERT_TRUE(opened.is_object()) << "the new customer on account is not in Credit and insurance";
    EXPECT_EQ(opened["name"], "Hala Nabil");
    EXPECT_EQ(opened["phone"], "01000000009");
    EXPECT_EQ(opened["creditLimit"], created["credit_limit"]);
    EXPECT_EQ(answerUnits(opened["balance"]), 0);
    // Nothing is owed yet, so the full limit is available.
    EXPECT_EQ(answerUnits(opened["available"]), amountUnits("1500"));

    // Accepted because the balance is zero. A customer who owes is refused with
    // ACCOUNT_HAS_BALANCE, as the test of a customer's payment shows.
    books.ask("PATCH", "/api/v1/pos/customers/" + id, {{"on_account", false}});
    EXPECT_TRUE(account(id).is_null()) << "a customer who no longer buys on account keeps an account";
    books.ask("PATCH", "/api/v1/pos/customers/" + id, {{"on_account", true}, {"credit_limit", "700"}});
    EXPECT_EQ(answerUnits(account(id).value("available", "")), amountUnits("700"));
    // The two seeded customers and this one. Switching the account off and on again must not list
    // her twice.
    EXPECT_EQ(books.ask("GET", "/api/v1/pos/credit/accounts")["customers"].size(), 3U);
}

// A manual entry's line for all branches posts for all branches beside one for its branch, and the day's
// entries read newest first.
TEST(SeededBooksActionsTest, AManualEntrysLineForAllBranchesPostsSoAndTheDaysEntriesReadNewestFirst) {
    OwnersBooks books(QDate(2026, 6, 17));
    const std::string branch = books.office().humans().branches().front().id;
    // The caller passes the debit line and the credit line is the same for both entries, with no
    // branch. That lets the first entry mix a line for one branch with a line for all branches.
    const auto post = [&books](const char* requestId, const char* narration, Json first) {
        return books.accounting("POST", "/journal/manual",
                                {{"requestId", requestId},
                                 {"date", books.today()},
                                 {"narration", narration},
                                 {"lines", Json::array({std::move(first), {{"accountCode", "1120"}, {"credit", "20.00"}}})}});
    };
    const Json cleaning = post("r-1", "Cleaning", {{"accountCode", "6110"}, {"debit", "20.00"}, {"branchId", branch}});
    post("r-2", "Stamps", {{"accountCode", "6110"}, {"debit", "20.00"}});
    const Json entry = books.accounting("GET", "/journal/" + cleaning["entryId"].get<std::string>());
    ASSERT_EQ(entry["lines"].size(), 2U);
    EXPECT_EQ(entry["lines"][0]["branch"]["id"], branch);
    // A line for all branches carries no `branch` member. Filling in the branch of the
    // neighbouring line would be wrong, and this is where it would show.
    EXPECT_FALSE(entry["lines"][1].contains("branch")) << "all branches";
    const Json day = books.accounting("GET", "/journal?from=" + books.today() + "&to=" + books.today() + "&pageSize=500");
    ASSERT_GE(day["items"].size(), 2U);
    // Both entries have the same date, so the date alone cannot order them; the one posted last
    // has to come first.
    EXPECT_EQ(day["items"][0]["narration"], "Stamps");
    EXPECT_EQ(day["items"][1]["narration"], "Cleaning");
}

// Each account of the chart is what the trial balance closes it at, before the last year's close and after it:
// revenue and expenses hold the last year's result until the close moves it to retained earnings.
TEST(SeededBooksActionsTest, TheChartHoldsEachAccountAsTheTrialBalanceClosesItBeforeAndAfterTheYearsClose) {
    // The books started on 9 Dec 2026; the year on 1 Jan 2027.
    OwnersBooks books(QDate(2027, 1, 9));
    const std::string start = books.office().accountingStart().toString(Qt::ISODate).toStdString();
    // Compares the two reports for one day, account by account, and returns the closing balances
    // so that the caller can go on with them. Balances are debit less credit, so sales are
    // negative. It uses EXPECT because ASSERT leaves with a plain return, which a lambda that
    // returns a value cannot have.
    const auto agree = [&books, &start](const std::string& asOf) {
        SCOPED_TRACE(asOf);
        std::map<std::string, BigInteger> closing;
        const Json trial = books.accounting("GET", "/reports/trial-balance?from=" + start + "&to=" + asOf);
        for (const Json& row : trial["rows"]) closing[row["code"].get<std::string>()] = answerUnits(row["closing"]);
        const Json chart = books.accounting("GET", "/accounts?asOf=" + asOf);
        for (const Json& root : chart["items"]) {
            for (const Json& account : root["children"]) {
                // An account without a row in the trial balance had no movement, so the chart must
                // show it at zero.
                const auto shown = closing.find(account["code"].get<std::string>());
                EXPECT_EQ(answerUnits(account["balance"]), shown == closing.end() ? BigInteger(0) : shown->second)
                    << account["code"];
            }
        }
        return closing;
    };
    const BigInteger lastYearSales = agree("2026-12-31").at("4100");
    // More sales make the figure more negative: -100 at the year's end and 20 sold since give
    // -120, which is less. Both years are still together on the account at this point.
    EXPECT_LT(agree(books.today()).at("4100"), lastYearSales) << "last year's sales and this year's, until the close";
    // Closed directly on the books and not by request, so this test needs neither the dismissed
    // attention item nor the locked month.
    books.office().books().closeYear("2026-12-31");
    EXPECT_EQ(agree("2026-12-31").at("4100"), lastYearSales) << "the closed year's own report is as it was";
    // After the close just the new year's sales remain. `sales` gives them as a positive amount,
    // so the sign is turned to match a credit balance.
    EXPECT_EQ(agree(books.today()).at("4100"), -books.office().books().sales("2027-01-01", books.today()));
}

// Every section's total is the sum of the lines it shows, in whole piasters, and the profits follow from them.
TEST(SeededBooksActionsTest, TheIncomeStatementsTotalsAreTheSumsOfTheLinesItShows) {
    for (const QDate& today : {QDate(2026, 6, 17), QDate(2026, 7, 1), QDate(2027, 1, 9)}) {
        SCOPED_TRACE(today.toString(Qt::ISODate).toStdString());
        // The office is built on the cloud, so the cloud is declared first and is destroyed last.
        // No sign-in is needed here, as the statement is asked from the books directly.
        FakeCloud cloud;
        SeededBackOffice office(cloud, today);
        const std::string from = office.accountingStart().toString(Qt::ISODate).toStdString();
        const Json statement = office.books().incomeStatement({{"from", from}, {"to", today.toString(Qt::ISODate).toStdString()}});
        std::map<std::string, BigInteger> totals;
        for (const Json& section : statement["sections"]) {
            BigInteger lines = 0;
            for (const Json& line : section["lines"]) {
                const BigInteger amount = answerUnits(line["amount"]);
                // A unit is a ten-thousandth, so a piaster is 100 units. 1.25 is 12500 units and
                // passes; 1.255 is 12550, leaves 50 and fails. Lines rounded for display but added
                // up unrounded would not match the total they stand above.
                EXPECT_EQ(amount % 100, 0) << line["key"] << " " << line["amount"] << " is not in whole piasters";
                lines += amount;
            }
            EXPECT_EQ(lines, answerUnits(section["total"])) << section["key"];
            totals[section["key"].get<std::string>()] = lines;
        }
        // Makes sure the profit checks below work with real figures: a statement without sections
        // would otherwise give zeros that agree.
        EXPECT_GT(totals["SALES"], 0);
        EXPECT_EQ(answerUnits(statement["grossProfit"]), totals["SALES"] - totals["COST_OF_SALES"]);
        EXPECT_EQ(answerUnits(statement["netProfit"]), totals["SALES"] - totals["COST_OF_SALES"] - totals["OPERATING_EXPENSES"]);
    }
}

// The attention list, the home, Periods and the lock count the same items: dismissing the last one lets the
// month at stake, the earliest one open, be locked.
TEST(SeededBooksActionsTest, DismissingTheLastAttentionItemLowersTheOneCountAndTheMonthLocks) {
    OwnersBooks books(QDate(2027, 1, 3));
    const std::string december = "/periods/2026-12-01/lock";
    const auto attention = [&books] { return books.accounting("GET", "/home")["attention"]; };
    ASSERT_EQ(books.accounting("GET", "/attention")["items"].size(), 1U);
    EXPECT_EQ(attention()["blockingItems"], 1);
    EXPECT_EQ(attention()["month"], "2026-12-01");
    // Goes through `send` because a refusal is expected, and so the root has to be put in front of
    // the path by hand, which `accounting` does elsewhere.
    const std::optional<FakeAnswer> refused = books.send("POST", std::string(FakeAccountingService::kRoot) + december, Json::object());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 409);
    EXPECT_NE(refused->body.find("OPEN_ATTENTION_ITEMS"), std::string::npos) << refused->body;

    books.accounting("POST", "/attention/att-1/dismiss", {{"reason", "Checked with the branch"}});
    EXPECT_TRUE(books.accounting("GET", "/attention")["items"].empty());
    EXPECT_EQ(attention()["blockingItems"], 0);
    // `accounting` fails the test unless the answer is 2xx, so this line is itself the check that
    // the lock is now accepted.
    books.accounting("POST", december, Json::object());
    EXPECT_EQ(attention()["month"], "2027-01-01") << "January is at stake once December is locked";
}

// Money the owner brings in or takes out by hand, the VAT paid on a cash purchase and a fridge bought from the bank
// each land on their cash flow line, and the books check still finds every movement on a line.
TEST(SeededBooksActionsTest, AManualEntryMovingMoneyShowsOnTheCashFlowLineOfItsOtherAccount) {
    struct Row {
        const char* name;
        // The account on the entry's other side. It alone decides the cash flow line, since the
        // money side is the drawer or the bank in all the rows.
        const char* other;
        const char* money;
        // The sign gives the direction: positive when the money account is debited, negative when
        // it is credited.
        const char* amount;  // into the money account
        const char* line;
    };
    for (const Row& row : {Row{"capital brought into the drawer", "3101", "1110", "100", "OWNER"},
                           Row{"a withdrawal from the bank", "3102", "1120", "-250", "OWNER"},
                           Row{"VAT paid on a cash purchase", "1160", "1110", "-70", "SUPPLIERS"},
                           Row{"a fridge bought from the bank", "1210", "1120", "-900", "INVESTING"},
                           Row{"bank interest", "4205", "1120", "12.5", "CUSTOMERS"}}) {
        SCOPED_TRACE(row.name);
        OwnersBooks books;
        // The first eight characters of the date are the year and month with their dashes, so
        // \"2026-06-17\" gives \"2026-06-01\".
        const std::string month = "?from=" + books.today().substr(0, 8) + "01&to=" + books.today();
        // Finds the line by its key in whichever section holds it. A missing line gives -1 unit,
        // so a line that is absent on one side leaves the difference off and the check fails.
        const auto lineAmount = [&] {
            const Json flow = books.accounting("GET", "/reports/cash-flow" + month);
            for (const Json& section : flow["sections"]) {
                for (const Json& line : section["lines"]) {
                    if (line["key"] == row.line) return answerUnits(line["amount"]);
                }
            }
            return BigInteger(-1);
        };
        const BigInteger before = lineAmount();
        const bool in = row.amount[0] != '-';
        // An entry's amounts are written without a sign. Moving the pointer by one skips the
        // minus, so \"-250\" becomes \"250\", and the direction is expressed by which account is
        // debited below.
        const std::string amount = in ? row.amount : row.amount + 1;
        books.accounting("POST", "/journal/manual",
                         {{"requestId", "r-1"},
                          {"date", books.today()},
                          {"narration", row.name},
                          {"lines", Json::array({{{"accountCode", in ? row.money : row.other}, {"debit", amount}},
                                                 {{"accountCode", in ? row.other : row.money}, {"credit", amount}}})}});
        // The signed amount applies to the line as it stands: the withdrawal debits 3102 and
        // credits 1120 with 250, and the owner's line falls by 250.
        EXPECT_EQ(lineAmount() - before, amountUnits(row.amount));
        EXPECT_EQ(books.accounting("GET", "/reports/cash-flow" + month)["check"]["difference"], "0.0000");
    }
}

// A year's result stays on its sales and costs until the year is closed: the trial balance of the new year's first
// days opens them with it and nothing on retained earnings, as the chart and the balance sheet of the same day hold
// it. The close moves it to retained earnings in one entry on the year's last day, so the new year opens them at
// nothing, while last year's income statement still reads as it did.
TEST(SeededBooksActionsTest, TheYearsFirstDaysOpenLastYearsResultOnItsSalesUntilTheCloseMovesItToRetainedEarnings) {
    OwnersBooks books(QDate(2027, 1, 3));
    const std::string lastYear =
        "/reports/profit-and-loss?from=" + books.office().accountingStart().toString(Qt::ISODate).toStdString() + "&to=2026-12-31";
    const BigInteger profit = answerUnits(books.accounting("GET", lastYear)["netProfit"]);
    // The test moves this profit from one account to another. With a profit of zero the checks
    // before and after the close could not be told apart.
    ASSERT_GT(profit, 0) << "the seed earned something last year";
    const BigInteger sold = books.office().books().sales({}, "2026-12-31");
    // What three reports say about the same early days of the new year, taken once before the
    // close and once after it.
    struct Day {
        std::map<std::string, BigInteger> opening;
        Json totals;
        BigInteger retained = 0;
        std::map<std::string, BigInteger> equity;
    };
    // Also checks on each reading that the sheet balances, that the opening balances add up to
    // zero and that debits equal credits. The close therefore has to leave the books in balance,
    // not just move the right accounts.
    const auto read = [&books] {
        Day day;
        const Json trial = books.accounting("GET", "/reports/trial-balance?from=2027-01-01&to=2027-01-03");
        for (const Json& row : trial["rows"]) day.opening[row["code"].get<std::string>()] = answerUnits(row["opening"]);
        day.totals = trial["totals"];
        const Json chart = books.accounting("GET", "/accounts?asOf=2027-01-03");
        for (const Json& group : chart.at("items")) {
            for (const Json& account : group["children"]) {
                if (account["code"] == "3201") day.retained = answerUnits(account["balance"]);
            }
        }
        const Json sheet = books.accounting("GET", "/reports/balance-sheet?asOf=2027-01-03");
        for (const Json& line : sheet["equity"][0]["lines"]) day.equity[line.value("key", "")] = answerUnits(line["amount"]);
        EXPECT_EQ(sheet["totals"]["difference"], "0.0000");
        EXPECT_EQ(answerUnits(day.totals["opening"]), 0) << "the opening balances";
        EXPECT_EQ(day.totals["debit"], day.totals["credit"]);
        return day;
    };

    // What the closed year's own reports read, the closing day among their days: its profit where it was earned.
    const std::string start = books.office().accountingStart().toString(Qt::ISODate).toStdString();
    // Four reports of the old year, collected so that they can be compared as a whole after the
    // close. They include its last day, where the closing entry is dated, and so would change if
    // that entry were counted in them.
    const auto lastYearsReports = [&] {
        return Json{{"trial", books.accounting("GET", "/reports/trial-balance?from=" + start + "&to=2026-12-31")},
                    {"december", books.accounting("GET", "/reports/trial-balance?from=2026-12-01&to=2026-12-31")},
                    {"sheet", books.accounting("GET", "/reports/balance-sheet?asOf=2026-12-31")},
                    {"statement", books.accounting("GET", lastYear)}};
    };
    const Json before = lastYearsReports();
    BigInteger thisYear = 0;
    for (const Json& line : before["sheet"]["equity"][0]["lines"]) {
        if (line["key"] == "PROFIT_THIS_YEAR") thisYear = answerUnits(line["amount"]);
    }
    EXPECT_EQ(thisYear, profit) << "the balance sheet on the year's last day and the income statement agree";

    const Day open = read();
    // Sales are a credit, hence the minus. Retained earnings have no row yet, and the balance
    // sheet shows the same profit under PROFIT_EARLIER_YEARS.
    EXPECT_EQ(open.opening.at("4100"), -sold) << "sales open the new year with last year's until it is closed";
    EXPECT_FALSE(open.opening.contains("3201"));
    EXPECT_EQ(open.retained, 0);
    EXPECT_EQ(open.equity.at("PROFIT_EARLIER_YEARS"), profit);
    EXPECT_FALSE(open.equity.contains("3201"));

    // December's lock previews the depreciation the journal holds for it.
    BigInteger charged = 0;
    for (const Json& entry : books.office().books().journalEntries()) {
        // The dates are ISO text, whose alphabetical order is also the order of the days, so they
        // can be compared as strings.
        if (entry["sourceType"] == "FIXED_ASSET_DEPRECIATION" && entry["entryDate"].get<std::string>() >= "2026-12-01" &&
            entry["entryDate"].get<std::string>() <= "2026-12-31") {
            charged += answerUnits(entry["totalDebit"]);
        }
    }
    ASSERT_GT(charged, 0) << "the seed charges its assets in December";
    const Json preview = books.accounting("GET", "/periods/2026-12-01/lock-preview")["depreciation"];
    EXPECT_TRUE(preview["posted"].get<bool>());
    EXPECT_EQ(answerUnits(preview["amount"]), charged);

    // The owner settles December, locks it and closes 2026, as Periods sends it.
    books.accounting("POST", "/attention/att-1/dismiss", {{"reason", "Checked with the branch"}});
    // The lock is refused while an attention item is open, so the dismissal above has to come
    // first.
    books.accounting("POST", "/periods/2026-12-01/lock", Json::object());
    books.accounting("POST", "/years/2026/close", Json::object());
    const Day closed = read();
    for (const char* yearly : {"4100", "5100", "7101"}) {
        // After the close an account of the year's result may be missing from the opening balances
        // or stand at zero; either way the new year starts it from nothing.
        const auto held = closed.opening.find(yearly);
        EXPECT_TRUE(held == closed.opening.end() || held->second == 0) << yearly;
    }
    EXPECT_EQ(closed.opening.at("3201"), -profit) << "retained earnings, a credit";
    EXPECT_EQ(closed.retained, -profit) << "as the chart holds them";
    // The same amount with the other sign: the trial balance and the chart show a credit as
    // negative, while the balance sheet shows equity as positive. The line under
    // PROFIT_EARLIER_YEARS has to go, or the profit would be counted twice.
    EXPECT_EQ(closed.equity.at("3201"), profit);
    EXPECT_FALSE(closed.equity.contains("PROFIT_EARLIER_YEARS"));
    EXPECT_EQ(answerUnits(books.accounting("GET", lastYear)["netProfit"]), profit) << "the close is none of the year's business";
    const Json after = lastYearsReports();
    for (const char* report : {"trial", "december", "sheet", "statement"}) {
        // Compared as the text the service would send, so a changed number of decimals or an added
        // member counts as a difference too.
        EXPECT_EQ(WireJson::javascript(after[report]), WireJson::javascript(before[report])) << report << " of the closed year";
    }
    // The last entry in the journal, though it is dated 31 December and the books' today is 3
    // January: the date puts the close in the old year.
    const Json entry = books.office().books().journalEntries().back();
    EXPECT_EQ(entry["sourceType"], "YEAR_CLOSE");
    EXPECT_EQ(entry["entryDate"], "2026-12-31");
}

}  // namespace
}  // namespace tovera::test
