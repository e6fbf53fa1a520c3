/*
 * Saves images of the bills due, supplier statement and aged payables pages and of the supplier
 * terms dialog, all over one set of books. SetUp fills the fake books and then signs the owner in;
 * each test names a route, a widget key and an image name for the shared saving helpers.
 */
#include <QLineEdit>

#include "features/accounting/suppliers/payables_reports_fixture.h"

namespace tovera::test {
namespace {

// The supplier reports as people see them, with a held bill, a late one and
// credit unused, so every optional part of each page shows.
class PayablesReportsImages : public PayablesReportsFixture {
protected:
    void SetUp() override {
        PayablesReportsFixture::SetUp();
        reports_.setStatementFrom("2026-04-01");
        bill("sup-nile", "2026-03-10", "400.0000", "INV-090");
        // pay() only appends a payment and leaves the bill as it was, so the status and the 1000 -
        // 600 = 400 still owed are set by hand.
        Json& paid = bill("sup-nile", "2026-05-28", "1000.0000", "INV-100");
        paid["status"] = "PARTLY_PAID";
        paid["outstanding"] = "400.0000";
        pay(paid, "2026-06-02", "600.0000");
        hold(bill("sup-nile", "2026-06-05", "250.0000", "INV-200"), "price disputed");
        bill("sup-delta", "2026-06-01", "300.0000");
        bill("sup-cairo", "2026-05-01", "500.0000");
        books_.addCreditNote("sup-cairo", "150.0000");
        // Goes to the books directly because bill() has no way to pass a status.
        books_.addBill({.supplierId = "sup-nile", .billDate = "2026-06-29", .net = "9000.0000", .status = "WAITING_APPROVAL"});
        signInOwner();
    }
};

TEST_F(PayablesReportsImages, BillsDue) {
    saveEveryPageLook(QStringLiteral("/accounting/suppliers/bills-due"), QStringLiteral("due-summary"), QStringLiteral("bills-due"));
}

TEST_F(PayablesReportsImages, SupplierStatement) {
    saveEveryPageLook(QStringLiteral("/accounting/suppliers/s/sup-nile"), QStringLiteral("statement-owe"), QStringLiteral("supplier-statement"));
}

TEST_F(PayablesReportsImages, SupplierTermsDialog) {
    saveEveryLookOf(QStringLiteral("/accounting/suppliers/s/sup-nile"), QStringLiteral("statement-edit-terms"), QStringLiteral("supplier-terms"),
                    [this]() -> QWidget* {
                        // The terms open in a window of their own, so the image is taken of the
                        // window that holds the days field. Null means the field did not appear.
                        click(QStringLiteral("statement-edit-terms"));
                        return waitFor(QStringLiteral("terms-days")) ? find<QLineEdit>(QStringLiteral("terms-days"))->window() : nullptr;
                    });
}

TEST_F(PayablesReportsImages, AgedPayables) {
    saveEveryPageLook(QStringLiteral("/accounting/suppliers/aged"), QStringLiteral("aged-total-row"), QStringLiteral("aged-payables"));
}

}  // namespace
}  // namespace tovera::test
