/*
 * Checks the page of supplier bills that are late or fall due soon, against a fake accounting
 * service that the fixture holds. A test seeds the books, signs in, opens the page and waits for a
 * key to show before it reads texts, because the page fills only after the service answers. The
 * ids kept by the seeding name the widgets: the same id ends the key of the row, of the due cell
 * and of the pay button. Faults, canned sheets and file answers are set up before the step that
 * uses them.
 */
#include <QFile>

#include "features/accounting/suppliers/payables_reports_fixture.h"
#include "protocol/core/business_days.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/two_line.h"
#include "ui/design/tv_tone.h"

namespace tovera::test {
namespace {

// The seeded ids stay empty until seedBills() runs, so a test that names a row has to call it
// first, and before the page is opened.
class BillsDuePage : public PayablesReportsFixture {
protected:
    // Three bills due by the horizon (3 days late, due today, due in 5 days
    // and held), one without a due date, one past the horizon and two
    // waiting for approval.
    void seedBills() {
        // Due dates come from the bill date plus the supplier's payment days. Nile has 30: 28 May
        // gives 27 June, 3 days late on 30 June. Cairo has 60: 1 May gives 30 June, due today,
        // while its bill of 20 June falls on 19 August, past 14 July. The order of the calls
        // matters too, since bills are numbered as they are added and the tests expect BILL-0002,
        // BILL-0006 and BILL-0007.
        late_ = bill("sup-nile", "2026-05-28", "1000.0000", "INV-100").value("id", "");
        today_ = bill("sup-cairo", "2026-05-01", "500.0000").value("id", "");
        // Bound by reference so that hold() marks the bill in the books and not a copy of it.
        Json& held = bill("sup-nile", "2026-06-05", "250.0000", "INV-200");
        hold(held, "price disputed");
        held_ = held.value("id", "");
        bill("sup-delta", "2026-06-01", "300.0000");
        bill("sup-cairo", "2026-06-20", "80.0000");
        for (const char* net : {"9000.0000", "12000.5000"}) {
            books_.addBill({.supplierId = "sup-nile", .billDate = "2026-06-29", .net = net, .status = "WAITING_APPROVAL"});
        }
    }
    QString row(const std::string& id) const { return QStringLiteral("due-row-") + QString::fromStdString(id); }
    // The late words under the due day and whether they are in the error tone.
    std::pair<QString, bool> lateOf(const std::string& id) const {
        // The late words are taken as the last text inside the due cell, so a text added after
        // them would be read instead. The cell must hold at least one text, as back() has no
        // answer for an empty list. A cell that is not found gives a marker that fails the
        // comparison and says why.
        auto* due = find<TwoLine>(QStringLiteral("due-when-") + QString::fromStdString(id));
        if (due == nullptr) return {QStringLiteral("<missing>"), false};
        const QList<TextView*> lines = due->findChildren<TextView*>();
        const TextView* words = lines.back();
        return {words->text(), words->textStyle().color == TvColor(toneRoles(TvTone::error).foreground)};
    }

    std::string late_, today_, held_;
};

TEST_F(BillsDuePage, EachRowSaysHowLateItIsAndPaysItsBillWhileHeldBillsAreNamedAndOnlyTapped) {
    seedBills();
    signInOwner();
    open(QStringLiteral("/accounting/suppliers/bills-due"));
    ASSERT_TRUE(waitFor(row(late_)));
    EXPECT_EQ(textOf(QStringLiteral("bills-due-title")), QStringLiteral("Bills due"));
    EXPECT_EQ(accounting_.requestsTo("/reports/bills-due").front().target, std::string(FakeAccountingService::kRoot) + "/reports/bills-due?pageSize=200");
    EXPECT_EQ(lateOf(late_), std::pair(QStringLiteral("3 days late"), true));
    EXPECT_EQ(lateOf(today_), std::pair(QStringLiteral("due today"), false));
    EXPECT_EQ(lateOf(held_), std::pair(QStringLiteral("in 5 days"), false));
    // The expected text starts at the column break, which leaves the due column to lateOf().
    EXPECT_TRUE(textsIn(row(late_)).contains(QStringLiteral("|Nile Pharma|INV-100|EGP\u00A01,000.00")));
    // A bill without an invoice number goes by its own number.
    EXPECT_TRUE(textsIn(row(today_)).contains(QStringLiteral("|Cairo Medical|BILL-0002|EGP\u00A0500.00")));
    EXPECT_TRUE(textsIn(row(held_)).contains(QStringLiteral("INV-200 · on hold: price disputed")));
    EXPECT_EQ(find<TvTable>(QStringLiteral("due-table"))->rowCount(), 3);
    EXPECT_TRUE(enabled(QStringLiteral("due-pay-") + QString::fromStdString(late_)));
    EXPECT_FALSE(enabled(QStringLiteral("due-pay-") + QString::fromStdString(held_)));
    EXPECT_TRUE(textsIn(QStringLiteral("due-panel")).startsWith(QStringLiteral("3 bills due by 14 Jul 2026")));
    // The held bill counts in what is left to pay: 1,000 + 500 + 250 = 1,750. Bills without a due
    // date, past the horizon or waiting for approval stay out of the sum.
    EXPECT_EQ(textOf(QStringLiteral("due-summary")),
              QStringLiteral("Late and due by 14 Jul 2026 · 3 bills · EGP\u00A01,750.00 left to pay · 1 late (EGP\u00A01,000.00)"));
    EXPECT_EQ(textOf(QStringLiteral("due-no-date")),
              QStringLiteral("1 bills (EGP\u00A0300.00) have no due date: their supplier has no payment days, so they are never overdue."));
    EXPECT_EQ(textOf(QStringLiteral("due-waiting")),
              QStringLiteral("Waiting for approval, not listed until approved: BILL-0006 (EGP\u00A09,000.00), BILL-0007 (EGP\u00A012,000.50)"));
    EXPECT_FALSE(shows(QStringLiteral("due-none")));

    // A hold disables only the pay button; tapping the row still leads to the payment page with
    // this bill.
    tap(row(held_));
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/suppliers/pay?supplier=sup-nile&bill=") + QString::fromStdString(held_));
    // The tap left the page, so it is opened again before the button of the late bill can be
    // clicked.
    open(QStringLiteral("/accounting/suppliers/bills-due"));
    ASSERT_TRUE(waitFor(row(late_)));
    click(QStringLiteral("due-pay-") + QString::fromStdString(late_));
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/suppliers/pay?supplier=sup-nile&bill=") + QString::fromStdString(late_));
}

TEST_F(BillsDuePage, OnAPhoneEachBillIsACardThatPaysIt) {
    seedBills();
    signInOwner();
    open(QStringLiteral("/accounting/suppliers/bills-due"));
    narrow();
    ASSERT_TRUE(waitFor(row(held_)));
    // The card carries the same key as the table row, so the type is what tells the two layouts
    // apart.
    EXPECT_EQ(find<ListItemCard>(row(held_)) != nullptr, true);
    EXPECT_EQ(textsIn(row(held_)), QStringLiteral("Nile Pharma · INV-200|Due 5 Jul · in 5 days · on hold: price disputed|EGP\u00A0250.00"));
    // A table drawn before the window narrowed goes once its deletion runs.
    EXPECT_TRUE(waitUntil([this] { return find(QStringLiteral("due-table")) == nullptr; }));
    tap(row(today_));
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/suppliers/pay?supplier=sup-cairo&bill=") + QString::fromStdString(today_));
}

TEST_F(BillsDuePage, WithNothingDueTheTableKeepsItsHeaderAndSaysSoButThePhoneShowsOnlyTheNotes) {
    signInOwner();
    open(QStringLiteral("/accounting/suppliers/bills-due"));
    ASSERT_TRUE(waitFor(QStringLiteral("due-none")));
    EXPECT_EQ(textOf(QStringLiteral("due-none")), QStringLiteral("No bill is due."));
    auto* table = find<TvTable>(QStringLiteral("due-table"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 0);
    // Asked relative to the view, so the answer does not depend on the window itself being on
    // screen.
    EXPECT_TRUE(table->header()->isVisibleTo(view_.get()));
    EXPECT_EQ(textOf(QStringLiteral("due-summary")),
              QStringLiteral("Late and due by 14 Jul 2026 · 0 bills · EGP\u00A00.00 left to pay · 0 late (EGP\u00A00.00)"));
    EXPECT_FALSE(shows(QStringLiteral("due-no-date")));
    EXPECT_FALSE(shows(QStringLiteral("due-waiting")));
    narrow();
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("due-table")) == nullptr; }));
    EXPECT_TRUE(shows(QStringLiteral("due-summary")));
    EXPECT_FALSE(shows(QStringLiteral("due-none")));
}

// The late bill is payable for the owner, so here only the missing right can disable its button
// and its row.
TEST_F(BillsDuePage, WithoutThePostPermissionNothingPays) {
    seedBills();
    signInStaff({"accounting"});
    open(QStringLiteral("/accounting/suppliers/bills-due"));
    ASSERT_TRUE(waitFor(row(late_)));
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-post")));
    EXPECT_FALSE(enabled(QStringLiteral("due-pay-") + QString::fromStdString(late_)));
    EXPECT_FALSE(find<TvTableRowView>(row(late_))->tappable());
    const QString here = router_->location();
    tap(row(late_));
    EXPECT_EQ(router_->location(), here);
}

TEST_F(BillsDuePage, TheExportIsNamedAfterTheDayThePageWasBuilt) {
    seedBills();
    // The space after \x04 ends the hex escape; a letter from a to f placed there would be read as
    // part of the number.
    sheets_.setSheet("bills-due", "PK\x03\x04 bills due");
    files_.answer = saved(QStringLiteral("due.xlsx"));
    signInOwner();
    open(QStringLiteral("/accounting/suppliers/bills-due"));
    ASSERT_TRUE(waitFor(row(late_)));
    click(QStringLiteral("report-export-bills-due"));
    ASSERT_TRUE(waitFor(QStringLiteral("report-export-message")));
    EXPECT_EQ(files_.suggested, QStringLiteral("Bills due ") + QString::fromStdString(todayIso()) + QStringLiteral(".xlsx"));
    const std::vector<RecordedRequest> exports = accounting_.requestsTo("/reports/bills-due/export.xlsx");
    // Stops the test here unless there is exactly one export, since the next check reads the first
    // element.
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].target, std::string(FakeAccountingService::kRoot) + "/reports/bills-due/export.xlsx?lang=en");
    QFile file(saved(QStringLiteral("due.xlsx")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("PK\x03\x04 bills due"));
}

TEST_F(BillsDuePage, AFailedReadOffersToTryAgain) {
    seedBills();
    // Only the next read is refused, so the retry gets the seeded bills without further setup.
    accounting_.refuseNext("/reports/bills-due", 500, "INTERNAL_SERVER_ERROR");
    signInOwner();
    open(QStringLiteral("/accounting/suppliers/bills-due"));
    ASSERT_TRUE(waitFor(QStringLiteral("accounting-retry")));
    EXPECT_TRUE(shows(QStringLiteral("report-export-bills-due")));
    click(QStringLiteral("accounting-retry"));
    EXPECT_TRUE(waitFor(row(late_)));
}

}  // namespace
}  // namespace tovera::test
