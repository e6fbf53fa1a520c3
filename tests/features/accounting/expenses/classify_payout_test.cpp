/*
 * Drives the dialog that gives a management payout a category, from the attention list to the
 * request that is sent. Each test signs in, sets one attention item, opens the dialog through it
 * and then works the widgets by name. The fixture's fake services answer the requests, and the
 * tests read back what they recorded. A dialog that is no longer the active modal widget is the
 * sign that a save or cancel has finished.
 */
#include <QApplication>
#include <QDialog>

#include "features/accounting/expenses/expense_fixture.h"
#include "protocol/core/wire_json.h"
#include "ui/display_formats.h"

namespace tovera::test {
namespace {

class ClassifyPayout : public ExpenseFixture {
protected:
    void SetUp() override {
        // The base goes first, since the payout is added to services that the base fixture holds.
        ExpenseFixture::SetUp();
        expenses_.addPayout({{"id", "pay-7"}, {"branchId", firstBranch()}, {"branchName", "Downtown"}, {"amount", "350.0000"},
                             {"date", "2026-03-04"}, {"reason", "Cleaning"}});
    }
    // Only the source id and the detail vary, because the tests differ in whether the detail names
    // the payout.
    void attentionOf(const std::string& sourceId, Json detail) {
        accounting_.setAttention({{{"id", "att-1"}, {"reason", "NO_CATEGORY"}, {"sourceId", sourceId}, {"sourceType", "MANAGEMENT_PAYOUT"},
                                   {"entryDate", "2026-03-04"}, {"detail", detail}}});
    }
    // Returns null when the attention item never appears or no dialog becomes modal, so callers
    // assert on the result before using it.
    QDialog* openDialog() {
        open(QStringLiteral("/accounting/attention"));
        if (!waitFor(QStringLiteral("attention-fix-att-1"))) return nullptr;
        click(QStringLiteral("attention-fix-att-1"));
        waitUntil([] { return QApplication::activeModalWidget() != nullptr; });
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The dialog can be modal before its payout line exists, so this waits for that line as
        // well.
        if (dialog) waitUntil([dialog] { return dialog->findChild<QWidget*>(QStringLiteral("classify-payout")) != nullptr; });
        return dialog;
    }
    // Finds a child by object name and type together; a widget with the right name but another
    // type gives null.
    template <class T = QWidget>
    static T* in(QDialog* dialog, const QString& key) { return dialog->findChild<T*>(key); }
};

TEST_F(ClassifyPayout, ThePayoutIsReadByItsIdAndSavingSettlesItsAttentionItem) {
    signInOwner();
    attentionOf("pay-7", {{"payoutId", "pay-7"}});
    QDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The branch and the reason are free text, so each is isolated to keep its direction from
    // reordering the rest of the line. The stored 350.0000 is shown with two decimals.
    EXPECT_EQ(in<TextView>(dialog, QStringLiteral("classify-payout"))->text(),
              QStringLiteral("Management payout · %1 · 4 Mar 2026 · EGP\u00A0350.00 · %2")
                  .arg(firstStrongIsolate(QStringLiteral("Downtown")), firstStrongIsolate(QStringLiteral("\"Cleaning\""))));
    EXPECT_NE(in(dialog, QStringLiteral("classify-cat-owner")), nullptr);
    EXPECT_EQ(in(dialog, QStringLiteral("classify-cat-old")), nullptr);
    // Saving stays off until a category is chosen.
    EXPECT_FALSE(in(dialog, QStringLiteral("classify-save"))->isEnabled());
    in<QAbstractButton>(dialog, QStringLiteral("classify-cat-rent"))->click();
    EXPECT_EQ(in<TextView>(dialog, QStringLiteral("classify-basis"))->text(),
              QStringLiteral("Posts EGP\u00A0350.00 to Rent from the %1 drawer, dated 4 Mar 2026.").arg(firstStrongIsolate(QStringLiteral("Downtown"))));
    in<QAbstractButton>(dialog, QStringLiteral("classify-save"))->click();
    // After this the dialog pointer is not used again; the remaining checks look at the services
    // and the screen behind.
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(expenses_.classified().at("pay-7"), "cat-rent");
    const std::vector<RecordedRequest> sent = cloud_.requests();
    const auto patch = std::find_if(sent.begin(), sent.end(), [](const RecordedRequest& request) { return request.method == "PATCH"; });
    ASSERT_NE(patch, sent.end());
    EXPECT_EQ(patch->target, "/api/v1/pos/branches/" + firstBranch() + "/management-payouts/pay-7/category");
    // The whole body is compared, so any extra field sent along would fail here.
    EXPECT_EQ(patch->body, R"({"category_id":"cat-rent"})");
    // The item has to leave the list without the screen being opened again.
    ASSERT_TRUE(waitUntil([this] { return !shows(QStringLiteral("attention-item-att-1")); }));
}

TEST_F(ClassifyPayout, WithoutAPayoutIdTheSourceIsReadAndAMissingPayoutCannotBeSaved) {
    signInOwner();
    // With an empty detail the source id is the only pointer to the payout, and no payout with
    // this id was added.
    attentionOf("pay-gone", Json::object());
    QDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(accounting_.requestsTo("/payouts/pay-gone").size(), 1u);
    // With no payout to read, the line has no branch, amount or reason, and its date is the item's
    // entry date as it came.
    EXPECT_EQ(in<TextView>(dialog, QStringLiteral("classify-payout"))->text(), u"Management payout · 2026-03-04");
    ASSERT_NE(in(dialog, QStringLiteral("classify-not-found")), nullptr);
    in<QAbstractButton>(dialog, QStringLiteral("classify-cat-rent"))->click();
    // Choosing a category is not enough here, unlike for a payout that was found.
    EXPECT_FALSE(in(dialog, QStringLiteral("classify-save"))->isEnabled());
    in<QAbstractButton>(dialog, QStringLiteral("classify-cancel"))->click();
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(shows(QStringLiteral("attention-item-att-1")));
}

TEST_F(ClassifyPayout, AForbiddenSaveAsksForTheSectionAndOneClassifiedMeanwhileCountsAsDone) {
    // These rights open the attention list and the dialog, but the save itself is refused.
    signInStaff({"accounting", "accounting_post"});
    attentionOf("pay-7", {{"payoutId", "pay-7"}});
    QDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    in<QAbstractButton>(dialog, QStringLiteral("classify-cat-rent"))->click();
    in<QAbstractButton>(dialog, QStringLiteral("classify-save"))->click();
    // The label is looked up anew on each poll, because it may be absent at first or present but
    // hidden.
    ASSERT_TRUE(waitUntil([dialog] { return dialog->findChild<TextView*>(QStringLiteral("submit-failure")) &&
                                            dialog->findChild<TextView*>(QStringLiteral("submit-failure"))->isVisible(); }));
    EXPECT_EQ(in<TextView>(dialog, QStringLiteral("submit-failure"))->text(),
              u"Classifying a payout needs the Management payouts section on your user account, for this branch.");
    in<QAbstractButton>(dialog, QStringLiteral("classify-cancel"))->click();
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));

    signInOwner();
    expenses_.addPayout({{"id", "pay-8"}, {"branchId", firstBranch()}, {"branchName", "Downtown"}, {"amount", "10.0000"}, {"date", "2026-03-05"}});
    attentionOf("pay-8", {{"payoutId", "pay-8"}});
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    in<QAbstractButton>(dialog, QStringLiteral("classify-cat-rent"))->click();
    // Someone else gave it a category after the dialog opened.
    cloud_.handleWith([next = cloud_.handler()](const RecordedRequest& request) -> std::optional<FakeAnswer> {
        // Only the save is answered with the conflict; other requests go on to the earlier
        // handler, which was captured before this one replaced it.
        if (request.method == "PATCH") return FakeAnswer::problem(409, "PAYOUT_ALREADY_CLASSIFIED", "Already classified");
        return next(request);
    });
    in<QAbstractButton>(dialog, QStringLiteral("classify-save"))->click();
    // The dialog closes as it does after a normal save, although the answer was a 409.
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
}

}  // namespace
}  // namespace tovera::test
