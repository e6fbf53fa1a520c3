/*
 * Fills in the new expense form and checks when it can be saved, what it sends and where the user
 * ends up after success, refusal, a lost reply or a failed upload. Settings and balances are set
 * before openForm(), and fillRent() brings the form to a state that can be saved. Results are
 * checked on the page, in the recorded requests and in the expenses the service holds.
 */
#include "features/accounting/expenses/expense_fixture.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

class NewExpense : public ExpenseFixture {
protected:
    void openForm() {
        open(QStringLiteral("/accounting/expenses/new"));
        ASSERT_TRUE(waitFor(QStringLiteral("expense-save")));
    }
    // Picks by label because the choices change with the branch, so a fixed index could mean
    // another account. A missing label stops before the pick.
    void payFrom(const QString& label) {
        const int at = choiceOf(QStringLiteral("expense-paid-from"), label);
        ASSERT_GE(at, 0) << label.toStdString();
        pick(QStringLiteral("expense-paid-from"), at);
    }
    // Rent of `amount` paid from the first branch's drawer.
    void fillRent(const QString& amount) {
        click(QStringLiteral("expense-category-cat-rent"));
        type(QStringLiteral("expense-amount"), amount);
        // The label is made from the first branch's name, so this works while the form is on that
        // branch.
        payFrom(QString::fromStdString(humans_.branches().front().name + " drawer"));
    }
    QString saveLabel() const { return find<QAbstractButton>(QStringLiteral("expense-save"))->text(); }
};

TEST_F(NewExpense, TheFormIsReadyOnlyWithAnAmountItCanSendAsTyped) {
    // The second argument makes the VAT field available, which the rows below type into.
    useSettings(std::nullopt, true);
    signInOwner();
    openForm();
    EXPECT_EQ(textOf(QStringLiteral("expense-missing")), u"Pick what it was for. Type the amount. Pick where it was paid from.");
    fillRent(QStringLiteral("12"));
    EXPECT_TRUE(enabled(QStringLiteral("expense-save")));
    struct Row {
        QString amount;
        QString vat;
        QString missing;
    };
    // An amount must be above zero, with at most two decimals and no comma: 12.345 and 1,250 count
    // as not typed. VAT may stay empty, but a typed 0 is refused. The valid row has to come last,
    // because the form is saved with its values after the loop.
    for (const Row& row : {Row{QStringLiteral("0"), {}, QStringLiteral("Type the amount.")},
                           Row{QStringLiteral("0.00"), {}, QStringLiteral("Type the amount.")},
                           Row{QStringLiteral("12.345"), {}, QStringLiteral("Type the amount.")},
                           Row{QStringLiteral("-5"), {}, QStringLiteral("Type the amount.")},
                           Row{QStringLiteral("1,250"), {}, QStringLiteral("Type the amount.")},
                           Row{QStringLiteral("12"), QStringLiteral("0"), QStringLiteral("VAT is an amount with up to 2 decimals.")},
                           Row{QStringLiteral("12"), QStringLiteral("1.005"), QStringLiteral("VAT is an amount with up to 2 decimals.")},
                           Row{QStringLiteral("12.5"), QStringLiteral("1.75"), QString()}}) {
        SCOPED_TRACE(row.amount.toStdString() + " / " + row.vat.toStdString());
        type(QStringLiteral("expense-amount"), row.amount);
        type(QStringLiteral("expense-vat"), row.vat);
        EXPECT_EQ(enabled(QStringLiteral("expense-save")), row.missing.isEmpty());
        if (!row.missing.isEmpty()) EXPECT_EQ(textOf(QStringLiteral("expense-missing")), row.missing);
    }
    click(QStringLiteral("expense-save"));
    ASSERT_TRUE(waitUntil([this] { return router_->location().startsWith(u"/accounting/expenses/exp-"); }));
    const RecordedRequest sent = accounting_.requestsTo("/expenses").back();
    // The typed 12.5 is sent as "12.50", always two decimals for this row's amounts, and VAT goes
    // as a member of its own, not added to the net amount.
    EXPECT_EQ(sent.body, WireJson::javascript(Json{{"date", today_}, {"branchId", firstBranch()}, {"categoryId", "cat-rent"},
                                                   {"amountNet", "12.50"}, {"vat", "1.75"}, {"paidFrom", "MONEY_ACCOUNT"},
                                                   {"moneyAccountId", "drawer-" + firstBranch()}, {"submit", true}}));
}

TEST_F(NewExpense, TheSaveButtonSaysWhenTheTotalWaitsForApproval) {
    struct Row {
        bool registered;
        QString amount;
        QString vat;
        QString label;
    };
    int at = 0;
    // The limit of 1000 is held against the total with VAT: 900 + 126 = 1026 needs approval
    // although the net amount is below it. Exactly 1000 does not need it, and 1000.01 does.
    for (const Row& row : {Row{true, QStringLiteral("900"), QStringLiteral("126"), QStringLiteral("Save and send for approval")},
                           Row{true, QStringLiteral("1000"), QString(), QStringLiteral("Save expense")},
                           Row{true, QStringLiteral("1000.01"), QString(), QStringLiteral("Save and send for approval")},
                           Row{false, QStringLiteral("900"), QString(), QStringLiteral("Save expense")}}) {
        SCOPED_TRACE(at++);
        useSettings("1000.0000", row.registered);
        signInOwner();
        openForm();
        type(QStringLiteral("expense-amount"), row.amount);
        // Without registration the VAT field is not shown, so there is nothing to type into.
        if (row.registered) type(QStringLiteral("expense-vat"), row.vat);
        EXPECT_EQ(saveLabel(), row.label);
        EXPECT_EQ(shows(QStringLiteral("expense-vat")), row.registered);
        // Leaves the form, so that the next row opens it again under its own settings.
        open(QStringLiteral("/accounting"));
    }
}

TEST_F(NewExpense, ChoicesOfPaymentFollowTheBranchAndPayLaterAsksForTheSupplier) {
    signInOwner();
    openForm();
    fillRent(QStringLiteral("50"));
    // The drawer chosen by fillRent belongs to the first branch, so moving to another one clears
    // the choice and the form asks for it again.
    pick(QStringLiteral("expense-branch"), 1);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("expense-paid-from"))->currentIndex(), -1);
    EXPECT_EQ(textOf(QStringLiteral("expense-missing")), u"Pick where it was paid from.");
    payFrom(QStringLiteral("National Bank"));
    // The bank account is offered for both branches, so this choice survives the change.
    pick(QStringLiteral("expense-branch"), 0);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("expense-paid-from"))->currentText(), u"National Bank");

    EXPECT_FALSE(shows(QStringLiteral("expense-supplier")));
    payFrom(QStringLiteral("Pay later · owed to a supplier"));
    ASSERT_TRUE(shows(QStringLiteral("expense-supplier")));
    EXPECT_EQ(textOf(QStringLiteral("expense-missing")), u"Pick the supplier it is owed to.");
    // The supplier was the last thing missing for an expense paid later, so picking one makes the
    // form ready.
    pick(QStringLiteral("expense-supplier"), 0);
    EXPECT_TRUE(enabled(QStringLiteral("expense-save")));
    payFrom(QStringLiteral("Owner paid personally"));
    EXPECT_FALSE(shows(QStringLiteral("expense-supplier")));
}

TEST_F(NewExpense, ADrawerThatFallsShortSaysWhatItHoldsAndNothingIsSaved) {
    signInOwner();
    // The drawer holds 40 and the expense is 50, so the service refuses it.
    expenses_.setBalance("drawer-" + firstBranch(), "40.0000");
    openForm();
    fillRent(QStringLiteral("50"));
    click(QStringLiteral("expense-save"));
    ASSERT_TRUE(waitFor(QStringLiteral("expense-refusal")));
    EXPECT_EQ(textOf(QStringLiteral("expense-refusal")),
              QString::fromStdString(humans_.branches().front().name) +
                  QStringLiteral(" drawer holds EGP\u00A040.00, less than EGP\u00A050.00. A drawer or petty cash cannot go below zero: pay it another way, or move money into it first."));
    // This refusal has its own place on the form, and the general failure line stays hidden.
    EXPECT_FALSE(shows(QStringLiteral("submit-failure")));
    EXPECT_TRUE(expenses_.expenses().empty());
    EXPECT_EQ(router_->location(), u"/accounting/expenses/new");
}

TEST_F(NewExpense, ALostReplyIsNotSentAgainAndTheListIsReadInstead) {
    signInOwner();
    openForm();
    fillRent(QStringLiteral("50"));
    // The service does store the expense; it is the answer that goes missing. A second send could
    // store it twice, so the form gives way to the list, where the row exp-1 shows that it was
    // saved.
    accounting_.loseNextReply("/expenses");
    click(QStringLiteral("expense-save"));
    ASSERT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/expenses"; }));
    ASSERT_TRUE(waitFor(QStringLiteral("expense-row-exp-1")));
    EXPECT_EQ(expenses_.expenses().size(), 1u);
    std::size_t creates = 0;
    // Reads of the list use the same path, so the POSTs alone are counted.
    for (const RecordedRequest& request : accounting_.requestsTo("/expenses")) creates += request.method == "POST" ? 1 : 0;
    EXPECT_EQ(creates, 1u);
}

TEST_F(NewExpense, AFileIsCheckedWhenChosenAndAFailedUploadLeavesANoteOnTheExpense) {
    signInOwner();
    openForm();
    // The type is checked as soon as the file is chosen, before anything is saved.
    offerFile(QStringLiteral("receipt.heic"), QByteArray("heic"));
    click(QStringLiteral("expense-add-file"));
    ASSERT_TRUE(waitFor(QStringLiteral("expense-file-problem")));
    EXPECT_EQ(textOf(QStringLiteral("expense-file-problem")), u"Only a photo (JPG or PNG) or a PDF can be attached. receipt.heic is not one.");
    // An accepted file removes the earlier problem and is kept until the save.
    offerFile(QStringLiteral("receipt.pdf"), QByteArray("%PDF-1.4"));
    click(QStringLiteral("expense-add-file"));
    ASSERT_TRUE(waitFor(QStringLiteral("expense-file-name")));
    EXPECT_FALSE(shows(QStringLiteral("expense-file-problem")));
    EXPECT_EQ(textOf(QStringLiteral("expense-file-name")), u"Attached when saved: receipt.pdf");
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("expense-add-file"))->text(), u"Change file");
    fillRent(QStringLiteral("50"));
    // The first expense stored gets the id exp-1, so the refusal of its upload can be arranged
    // before the save. The file goes to a path under the expense's id, so the expense has to exist
    // first and remains when the upload fails.
    accounting_.refuseNext("/expenses/exp-1/attachment", 400, "ATTACHMENT_INVALID");
    click(QStringLiteral("expense-save"));
    ASSERT_TRUE(waitFor(QStringLiteral("expense-notice")));
    // The user lands on the saved expense, where the file can be added again, and not back on the
    // form.
    EXPECT_EQ(router_->location(), u"/accounting/expenses/exp-1");
    EXPECT_EQ(textOf(QStringLiteral("expense-notice")),
              u"The expense was saved; the file was not attached: Attach a JPG, PNG or PDF of up to 5 MB. Add it again below.");
}

TEST_F(NewExpense, WithoutThePostRightTheFormShowsButCannotSave) {
    signInStaff({"accounting"});
    openForm();
    // The form is complete here, so the missing right is what keeps the button off.
    fillRent(QStringLiteral("50"));
    EXPECT_FALSE(enabled(QStringLiteral("expense-save")));
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-post")));
}

}  // namespace
}  // namespace tovera::test
