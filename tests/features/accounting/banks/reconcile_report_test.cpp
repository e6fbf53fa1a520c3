/*
 * Checks the report of a reconciliation: its figures, the buttons offered for a status and a user,
 * and the undoing of a finished statement. The fakes are first brought to the wanted state, then
 * openReport shows the page, and undoing goes through a dialog that asks for a reason. A
 * successful undo leads back to the reconciliation, whereas a refused one stays on the report.
 */
#include "features/accounting/banks/reconcile_fixture.h"

#include <QDialog>
#include <QLineEdit>

#include "features/accounting/common/accounting_errors.h"

namespace tovera::test {
namespace {

class ReconcileReportTest : public ReconcileFixture {
protected:
    // Settles the lines first and then sets the status in the fake directly, so no finish command
    // is among the requests.
    void finishAll() {
        settleAll();
        banks_.setStatus("s1", "FINISHED", "2025-03-16");
    }
    void openReport() {
        open(QStringLiteral("/accounting/banks/statements/s1/report"));
        // The tests read texts straight after this, so the report has to be on screen before it
        // returns.
        ASSERT_TRUE(waitFor(QStringLiteral("report-status")));
    }
};

TEST_F(ReconcileReportTest, AFinishedStatementReconcilesTheBooksToItsClosingAndCanBeReopenedWithAReason) {
    signInOwner();
    // settleAll matches j1, j3 and j4. The deposit j5 and the cheque j6 stay unmatched, one in
    // each direction, and must both be listed as outstanding.
    recon_.setBookLines("s1", {book("j1", "1500.00", "2025-03-02", "Cash deposit"), book("j3", "-200.00", "2025-03-07", "x"),
                               book("j4", "-100.00", "2025-03-07", "y"), book("j5", "50.00", "2025-03-14", "Late deposit"),
                               book("j6", "-40.00", "2025-03-15", "Cheque 1050")});
    finishAll();
    openReport();
    EXPECT_EQ(textOf(QStringLiteral("report-title")), QStringLiteral("Cairo Bank reconciled to 15 Mar 2025"));
    EXPECT_EQ(textOf(QStringLiteral("report-status")), QStringLiteral("Finished"));
    EXPECT_FALSE(shows(QStringLiteral("report-back")));
    EXPECT_TRUE(textOf(QStringLiteral("report-expected")).contains(QStringLiteral("12,350.00")));
    // The key is "report-open-" followed by the item's id, which itself begins with "open-".
    EXPECT_TRUE(shows(QStringLiteral("report-open-open-l5")));
    EXPECT_TRUE(shows(QStringLiteral("report-book-j5")));
    EXPECT_TRUE(shows(QStringLiteral("report-book-j6")));
    // Of the 5 lines, 4 are matched and 1 is kept. The bank-only line l4 is one of those 4, so the
    // figures below are not meant to add up to 5 with it.
    EXPECT_EQ(textOf(QStringLiteral("report-lines")), QStringLiteral("5"));
    EXPECT_EQ(textOf(QStringLiteral("report-matched")), QStringLiteral("4"));
    EXPECT_EQ(textOf(QStringLiteral("report-bank-only")), QStringLiteral("1"));
    EXPECT_EQ(textOf(QStringLiteral("report-kept")), QStringLiteral("1"));

    // Cancelling the reason sends nothing.
    click(QStringLiteral("report-undo"));
    // The reason is asked for in a separate window, which a search within the page would not
    // reach.
    ASSERT_TRUE(waitUntil([] { return anywhere(QStringLiteral("reason-field")) != nullptr; }));
    anywhere(QStringLiteral("reason-field"))->window()->close();
    settle();
    EXPECT_TRUE(accounting_.requestsTo("/bank-statements/s1/undo-finish").empty());

    click(QStringLiteral("report-undo"));
    ASSERT_TRUE(waitUntil([] { return anywhere(QStringLiteral("reason-field")) != nullptr; }));
    // The blanks around the reason must be gone from the body that is sent.
    anywhere<QLineEdit>(QStringLiteral("reason-field"))->setText(QStringLiteral("  the cheque bounced "));
    ASSERT_TRUE(pressAnywhere(QStringLiteral("reason-confirm")));
    ASSERT_TRUE(waitFor(QStringLiteral("recon-difference")));
    const std::vector<RecordedRequest> undone = accounting_.requestsTo("/bank-statements/s1/undo-finish");
    // One request in all, so the cancelled attempt didn't send anything late either.
    ASSERT_EQ(undone.size(), 1u);
    EXPECT_EQ(Json::parse(undone.front().body), Json({{"reason", "the cheque bounced"}}));
    EXPECT_TRUE(shows(QStringLiteral("recon-finish")));
}

TEST_F(ReconcileReportTest, WhoMayActAndTheStatusDecideTheButtons) {
    struct Case {
        const char* name;
        bool owner;
        bool finished;
        bool undo;
        bool back;
        const char* status;
    };
    // Undo needs both a finished statement and a user who may post; the way back to the
    // reconciliation depends on the statement being unfinished.
    const Case cases[] = {
        {"in progress", true, false, false, true, "Not finished · the books and the statement are compared as they are now"},
        {"finished without post", false, true, false, false, "Finished"},
        {"finished with post", true, true, true, false, "Finished"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.owner ? signInOwner() : signInStaff({"accounting"}, std::string("clerk-") + (c.finished ? "f" : "p"));
        addStatement(c.finished ? "FINISHED" : "IN_PROGRESS");
        // The cases share one window, and the report may still be open from the case before.
        // Leaving it first makes openReport show the new user and status.
        open(QStringLiteral("/accounting"));
        openReport();
        EXPECT_EQ(textOf(QStringLiteral("report-status")), QString::fromUtf8(c.status));
        EXPECT_EQ(shows(QStringLiteral("report-undo")), c.undo);
        EXPECT_EQ(shows(QStringLiteral("report-back")), c.back);
    }
}

TEST_F(ReconcileReportTest, ARefusedUndoStaysOnTheReportWithItsWords) {
    signInOwner();
    finishAll();
    openReport();
    // The service's own message, "month locked", must not appear: the page words the refusal from
    // its code.
    accounting_.refuseNext("/bank-statements/s1/undo-finish", 409, "STATEMENT_STATUS", "month locked");
    click(QStringLiteral("report-undo"));
    ASSERT_TRUE(waitUntil([] { return anywhere(QStringLiteral("reason-field")) != nullptr; }));
    anywhere<QLineEdit>(QStringLiteral("reason-field"))->setText(QStringLiteral("typo"));
    ASSERT_TRUE(pressAnywhere(QStringLiteral("reason-confirm")));
    ASSERT_TRUE(waitFor(QStringLiteral("report-refusal")));
    EXPECT_EQ(textOf(QStringLiteral("report-refusal")), accountingErrorText("STATEMENT_STATUS"));
    // A refused undo changes nothing, so the report still reads as finished.
    EXPECT_EQ(textOf(QStringLiteral("report-status")), QStringLiteral("Finished"));
}

}  // namespace
}  // namespace tovera::test
