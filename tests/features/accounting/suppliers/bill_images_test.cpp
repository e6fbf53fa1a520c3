/*
 * Brings the supplier bill pages and dialogs into chosen states and saves pictures of them under
 * fixed names. Bills are seeded directly with the status and figures a picture needs, without
 * going through the actions that would lead there. A page is named by its address and by a control
 * to wait for; a callback then fills the form or opens the dialog to be shown.
 */
#include "features/accounting/suppliers/bill_fixture.h"

namespace tovera::test {
namespace {

// The bill pages and their dialogs in the accounting frame, English and
// Arabic, light and dark, at 1280 x 720 and at a phone's 420 x 900.
class BillImages : public BillFixture {
protected:
    void SetUp() override {
        BillFixture::SetUp();
        // The owner may both post and approve, so the pictures show the controls enabled wherever
        // the bill's state allows them.
        signInOwner();
    }
};

TEST_F(BillImages, TheNewBillWithAFixedAssetLine) {
    saveEveryPageLook(QStringLiteral("/accounting/suppliers/bills/new"), QStringLiteral("new-bill-supplier"), QStringLiteral("bill-new"), [this] {
        pick(QStringLiteral("new-bill-supplier"), 0);
        type(QStringLiteral("new-bill-invoice"), QStringLiteral("INV-2207"));
        type(QStringLiteral("new-bill-line-0-description"), QStringLiteral("June cleaning"));
        // The account is found by its words, not by a fixed position, so the picture does not
        // depend on the order of the chart.
        pick(QStringLiteral("new-bill-line-0-account"), choiceOf(QStringLiteral("new-bill-line-0-account"), QStringLiteral("Cleaning")));
        type(QStringLiteral("new-bill-line-0-amount"), QStringLiteral("1000"));
        pick(QStringLiteral("new-bill-line-0-tax"), 1);
        // The second line has to be added before its fields can be filled. Lines of this form
        // count from 0, whereas those of the bill page count from 1.
        click(QStringLiteral("new-bill-add-line"));
        type(QStringLiteral("new-bill-line-1-description"), QStringLiteral("Display fridge"));
        pick(QStringLiteral("new-bill-line-1-account"), choiceOf(QStringLiteral("new-bill-line-1-account"), QStringLiteral("1210 Equipment")));
        type(QStringLiteral("new-bill-line-1-amount"), QStringLiteral("4500"));
        pick(QStringLiteral("new-bill-line-1-tax"), 1);
    });
}

TEST_F(BillImages, TheBillPageInItsStates) {
    const std::string draft = addBill("DRAFT");
    // The seeded total of 1140 is below the limit of 5000; the status is simply set, and the limit
    // is given only for the page to show.
    const std::string waiting = addBill("WAITING_APPROVAL", {{"statusBasis", {{"approval", {{"approvalLimit", "5000.0000"}}}}}});
    // Half of the 1140 is paid and half is left. The line sits on account 1210 without an asset,
    // which is the case where the page offers to add one.
    const std::string paid = addBill("PARTLY_PAID",
                                     {{"paid", "570.0000"},
                                      {"outstanding", "570.0000"},
                                      {"invoiceNumber", "INV-880"},
                                      {"entry", {{"number", "JE-1042"}}},
                                      {"createdByName", "Omar"},
                                      {"payments", Json::array({{{"id", "pay-1"}, {"number", "PAY-0001"}, {"date", "2026-06-10"},
                                                                 {"status", "POSTED"}, {"amount", "570.0000"}, {"withholding", "10.0000"}}})}},
                                     "acc-1210");
    // The paper says 1200 and the bill comes to 1140, so the shortfall of 60 given here agrees
    // with both.
    const std::string receipt = addBill("CONFIRMED", {{"paperTotal", "1200.0000"}, {"statusBasis", {{"paper", {{"kind", "SHORT"}, {"amount", "60.0000"}}}}}},
                                        "acc-6100", "RECEIPT");
    const std::string held = addBill("CONFIRMED", {{"onHold", true}, {"holdReason", "Disputed price"}});
    for (const auto& [id, name] : std::vector<std::pair<std::string, const char*>>{
             {draft, "draft"}, {waiting, "waiting"}, {paid, "part-paid"}, {receipt, "receipt"}, {held, "on-hold"}}) {
        saveEveryPageLook(QStringLiteral("/accounting/suppliers/bills/") + QString::fromStdString(id), QStringLiteral("bill-status"),
                          QStringLiteral("bill-page-") + QLatin1String(name));
    }
}

TEST_F(BillImages, TheReasonAndAssetDialogs) {
    const std::string confirmed = addBill("CONFIRMED", Json::object(), "acc-1210");
    const QString page = QStringLiteral("/accounting/suppliers/bills/") + QString::fromStdString(confirmed);
    // The callback returns the widget to be pictured. It checks with EXPECT because ASSERT returns
    // without a value and does not compile in a function that returns one.
    saveEveryLookOf(page, QStringLiteral("bill-status"), QStringLiteral("bill-hold-dialog"), [this]() -> QWidget* {
        click(QStringLiteral("bill-hold"));
        EXPECT_TRUE(waitFor(QStringLiteral("reason-field")));
        QWidget* field = find(QStringLiteral("reason-field"));
        // The reason field is only a part of the dialog; its window is the dialog as a whole.
        return field ? field->window() : nullptr;
    });
    saveEveryLookOf(page, QStringLiteral("bill-status"), QStringLiteral("bill-asset-dialog"), [this]() -> QWidget* {
        click(QStringLiteral("bill-line-add-asset-1"));
        QDialog* shown = dialog(QStringLiteral("bill-asset-dialog"));
        // The types arrive after the dialog is open, so picking at once could find an empty list.
        // The count is one because the archived type is left out.
        EXPECT_TRUE(waitUntil([this] { return find<QComboBox>(QStringLiteral("bill-asset-type"))->count() == 1; }));
        type(QStringLiteral("bill-asset-name"), QStringLiteral("Display fridge"));
        pick(QStringLiteral("bill-asset-type"), 0);
        return shown;
    });
}

}  // namespace
}  // namespace tovera::test
