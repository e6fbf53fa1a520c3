/*
 * Fills one set of supplier books with owed, waiting, part-paid and reversed records, signs the
 * owner in, then hands four tabs of the supplier area and the refund dialog to the inherited
 * picture helpers. The seeding runs anew before each test, so a test gives only its route, a key,
 * an image name and, for two of them, the taps that bring the screen into the wanted state. The
 * checks made here guard only the opening of the dialog.
 */
#include <QDialog>

#include "features/accounting/suppliers/supplier_lists_fixture.h"

namespace tovera::test {
namespace {

// The supplier lists and the refund, in both languages and themes, wide and on a phone.
class SupplierImages : public SupplierListsFixture {
protected:
    void SetUp() override {
        SupplierListsFixture::SetUp();
        seedOwed();
        books_.addBill({.supplierId = kNile, .billDate = "2026-06-01", .net = "1250.0000", .vat = "175.0000", .invoiceNumber = "INV-3301"});
        books_.addBill({.supplierId = kDelta, .billDate = "2026-06-12", .net = "800.0000", .status = "WAITING_APPROVAL"});
        books_.addBill({.supplierId = kCairo, .billDate = "2026-06-20", .net = "75.0000", .status = "PARTLY_PAID"});
        // Both payments go straight into the books' list, which leaves the bills added above
        // unchanged. One is posted, the other reversed with its time and reason.
        books_.payments.push_back({{"id", "pay-1"}, {"number", "PAY-0001"}, {"kind", "BILLS"}, {"status", "POSTED"}, {"date", "2026-06-14"},
                                   {"supplier", books_.supplierRef(kNile)}, {"moneyAccount", {{"name", "National Bank"}}},
                                   {"netPaid", "990.0000"}, {"withholding", "10.0000"},
                                   {"bills", Json::array({{{"id", "b"}, {"number", "BILL-0001"}, {"amount", "1000.0000"}}})},
                                   {"creditNotes", Json::array({{{"number", "CN-0001"}, {"source", "RETURN"}, {"amount", "25.0000"}}})}});
        books_.payments.push_back({{"id", "pay-2"}, {"number", "PAY-0002"}, {"kind", "ADVANCE"}, {"status", "REVERSED"},
                                   {"date", "2026-06-15"}, {"supplier", books_.supplierRef(kDelta)}, {"moneyAccount", {{"name", "Main drawer"}}},
                                   {"netPaid", "300.0000"}, {"withholding", "0.0000"}, {"reversedAt", "2026-06-16T09:00:00Z"},
                                   {"reversalReason", "Paid the wrong supplier"}});
        note_ = books_.addCreditNote(kNile, "150.5000").at("id");
        // The advance note is edited in place through the reference. It starts at 300.00, the net
        // amount of PAY-0002, and 120.00 left means 180.00 used, which agrees with PARTLY_USED.
        Json& advance = books_.addCreditNote(kDelta, "300.0000");
        advance["source"] = "ADVANCE";
        advance["sourceRef"] = "PAY-0002";
        advance["left"] = "120.0000";
        advance["status"] = "PARTLY_USED";
        signInOwner();
    }

    std::string note_;
};

TEST_F(SupplierImages, TheSuppliersPage) {
    saveEveryPageLook(QStringLiteral("/accounting/suppliers"), QStringLiteral("suppliers-we-owe"), QStringLiteral("suppliers-page"));
}

TEST_F(SupplierImages, TheBillsTab) {
    saveEveryPageLook(QStringLiteral("/accounting/suppliers/bills"), QStringLiteral("bills-state"), QStringLiteral("suppliers-bills"));
}

TEST_F(SupplierImages, ThePaymentsTab) {
    saveEveryPageLook(QStringLiteral("/accounting/suppliers/payments"), QStringLiteral("payments-paid"), QStringLiteral("suppliers-payments"));
}

TEST_F(SupplierImages, TheCreditNotesTabWithANotePicked) {
    saveEveryPageLook(QStringLiteral("/accounting/suppliers/credit-notes"), QStringLiteral("note-selected"),
                      QStringLiteral("suppliers-credit-notes"), [this] { tapRow(QStringLiteral("note-row-") + QString::fromStdString(note_)); });
}

TEST_F(SupplierImages, TheRefundDialog) {
    saveEveryLookOf(QStringLiteral("/accounting/suppliers/credit-notes"), QStringLiteral("note-selected"), QStringLiteral("suppliers-refund"),
                    [this]() -> QWidget* {
                        // The refund button is clicked with the note already picked, and the
                        // dialog is looked up only after its account field has appeared. The
                        // checks are EXPECT because a failing ASSERT returns without a value,
                        // which a lambda returning QWidget* cannot do.
                        tapRow(QStringLiteral("note-row-") + QString::fromStdString(note_));
                        click(QStringLiteral("note-refund"));
                        EXPECT_TRUE(waitFor(QStringLiteral("refund-account")));
                        auto* dialog = find<QDialog>(QStringLiteral("refund-dialog"));
                        EXPECT_NE(dialog, nullptr);
                        return dialog;
                    });
}

}  // namespace
}  // namespace tovera::test
