/*
 * Drives the form that records a customer's payment on account, from the accounts tab to the
 * receipt, against a fake service that keeps payments and balances. A test can see how many
 * payments were really recorded and which requests were sent, and can have a reply held back or
 * lost. Much of the checking is about that gap: a payment may be recorded although the form never
 * hears of it, so the dialog stays open while a reply is pending and the tab reads the accounts
 * again afterwards.
 */
#include <QAbstractButton>
#include <QTest>

#include "features/credit/account_payment_dialog.h"
#include "features/credit/credit_fixture.h"
#include "features/credit/credit_phone_page.h"
#include "ui/controls/busy_button.h"

namespace tovera::test {
namespace {

class CreditPaymentTest : public CreditFixture {
protected:
    // Customers are seeded before the page opens, so its first read already has them. The ASSERT
    // macros return from this helper and not from the test, which is why the tests call it inside
    // ASSERT_NO_FATAL_FAILURE.
    void openDialog() {
        seedCustomers();
        signInOwner();
        openCredit(QStringLiteral("/human/credit"));
        ASSERT_TRUE(waitFor(QStringLiteral("credit-accounts-record-payment")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("credit-accounts-record-payment")));
        ASSERT_TRUE(waitFor(QStringLiteral("account-payment-into")));
    }
    // Looked up anew on each call and null when there is no form, so the tests can take null to
    // mean that the dialog is closed.
    AccountPaymentForm* form() const { return view_->findChild<AccountPaymentForm*>(); }
    CreditPhonePageHost* host() const { return view_->findChild<CreditPhonePageHost*>(); }
    // A missing button also gives false, so a false result alone does not prove that the form is
    // on screen.
    bool saveEnabled() const {
        auto* save = find<QAbstractButton>(QStringLiteral("account-payment-save"));
        return save != nullptr && save->isEnabled();
    }
    // Mona, 100, cash at the first branch.
    void fillIn(const QString& amount) {
        // Picks go by position. Customer 0 is c-1, who owes 1,250.50. Place 0 is cash unless a
        // test has set money accounts, and then it is the first account.
        pick(QStringLiteral("account-payment-customer"), 0);
        type(QStringLiteral("account-payment-amount"), amount);
        pick(QStringLiteral("account-payment-into"), 0);
    }
};

TEST_F(CreditPaymentTest, PickListHoldsTheNamedCustomerAndTheOnesWhoOwe) {
    // Only "a" owes something: "b" is at 0, "c" is below 0 and "d" has no balance at all. The
    // customer passed by name comes first and stays in the list even with a balance of 0.
    const std::vector<Json> listed{{{"customerId", "a"}, {"balance", "5"}},
                                   {{"customerId", "b"}, {"balance", "0"}},
                                   {{"customerId", "c"}, {"balance", "-3"}},
                                   {{"customerId", "d"}}};
    const std::vector<Json> paying = payingCustomers(Json{{"customerId", "z"}, {"balance", "0"}}, listed);
    ASSERT_EQ(paying.size(), 2U);
    EXPECT_EQ(paying[0]["customerId"], "z");
    EXPECT_EQ(paying[1]["customerId"], "a");
    // Method 3 is dropped for its status, 2 and 4 for their system keys although they are active.
    // Method 5 shows that an active method needs no system key.
    const std::vector<Json> offered = offeredMethods({{{"id", "1"}, {"status", "ACTIVE"}, {"system_key", "POINTS"}},
                                                      {{"id", "2"}, {"status", "ACTIVE"}, {"system_key", "INSURANCE"}},
                                                      {{"id", "3"}, {"status", "STOPPED"}},
                                                      {{"id", "4"}, {"status", "ACTIVE"}, {"system_key", "ON_ACCOUNT"}},
                                                      {{"id", "5"}, {"status", "ACTIVE"}}});
    ASSERT_EQ(offered.size(), 2U);
    EXPECT_EQ(offered[0]["id"], "1");
    EXPECT_EQ(offered[1]["id"], "5");
}

TEST_F(CreditPaymentTest, TheFormSaysItsFirstProblemAndSavesOnlyWithoutOne) {
    ASSERT_NO_FATAL_FAILURE(openDialog());
    EXPECT_FALSE(saveEnabled());
    EXPECT_FALSE(shows(QStringLiteral("account-payment-problem"))) << "an empty amount says nothing yet";
    pick(QStringLiteral("account-payment-customer"), 0);
    // One problem is reported at a time, and the amount comes before the place. 100.505 has three
    // decimals, .5 and 1. lack a digit on one side of the point, and 1250.51 is 0.01 over the
    // balance. 100.50 and the full 1250.50 pass, so the message moves on to the place. The last
    // row has to stay 1250.50, because the checks after the loop work on the amount it leaves in
    // the field.
    const std::vector<std::pair<const char*, const char*>> amounts{
        {"100.505", "Enter an amount above 0, with up to 2 decimals."},
        {".5", "Enter an amount above 0, with up to 2 decimals."},
        {"1.", "Enter an amount above 0, with up to 2 decimals."},
        {"0", "Enter an amount above 0, with up to 2 decimals."},
        {"1250.51", "More than the balance 1,250.50: a customer pays what they owe, not ahead."},
        {"100.50", "Pick where the money went."},
        {"1250.50", "Pick where the money went."},
    };
    for (const auto& [amount, problem] : amounts) {
        type(QStringLiteral("account-payment-amount"), QString::fromLatin1(amount));
        EXPECT_EQ(textOf(QStringLiteral("account-payment-problem")).toStdString(), problem) << amount;
        EXPECT_FALSE(saveEnabled()) << amount;
    }
    EXPECT_EQ(textOf(QStringLiteral("account-payment-balance-after")), QStringLiteral("EGP\u00A00.00"));
    pick(QStringLiteral("account-payment-into"), 1);  // a typed bank
    EXPECT_EQ(textOf(QStringLiteral("account-payment-problem")), QStringLiteral("Type the bank name."));
    type(QStringLiteral("account-payment-bank-name"), QStringLiteral("  Misr Bank "));
    EXPECT_EQ(textOf(QStringLiteral("account-payment-problem")), QStringLiteral("Pick the branch this payment belongs to."));
    pick(QStringLiteral("account-payment-branch"), 0);
    EXPECT_TRUE(saveEnabled());
    const Json body = form()->body();
    // Compares the whole body as text, so a member too many fails as surely as a wrong one. The
    // bank name goes out without the spaces typed around it.
    EXPECT_EQ(body.dump(), Json({{"customerId", "c-1"},
                                 {"amount", "1250.50"},
                                 {"receivedOn", cairoToday().toStdString()},
                                 {"bankName", "Misr Bank"},
                                 {"branchId", humans_.branches().front().id}})
                               .dump());
    pick(QStringLiteral("account-payment-into"), 0);  // cash: the branch is in the place, the choice stays unsent
    EXPECT_EQ(form()->body()["branchId"], humans_.branches().front().id);
    EXPECT_FALSE(shows(QStringLiteral("account-payment-branch")));
    EXPECT_TRUE(shows(QStringLiteral("account-payment-method")));
}

TEST_F(CreditPaymentTest, ASavedPaymentShowsTheReceiptAndTheTabReadsAgain) {
    ASSERT_NO_FATAL_FAILURE(openDialog());
    fillIn(QStringLiteral("250.50"));
    click(QStringLiteral("account-payment-save"));
    ASSERT_TRUE(waitFor(QStringLiteral("account-payment-number")));
    EXPECT_EQ(textOf(QStringLiteral("account-payment-number")), QStringLiteral("CP-1001"));
    ASSERT_EQ(credit_.customerPayments().size(), 1U);
    EXPECT_EQ(credit_.balanceOf("c-1"), "1000.0000");
    // Counted once the receipt is up, so that requests made by the save are not taken for the
    // reading that Done sets off.
    const std::size_t reads = credit_.requests().size();
    click(QStringLiteral("account-payment-done"));
    EXPECT_TRUE(waitUntil([&] { return credit_.requests().size() > reads; })) << "the accounts are read again";
    ASSERT_TRUE(waitFor(QStringLiteral("credit-accounts-search")));
}

// The amount's balance line keeps its room while it has nothing to say: typing never moves the fields under
// it, so the next press lands where the pointer is.
TEST_F(CreditPaymentTest, TypingTheAmountMovesNothingUnderIt) {
    ASSERT_NO_FATAL_FAILURE(openDialog());
    pick(QStringLiteral("account-payment-customer"), 0);
    QWidget* date = find(QStringLiteral("account-payment-date"));
    ASSERT_NE(date, nullptr);
    const auto top = [date] { return date->mapTo(date->window(), QPoint()).y(); };
    const int first = top();
    // These move between amounts that have a balance after them and amounts that do not, such as
    // 1250.51. The list ends on a valid one because the next check expects the balance line to be
    // shown.
    for (const char* amount : {"1", "12", "1250.50", "1250.51", "", "100.50"}) {
        type(QStringLiteral("account-payment-amount"), QString::fromLatin1(amount));
        EXPECT_EQ(top(), first) << "after \"" << amount << "\"";
    }
    EXPECT_TRUE(shows(QStringLiteral("account-payment-balance-after")));
    type(QStringLiteral("account-payment-amount"), QStringLiteral("1250.51"));
    EXPECT_FALSE(shows(QStringLiteral("account-payment-balance-after"))) << "more than the balance has no balance after";
}

// The receipt is shorter than the form it replaces: the dialog shrinks to it, with no empty band under it.
TEST_F(CreditPaymentTest, TheSavedPaymentsDialogIsAsTallAsItsReceipt) {
    ASSERT_NO_FATAL_FAILURE(openDialog());
    fillIn(QStringLiteral("250.50"));
    click(QStringLiteral("account-payment-save"));
    ASSERT_TRUE(waitFor(QStringLiteral("account-payment-done")));
    QWidget* dialog = find(QStringLiteral("account-payment-done"))->window();
    // The size hint is the receipt's by now, so a dialog that had kept the height of the form
    // would exceed it.
    EXPECT_LE(dialog->height(), dialog->sizeHint().height());
    EXPECT_LE(dialog->width(), dialog->sizeHint().width());
    click(QStringLiteral("account-payment-done"));
}

// The payment carries no identity, so a lost reply must never lead to a second send.
TEST_F(CreditPaymentTest, ALostReplyDisarmsTheDialogAndTheListIsReadBeforeAnythingIsSentAgain) {
    ASSERT_NO_FATAL_FAILURE(openDialog());
    fillIn(QStringLiteral("100"));
    // Has to be set before Save is pressed. The fake still records the payment and only the reply
    // goes missing, so the form cannot tell whether it worked.
    accounting_.loseNextReply(FakeAccountingCredit::kPayments);
    click(QStringLiteral("account-payment-save"));
    ASSERT_TRUE(waitUntil([this] { return form() && form()->disarmed(); })) << textOf(QStringLiteral("submit-failure")).toStdString();
    EXPECT_EQ(credit_.customerPayments().size(), 1U) << "the service applied it";
    EXPECT_FALSE(saveEnabled());
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("account-payment-amount"))->isEnabled());
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")),
              QStringLiteral("We could not confirm this was saved. Check the payments received list before trying again."));
    auto* save = find<BusyButton>(QStringLiteral("account-payment-save"));
    // Presses the button directly although it is disabled, then settles so that a second payment
    // would have time to arrive before the count.
    if (save) static_cast<void>(save->press());
    settle();
    EXPECT_EQ(credit_.customerPayments().size(), 1U);

    const std::size_t asked = credit_.requests().size();
    click(QStringLiteral("credit-dialog-cancel"));
    ASSERT_TRUE(waitFor(QStringLiteral("account-payment-unconfirmed")));
    EXPECT_GT(credit_.requests().size(), asked) << "the list was read again";
    EXPECT_EQ(credit_.requests().back().path(), "/api/v1/pos/credit/accounts");
    // 1,250.50 less a single 100. A second send would have left 1,050.50.
    EXPECT_EQ(credit_.balanceOf("c-1"), "1150.5000");
}

// Escape and Cancel must never end the dialog without the tab hearing of a
// payment the service may have recorded.
TEST_F(CreditPaymentTest, NeitherCancelNorEscapeClosesTheDialogWhileThePaymentIsOnItsWay) {
    ASSERT_NO_FATAL_FAILURE(openDialog());
    fillIn(QStringLiteral("100"));
    accounting_.holdNextReply(FakeAccountingCredit::kPayments);
    find<QAbstractButton>(QStringLiteral("account-payment-save"))->click();
    // Waits until the reply is really being held. Any earlier, Cancel and Escape could be tried
    // before the payment was on its way.
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("credit-dialog-cancel"))->isEnabled());
    QTest::keyClick(host(), Qt::Key_Escape);
    settle();
    ASSERT_NE(form(), nullptr) << "Escape closed the dialog with the payment on its way";
    cloud_.releaseHeld();
    ASSERT_TRUE(waitFor(QStringLiteral("account-payment-number")));
    QTest::keyClick(host(), Qt::Key_Escape);
    settle();
    ASSERT_TRUE(shows(QStringLiteral("account-payment-done"))) << "the receipt closes by Done, which reads the tab again";
    const std::size_t reads = credit_.requests().size();
    click(QStringLiteral("account-payment-done"));
    EXPECT_TRUE(waitUntil([&] { return credit_.requests().size() > reads; }));
    EXPECT_EQ(credit_.customerPayments().size(), 1U);
}

TEST_F(CreditPaymentTest, EscapeAfterALostReplyClosesLikeCancelSoTheTabReadsAgain) {
    ASSERT_NO_FATAL_FAILURE(openDialog());
    fillIn(QStringLiteral("100"));
    accounting_.loseNextReply(FakeAccountingCredit::kPayments);
    click(QStringLiteral("account-payment-save"));
    ASSERT_TRUE(waitUntil([this] { return form() && form()->disarmed(); }));
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("credit-dialog-cancel"))->isEnabled()) << "the only way out";
    // Taken once the form is disarmed, so the payment's own request is not counted as the new
    // reading of the list.
    const std::size_t asked = credit_.requests().size();
    QTest::keyClick(host(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor(QStringLiteral("account-payment-unconfirmed")));
    settle();
    EXPECT_EQ(form(), nullptr);
    EXPECT_GT(credit_.requests().size(), asked) << "the list was read again";
    EXPECT_EQ(credit_.requests().back().path(), "/api/v1/pos/credit/accounts");
    EXPECT_EQ(credit_.customerPayments().size(), 1U);
}

TEST_F(CreditPaymentTest, EscapeBeforeSavingCancelsAndSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(openDialog());
    fillIn(QStringLiteral("100"));
    const std::size_t asked = credit_.requests().size();
    QTest::keyClick(host(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return form() == nullptr; }));
    // Settling first gives a stray request time to show up; an equal count right after closing
    // would prove little.
    settle();
    EXPECT_EQ(credit_.requests().size(), asked) << "a cancelled dialog neither saves nor reads";
    EXPECT_FALSE(shows(QStringLiteral("account-payment-unconfirmed")));
}

TEST_F(CreditPaymentTest, MoneyAccountsOfTheBooksAskForABranchOnlyWhenTheyHaveNone) {
    // Set before the dialog opens, so that the form gets its places from this answer. bank-1 has
    // no branch and drawer-1 belongs to "b". The cash entry is there to be left out, because
    // accounting is true.
    credit_.setMoneyPlaces({{"accounting", true},
                            {"moneyAccounts",
                             {{{"id", "bank-1"}, {"kind", "BANK"}, {"label", "CIB"}, {"labelAr", "سي آي بي"}, {"branchId", nullptr}},
                              {{"id", "drawer-1"}, {"kind", "DRAWER"}, {"label", "Drawer"}, {"branchId", "b"}}}},
                            {"cash", {{{"branchId", "b"}, {"label", "Cash"}}}}});
    ASSERT_NO_FATAL_FAILURE(openDialog());
    EXPECT_EQ(find<QComboBox>(QStringLiteral("account-payment-into"))->count(), 2) << "no cash with accounting books";
    fillIn(QStringLiteral("10"));
    EXPECT_TRUE(shows(QStringLiteral("account-payment-branch")));
    EXPECT_EQ(form()->body()["moneyAccountId"], "bank-1");
    // The drawer brings its own branch, so the field goes away and Save is enabled without a
    // branch having been picked.
    pick(QStringLiteral("account-payment-into"), 1);
    EXPECT_FALSE(shows(QStringLiteral("account-payment-branch")));
    EXPECT_TRUE(saveEnabled());
}

}  // namespace
}  // namespace tovera::test
