/*
 * Checks the bills and payments tabs from the outside: tests put records into the fake books, sign
 * a user in, open a route, and then compare what the page shows with the last query the accounting
 * service received. The order matters, since a page shows what the books held when it read them.
 * The bills are painted rows reached through a table's model and rectangles, while the payments
 * are found as row widgets by key. One plain test needs no window and checks the words and tone
 * chosen for a payment.
 */
#include "features/accounting/suppliers/payments_tab.h"

#include <QListView>

#include "features/accounting/suppliers/supplier_lists_fixture.h"
#include "protocol/accounting/payments.h"

namespace tovera::test {
namespace {

// Its helpers work on both layouts, the wide table and the phone's cards, so a test can read or
// tap a bill without knowing which one is up.
class BillsTabTest : public SupplierListsFixture {
protected:
    // Adds a confirmed bill of 100.00 dated 1 June unless told otherwise; std::nullopt as the
    // invoice makes a bill without an invoice number. The tests copy the id out of the returned
    // reference at once.
    Json& bill(const char* supplier, const std::string& status = "CONFIRMED", std::optional<std::string> invoice = "INV-1") {
        return books_.addBill({.supplierId = supplier, .billDate = "2026-06-01", .net = "100.0000", .status = status,
                               .invoiceNumber = std::move(invoice)});
    }
    void openBills() {
        open(QStringLiteral("/accounting/suppliers/bills"));
        ASSERT_TRUE(waitFor(QStringLiteral("bills-list")));
    }
    QStringList supplierChoices() const {
        QStringList labels;
        const auto* box = find<QComboBox>(QStringLiteral("bills-supplier"));
        // A missing box ends the loop before it starts, so the answer is an empty list and the
        // comparison in the test fails instead of crashing.
        for (int at = 0; box && at < box->count(); ++at) labels << box->itemText(at);
        return labels;
    }
    // The painted rows of the bills, as a table or as a phone's cards.
    const TvRowsTable* billRows() const {
        // The cards have a key of their own and are tried first; the wide table is found as a
        // child of the list. Null means that neither is up.
        if (const auto* cards = find<TvRowsTable>(QStringLiteral("bills-cards"))) return cards;
        const QWidget* list = find(QStringLiteral("bills-list"));
        return list ? list->findChild<TvRowsTable*>() : nullptr;
    }
    // What the bill's row reads out, or the texts of one of its parts.
    QString billRow(const std::string& id, const QString& part = {}) const {
        // A row that is not there comes back as a marker text with the bill's id, so a failed
        // comparison says which row was missing. Without a part the whole row is read from the
        // model's display role.
        const TvRowsTable* rows = billRows();
        const std::optional<int> at = rows ? rows->model().rowKeyed(QStringLiteral("bill-row-") + QString::fromStdString(id)) : std::nullopt;
        if (!at) return QStringLiteral("<no row of %1>").arg(QString::fromStdString(id));
        return part.isEmpty() ? rows->model().data(rows->model().index(*at), Qt::DisplayRole).toString() : rows->model().textOf(*at, part);
    }
    void tapBill(const std::string& id) {
        const TvRowsTable* rows = billRows();
        ASSERT_NE(rows, nullptr);
        // A painted row has no widget to click, so the click goes to the viewport at the row's
        // rectangle: 8 pixels in from its left edge, halfway down.
        const std::optional<QRect> rect = rows->rowRect(QStringLiteral("bill-row-") + QString::fromStdString(id));
        ASSERT_TRUE(rect.has_value());
        QTest::mouseClick(rows->view()->viewport(), Qt::LeftButton, {}, QPoint(rect->left() + 8, rect->center().y()));
        settle();
    }
    // Waits for the read that follows a pick.
    void pickAndWait(const QString& key, const QString& label) {
        // The reads are counted before the pick, because the list of the earlier read may still be
        // showing. Waiting for the list alone could succeed at once and leave the test looking at
        // the old rows.
        const std::size_t reads = accounting_.requestsTo("/bills").size();
        ASSERT_NO_FATAL_FAILURE(pick(key, choiceOf(key, label)));
        ASSERT_TRUE(waitUntil([&] { return accounting_.requestsTo("/bills").size() > reads && shows(QStringLiteral("bills-list")); }));
        settle();
    }
};

TEST_F(BillsTabTest, APageOfTheLatestHundredSaysHowManyMatch) {
    // Delta's three are the latest.
    for (int at = 0; at < 340; ++at) bill(at >= 337 ? kDelta : kNile);
    signInOwner();
    openBills();
    EXPECT_EQ(lastQuery("/bills"), "pageSize=100");
    EXPECT_TRUE(textsIn(QStringLiteral("bills-list")).contains(u"340 bills · showing the latest 100"));
    EXPECT_EQ(rowsIn(QStringLiteral("bills-list")), 100);
    ASSERT_NO_FATAL_FAILURE(pickAndWait(QStringLiteral("bills-supplier"), QStringLiteral("Delta Services")));
    // Three matches fit on one page, so the text gives the plain count without the part about the
    // latest 100.
    EXPECT_TRUE(waitUntil([this] { return textsIn(QStringLiteral("bills-list")).contains(u"3 bills"); }));
}

TEST_F(BillsTabTest, TheFiltersNarrowTheReadAndTheSupplierStaysChosenOnAnEmptyPage) {
    bill(kNile, "PARTLY_PAID");
    bill(kDelta);
    bill(kNile);
    signInOwner();
    openBills();
    // Nile is offered once for its two bills, and Cairo, which has none here, is not offered at
    // all.
    EXPECT_EQ(supplierChoices(), (QStringList{QStringLiteral("All suppliers"), QStringLiteral("Nile Pharma"), QStringLiteral("Delta Services")}));
    ASSERT_NO_FATAL_FAILURE(pickAndWait(QStringLiteral("bills-supplier"), QStringLiteral("Delta Services")));
    EXPECT_EQ(lastQuery("/bills"), "pageSize=100&supplierId=sup-delta");
    // The choices follow the rows just read: with only Delta's bill on the page, Nile drops out of
    // the box.
    EXPECT_TRUE(waitUntil([this] { return supplierChoices() == QStringList{QStringLiteral("All suppliers"), QStringLiteral("Delta Services")}; }))
        << supplierChoices().join(u" | ").toStdString();
    ASSERT_NO_FATAL_FAILURE(pickAndWait(QStringLiteral("bills-state"), QStringLiteral("Part paid")));
    EXPECT_EQ(lastQuery("/bills"), "pageSize=100&status=PARTLY_PAID&supplierId=sup-delta");
    EXPECT_TRUE(waitFor(QStringLiteral("bills-none")));
    // The empty page has no row to offer Delta from, so the box shows no selection. The filter
    // itself is still held, as the next query, made by changing only the state, carries sup-delta
    // again.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("bills-supplier"))->currentIndex(), -1);
    ASSERT_NO_FATAL_FAILURE(pickAndWait(QStringLiteral("bills-state"), QStringLiteral("Not paid")));
    EXPECT_EQ(lastQuery("/bills"), "pageSize=100&status=CONFIRMED&supplierId=sup-delta");
    ASSERT_NO_FATAL_FAILURE(pickAndWait(QStringLiteral("bills-supplier"), QStringLiteral("All suppliers")));
    EXPECT_EQ(lastQuery("/bills"), "pageSize=100&status=CONFIRMED");
    // The two confirmed bills, one of Delta and one of Nile, remain; Nile's part-paid one is
    // filtered out.
    EXPECT_TRUE(waitUntil([this] { return rowsIn(QStringLiteral("bills-list")) == 2; }));
}

TEST_F(BillsTabTest, ARowShowsItsInvoiceOrNumberItsDueDayAndOpensTheBill) {
    const std::string withInvoice = bill(kNile).at("id");
    const std::string bare = bill(kCairo, "CONFIRMED", std::nullopt).at("id");
    signInOwner();
    openBills();
    // This bill has no invoice number, so its own number stands in the first column. Cairo was
    // added without payment days, hence the dash for the due day and the reason in the status.
    // Nile's 30 days take the other bill from 1 June to 1 July.
    EXPECT_TRUE(billRow(bare).startsWith(QStringLiteral("BILL-0002, Cairo Med, 1 Jun, —, EGP\u00A0100.00, EGP\u00A0100.00"))) << billRow(bare).toStdString();
    EXPECT_EQ(billRow(bare, QStringLiteral("bill-status-") + QString::fromStdString(bare)), u"No due date · supplier has no payment days");
    EXPECT_TRUE(billRow(withInvoice).startsWith(QStringLiteral("INV-1, Nile Pharma, 1 Jun, 1 Jul,"))) << billRow(withInvoice).toStdString();
    tapBill(withInvoice);
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/suppliers/bills/") + QString::fromStdString(withInvoice));
}

TEST_F(BillsTabTest, WhoMayApproveIsToldOnlyToThoseWhoCannot) {
    bill(kNile, "WAITING_APPROVAL");
    struct Case {
        const char* who;
        std::set<std::string> sections;
        bool note;
        bool newBill;
    };
    // The approval note is for users without accounting_approve, so the poster and the viewer get
    // it. A new bill needs accounting_post, which only the viewer lacks.
    const std::vector<Case> cases{{"poster", {"accounting", "accounting_post"}, true, true},
                                  {"approver", {"accounting", "accounting_post", "accounting_approve"}, false, true},
                                  {"viewer", {"accounting"}, true, false}};
    for (const Case& user : cases) {
        SCOPED_TRACE(user.who);
        // Each round moves to another page before the user changes, so the bills page is opened
        // after the sign-in and is not left over from the previous user.
        open(QStringLiteral("/accounting"));
        signInStaff(user.sections, user.who);
        openBills();
        EXPECT_EQ(shows(QStringLiteral("bills-who-approves")), user.note);
        EXPECT_EQ(enabled(QStringLiteral("bills-new")), user.newBill);
        EXPECT_EQ(shows(QStringLiteral("accounting-needs-post")), !user.newBill);
    }
}

TEST_F(BillsTabTest, AFailedReadTriesAgainWithTheSameFilters) {
    bill(kNile);
    signInOwner();
    openBills();
    // The refusal is set after the first read has succeeded, so it hits the read made by the
    // filter. A plain pick is used because pickAndWait waits for the list, while this test expects
    // the retry button.
    accounting_.refuseNext("/bills", 500, "INTERNAL_SERVER_ERROR");
    pick(QStringLiteral("bills-state"), choiceOf(QStringLiteral("bills-state"), QStringLiteral("Paid")));
    ASSERT_TRUE(waitFor(QStringLiteral("accounting-retry")));
    click(QStringLiteral("accounting-retry"));
    // The only bill is confirmed, so an empty result shows that the retry kept the Paid filter; a
    // read without it would have found the bill.
    ASSERT_TRUE(waitFor(QStringLiteral("bills-none")));
    EXPECT_EQ(lastQuery("/bills"), "pageSize=100&status=PAID");
}

TEST_F(BillsTabTest, APhoneShowsCardsWithTheSupplierDueAndLeft) {
    const std::string id = bill(kNile).at("id");
    signInOwner();
    open(QStringLiteral("/accounting"));
    // The view is narrowed while another page is open, so the bills page is opened at phone width
    // from the start.
    narrow();
    open(QStringLiteral("/accounting/suppliers/bills"));
    ASSERT_TRUE(waitFor(QStringLiteral("bills-cards")));
    EXPECT_EQ(billRow(id), u"INV-1, Nile Pharma · due 1 Jul · left 100.00, EGP\u00A0100.00, Due 1 Jul") << billRow(id).toStdString();
    EXPECT_TRUE(shows(QStringLiteral("bills-new")));
    tapBill(id);
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/suppliers/bills/") + QString::fromStdString(id));
}

TEST(PaymentWords, WhatAPaymentPaidAndItsState) {
    // Builds a posted bills payment and lets the case's members replace or add to the defaults, so
    // a case lists only what differs. An empty object therefore gives "0 bills" and "Posted".
    const auto payment = [](Json members) {
        Json row = {{"id", "p-1"}, {"number", "PAY-1"}, {"kind", "BILLS"}, {"status", "POSTED"}};
        for (auto& [key, value] : members.items()) row[key] = value;
        return Payment::fromJson(row);
    };
    const Json bill = {{"id", "b"}, {"number", "B"}, {"amount", "1.0000"}};
    const Json note = {{"number", "CN"}, {"source", "RETURN"}, {"amount", "1.0000"}};
    struct Case {
        Json members;
        QString what;
        QString state;
        TvTone tone;
    };
    // The kind is decided before the bills are counted: an advance that also lists a bill still
    // reads "Advance". An advance without a credit note counts as unused, and a reversal without
    // time or reason keeps the separator with nothing after it.
    const std::vector<Case> cases{
        {{{"bills", Json::array({bill})}}, QStringLiteral("1 bill"), QStringLiteral("Posted"), TvTone::ok},
        {{{"bills", Json::array({bill, bill, bill})}, {"creditNotes", Json::array({note})}}, QStringLiteral("3 bills · 1 credit note"), QStringLiteral("Posted"), TvTone::ok},
        {{{"bills", Json::array({bill})}, {"creditNotes", Json::array({note, note})}}, QStringLiteral("1 bill · 2 credit notes"), QStringLiteral("Posted"), TvTone::ok},
        {Json::object(), QStringLiteral("0 bills"), QStringLiteral("Posted"), TvTone::ok},
        {{{"kind", "ADVANCE"}, {"bills", Json::array({bill})}, {"advanceCreditNote", {{"status", "USED"}}}}, QStringLiteral("Advance"),
         QStringLiteral("Advance used"), TvTone::ok},
        {{{"kind", "ADVANCE"}, {"advanceCreditNote", {{"status", "PARTLY_USED"}}}}, QStringLiteral("Advance"),
         QStringLiteral("Advance part used"), TvTone::info},
        {{{"kind", "ADVANCE"}, {"advanceCreditNote", {{"status", "REFUNDED"}}}}, QStringLiteral("Advance"),
         QStringLiteral("Advance refunded"), TvTone::ok},
        {{{"kind", "ADVANCE"}}, QStringLiteral("Advance"), QStringLiteral("Advance unused"), TvTone::info},
        {{{"kind", "ADVANCE"}, {"status", "REVERSED"}, {"reversedAt", "2026-06-03T10:00:00Z"}, {"reversalReason", "Wrong supplier"}},
         QStringLiteral("Advance"), QStringLiteral("Reversed 3 Jun · Wrong supplier"), TvTone::error},
        {{{"status", "REVERSED"}}, QStringLiteral("0 bills"), QStringLiteral("Reversed · "), TvTone::error},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.state.toStdString() + " / " + row.what.toStdString());
        const Payment read = payment(row.members);
        EXPECT_EQ(PaymentsTab::what(read), row.what);
        EXPECT_EQ(PaymentsTab::status(read).words, row.state);
        EXPECT_EQ(PaymentsTab::status(read).tone, row.tone);
    }
}

class PaymentsTabTest : public SupplierListsFixture {
protected:
    // Puts a payment row straight into the books, so no bill changes with it. Ids and numbers run
    // in the order of the calls, which the tests rely on when they name pay-2 or PAY-0003.
    Json& payment(const char* supplier, const std::string& netPaid, Json members = Json::object()) {
        Json row = {{"id", books_.nextId("pay")}, {"number", books_.nextNumber("PAY")}, {"kind", "BILLS"}, {"status", "POSTED"},
                    {"date", "2026-06-12"}, {"supplier", books_.supplierRef(supplier)}, {"moneyAccount", {{"name", "National Bank"}}},
                    {"netPaid", netPaid}, {"withholding", "1.0000"}, {"bills", Json::array()}};
        for (auto& [key, value] : members.items()) row[key] = value;
        books_.payments.push_back(std::move(row));
        return books_.payments.back();
    }
};

TEST_F(PaymentsTabTest, TheFiguresLeaveOutReversedPaymentsAndCreditNotesOnlyPaidFromNothing) {
    payment(kNile, "100.0000");
    payment(kDelta, "40.0000", {{"status", "REVERSED"}, {"reversedAt", "2026-06-13T08:00:00Z"}, {"reversalReason", "Typed twice"}});
    const std::string credits = payment(kCairo, "0.0000", {{"moneyAccount", nullptr}, {"withholding", "0.0000"}}).at("id");
    signInOwner();
    open(QStringLiteral("/accounting/suppliers/payments"));
    ASSERT_TRUE(waitFor(QStringLiteral("payments-list")));
    EXPECT_EQ(lastQuery("/payments"), "pageSize=100");
    // Of 100.00, a reversed 40.00 and 0.00, only the first counts as paid. The withholding is 1.00
    // for the same reason, although the reversed row carries 1.00 too. The count below still
    // includes all three.
    EXPECT_EQ(figureOf(QStringLiteral("payments-paid")), u"EGP\u00A0100.00");
    EXPECT_EQ(figureOf(QStringLiteral("payments-withholding")), u"EGP\u00A01.00");
    EXPECT_TRUE(textsIn(QStringLiteral("payments-list")).contains(u"3 payments"));
    EXPECT_EQ(chipText(QStringLiteral("payment-status-pay-2")), u"Reversed 13 Jun · Typed twice");
    const QString key = QStringLiteral("payment-row-") + QString::fromStdString(credits);
    EXPECT_TRUE(find<TvTableRowView>(key)->spokenText().startsWith(QStringLiteral("PAY-0003, Cairo Med, 12 Jun, —, 0 bills, EGP\u00A00.00")))
        << find<TvTableRowView>(key)->spokenText().toStdString();
    tapRow(key);
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/suppliers/payments/") + QString::fromStdString(credits));

    open(QStringLiteral("/accounting"));
    narrow();
    open(QStringLiteral("/accounting/suppliers/payments"));
    ASSERT_TRUE(waitFor(key));
    // With no money account, the card says "credit notes only" where the wide row has a dash.
    EXPECT_TRUE(textsIn(key).contains(u"Cairo Med · 12 Jun · credit notes only")) << textsIn(key).join(u" | ").toStdString();
}

TEST_F(PaymentsTabTest, ALongListSaysItShowsTheLatestAndRecordingNeedsPost) {
    for (int at = 0; at < 250; ++at) payment(kNile, "1.0000");
    signInStaff({"accounting"});
    open(QStringLiteral("/accounting/suppliers/payments"));
    ASSERT_TRUE(waitFor(QStringLiteral("payments-list")));
    EXPECT_TRUE(textsIn(QStringLiteral("payments-list")).contains(u"250 payments · showing the latest 100"));
    // Each of the 250 payments is 1.00, so 100.00 shows that the figure adds up the rows on the
    // page and not all those that match.
    EXPECT_EQ(figureOf(QStringLiteral("payments-paid")), u"EGP\u00A0100.00");
    EXPECT_FALSE(enabled(QStringLiteral("payments-record")));
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-post")));
}

TEST_F(PaymentsTabTest, TheTabsOpenTheOtherListsAndTheShownOneStays) {
    signInOwner();
    open(QStringLiteral("/accounting/suppliers/payments"));
    ASSERT_TRUE(waitFor(QStringLiteral("payments-none")));
    // This is the tab already open. Clicking it must neither navigate nor uncheck it, which a
    // checkable button could do on a second click.
    click(QStringLiteral("supplier-tab-2"));
    EXPECT_EQ(router_->location(), u"/accounting/suppliers/payments");
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("supplier-tab-2"))->isChecked());
    click(QStringLiteral("supplier-tab-3"));
    ASSERT_TRUE(waitFor(QStringLiteral("notes-list")));
    EXPECT_EQ(router_->location(), u"/accounting/suppliers/credit-notes");
}

}  // namespace
}  // namespace tovera::test
