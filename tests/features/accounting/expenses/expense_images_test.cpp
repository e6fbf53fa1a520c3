/*
 * Drives the running screens to save pictures of the new expense form, an expense in each of six
 * statuses, the list, the monthly expenses and the dialog that classifies a payout. The setup
 * fills the fake's books before any test body runs, and the tests reach that data by fixed ids
 * such as exp-1, tpl-1 and att-1, so the order of the setup matters. Pages go through one shared
 * helper, while the dialog is opened and checked by its own loop over language and darkness.
 */
#include <QApplication>
#include <QDialog>

#include "features/accounting/expenses/expense_fixture.h"
#include "support/screen_images.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

// The expense pages in the accounting frame, English and Arabic, light and
// dark, at 1280 x 720 and at a phone's 420 x 900.
class ExpenseImages : public ExpenseFixture {
protected:
    // The base setup comes first because it creates the branch, categories and supplier used here,
    // and the sign-in comes last, so the owner's session starts with the settings and books
    // already in place.
    void SetUp() override {
        ExpenseFixture::SetUp();
        useSettings("1000.0000", true);
        const Json bankPaid = {{"paidFrom", "MONEY_ACCOUNT"}, {"moneyAccount", {{"id", "bank-1"}, {"name", "National Bank"}}}};
        // The order of these six calls fixes which id each status gets: the draft is opened as
        // exp-1 and the discarded one as exp-6. Insert another before them and the pictures would
        // carry the wrong status names.
        storedExpense("DRAFT", {{"note", "March rent"}});
        // 1500 net and 210 VAT make 1710, which is above the limit of 1000, so the amounts agree
        // with the waiting status.
        storedExpense("WAITING_APPROVAL", {{"amountNet", "1500.0000"}, {"vat", "210.0000"}, {"total", "1710.0000"},
                                           {"invoiceNumber", "EINV-2201"}, {"statusBasis", {{"approval", {{"approvalLimit", "1000.0000"}}}}}});
        // Given members replace only their own keys, so this expense still carries the default
        // bank account beside its supplier and bill.
        storedExpense("POSTED", {{"paidFrom", "PAY_LATER"}, {"supplier", {{"id", supplierId_}, {"name", "Nile Pharma"}}},
                                 {"bill", {{"id", "bill-1"}, {"number", "BILL-31"}}}, {"entry", {{"id", "je-1"}, {"number", "JE-2001"}}},
                                 {"hasAttachment", true}});
        storedExpense("DECLINED", {{"declineReason", "Paid twice"}, {"declinedByName", "Omar"}});
        storedExpense("REVERSED", {{"reverseReason", "Wrong branch"}, {"reversedByName", "Omar"},
                                   {"entry", {{"id", "je-2"}, {"number", "JE-2002"}}},
                                   {"reversalEntry", {{"id", "je-3"}, {"number", "JE-2003"}}}});
        storedExpense("DISCARDED");
        expenses_.addTemplate({{"name", "Rent"}, {"branchId", firstBranch()}, {"dayOfMonth", 1},
                               {"category", {{"id", "cat-rent"}, {"name", "Rent"}, {"nameAr", "الإيجار"}, {"accountCode", "5110"}}},
                               {"amountNet", "12000.0000"}, {"total", "12000.0000"}, {"paidFrom", "MONEY_ACCOUNT"},
                               {"moneyAccount", {{"id", "bank-1"}, {"name", "National Bank"}}}, {"nextDraftOn", "2026-04-01"}});
        expenses_.addTemplate({{"name", "Internet"}, {"branchId", firstBranch()}, {"dayOfMonth", 22}, {"status", "PAUSED"},
                               {"pausedByName", "Omar"}, {"category", {{"id", "cat-power"}, {"name", "Electricity"}, {"accountCode", "5120"}}},
                               {"amountNet", "450.0000"}, {"total", "450.0000"}, {"paidFrom", "OWNER"}});
        // Runs after both templates exist and after the six stored expenses, so a draft made here
        // comes behind the ids the page test opens.
        expenses_.makeDrafts(today_);
        expenses_.addPayout({{"id", "pay-7"}, {"branchId", firstBranch()}, {"branchName", "Downtown"}, {"amount", "350.0000"},
                             {"date", "2026-03-04"}, {"reason", "Cleaning"}});
        // The item points at the payout added just above through pay-7, and its own id ends the
        // name of the button the classification test clicks.
        accounting_.setAttention({{{"id", "att-1"}, {"reason", "NO_CATEGORY"}, {"sourceId", "pay-7"}, {"sourceType", "MANAGEMENT_PAYOUT"},
                                   {"entryDate", "2026-03-04"}, {"detail", {{"payoutId", "pay-7"}}}}});
        signInOwner();
    }
};

TEST_F(ExpenseImages, TheNewExpenseForm) {
    saveEveryPageLook(QStringLiteral("/accounting/expenses/new"), QStringLiteral("expense-save"), QStringLiteral("expense-new"), [this] {
        click(QStringLiteral("expense-category-cat-rent"));
        type(QStringLiteral("expense-amount"), QStringLiteral("1250"));
        type(QStringLiteral("expense-vat"), QStringLiteral("175"));
        // The label is translated when the step runs, so the same choice is found in the English
        // and the Arabic form.
        pick(QStringLiteral("expense-paid-from"), choiceOf(QStringLiteral("expense-paid-from"), ToveraLanguage::tr(QStringLiteral("Pay later · owed to a supplier"), QStringLiteral("الدفع لاحقًا · مستحق لمورد"))));
    });
}

TEST_F(ExpenseImages, TheExpensePageInEachStatus) {
    for (const auto& [id, status] : std::vector<std::pair<const char*, const char*>>{
             {"exp-1", "draft"}, {"exp-2", "waiting"}, {"exp-3", "posted"}, {"exp-4", "declined"}, {"exp-5", "reversed"}, {"exp-6", "discarded"}}) {
        saveEveryPageLook(QStringLiteral("/accounting/expenses/") + QLatin1String(id), QStringLiteral("expense-status"),
                      QStringLiteral("expense-page-") + QLatin1String(status));
    }
}

TEST_F(ExpenseImages, TheListAndTheMonthlyExpenses) {
    saveEveryPageLook(QStringLiteral("/accounting/expenses"), QStringLiteral("expenses-posted"), QStringLiteral("expenses-list"));
    saveEveryPageLook(QStringLiteral("/accounting/expenses/monthly"), QStringLiteral("monthly-list"), QStringLiteral("expenses-monthly"));
    saveEveryPageLook(QStringLiteral("/accounting/expenses/monthly"), QStringLiteral("monthly-list"), QStringLiteral("expenses-monthly-form"), [this] {
        tapRow(QStringLiteral("monthly-row-tpl-1"));
        // A failed assertion here leaves only this step, not the whole test.
        ASSERT_TRUE(waitFor(QStringLiteral("monthly-form")));
    });
}

TEST_F(ExpenseImages, ThePayoutClassification) {
    for (const char* language : {"en", "ar"}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(language) + (dark ? " dark" : " light"));
            // The look is set before the page opens, so page and dialog are both built in it.
            ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), dark);
            open(QStringLiteral("/accounting"));
            ASSERT_TRUE(waitFor(QStringLiteral("attention-fix-att-1")));
            click(QStringLiteral("attention-fix-att-1"));
            ASSERT_TRUE(waitUntil([] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr; }));
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The dialog can be up before its categories are, so their button is waited for
            // separately.
            ASSERT_TRUE(waitUntil([dialog] { return dialog->findChild<QAbstractButton*>(QStringLiteral("classify-cat-rent")) != nullptr; }));
            dialog->findChild<QAbstractButton*>(QStringLiteral("classify-cat-rent"))->click();
            settle();
            expectTextsWhole(*dialog);
            expectButtonLabelsFit(*dialog);
            EXPECT_TRUE(saveScreenImage(dialog, QStringLiteral("expense-classify-payout")));
            // Closing without confirming leaves the item unclassified, so the next of the four
            // rounds finds att-1 again.
            dialog->reject();
            settle();
        }
    }
    // The look belongs to one shared instance, so it is put back to English and light for whatever
    // runs next.
    ToveraLook::instance().apply(QLocale(QLocale::English), false);
}

}  // namespace
}  // namespace tovera::test
