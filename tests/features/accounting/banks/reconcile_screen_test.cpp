/*
 * Drives the bank reconciliation page against a fake accounting service and checks both what the
 * page shows and which requests reach the service. A test signs in, sets up the service's data,
 * opens the page, presses controls by key and waits for the page to read the statement again
 * before it looks at the figures. Counts of requests and reads are therefore taken before an
 * action and compared after it. Refused, held and lost replies are armed before the press they
 * should hit, since they apply to the next matching request.
 */
#include "features/accounting/banks/reconcile_fixture.h"

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/submit_button.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"

#include <QLineEdit>

namespace tovera::test {
namespace {

class ReconcileScreenTest : public ReconcileFixture {
protected:
    bool enabled(const QString& key) const {
        auto* button = find<QAbstractButton>(key);
        // A missing button counts as not enabled, so tests that need it absent compare find with
        // nullptr instead.
        return button != nullptr && button->isEnabled();
    }
    // Looks through the text views below view_ for an exact match. isVisibleTo asks whether the
    // view would be visible if view_ were, so the answer does not depend on a window being on
    // screen, while a view hidden inside the page does not count.
    bool showsText(const QString& text) const {
        for (const TextView* view : view_->findChildren<TextView*>()) {
            if (view->text() == text && view->isVisibleTo(view_.get())) return true;
        }
        return false;
    }
};

TEST_F(ReconcileScreenTest, TheFiguresTellWhatIsLeftAndFinishingWaitsForZero) {
    signInOwner();
    openReconcile();
    EXPECT_EQ(textOf(QStringLiteral("recon-title")), QStringLiteral("Reconcile Cairo Bank"));
    EXPECT_EQ(figure(QStringLiteral("recon-left")), QStringLiteral("5"));
    // The amount follows the currency after a no-break space (U+00A0); with an ordinary space the
    // comparison would fail. endsWith checks the result of the sum and leaves its terms free.
    EXPECT_TRUE(textOf(QStringLiteral("recon-difference")).endsWith(QStringLiteral("= EGP\u00A02,350.00")))
        << textOf(QStringLiteral("recon-difference")).toStdString();
    EXPECT_TRUE(textOf(QStringLiteral("recon-finish-why")).startsWith(QStringLiteral("Difference EGP\u00A02,350.00")));
    EXPECT_FALSE(enabled(QStringLiteral("recon-finish")));
    EXPECT_TRUE(enabled(QStringLiteral("recon-auto")));
    EXPECT_TRUE(lineText(QStringLiteral("line-l3")).contains(QStringLiteral("EGP\u00A0-300.00")));
    EXPECT_TRUE(lineText(QStringLiteral("line-l3")).contains(QStringLiteral("Not matched yet")));
    // Money out offers no card sales; money in does.
    EXPECT_NE(lines()->model().part(*lines()->model().rowKeyed(QStringLiteral("line-l5")), QStringLiteral("line-card-l5")), nullptr);
    EXPECT_EQ(lines()->model().part(*lines()->model().rowKeyed(QStringLiteral("line-l3")), QStringLiteral("line-card-l3")), nullptr);
    EXPECT_FALSE(shows(QStringLiteral("recon-opening-items")));

    // The service now has an answer for the five lines, but the open page was loaded before that.
    // Leaving for /accounting and coming back loads it anew, and the count falls from 5 to 0.
    settleAll();
    open(QStringLiteral("/accounting"));
    openReconcile();
    EXPECT_EQ(figure(QStringLiteral("recon-left")), QStringLiteral("0"));
    EXPECT_TRUE(textOf(QStringLiteral("recon-difference")).endsWith(QStringLiteral("= EGP\u00A00.00")));
    EXPECT_FALSE(shows(QStringLiteral("recon-finish-why")));
    EXPECT_TRUE(enabled(QStringLiteral("recon-finish")));
    EXPECT_TRUE(lineText(QStringLiteral("line-l2")).contains(QStringLiteral("Matched · Visa sales 3 – 4 Mar")));
    EXPECT_TRUE(lineText(QStringLiteral("line-l4")).contains(QStringLiteral("Bank-only entry · JE-77")));
    EXPECT_TRUE(lineText(QStringLiteral("line-l5")).contains(QStringLiteral("Kept as open item · ask the bank")));
    EXPECT_TRUE(shows(QStringLiteral("open-item-l5")));

    click(QStringLiteral("recon-finish"));
    ASSERT_TRUE(waitFor(QStringLiteral("report-status")));
    EXPECT_EQ(textOf(QStringLiteral("report-status")), QStringLiteral("Finished"));
    EXPECT_EQ(textOf(QStringLiteral("report-title")), QStringLiteral("Cairo Bank reconciled to 15 Mar 2025"));
    EXPECT_EQ(sent("/bank-statements/s1/finish"), 1u);
}

// One table row per status. A null banner means the page must have no banner action, and finish
// and act say whether the buttons exist at all: in the FINISHED and DRAFT rows Finish is checked
// to be absent, not merely disabled.
TEST_F(ReconcileScreenTest, TheStatusOfTheStatementDecidesTheBannerAndTheActions) {
    struct Case {
        const char* status;
        const char* banner;
        bool finish;
        bool act;
    };
    const Case cases[] = {
        {"FINISHED", "This statement is finished: Cairo Bank is reconciled to 15 Mar 2025.", false, false},
        {"DRAFT", "Matching has not started: import the file and check the balances first.", false, false},
        {"IN_PROGRESS", nullptr, true, true},
    };
    signInOwner();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        addStatement(c.status);
        open(QStringLiteral("/accounting"));
        openReconcile();
        EXPECT_EQ(shows(QStringLiteral("recon-banner-action")), c.banner != nullptr);
        if (c.banner) EXPECT_TRUE(showsText(QString::fromUtf8(c.banner)));
        EXPECT_EQ(find<QAbstractButton>(QStringLiteral("recon-finish")) != nullptr, c.finish);
        EXPECT_EQ(shows(QStringLiteral("recon-auto")), c.act);
        EXPECT_EQ(lines()->model().part(0, QStringLiteral("line-find-l1")) != nullptr, c.act);
    }
}

// The steps share one statement and run in order, each starting from the count the previous one
// left: 5 lines, 4 after automatic matching, 5 after undo, 4 with l5 kept open, 5 with it
// released, 4 after the match of two book lines, 3 after the bank-only entry. Moving or dropping a
// step changes the figures of those after it.
TEST_F(ReconcileScreenTest, AutomaticMatchingLeavesItsCountOnceAndEachLineActionReadsAgain) {
    signInOwner();
    openReconcile();
    std::size_t before = reads();
    click(QStringLiteral("recon-auto"));
    ASSERT_TRUE(reread(before));
    EXPECT_EQ(textOf(QStringLiteral("recon-message")),
              QStringLiteral("1 lines matched automatically: each had exactly one book line of the same amount expected within ±3 days."));
    EXPECT_TRUE(lineText(QStringLiteral("line-l1")).contains(QStringLiteral("Matched · books 2 Mar · auto")));
    EXPECT_EQ(figure(QStringLiteral("recon-left")), QStringLiteral("4"));

    struct Step {
        const char* name;
        // A failed ASSERT inside such a lambda returns from the lambda alone; the loop then goes
        // on to its own checks.
        std::function<void()> act;
        std::string path;
        const char* left;
        // Null means that no message may show, which also proves that the message of an earlier
        // step has gone after the next read.
        const char* message;
    };
    const std::vector<Step> steps{
        {"undo", [this] { pressLine(QStringLiteral("line-l1"), QStringLiteral("line-undo-l1")); }, "/bank-statements/s1/matches/match-1/undo", "5",
         "Match undone."},
        {"keep open with a note",
         [this] {
             pressLine(QStringLiteral("line-l5"), QStringLiteral("line-find-l5"));
             ASSERT_TRUE(waitFor(QStringLiteral("keep-open")));
             // The spaces around the note matter: the request body checked at the end holds the
             // trimmed "ask the bank".
             find<QLineEdit>(QStringLiteral("keep-note"))->setText(QStringLiteral("  ask the bank "));
             click(QStringLiteral("keep-open"));
         },
         "/bank-statements/s1/lines/l5/open-item", "4", nullptr},
        {"stop keeping", [this] { pressLine(QStringLiteral("line-l5"), QStringLiteral("line-unkeep-l5")); }, "/bank-statements/s1/lines/l5/open-item",
         "5", nullptr},
        {"match two book lines",
         [this] {
             pressLine(QStringLiteral("line-l3"), QStringLiteral("line-find-l3"));
             ASSERT_TRUE(waitFor(QStringLiteral("suggest-j3")));
             tick(QStringLiteral("suggest-j3"));
             EXPECT_FALSE(enabled(QStringLiteral("suggest-match")));
             tick(QStringLiteral("suggest-j4"));
             EXPECT_TRUE(enabled(QStringLiteral("suggest-match")));
             click(QStringLiteral("suggest-match"));
         },
         "/bank-statements/s1/matches", "4", nullptr},
        {"bank only on the suggested account",
         [this] {
             pressLine(QStringLiteral("line-l4"), QStringLiteral("line-find-l4"));
             ASSERT_TRUE(waitFor(QStringLiteral("bank-only-add")));
             EXPECT_EQ(textOf(QStringLiteral("bank-only-basis")), QStringLiteral("Suggested: Money out of the bank with no book line"));
             click(QStringLiteral("bank-only-add"));
         },
         "/bank-statements/s1/bank-only", "3", nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Compared as a difference because keeping a line open and releasing it use the same path,
        // so the second of the two finds one request there already.
        const std::size_t commands = sent(step.path);
        before = reads();
        step.act();
        ASSERT_TRUE(reread(before));
        EXPECT_EQ(sent(step.path), commands + 1);
        EXPECT_EQ(figure(QStringLiteral("recon-left")), QString::fromLatin1(step.left));
        EXPECT_EQ(shows(QStringLiteral("recon-message")), step.message != nullptr);
        if (step.message) EXPECT_EQ(textOf(QStringLiteral("recon-message")), QString::fromLatin1(step.message));
        EXPECT_FALSE(shows(QStringLiteral("recon-help")));
    }
    const std::vector<RecordedRequest> kept = accounting_.requestsTo("/bank-statements/s1/lines/l5/open-item");
    // front is the request that kept l5 open; the later one to this path released it and is not
    // examined.
    EXPECT_EQ(Json::parse(kept.front().body), Json({{"note", "ask the bank"}}));
    EXPECT_EQ(Json::parse(accounting_.requestsTo("/bank-statements/s1/bank-only").back().body),
              Json({{"statementLineId", "l4"}, {"accountCode", "6150"}}));
}

TEST_F(ReconcileScreenTest, ARefusalStaysOnThePageAndALostReplyIsReadBackNotSentAgain) {
    signInOwner();
    settleAll();
    openReconcile();
    accounting_.refuseNext("/bank-statements/s1/matches/m-l3/undo", 409, "MATCH_UNDONE", "gone");
    std::size_t before = reads();
    pressLine(QStringLiteral("line-l3"), QStringLiteral("line-undo-l3"));
    ASSERT_TRUE(waitFor(QStringLiteral("recon-refusal")));
    EXPECT_EQ(textOf(QStringLiteral("recon-refusal")), accountingErrorText("MATCH_UNDONE"));
    // A refusal is a definite answer, so the page keeps its data and sends no read. The lost reply
    // below leaves the outcome unknown and does need one.
    EXPECT_EQ(reads(), before);

    accounting_.loseNextReply("/bank-statements/s1/finish");
    before = reads();
    click(QStringLiteral("recon-finish"));
    ASSERT_TRUE(reread(before));
    // The finish took effect: the page shows it finished and was sent once.
    EXPECT_TRUE(shows(QStringLiteral("recon-banner-action")));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("recon-finish")), nullptr);
    EXPECT_EQ(sent("/bank-statements/s1/finish"), 1u);
}

TEST_F(ReconcileScreenTest, APageRebuiltWhileFinishIsSentCannotSendItAgain) {
    signInOwner();
    settleAll();
    openReconcile();
    accounting_.holdNextReply("/bank-statements/s1/finish");
    click(QStringLiteral("recon-finish"));
    // The request must be on its way before the presses, or they would test a button whose first
    // send had not happened yet.
    ASSERT_TRUE(waitForHeld());
    pressAcrossRebuilds(QStringLiteral("recon-finish"));
    const std::size_t before = reads();
    cloud_.dropHeld();
    ASSERT_TRUE(reread(before));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("recon-finish")), nullptr);
    EXPECT_EQ(sent("/bank-statements/s1/finish"), 1u);
}

TEST_F(ReconcileScreenTest, AFinishTheServiceRefusesKeepsTheUserOnThePage) {
    signInOwner();
    settleAll();
    openReconcile();
    accounting_.refuseNext("/bank-statements/s1/finish", 409, "STATEMENT_ORDER", "earlier first");
    click(QStringLiteral("recon-finish"));
    ASSERT_TRUE(waitFor(QStringLiteral("recon-refusal")));
    EXPECT_EQ(textOf(QStringLiteral("recon-refusal")), accountingErrorText("STATEMENT_ORDER"));
    EXPECT_TRUE(shows(QStringLiteral("recon-difference")));
    EXPECT_FALSE(shows(QStringLiteral("submit-failure")));
}

TEST_F(ReconcileScreenTest, WithoutPostTheFiguresShowButNothingCanBeDone) {
    signInStaff({"accounting"});
    // With the lines settled an owner could finish, as the first test shows, so the missing right
    // is what keeps Finish off here.
    settleAll();
    openReconcile();
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-post")));
    EXPECT_FALSE(shows(QStringLiteral("recon-auto")));
    EXPECT_FALSE(enabled(QStringLiteral("recon-finish")));
    EXPECT_EQ(lines()->model().part(*lines()->model().rowKeyed(QStringLiteral("line-l1")), QStringLiteral("line-undo-l1")), nullptr);
}

TEST_F(ReconcileScreenTest, TheFirstStatementTakesOpeningItemsDatedBeforeIt) {
    signInOwner();
    addStatement("IN_PROGRESS", false);
    recon_.setBookLines("s1", {book("j0", "-80.00", "2025-02-20", "Old cheque")});
    openReconcile();
    ASSERT_TRUE(shows(QStringLiteral("recon-opening-items")));
    auto* date = find<QLineEdit>(QStringLiteral("opening-date"));
    auto* amount = find<QLineEdit>(QStringLiteral("opening-amount"));
    ASSERT_NE(date, nullptr);
    struct Case {
        const char* date;
        const char* amount;
        bool addable;
    };
    // The date must exist and lie before the statement: 1 March is too late and 30 February is no
    // day. The amount may have a grouping comma, but not a third decimal, and must not be zero.
    const Case cases[] = {{"2025-03-01", "100", false}, {"2025-02-30", "100", false}, {"2025-02-27", "1,250.5", true},
                          {"2025-02-27", "1.255", false}, {"2025-02-27", "0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.amount);
        date->setText(QString::fromLatin1(c.date));
        amount->setText(QString::fromLatin1(c.amount));
        EXPECT_EQ(enabled(QStringLiteral("opening-add")), c.addable);
    }
    // The last case left 0 in the amount beside a valid date, so the amount alone is put back. It
    // goes out as 1250.5000, without the comma and with four decimals.
    amount->setText(QStringLiteral("1,250.5"));
    click(QStringLiteral("opening-DEPOSIT"));
    const std::size_t before = reads();
    click(QStringLiteral("opening-add"));
    ASSERT_TRUE(reread(before));
    EXPECT_EQ(Json::parse(accounting_.requestsTo("/bank-statements/s1/opening-items").back().body),
              Json({{"direction", "DEPOSIT"}, {"date", "2025-02-27"}, {"amount", "1250.5000"}}));
    const std::string recorded = recon_.matchesOf("s1").back()["id"];
    EXPECT_TRUE(shows(QStringLiteral("opening-item-") + QString::fromStdString(recorded)));

    // Saving needs a ticked book line; the second tick takes the first one back and turns the
    // button off again.
    EXPECT_FALSE(enabled(QStringLiteral("cleared-save")));
    tick(QStringLiteral("cleared-j0"));
    EXPECT_TRUE(enabled(QStringLiteral("cleared-save")));
    tick(QStringLiteral("cleared-j0"));
    EXPECT_FALSE(enabled(QStringLiteral("cleared-save")));
}

}  // namespace
}  // namespace tovera::test
