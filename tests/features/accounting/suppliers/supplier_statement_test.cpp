/*
 * Drives the statement page of one supplier through fake reports, supplier books and file dialogs.
 * A test seeds the books, signs in, opens the supplier's route and compares titles, figures and
 * lines as text joined with "|". The terms tests go one step further: they save the dialog, then
 * look at the request body, at how often the suppliers were read and at what the page shows
 * afterwards. Bills and payments keep their ids in the fixture so that taps on their lines can be
 * checked against the router's location.
 */
#include <QFile>

#include "features/accounting/suppliers/payables_reports_fixture.h"
#include "protocol/core/business_days.h"
#include "ui/controls/list_item_card.h"

namespace tovera::test {
namespace {

class StatementPage : public PayablesReportsFixture {
protected:
    // Nile Pharma from 1 April: a bill brought forward, a bill part paid in
    // May, a receipt's bill and a supplier return.
    void seedNile() {
        // The March bill lies before this start, so it appears only in the opening balance and not
        // as a line.
        reports_.setStatementFrom("2026-04-01");
        bill("sup-nile", "2026-03-10", "400.0000");
        Json& billed = bill("sup-nile", "2026-04-15", "1000.0000", "INV-300");
        billed_ = billed.value("id", "");
        // The bill is set by hand to the state its payment leaves: 600.00 paid of 1,000.00, 400.00
        // outstanding. The later overdue figure depends on this remainder.
        billed["status"] = "PARTLY_PAID";
        billed["paid"] = "600.0000";
        billed["outstanding"] = "400.0000";
        paid_ = pay(billed, "2026-05-10", "600.0000").value("id", "");
        books_.addBill({.supplierId = "sup-nile", .billDate = "2026-06-10", .net = "250.0000", .source = "RECEIPT"});
        books_.addCreditNote("sup-nile", "100.0000")["date"] = "2026-06-20";
    }
    void openNile() {
        open(QStringLiteral("/accounting/suppliers/s/sup-nile"));
        ASSERT_TRUE(waitFor(QStringLiteral("statement-title")));
    }
    // The first text of the title is the supplier's name; section keeps everything from the second
    // one on, including any further separators.
    QString subtitle() const { return textsIn(QStringLiteral("page-title")).section(u'|', 1); }
    std::size_t supplierReads() const {
        // Only GET requests to the suppliers route count, so sending new terms does not add to the
        // number. The tests use it to tell whether the page read the terms again.
        return static_cast<std::size_t>(std::ranges::count_if(cloud_.requests(), [](const RecordedRequest& request) {
            return request.method == "GET" && request.path() == kSuppliers;
        }));
    }
    void openTerms() {
        // A failed ASSERT leaves only this helper, so the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("statement-edit-terms")));
        ASSERT_TRUE(waitFor(QStringLiteral("terms-days")));
    }

    std::string billed_, paid_;
};

TEST_F(StatementPage, TheRunningBalanceIsTheServicesFromTheBalanceBroughtForward) {
    seedNile();
    signInOwner();
    openNile();
    EXPECT_EQ(textOf(QStringLiteral("statement-title")), QStringLiteral("Nile Pharma"));
    EXPECT_EQ(subtitle(), QStringLiteral("Supplier statement · payment terms 30 days · withholding 1% (supplies)"));
    // From here the balance runs 400.00 + 1,000.00 = 1,400.00, less the payment of 600.00 =
    // 800.00, plus 250.00 = 1,050.00, less the return of 100.00 = 950.00. The closing row repeats
    // the last balance.
    EXPECT_EQ(textsIn(QStringLiteral("statement-opening")), QStringLiteral("1 Apr|Opening balance|EGP\u00A0400.00"));
    EXPECT_EQ(textsIn(QStringLiteral("statement-line-0")), QStringLiteral("15 Apr|Bill · BILL-0002||EGP\u00A01,000.00|EGP\u00A01,400.00"));
    EXPECT_EQ(textsIn(QStringLiteral("statement-line-1")), QStringLiteral("10 May|Payment · PAY-0001|EGP\u00A0600.00||EGP\u00A0800.00"));
    EXPECT_EQ(textsIn(QStringLiteral("statement-line-2")), QStringLiteral("10 Jun|Receipt · BILL-0003||EGP\u00A0250.00|EGP\u00A01,050.00"));
    EXPECT_EQ(textsIn(QStringLiteral("statement-line-3")), QStringLiteral("20 Jun|Supplier return · CN-0001|EGP\u00A0100.00||EGP\u00A0950.00"));
    EXPECT_EQ(textsIn(QStringLiteral("statement-closing")), QStringLiteral("30 Jun|Closing balance · we owe|EGP\u00A0950.00"));
    // The same sum seen from the open items: 400.00, 400.00 and 250.00 outstanding less the unused
    // credit of 100.00.
    EXPECT_EQ(figure(QStringLiteral("statement-owe")), QStringLiteral("EGP\u00A0950.00"));
    // 400.00 of each of two bills is late; the receipt's bill is not due yet.
    EXPECT_EQ(figure(QStringLiteral("statement-overdue")), QStringLiteral("EGP\u00A0800.00"));
    // With 30 days the two late bills fell due on 9 April and 15 May, while the receipt's bill of
    // 10 June runs to 10 July, after the closing day of 30 June.
    EXPECT_TRUE(warns(QStringLiteral("statement-overdue")));
    EXPECT_EQ(figure(QStringLiteral("statement-credits")), QStringLiteral("EGP\u00A0100.00"));
    EXPECT_EQ(figure(QStringLiteral("statement-terms")), QStringLiteral("30 days"));
    EXPECT_TRUE(shows(QStringLiteral("statement-basis")));
    EXPECT_FALSE(shows(QStringLiteral("statement-advances")));

    // Bills and payments open their pages; a receipt and a return do not.
    for (const char* key : {"statement-opening", "statement-line-2", "statement-line-3", "statement-closing"}) {
        EXPECT_FALSE(find<TvTableRowView>(QString::fromLatin1(key))->tappable()) << key;
    }
    tap(QStringLiteral("statement-line-0"));
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/suppliers/bills/") + QString::fromStdString(billed_));
    // The tap has left the statement, so it has to be opened again before the next line can be
    // tapped.
    openNile();
    tap(QStringLiteral("statement-line-1"));
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/suppliers/payments/") + QString::fromStdString(paid_));
    openNile();
    click(QStringLiteral("statement-pay"));
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/suppliers/pay?supplier=sup-nile"));
}

TEST_F(StatementPage, OnAPhoneTheLinesAreSignedCardsWithoutTheOpeningAndClosingRows) {
    seedNile();
    signInOwner();
    openNile();
    narrow();
    // Both layouts use the same key for a line, so the wait asks for the card type; the key alone
    // would already match the wide table's row.
    ASSERT_TRUE(waitUntil([this] { return find<ListItemCard>(QStringLiteral("statement-line-0")) != nullptr; }));
    // A card has one amount, so the sign tells a bill from a payment where the wide table has two
    // columns. The balances are the same as there.
    EXPECT_EQ(textsIn(QStringLiteral("statement-line-0")), QStringLiteral("Bill · BILL-0002|15 Apr · balance 1,400.00|+1,000.00"));
    EXPECT_EQ(textsIn(QStringLiteral("statement-line-1")), QStringLiteral("Payment · PAY-0001|10 May · balance 800.00|−600.00"));
    EXPECT_EQ(find(QStringLiteral("statement-opening")), nullptr);
    EXPECT_EQ(find(QStringLiteral("statement-closing")), nullptr);
    EXPECT_EQ(find(QStringLiteral("statement-credits")), nullptr);
    EXPECT_EQ(find(QStringLiteral("statement-terms")), nullptr);
    tap(QStringLiteral("statement-line-1"));
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/suppliers/payments/") + QString::fromStdString(paid_));
}

TEST_F(StatementPage, ASupplierWithNothingOwedHasNoOverdueAndNoUnusedCredit) {
    signInOwner();
    open(QStringLiteral("/accounting/suppliers/s/sup-cairo"));
    ASSERT_TRUE(waitFor(QStringLiteral("statement-owe")));
    // Cairo has no bills in this test. Its figures are shown as zero rather than left out, and a
    // zero overdue amount carries no warning.
    EXPECT_EQ(figure(QStringLiteral("statement-overdue")), QStringLiteral("EGP\u00A00.00"));
    EXPECT_FALSE(warns(QStringLiteral("statement-overdue")));
    EXPECT_EQ(figure(QStringLiteral("statement-credits")), QStringLiteral("EGP\u00A00.00"));
    EXPECT_EQ(figure(QStringLiteral("statement-terms")), QStringLiteral("60 days"));
    EXPECT_EQ(subtitle(), QStringLiteral("Supplier statement · payment terms 60 days · no withholding"));
}

TEST_F(StatementPage, WithoutTheSuppliersSectionThePageShowsWithoutTerms) {
    seedNile();
    signInStaff({"accounting", "accounting_post"});
    openNile();
    // Missing rights to the suppliers take away only the terms and their edit button. The balance
    // still comes to 950.00, as the accounting reads are allowed.
    EXPECT_EQ(subtitle(), QStringLiteral("Supplier statement · Terms need the Suppliers section"));
    EXPECT_EQ(find(QStringLiteral("statement-edit-terms")), nullptr);
    EXPECT_EQ(figure(QStringLiteral("statement-terms")), QStringLiteral("No terms"));
    EXPECT_EQ(figure(QStringLiteral("statement-owe")), QStringLiteral("EGP\u00A0950.00"));
}

TEST_F(StatementPage, AnotherFailureOfAnyReadFailsThePage) {
    seedNile();
    signInOwner();
    accounting_.refuseNext("/reports/aged-payables", 500, "INTERNAL_SERVER_ERROR");
    // The route is opened directly because openNile would wait for the title, and this read is
    // meant to end at the retry button. Only one read is refused, so the retry brings the page up.
    open(QStringLiteral("/accounting/suppliers/s/sup-nile"));
    ASSERT_TRUE(waitFor(QStringLiteral("accounting-retry")));
    EXPECT_EQ(find(QStringLiteral("statement-owe")), nullptr);
    click(QStringLiteral("accounting-retry"));
    EXPECT_TRUE(waitFor(QStringLiteral("statement-owe")));
}

TEST_F(StatementPage, TheTermsChangeSendsTheDaysAndTypeAndThePageReadsThemAgain) {
    seedNile();
    signInOwner();
    openNile();
    ASSERT_NO_FATAL_FAILURE(openTerms());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("terms-days"))->text(), QStringLiteral("30"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("terms-type"))->currentText(), QStringLiteral("Supplies"));
    // Too many days, a negative number, a fraction and a word each block saving. Zero is a valid
    // term and is checked next.
    for (const char* typed : {"366", "-1", "1.5", "thirty"}) {
        type(QStringLiteral("terms-days"), QString::fromLatin1(typed));
        EXPECT_FALSE(enabled(QStringLiteral("terms-save"))) << typed;
    }
    type(QStringLiteral("terms-days"), QStringLiteral("0"));
    EXPECT_TRUE(enabled(QStringLiteral("terms-save")));
    // The days go back to their first value so that only the type changes; the request still
    // carries both fields.
    type(QStringLiteral("terms-days"), QStringLiteral("30"));
    pick(QStringLiteral("terms-type"), 2);
    click(QStringLiteral("terms-save"));
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("terms-days")) == nullptr; }));
    ASSERT_EQ(termsChanges().size(), 1u);
    EXPECT_EQ(termsChanges()[0].dump(), R"({"payment_days":30,"withholding_type":"SERVICES"})");
    ASSERT_TRUE(waitUntil([this] { return subtitle().endsWith(QStringLiteral("withholding 3% (services)")); }));
    // One read came from opening the page and one from the saved change.
    EXPECT_EQ(supplierReads(), 2u);

    // Neither days nor a type clears both.
    ASSERT_NO_FATAL_FAILURE(openTerms());
    type(QStringLiteral("terms-days"), QString());
    pick(QStringLiteral("terms-type"), 0);
    click(QStringLiteral("terms-save"));
    ASSERT_TRUE(waitUntil([this] { return termsChanges().size() == 2; }));
    // Cleared fields are sent as explicit nulls. The page then treats the missing days as "No
    // terms", not as zero days.
    EXPECT_EQ(termsChanges()[1].dump(), R"({"payment_days":null,"withholding_type":null})");
    ASSERT_TRUE(waitUntil([this] { return figure(QStringLiteral("statement-terms")) == QStringLiteral("No terms"); }));
    EXPECT_EQ(subtitle(), QStringLiteral("Supplier statement · no payment days (bills have no due date) · no withholding"));
}

TEST_F(StatementPage, ALostTermsReplyClosesTheDialogAndThePageShowsWhatTheServerHolds) {
    seedNile();
    signInOwner();
    openNile();
    ASSERT_NO_FATAL_FAILURE(openTerms());
    type(QStringLiteral("terms-days"), QStringLiteral("45"));
    // The change reaches the books but its answer does not come back. The dialog closes all the
    // same, and the second supplier read brings the 45 days; the single request shows that the
    // change was not sent twice.
    lists_.loseNextTermsReply();
    click(QStringLiteral("terms-save"));
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("terms-days")) == nullptr; }));
    ASSERT_TRUE(waitUntil([this] { return figure(QStringLiteral("statement-terms")) == QStringLiteral("45 days"); }));
    EXPECT_EQ(termsChanges().size(), 1u);
    EXPECT_EQ(supplierReads(), 2u);
}

TEST_F(StatementPage, ARefusedTermsChangeKeepsTheDialogOpenWithWhatWasTyped) {
    seedNile();
    signInOwner();
    openNile();
    ASSERT_NO_FATAL_FAILURE(openTerms());
    type(QStringLiteral("terms-days"), QStringLiteral("45"));
    lists_.refuseNextTerms(accountingRefusal(422, "VALIDATION_ERROR", "Payment days do not fit."));
    click(QStringLiteral("terms-save"));
    ASSERT_TRUE(waitFor(QStringLiteral("submit-failure")));
    // The message is the app's own wording for the refusal, not the text the server sent. The
    // typed 45 stays, and with nothing saved the suppliers are not read again.
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")), QStringLiteral("Some values do not fit. Check them and try again."));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("terms-days"))->text(), QStringLiteral("45"));
    EXPECT_EQ(supplierReads(), 1u);
    // The dialog is still open at this point, so it is closed and its events are handled before
    // the test ends.
    find<QLineEdit>(QStringLiteral("terms-days"))->window()->close();
    settle();
}

TEST_F(StatementPage, AMixedTypeShowsNoPickAndIsSentUnchanged) {
    books_.supplier("sup-cairo")->at("withholding_type") = "MIXED";
    signInOwner();
    open(QStringLiteral("/accounting/suppliers/s/sup-cairo"));
    ASSERT_TRUE(waitFor(QStringLiteral("statement-edit-terms")));
    ASSERT_NO_FATAL_FAILURE(openTerms());
    // The box has no entry selected for MIXED. Saving must send the held value back, since a null
    // here, as sent for the first entry, would wipe the supplier's type.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("terms-type"))->currentIndex(), -1);
    click(QStringLiteral("terms-save"));
    ASSERT_TRUE(waitUntil([this] { return termsChanges().size() == 1; }));
    EXPECT_EQ(termsChanges()[0].dump(), R"({"payment_days":60,"withholding_type":"MIXED"})");
}

TEST_F(StatementPage, TheExportNamesTheSupplierAndAsksForItsStatement) {
    books_.supplier("sup-delta")->at("display_name") = "Delta: Services/Cairo";
    books_.addBill({.supplierId = "sup-delta", .billDate = "2026-06-01", .net = "300.0000"});
    sheets_.setSheet("supplier-statement", "PK\x03\x04 statement");
    files_.answer = saved(QStringLiteral("statement.xlsx"));
    signInOwner();
    open(QStringLiteral("/accounting/suppliers/s/sup-delta"));
    ASSERT_TRUE(waitFor(QStringLiteral("report-export-supplier-statement")));
    click(QStringLiteral("report-export-supplier-statement"));
    ASSERT_TRUE(waitFor(QStringLiteral("report-export-message")));
    // The colon and the slash are each replaced by a space in the file name. The colon's space
    // joins the one already after it, hence the two spaces behind "Delta".
    EXPECT_EQ(files_.suggested,
              QStringLiteral("Supplier statement Delta  Services Cairo ") + QString::fromStdString(todayIso()) + QStringLiteral(".xlsx"));
    const std::vector<RecordedRequest> exports = accounting_.requestsTo("/reports/supplier-statement/export.xlsx");
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(queryValue(exports[0], "supplierId"), std::optional<std::string>("sup-delta"));
    QFile file(saved(QStringLiteral("statement.xlsx")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved file has to hold the served bytes unchanged, including the two control characters.
    EXPECT_EQ(file.readAll(), QByteArray("PK\x03\x04 statement"));
}

}  // namespace
}  // namespace tovera::test
