/*
 * Checks supplier credit notes: first the words and tone for a note's source and state, straight
 * from JSON, then the tab where a note is picked, used on a payment or refunded. The screen tests
 * add notes to the fake books, sign in, open the tab, choose a row and, for a refund, open the
 * dialog, in that order, since the buttons follow the picked note and the dialog belongs to it.
 * Requests recorded by the fake service show what was sent and how often the list was read.
 */
#include <QDialog>

#include "features/accounting/suppliers/credit_notes_tab.h"
#include "features/accounting/suppliers/supplier_lists_fixture.h"
#include "protocol/accounting/payments.h"
#include "protocol/core/business_days.h"

namespace tovera::test {
namespace {

TEST(CreditNoteWords, WhereANoteCameFromAndItsState) {
    // The members are the raw fields of one note, so a case can leave out a field and show what
    // the words become without it.
    struct Case {
        Json members;
        QString from;
        QString state;
        TvTone tone;
    };
    // With two refunds the words name the account of the last one, National Bank, and with none
    // they stop at "Refunded". Money in the words is cut to two decimals: 1234.5000 reads
    // 1,234.50.
    const std::vector<Case> cases{
        {{{"source", "RETURN"}, {"sourceRef", "RET-7"}, {"status", "OPEN"}}, QStringLiteral("Supplier return RET-7"),
         QStringLiteral("Not used yet"), TvTone::info},
        // A missing reference leaves the trailing blank.
        {{{"source", "ADVANCE"}, {"status", "PARTLY_USED"}, {"left", "1234.5000"}}, QStringLiteral("Advance payment "),
         QStringLiteral("Part used · 1,234.50 left"), TvTone::info},
        {{{"source", "RETURN"}, {"status", "USED"}}, QStringLiteral("Supplier return "), QStringLiteral("Used on payments"), TvTone::ok},
        {{{"source", "RETURN"},
          {"status", "REFUNDED"},
          {"refunds", Json::array({{{"moneyAccount", {{"name", "Main drawer"}}}}, {{"moneyAccount", {{"name", "National Bank"}}}}})}},
         QStringLiteral("Supplier return "), QStringLiteral("Refunded to National Bank"), TvTone::ok},
        {{{"source", "RETURN"}, {"status", "REFUNDED"}}, QStringLiteral("Supplier return "), QStringLiteral("Refunded"), TvTone::ok},
        {{{"source", "ADVANCE"}, {"status", "REVERSED"}}, QStringLiteral("Advance payment "),
         QStringLiteral("Reversed · the advance was reversed"), TvTone::error},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.state.toStdString());
        // The parser takes a whole list answer, so each case is wrapped as a list of one and the
        // note is copied out of it.
        const CreditNote note = CreditNote::listFromJson({{"items", Json::array({row.members})}}).front();
        EXPECT_EQ(CreditNotesTab::from(note), row.from);
        EXPECT_EQ(CreditNotesTab::status(note).words, row.state);
        EXPECT_EQ(CreditNotesTab::status(note).tone, row.tone);
    }
}

class CreditNotesTest : public SupplierListsFixture {
protected:
    // Adds a note and lays the given members over its defaults. Without members the full amount is
    // still left, so 80.0000 reads as 80.00 left. A "left" or "status" given here replaces the
    // default as it stands; nothing is worked out again from the amount.
    std::string note(const char* supplier, const std::string& amount, Json members = Json::object()) {
        Json& row = books_.addCreditNote(supplier, amount);
        for (auto& [key, value] : members.items()) row[key] = value;
        return row.at("id");
    }
    // A failed ASSERT in here leaves only this helper. The failure is recorded, but the calling
    // test runs on to its next line.
    void openNotes() {
        open(QStringLiteral("/accounting/suppliers/credit-notes"));
        ASSERT_TRUE(waitFor(QStringLiteral("note-selected")));
    }
    void choose(const std::string& id) { tapRow(QStringLiteral("note-row-") + QString::fromStdString(id)); }
    // Returns null when the amount field never shows, which callers check with ASSERT_NE; an
    // ASSERT cannot stand in a function that returns a value. The field shows only once the dialog
    // has its accounts, so a test of a failed account read clicks the button itself.
    QDialog* openRefund() {
        click(QStringLiteral("note-refund"));
        if (!waitFor(QStringLiteral("refund-amount"))) return nullptr;
        return find<QDialog>(QStringLiteral("refund-dialog"));
    }
    // Needs the dialog open, as the field is read without a null check.
    QString amountShown() const { return find<QLineEdit>(QStringLiteral("refund-amount"))->text(); }
};

TEST_F(CreditNotesTest, TheTitleCountsReturnsAndAdvancesApartAndPicksANote) {
    const std::string first = note(kNile, "80.0000", {{"sourceRef", "RET-1"}});
    note(kDelta, "20.0000", {{"source", "ADVANCE"}});
    signInOwner();
    openNotes();
    EXPECT_EQ(lastQuery("/credit-notes"), "pageSize=100");
    // The note without a source of its own counts as a credit note, the other as an advance.
    EXPECT_TRUE(textsIn(QStringLiteral("notes-list")).contains(u"1 credit notes and 1 advances"));
    EXPECT_EQ(textOf(QStringLiteral("note-selected")), u"Pick a credit note to use it or record a refund.");
    EXPECT_FALSE(enabled(QStringLiteral("note-use")));
    EXPECT_FALSE(enabled(QStringLiteral("note-refund")));
    choose(first);
    EXPECT_EQ(textOf(QStringLiteral("note-selected")), u"Selected: CN-0001 · EGP\u00A080.00 left");
    EXPECT_TRUE(find<TvTableRowView>(QStringLiteral("note-row-") + QString::fromStdString(first))->selected());
    EXPECT_TRUE(enabled(QStringLiteral("note-refund")));
    click(QStringLiteral("note-use"));
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/suppliers/pay?supplier=sup-nile&note=") + QString::fromStdString(first));
}

// Each note is blocked for its own reason: the first by its state although 10.00 is left, the
// second by a left of zero, the third by a left below zero although its state was not changed.
TEST_F(CreditNotesTest, ANoteWithNothingLeftOrReversedCanBePickedButNotSettled) {
    const std::string reversed = note(kNile, "10.0000", {{"status", "REVERSED"}});
    const std::string empty = note(kNile, "10.0000", {{"left", "0.0000"}, {"status", "USED"}});
    const std::string negative = note(kNile, "10.0000", {{"left", "-1.0000"}});
    signInOwner();
    openNotes();
    for (const std::string& id : {reversed, empty, negative}) {
        SCOPED_TRACE(id);
        choose(id);
        EXPECT_TRUE(textOf(QStringLiteral("note-selected")).startsWith(u"Selected: "));
        EXPECT_FALSE(enabled(QStringLiteral("note-use")));
        EXPECT_FALSE(enabled(QStringLiteral("note-refund")));
    }
}

// The note still has its full 10.00 left, so the missing right is the only thing that disables
// both buttons.
TEST_F(CreditNotesTest, WithoutPostANoteIsPickedAndNothingCanBeDone) {
    const std::string id = note(kNile, "10.0000");
    signInStaff({"accounting"});
    openNotes();
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-post")));
    choose(id);
    EXPECT_TRUE(textOf(QStringLiteral("note-selected")).startsWith(u"Selected: "));
    EXPECT_FALSE(enabled(QStringLiteral("note-use")));
    EXPECT_FALSE(enabled(QStringLiteral("note-refund")));
}

TEST_F(CreditNotesTest, TheRefundTakesAtMostWhatIsLeftIntoAnActiveAccount) {
    const std::string id = note(kNile, "150.5000");
    signInOwner();
    openNotes();
    choose(id);
    ASSERT_NE(openRefund(), nullptr);
    EXPECT_EQ(amountShown(), u"150.50");
    auto* accounts = find<QComboBox>(QStringLiteral("refund-account"));
    ASSERT_NE(accounts, nullptr);
    // The archived account is not offered, and none is chosen at first.
    EXPECT_EQ(accounts->count(), 2);
    EXPECT_EQ(accounts->findText(QStringLiteral("Closed bank")), -1);
    // The amount offered is already valid, so it is the missing account that holds the save back.
    EXPECT_FALSE(enabled(QStringLiteral("refund-save")));
    pick(QStringLiteral("refund-account"), accounts->findText(QStringLiteral("National Bank")));
    struct Case {
        const char* amount;
        bool allowed;
    };
    // The limit is what is left, 150.50, and it may be reached but not passed: 150.51 is refused.
    // Blanks around the number are ignored. 10.005 is well below the limit and is refused for its
    // third decimal.
    for (const Case& typed : std::vector<Case>{{"150.50", true}, {" 150.5 ", true}, {"0.01", true}, {"150.51", false}, {"0", false},
                                               {"-1", false}, {"10.005", false}, {"", false}, {"1,000", false}}) {
        SCOPED_TRACE(typed.amount);
        type(QStringLiteral("refund-amount"), QString::fromUtf8(typed.amount));
        EXPECT_EQ(enabled(QStringLiteral("refund-save")), typed.allowed);
    }
    // Typing and checking amounts sends nothing; only a click on save would.
    EXPECT_TRUE(accounting_.requestsTo("/credit-notes/" + id + "/refund").empty());
}

TEST_F(CreditNotesTest, ALeftThatRoundsUpIsOfferedAboveItAndCannotBeSentAsIs) {
    const std::string id = note(kNile, "10.0050");
    signInOwner();
    openNotes();
    choose(id);
    ASSERT_NE(openRefund(), nullptr);
    // 10.0050 rounds up to 10.01 for display, which is more than the 10.0050 left, so the offered
    // amount fails the limit. 10.00 fits and would leave 0.0050 on the note.
    EXPECT_EQ(amountShown(), u"10.01");
    pick(QStringLiteral("refund-account"), 0);
    EXPECT_FALSE(enabled(QStringLiteral("refund-save")));
    type(QStringLiteral("refund-amount"), QStringLiteral("10.00"));
    EXPECT_TRUE(enabled(QStringLiteral("refund-save")));
}

TEST_F(CreditNotesTest, ARecordedRefundReadsTheListAgainWithTheSameNotePicked) {
    const std::string id = note(kNile, "150.5000");
    signInOwner();
    openNotes();
    choose(id);
    ASSERT_NE(openRefund(), nullptr);
    pick(QStringLiteral("refund-account"), choiceOf(QStringLiteral("refund-account"), QStringLiteral("National Bank")));
    type(QStringLiteral("refund-amount"), QStringLiteral("50.5"));
    click(QStringLiteral("refund-save"));
    // The dialog goes away only after the service has answered, so the request is recorded by the
    // time it is read below.
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("refund-dialog")) == nullptr; }));
    const std::vector<RecordedRequest> sent = accounting_.requestsTo("/credit-notes/" + id + "/refund");
    ASSERT_EQ(sent.size(), 1u);
    // The typed 50.5 goes out with four decimals, and the date is today without being asked for.
    EXPECT_EQ(*objectBody(sent.front()), (Json{{"moneyAccountId", "bank-1"}, {"amount", "50.5000"}, {"date", todayIso()}}));
    // The list is read again in the background, so the new figure is waited for: 150.50 - 50.50 =
    // 100.00. The same note must still be picked for this text to show.
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("note-selected")) == u"Selected: CN-0001 · EGP\u00A0100.00 left"; }))
        << textOf(QStringLiteral("note-selected")).toStdString();
    // One read when the tab opened and one after the refund.
    EXPECT_EQ(accounting_.requestsTo("/credit-notes").size(), 2u);
    EXPECT_EQ(chipText(QStringLiteral("note-status-") + QString::fromStdString(id)), u"Part used · 100.00 left");
}

TEST_F(CreditNotesTest, ALostRefundIsNeverSentAgainAndTheListIsReadBeforeTheUserDecides) {
    const std::string id = note(kNile, "20.0000");
    signInOwner();
    openNotes();
    choose(id);
    ASSERT_NE(openRefund(), nullptr);
    pick(QStringLiteral("refund-account"), 0);
    // Has to be set before the click, as it applies to the next request on this path. The service
    // still carries out the refund; only its answer is lost.
    accounting_.loseNextReply("/credit-notes/" + id + "/refund");
    click(QStringLiteral("refund-save"));
    ASSERT_TRUE(waitFor(QStringLiteral("submit-failure")));
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")),
              u"We could not confirm this was saved. Check Credit notes before trying again.");
    EXPECT_TRUE(shows(QStringLiteral("refund-dialog")));
    EXPECT_FALSE(enabled(QStringLiteral("refund-save")));
    // Clicks the disabled save on purpose; the count of refund requests below proves that nothing
    // more was sent.
    click(QStringLiteral("refund-save"));
    click(QStringLiteral("refund-cancel"));
    // Closing the dialog must lead to a second read of the list, so that the user sees whether the
    // refund went through.
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo("/credit-notes").size() == 2; }));
    EXPECT_EQ(accounting_.requestsTo("/credit-notes/" + id + "/refund").size(), 1u);
    // The refund was applied before its answer was lost: the list read again shows it.
    const QString status = QStringLiteral("note-status-") + QString::fromStdString(id);
    EXPECT_TRUE(waitUntil([&] { return chipText(status) == u"Refunded to National Bank"; })) << chipText(status).toStdString();
}

TEST_F(CreditNotesTest, AnUnreadableAccountListLeavesTheRefundDisabled) {
    const std::string id = note(kNile, "20.0000");
    signInOwner();
    openNotes();
    choose(id);
    // Set only now, right before the dialog opens, because the dialog's own read of the accounts
    // is the one that must fail.
    accounting_.refuseNext("/money-accounts", 500, "INTERNAL_SERVER_ERROR");
    click(QStringLiteral("note-refund"));
    ASSERT_TRUE(waitFor(QStringLiteral("accounting-retry")));
    EXPECT_FALSE(shows(QStringLiteral("refund-account")));
    EXPECT_FALSE(enabled(QStringLiteral("refund-save")));
    click(QStringLiteral("accounting-retry"));
    ASSERT_TRUE(waitFor(QStringLiteral("refund-account")));
}

TEST_F(CreditNotesTest, OnlyArchivedAccountsLeaveNothingToChoose) {
    // Replaces the accounts before the dialog reads them, leaving a single archived one.
    banks_.setAccounts({{{"id", "old-1"}, {"kind", "BANK"}, {"name", "Closed bank"}, {"archived", true}}});
    const std::string id = note(kNile, "20.0000");
    signInOwner();
    openNotes();
    choose(id);
    ASSERT_NE(openRefund(), nullptr);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("refund-account"))->count(), 0);
    EXPECT_FALSE(enabled(QStringLiteral("refund-save")));
}

}  // namespace
}  // namespace tovera::test
