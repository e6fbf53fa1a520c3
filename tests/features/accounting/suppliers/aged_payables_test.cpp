/*
 * Checks the aged payables page against a fixed set of suppliers and bills: a test seeds the fake
 * books, signs in, opens the page and reads cells, cards and notes by object name. The page
 * combines two reports, one with the aged amounts and one with the bills due, from which the hold
 * lines come, so a failure of either has to be handled. The same seed serves the wide table and
 * the phone cards, so their totals must agree. Seeding comes before opening, because the page
 * reads the reports when it opens.
 */
#include "features/accounting/suppliers/payables_reports_fixture.h"
#include "protocol/core/business_days.h"
#include "ui/controls/list_item_card.h"

namespace tovera::test {
namespace {

class AgedPage : public PayablesReportsFixture {
protected:
    // Five suppliers on 30 June 2026: Alex with a bill not due, Cairo late
    // 31-60 days with a return unused, Delta without payment days, Giza
    // with only a return, Nile not due, 1-30 and over 90 days late with the
    // two late bills on hold.
    void seedAges(bool withoutDueDate = true) {
        // Alex and Giza are added here, while the other suppliers are used without being added.
        // The order differs from the name order the page must show.
        books_.addSupplier({.id = "sup-alex", .name = "Alex Supplies", .paymentDays = 30});
        books_.addSupplier({.id = "sup-giza", .name = "Giza Labs", .paymentDays = 30});
        bill("sup-nile", "2026-06-20", "1000.0000");
        // At Nile's 30 payment days this bill was due on 31 May and is 30 days late, the last day
        // of its bucket. The March one was due on 31 March and is 91 days late, the first day of
        // the over 90 bucket.
        hold(bill("sup-nile", "2026-05-01", "500.0000", "INV-N1"), "disputed");
        // The third bill made, which gives it the number BILL-0003 that the hold line shows; a
        // bill seeded before it would change that text. The null reason leaves the place after the
        // colon empty.
        hold(bill("sup-nile", "2026-03-01", "200.0000"), nullptr);
        if (withoutDueDate) bill("sup-delta", "2026-06-01", "300.0000");
        bill("sup-cairo", "2026-03-15", "400.0000");
        books_.addCreditNote("sup-cairo", "150.0000");
        books_.addCreditNote("sup-giza", "75.0000");
        bill("sup-alex", "2026-06-25", "120.0000");
    }
    // Buckets count from 0: not due, 1–30, 31–60, 61–90, over 90, no due date, unused credits.
    // When nothing lacks a due date that column is left out and credits move from 6 to 5.
    QString cell(const char* supplier, int bucket) const {
        return textOf(QStringLiteral("aged-%1-%2").arg(QString::fromLatin1(supplier)).arg(bucket));
    }
    // The totals row is the sign that both reports are in; it is there even when nothing is owed.
    void openAged() {
        open(QStringLiteral("/accounting/suppliers/aged"));
        ASSERT_TRUE(waitFor(QStringLiteral("aged-total-row")));
    }
};

TEST_F(AgedPage, EachSupplierIsSpreadOverTheBucketsWithItsHoldsAndTheTotalsRow) {
    seedAges();
    signInStaff({"accounting"});
    openAged();
    EXPECT_EQ(textOf(QStringLiteral("aged-title")), QStringLiteral("Aged payables"));
    // No permission is needed to read it.
    EXPECT_FALSE(shows(QStringLiteral("accounting-needs-post")));
    const RecordedRequest due = accounting_.requestsTo("/reports/bills-due").front();
    // One year after the report day of 30 June 2026.
    EXPECT_EQ(queryValue(due, "through"), std::optional<std::string>("2027-06-30"));
    EXPECT_EQ(queryValue(due, "pageSize"), std::optional<std::string>("200"));
    // Compares the whole target, so a query added to this request would fail the test.
    EXPECT_EQ(accounting_.requestsTo("/reports/aged-payables").front().target,
              std::string(FakeAccountingService::kRoot) + "/reports/aged-payables");

    const struct {
        const char* supplier;
        std::vector<const char*> cells;
    } rows[] = {
        {"sup-nile", {"EGP\u00A01,000.00", "EGP\u00A0500.00", "EGP\u00A00.00", "EGP\u00A00.00", "EGP\u00A0200.00", "EGP\u00A00.00", "EGP\u00A00.00"}},
        {"sup-cairo", {"EGP\u00A00.00", "EGP\u00A00.00", "EGP\u00A0400.00", "EGP\u00A00.00", "EGP\u00A00.00", "EGP\u00A00.00", "EGP\u00A0-150.00"}},
        {"sup-delta", {"EGP\u00A00.00", "EGP\u00A00.00", "EGP\u00A00.00", "EGP\u00A00.00", "EGP\u00A00.00", "EGP\u00A0300.00", "EGP\u00A00.00"}},
    };
    for (const auto& row : rows) {
        for (std::size_t bucket = 0; bucket < row.cells.size(); ++bucket) {
            EXPECT_EQ(cell(row.supplier, static_cast<int>(bucket)), QString::fromUtf8(row.cells[bucket])) << row.supplier << " " << bucket;
        }
    }
    // Seven columns end at index 6, so an eighth cell must not exist.
    EXPECT_EQ(find(QStringLiteral("aged-sup-nile-7")), nullptr);
    auto* table = find<TvTable>(QStringLiteral("aged-table"));
    ASSERT_NE(table, nullptr);
    // Five suppliers in name order, then the totals.
    ASSERT_EQ(table->rowCount(), 6);
    EXPECT_EQ(table->rowAt(0)->objectName(), QStringLiteral("aged-row-sup-alex"));
    EXPECT_EQ(table->rowAt(4)->objectName(), QStringLiteral("aged-row-sup-nile"));
    // Not due is Nile's 1,000 plus Alex's 120, credits are -150 and -75, and 1,120 + 500 + 400 +
    // 200 + 300 - 225 gives 2,295.
    EXPECT_EQ(textsIn(QStringLiteral("aged-total-row")),
              QStringLiteral("Total|EGP\u00A01,120.00|EGP\u00A0500.00|EGP\u00A0400.00|EGP\u00A00.00|EGP\u00A0200.00|EGP\u00A0300.00|EGP\u00A0-225.00|EGP\u00A02,295.00"));
    EXPECT_EQ(textOf(QStringLiteral("aged-total")), QStringLiteral("EGP\u00A02,295.00"));
    EXPECT_FALSE(find<TvTableRowView>(QStringLiteral("aged-total-row"))->tappable());

    // Both held bills of Nile share one line in the due report's order, the one without an invoice by its number.
    EXPECT_EQ(textOf(QStringLiteral("aged-hold-sup-nile")), QStringLiteral("On hold · BILL-0003:  · INV-N1: disputed"));
    // A supplier with no held bill gets no hold line at all, not an empty one.
    EXPECT_EQ(find(QStringLiteral("aged-hold-sup-cairo")), nullptr);
    EXPECT_TRUE(shows(QStringLiteral("aged-note-late")));
    EXPECT_TRUE(shows(QStringLiteral("aged-note-credits")));
    EXPECT_FALSE(shows(QStringLiteral("aged-note-books")));
    EXPECT_FALSE(shows(QStringLiteral("aged-none")));

    tap(QStringLiteral("aged-row-sup-cairo"));
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/suppliers/s/sup-cairo"));
}

TEST_F(AgedPage, WithoutAmountsBeyondADueDateTheCreditsColumnTakesItsPlace) {
    seedAges(false);
    // A difference between the ledger and the report is what brings up the books note, which the
    // test above expects to be absent.
    reports_.setLedgerDifference("12.5000");
    signInOwner();
    openAged();
    EXPECT_EQ(cell("sup-cairo", 5), QStringLiteral("EGP\u00A0-150.00"));
    EXPECT_EQ(find(QStringLiteral("aged-sup-cairo-6")), nullptr);
    EXPECT_EQ(textOf(QStringLiteral("aged-note-books")),
              QStringLiteral("The books differ by EGP\u00A012.50: a line on the supplier accounts that is no bill, payment or credit note."));
}

TEST_F(AgedPage, OnAPhoneEachSupplierIsACardWithItsLateParts) {
    seedAges();
    signInOwner();
    openAged();
    narrow();
    // Table rows and cards share their object names, so the type is what shows that the phone
    // layout has replaced the table.
    ASSERT_TRUE(waitUntil([this] { return find<ListItemCard>(QStringLiteral("aged-row-sup-alex")) != nullptr; }));
    EXPECT_EQ(textsIn(QStringLiteral("aged-row-sup-alex")), QStringLiteral("Alex Supplies|Not due|EGP\u00A0120.00"));
    EXPECT_EQ(textsIn(QStringLiteral("aged-row-sup-giza")), QStringLiteral("Giza Labs|Credits not used: -75.00|EGP\u00A0-75.00"));
    // The line lists the late parts only. Nile's 1,000 not yet due shows just in the amount: 1,000
    // + 500 + 200 = 1,700.
    EXPECT_EQ(textsIn(QStringLiteral("aged-row-sup-nile")), QStringLiteral("Nile Pharma|1–30 days late: 500.00 · Over 90: 200.00|EGP\u00A01,700.00"));
    EXPECT_TRUE(shows(QStringLiteral("aged-hold-sup-nile")));
    // The listed parts add up to 1,175; the 1,120 not due is left out of the line but counted in
    // the total of 2,295.
    EXPECT_EQ(textsIn(QStringLiteral("aged-total-row")),
              QStringLiteral("Total|1–30 days late: 500.00 · 31–60: 400.00 · Over 90: 200.00 · No due date: 300.00 · Credits not used: -225.00|EGP\u00A02,295.00"));
    EXPECT_EQ(find(QStringLiteral("aged-table")), nullptr);
    tap(QStringLiteral("aged-row-sup-giza"));
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/suppliers/s/sup-giza"));
}

TEST_F(AgedPage, NothingOwedSaysSoUnderTheTotals) {
    signInOwner();
    openAged();
    // The totals row still shows with zero, and the message appears beside it instead of replacing
    // it.
    EXPECT_TRUE(shows(QStringLiteral("aged-none")));
    EXPECT_EQ(textOf(QStringLiteral("aged-total")), QStringLiteral("EGP\u00A00.00"));
    EXPECT_FALSE(shows(QStringLiteral("aged-note-credits")));
}

TEST_F(AgedPage, AFailedReadOfEitherReportKeepsTheExportAndOffersToTryAgain) {
    seedAges();
    sheets_.setSheet("aged-payables", "PK\x03\x04 aged");
    files_.answer = saved(QStringLiteral("aged.xlsx"));
    signInOwner();
    for (const char* failing : {"/reports/aged-payables", "/reports/bills-due"}) {
        // Refuses one request only, so the retry below gets its answer.
        accounting_.refuseNext(failing, 500, "INTERNAL_SERVER_ERROR");
        open(QStringLiteral("/accounting/suppliers/aged"));
        ASSERT_TRUE(waitFor(QStringLiteral("accounting-retry"))) << failing;
        EXPECT_EQ(find(QStringLiteral("aged-table")), nullptr);
        click(QStringLiteral("accounting-retry"));
        EXPECT_TRUE(waitFor(QStringLiteral("aged-table"))) << failing;
        // Leaves the page, so that the next opening builds it anew and reads both reports again.
        open(QStringLiteral("/accounting"));
    }
    accounting_.refuseNext("/reports/aged-payables", 500, "INTERNAL_SERVER_ERROR");
    open(QStringLiteral("/accounting/suppliers/aged"));
    ASSERT_TRUE(waitFor(QStringLiteral("accounting-retry")));
    // Exports while the failure panel is still showing: the export makes its own request and does
    // not depend on the report having loaded.
    click(QStringLiteral("report-export-aged-payables"));
    ASSERT_TRUE(waitFor(QStringLiteral("report-export-message")));
    // The suggested name carries today's date, so it is worked out here and not written as fixed
    // text.
    EXPECT_EQ(files_.suggested, QStringLiteral("Aged payables ") + QString::fromStdString(todayIso()) + QStringLiteral(".xlsx"));
    EXPECT_EQ(accounting_.requestsTo("/reports/aged-payables/export.xlsx").front().target,
              std::string(FakeAccountingService::kRoot) + "/reports/aged-payables/export.xlsx?lang=en");
}

}  // namespace
}  // namespace tovera::test
