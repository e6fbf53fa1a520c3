/*
 * Drives the form that records a supplier payment, from the query that preselects a supplier, bill
 * or credit note to the request that reaches the fake accounting service. Tests tick bills and
 * notes, type amounts and pick an account, then check the totals, the message that blocks saving,
 * and what the service recorded. Several tests change the service's data or hold, lose or refuse
 * its replies after the page has loaded, because the form must then neither pay twice nor carry
 * input over to another supplier. A completed save leads to the page of the new payment.
 */
#include <QCheckBox>

#include "features/accounting/suppliers/supplier_payments_fixture.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

class RecordPaymentTest : public SupplierPaymentsFixture {
protected:
    QString payPath(const std::string& query) { return QStringLiteral("/accounting/suppliers/pay") + QString::fromStdString(query); }
    QString key(const char* prefix, const std::string& id) { return QString::fromLatin1(prefix) + QString::fromStdString(id); }
    // A missing field gives a text of its own, so comparing with an empty string also proves that
    // the field is there.
    QString fieldText(const QString& fieldKey) {
        auto* field = find<QLineEdit>(fieldKey);
        return field ? field->text() : QStringLiteral("<missing>");
    }
    // A missing box reads as unticked. Where its presence matters, pair this with shows or
    // waitFor.
    bool ticked(const QString& boxKey) {
        auto* box = find<QCheckBox>(boxKey);
        return box != nullptr && box->isChecked();
    }
    void tick(const QString& boxKey, bool on) {
        auto* box = find<QCheckBox>(boxKey);
        ASSERT_NE(box, nullptr) << boxKey.toStdString();
        // setChecked emits toggled only when the state changes and does not emit clicked. It also
        // works on a disabled box, so use enabled to check whether a user could tick it.
        box->setChecked(on);
        settle();
    }
    void typeAmount(const QString& fieldKey, const QString& text) {
        auto* field = find<QLineEdit>(fieldKey);
        ASSERT_NE(field, nullptr) << fieldKey.toStdString();
        field->setText(text);
        // QLineEdit emits textEdited only for edits by the user and not for setText, so it is
        // emitted by hand to make the form react as it does to typing.
        emit field->textEdited(text);
        settle();
    }
    bool canSave() { return enabled(QStringLiteral("pay-save")); }
    // Returns once a request to the payments path has been recorded, which is before the form has
    // dealt with the reply. After an earlier save in the same test the wait is met at once, so
    // callers wait for the widget that shows the outcome.
    void save() {
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("pay-save")));
        ASSERT_TRUE(waitUntil([this] { return !accounting_.requestsTo("/payments").empty(); }));
    }
};

TEST_F(RecordPaymentTest, TheQueryBillIsTickedAndSavingSendsExactlyTheFormsPayment) {
    open(payPath("?supplier=sup-nile&bill=" + earlier_));
    ASSERT_TRUE(waitFor(key("pay-amount-", earlier_)));
    EXPECT_EQ(textOf(QStringLiteral("pay-heading")), "Nile Pharma");
    // A ticked bill starts with everything it still owes as the amount to pay.
    EXPECT_EQ(fieldText(key("pay-amount-", earlier_)), "1140.00");
    EXPECT_FALSE(ticked(key("pay-bill-", later_)));
    // Two accounts offered (the archived one left out): none is chosen yet.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("pay-account"))->count(), 2);
    EXPECT_TRUE(shows(QStringLiteral("pay-needs-account")));
    EXPECT_FALSE(canSave());
    // Row 1 is bank-1, the account the request body below has to name.
    pick(QStringLiteral("pay-account"), 1);
    EXPECT_FALSE(shows(QStringLiteral("pay-needs-account")));
    ASSERT_TRUE(canSave());

    tick(key("pay-note-", note_), true);
    typeAmount(key("pay-amount-", earlier_), QStringLiteral("640.5"));
    tick(key("pay-bill-", later_), true);
    // 640.50 for the first bill plus the full 500.00 of the second.
    EXPECT_EQ(textOf(QStringLiteral("pay-gross")), "EGP\u00A01,140.50");
    EXPECT_EQ(textOf(QStringLiteral("pay-credit")), "EGP\u00A0-200.00");
    EXPECT_EQ(textOf(QStringLiteral("pay-withheld")), "EGP\u00A0-8.86");
    // 1,140.50 - 200.00 credit - 8.86 withheld = 931.64.
    EXPECT_EQ(textOf(QStringLiteral("pay-money")), "EGP\u00A0931.64");
    // The first bill keeps 1,140.00 - 640.50 = 499.50 and the second is paid in full.
    EXPECT_EQ(textOf(QStringLiteral("pay-left-after")), "EGP\u00A0499.50");
    ASSERT_NO_FATAL_FAILURE(save());
    ASSERT_TRUE(waitFor(QStringLiteral("payment-title")));

    ASSERT_EQ(payments_.paid().size(), 1u);
    // Comparing the whole text also fixes the order of the keys and rules out extra ones. The
    // typed 640.5 goes out with four decimals, and the date comes from the recorded payment, so no
    // day is written into the test.
    EXPECT_EQ(WireJson::javascript(payments_.paid().front()),
              R"({"supplierId":"sup-nile","moneyAccountId":"bank-1","date":")" + books_.payments.front().value("date", "") +
                  R"(","allocations":[{"billId":")" + earlier_ + R"(","amount":"640.5000"},{"billId":")" + later_ +
                  R"(","amount":"500.0000"}],"useCreditNotes":[{"creditNoteId":")" + note_ + R"(","amount":"200.0000"}]})");
    // The service worked out the same figures the form showed.
    EXPECT_EQ(books_.payments.front().value("netPaid", ""), "931.6400");
    EXPECT_EQ((*books_.bill(later_)).value("status", ""), "PAID");
    EXPECT_EQ(textOf(QStringLiteral("payment-title")), "Payment PAY-0001 · Nile Pharma");
}

TEST_F(RecordPaymentTest, TheFormNamesWhatStopsSavingAndFollowsTheMode) {
    (*books_.bill(later_))["onHold"] = true;
    (*books_.bill(later_))["holdReason"] = "price dispute";
    // The hold is set before the page opens, so the form reads the bill as held from the start.
    open(payPath("?supplier=sup-nile&bill=" + later_));
    ASSERT_TRUE(waitFor(key("pay-bill-", later_)));
    // A held bill is listed but cannot be ticked, not even from the query.
    EXPECT_FALSE(ticked(key("pay-bill-", later_)));
    EXPECT_FALSE(enabled(key("pay-bill-", later_)));
    // With no bill ticked the form offers an advance instead, and ticking one takes that field
    // away again.
    EXPECT_TRUE(shows(QStringLiteral("pay-advance")));
    pick(QStringLiteral("pay-account"), 0);

    tick(key("pay-bill-", earlier_), true);
    EXPECT_FALSE(shows(QStringLiteral("pay-advance")));
    // In turn: 0.01 more than the bill owes, a third decimal, a thousands separator and an empty
    // field. Only the first is read as an amount, so only it gets the message about what is still
    // owed.
    const struct {
        const char* typed;
        const char* problem;
    } cases[] = {
        {"1140.01", "INV-77 still owes EGP\u00A01,140.00: pay that or less."},
        {"10.123", "Type the amount to pay on INV-77."},
        {"1,000", "Type the amount to pay on INV-77."},
        {"", "Type the amount to pay on INV-77."},
    };
    for (const auto& c : cases) {
        typeAmount(key("pay-amount-", earlier_), QString::fromUtf8(c.typed));
        EXPECT_EQ(textOf(QStringLiteral("pay-problem")), QString::fromUtf8(c.problem)) << c.typed;
        EXPECT_FALSE(canSave()) << c.typed;
    }
    // Paying less than the bill owes is allowed, and a valid amount clears the message left by the
    // last case.
    typeAmount(key("pay-amount-", earlier_), QStringLiteral("100"));
    EXPECT_FALSE(shows(QStringLiteral("pay-problem")));
    EXPECT_TRUE(canSave());

    // With no bill ticked the note has nothing to settle, and the advance rules apply.
    tick(key("pay-note-", note_), true);
    tick(key("pay-bill-", earlier_), false);
    EXPECT_EQ(textOf(QStringLiteral("pay-problem")), "Credit notes are used on bills: tick a bill.");
    tick(key("pay-note-", note_), false);
    type(QStringLiteral("pay-advance"), QStringLiteral("250"));
    // Emitted by hand for the same reason as in typeAmount.
    emit find<QLineEdit>(QStringLiteral("pay-advance"))->textEdited(QStringLiteral("250"));
    settle();
    EXPECT_EQ(textOf(QStringLiteral("pay-gross")), "EGP\u00A0250.00");
    // 2.50 is withheld from the 250.00, so withholding applies to an advance to this supplier too.
    EXPECT_EQ(textOf(QStringLiteral("pay-money")), "EGP\u00A0247.50");
    EXPECT_TRUE(canSave());
}

TEST_F(RecordPaymentTest, ALostSaveThatWasRecordedDisarmsTheFormAndNamesThePayment) {
    open(payPath("?supplier=sup-nile&bill=" + earlier_));
    ASSERT_TRUE(waitFor(key("pay-amount-", earlier_)));
    pick(QStringLiteral("pay-account"), 0);
    // The service records the payment and only the reply is lost.
    accounting_.loseNextReply("/payments");
    ASSERT_NO_FATAL_FAILURE(save());
    ASSERT_TRUE(waitFor(QStringLiteral("pay-latest")));
    // Waits for a bill that is still owed, so that the absence of the paid one below is not just a
    // list that has yet to load.
    ASSERT_TRUE(waitUntil([this] { return shows(key("pay-bill-", later_)); }));

    EXPECT_EQ(textOf(QStringLiteral("submit-failure")),
              "We could not confirm this was saved. Check Payments before trying again.");
    EXPECT_TRUE(textOf(QStringLiteral("pay-latest")).startsWith(QStringLiteral("Latest in Payments: PAY-0001 · ")));
    // The paid bill is gone from the lists read again, nothing is ticked, and nothing can go out twice.
    EXPECT_FALSE(shows(key("pay-bill-", earlier_)));
    EXPECT_FALSE(ticked(key("pay-bill-", later_)));
    EXPECT_FALSE(canSave());
    // One request and one payment: the form did not send again by itself.
    EXPECT_EQ(postsTo("/payments"), 1u);
    EXPECT_EQ(books_.payments.size(), 1u);

    click(QStringLiteral("pay-latest-open"));
    ASSERT_TRUE(waitFor(QStringLiteral("payment-title")));
    EXPECT_EQ(textOf(QStringLiteral("payment-title")), "Payment PAY-0001 · Nile Pharma");
}

TEST_F(RecordPaymentTest, ALostSaveThatWasNotRecordedSaysSoAndShowsTheBillsAsTheyAre) {
    open(payPath("?supplier=sup-nile&bill=" + earlier_));
    ASSERT_TRUE(waitFor(key("pay-amount-", earlier_)));
    pick(QStringLiteral("pay-account"), 0);
    // Held meanwhile on another device: the service refuses the payment, and the answer is lost.
    (*books_.bill(earlier_))["onHold"] = true;
    accounting_.loseNextReply("/payments");
    ASSERT_NO_FATAL_FAILURE(save());
    ASSERT_TRUE(waitFor(QStringLiteral("pay-latest")));
    // The refused bill is still owed, so it comes back in the new list, now disabled by its hold.
    ASSERT_TRUE(waitUntil([this] { return shows(key("pay-bill-", earlier_)); }));

    // The lost answer was a refusal, which the form cannot know. It reports what Payments holds
    // and leaves the conclusion to the user.
    EXPECT_EQ(textOf(QStringLiteral("pay-latest")), "Payments has no payment to this supplier yet.");
    EXPECT_FALSE(shows(QStringLiteral("pay-latest-open")));
    EXPECT_TRUE(books_.payments.empty());
    EXPECT_FALSE(ticked(key("pay-bill-", earlier_)));
    EXPECT_FALSE(enabled(key("pay-bill-", earlier_)));
    EXPECT_FALSE(canSave());
    // The user decides again: the other bill can be paid as usual.
    tick(key("pay-bill-", later_), true);
    // No account is picked again, so the choice made before the lost save must still stand.
    ASSERT_TRUE(canSave());
    ASSERT_NO_FATAL_FAILURE(save());
    ASSERT_TRUE(waitFor(QStringLiteral("payment-title")));
    // Two requests went out, but only the second became a payment.
    EXPECT_EQ(postsTo("/payments"), 2u);
    EXPECT_EQ(books_.payments.size(), 1u);
}

TEST_F(RecordPaymentTest, ChangingTheSupplierDropsTheTicksAndALateAnswerOfTheFirst) {
    open(payPath("?supplier=sup-nile&note=" + note_));
    ASSERT_TRUE(waitFor(key("pay-note-amount-", note_)));
    EXPECT_EQ(fieldText(key("pay-note-amount-", note_)), "200.00");
    // Catches the reply to the bills request for Delta Services, which the next pick sends.
    accounting_.holdNextReply("/bills");
    pick(QStringLiteral("pay-supplier"), choiceOf(QStringLiteral("pay-supplier"), QStringLiteral("Delta Services")));
    pick(QStringLiteral("pay-supplier"), choiceOf(QStringLiteral("pay-supplier"), QStringLiteral("Nile Pharma")));
    ASSERT_TRUE(waitFor(key("pay-bill-", earlier_)));
    // The answer for Delta Services arrives when Nile Pharma is chosen again and its bills are
    // shown, and it must not replace them.
    cloud_.releaseHeld();
    settle();
    EXPECT_EQ(textOf(QStringLiteral("pay-heading")), "Nile Pharma");
    // The note came ticked from the query, but leaving the supplier drops the tick and coming back
    // does not restore it.
    EXPECT_FALSE(ticked(key("pay-note-", note_)));
    EXPECT_TRUE(shows(key("pay-bill-", earlier_)));

    pick(QStringLiteral("pay-supplier"), choiceOf(QStringLiteral("pay-supplier"), QStringLiteral("Delta Services")));
    ASSERT_TRUE(waitFor(QStringLiteral("pay-no-bills")));
    EXPECT_TRUE(shows(QStringLiteral("pay-advance")));
}

TEST_F(RecordPaymentTest, AnAdvanceTypedForOneSupplierIsNeverSentToTheNext) {
    open(payPath("?supplier=sup-delta"));
    ASSERT_TRUE(waitFor(QStringLiteral("pay-no-bills")));
    pick(QStringLiteral("pay-account"), 0);
    const QString nile = QStringLiteral("Nile Pharma");
    const QString delta = QStringLiteral("Delta Services");

    typeAmount(QStringLiteral("pay-advance"), QStringLiteral("250"));
    ASSERT_TRUE(canSave());
    // Keeps the form in its loading state, to check that the typed advance is gone as soon as the
    // supplier changes and not only once the bills arrive.
    accounting_.holdNextReply("/bills");
    pick(QStringLiteral("pay-supplier"), choiceOf(QStringLiteral("pay-supplier"), nile));
    ASSERT_TRUE(waitFor(QStringLiteral("pay-loading")));
    EXPECT_EQ(fieldText(QStringLiteral("pay-advance")), "");
    EXPECT_FALSE(canSave());
    // Lets the held reply through, so that the second half starts from a loaded form.
    cloud_.releaseHeld();
    ASSERT_TRUE(waitFor(key("pay-bill-", earlier_)));

    pick(QStringLiteral("pay-supplier"), choiceOf(QStringLiteral("pay-supplier"), delta));
    ASSERT_TRUE(waitFor(QStringLiteral("pay-no-bills")));
    typeAmount(QStringLiteral("pay-advance"), QStringLiteral("250"));
    ASSERT_TRUE(canSave());
    // The same switch with a failed load: the advance must not survive that either, and without
    // the bills nothing can be saved.
    accounting_.refuseNext("/bills", 500, "INTERNAL_SERVER_ERROR");
    pick(QStringLiteral("pay-supplier"), choiceOf(QStringLiteral("pay-supplier"), nile));
    ASSERT_TRUE(waitFor(QStringLiteral("pay-load-failure")));
    EXPECT_EQ(fieldText(QStringLiteral("pay-advance")), "");
    EXPECT_FALSE(canSave());
    EXPECT_EQ(postsTo("/payments"), 0u);
}

TEST_F(RecordPaymentTest, AnAccountTheServiceDoesNotKeepIsRefusedAndMarkedUntilAnotherIsChosen) {
    open(payPath("?supplier=sup-nile&bill=" + earlier_));
    ASSERT_TRUE(waitFor(key("pay-amount-", earlier_)));
    // The drawer is archived on another device after the page read the accounts.
    payments_.setMoneyAccounts({{{"id", "cash-1"}, {"kind", "CASH"}, {"name", "Main drawer"}, {"archived", true}},
                                {{"id", "bank-1"}, {"kind", "BANK"}, {"name", "Bank account"}}});
    // The form still lists the accounts it read on opening, so row 0 is the drawer that has been
    // archived since.
    pick(QStringLiteral("pay-account"), 0);
    EXPECT_FALSE(shows(QStringLiteral("pay-refused-moneyAccountId")));
    ASSERT_NO_FATAL_FAILURE(save());
    ASSERT_TRUE(waitFor(QStringLiteral("pay-refused-moneyAccountId")));
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")), u"Some details of this payment do not fit. Check them and try again.");
    EXPECT_EQ(textOf(QStringLiteral("pay-refused-moneyAccountId")), u"Check this value.");
    // The mark belongs to the refused value alone, and the other fields stay unmarked.
    for (const char* other : {"pay-refused-supplierId", "pay-refused-date", "pay-refused-amount"}) {
        EXPECT_FALSE(shows(QString::fromLatin1(other))) << other;
    }
    EXPECT_TRUE(books_.payments.empty());

    // Choosing another account clears the mark straight away, before anything is sent again.
    pick(QStringLiteral("pay-account"), 1);
    EXPECT_FALSE(shows(QStringLiteral("pay-refused-moneyAccountId")));
    // Uses click and not save, because the refused request would already satisfy the wait in save.
    // The payment page is the sign that the second attempt went through.
    click(QStringLiteral("pay-save"));
    ASSERT_TRUE(waitFor(QStringLiteral("payment-title")));
}

TEST_F(RecordPaymentTest, ImagesOfBillsWithACreditNoteAndOfAnAdvance) {
    const QString bills = payPath("?supplier=sup-nile&bill=" + earlier_ + "&note=" + note_);
    // The query ticks one bill and the note, and the callback adds the account and the second
    // bill.
    saveEveryPageLook(bills, key("pay-note-amount-", note_), QStringLiteral("record-payment-bills"), [this] {
        pick(QStringLiteral("pay-account"), 0);
        tick(key("pay-bill-", later_), true);
    });
    saveEveryPageLook(payPath("?supplier=sup-delta"), QStringLiteral("pay-no-bills"), QStringLiteral("record-payment-advance"),
                      [this] {
                          typeAmount(QStringLiteral("pay-advance"), QStringLiteral("1500"));
                          // Nothing is withheld for this supplier, so the money to pay equals the
                          // 1500 typed.
                          EXPECT_TRUE(textOf(QStringLiteral("pay-money")).contains(QStringLiteral("1,500.00")));
                      });
}

}  // namespace
}  // namespace tovera::test
