/*
 * These tests open accounting locations in a signed-in or signed-out window and check what stands
 * there: the breadcrumbs, the sign-in page, and the list of card money found in bank statements.
 * Answers come from the fixture's fake bank data, which a test fills before it opens the page that
 * reads it. Two formatting functions, for days and for statement periods, are checked directly
 * without a window. The last test then shows the same formats inside a real table row.
 */
#include "features/accounting/banks/banks_fixture.h"
#include "features/accounting/banks/found_screen.h"
#include "features/accounting/shell/accounting_frame.h"
#include "protocol/accounting/bank_statements.h"
#include "ui/controls/tv_table.h"

namespace tovera::test {
namespace {

class BanksRoutesTest : public BanksFixture {
protected:
    // Joins text and path as "Banks and cash /accounting/banks", with "-" in place of a missing
    // path, so one comparison covers both the wording and the link. Without a frame it returns a
    // marker text, and the comparison fails readably instead of dereferencing null.
    QStringList crumbs() const {
        QStringList texts;
        auto* frame = find<AccountingFrame>(QStringLiteral("accounting-frame"));
        if (frame == nullptr) return {QStringLiteral("<no frame>")};
        for (const Crumb& crumb : frame->crumbs()) texts << crumb.text() + QStringLiteral(" ") + crumb.path.value_or("-");
        return texts;
    }
};

TEST_F(BanksRoutesTest, EachPageStandsUnderItsCrumbs) {
    banks_.addStatement(statement("S1", "DRAFT", "2026-03-01", "2026-03-31"));
    struct Case {
        const char* location;
        const char* shown;
        QStringList crumbs;
    };
    const QString accounting = QStringLiteral("Accounting /accounting");
    const QString banks = QStringLiteral("Banks and cash /accounting/banks");
    const Case cases[] = {
        {"/accounting/banks", "banks-title", {accounting, QStringLiteral("Banks and cash -")}},
        {"/accounting/banks/move", "move-title", {accounting, banks, QStringLiteral("Move money -")}},
        {"/accounting/banks/statements/S1/import", "import-pick", {accounting, banks, QStringLiteral("Import statement -")}},
        {"/accounting/sales/found", "found-panel",
         {accounting, QStringLiteral("Sales and money /accounting/sales"), QStringLiteral("Found in bank statements -")}},
    };
    signInOwner();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        open(QString::fromLatin1(c.location));
        ASSERT_TRUE(waitFor(QString::fromLatin1(c.shown)));
        EXPECT_EQ(crumbs(), c.crumbs);
    }
    // One sign-in serves all four locations and only the import page names S1, so a single request
    // proves that the page reads its statement once.
    EXPECT_EQ(accounting_.requestsTo("/bank-statements/S1").size(), 1u);
}

TEST_F(BanksRoutesTest, ASignedOutUserSeesTheSignIn) {
    open(QStringLiteral("/accounting/banks/move"));
    EXPECT_TRUE(shows(QStringLiteral("test-sign-in")));
    EXPECT_FALSE(shows(QStringLiteral("move-amount")));
}

// The account and the March period are fixed; a test varies just the days and the reference.
FoundInStatement found(std::vector<std::string> days, std::optional<std::string> reference) {
    FoundInStatement item;
    item.accountName = "Cairo Bank";
    item.startsOn = "2026-03-01";
    item.endsOn = "2026-03-31";
    item.reference = std::move(reference);
    for (const std::string& day : days) item.days.push_back({"d-" + day, day});
    return item;
}

TEST(FoundInStatements, DaysAndStatementLinesRead) {
    EXPECT_EQ(banks::foundDays(found({}, std::nullopt)), QStringLiteral("—"));
    // Unsorted and repeated days collapse to their earliest and latest: 9, 3, 9 and 5 March read
    // as 3 – 9.
    EXPECT_EQ(banks::foundDays(found({"2026-03-09", "2026-03-03", "2026-03-09", "2026-03-05"}, std::nullopt)), QStringLiteral("3 – 9 Mar"));
    EXPECT_EQ(banks::foundStatementLine(found({}, std::nullopt)), QStringLiteral("Cairo Bank 1 – 31 Mar"));
    EXPECT_EQ(banks::foundStatementLine(found({}, "T-77")), QStringLiteral("Cairo Bank 1 – 31 Mar · ref T-77"));
}

TEST_F(BanksRoutesTest, FoundMoneyIsListedWithItsFeeAndAnEmptyListSaysSo) {
    signInStaff({"accounting"});
    open(QStringLiteral("/accounting/sales/found"));
    ASSERT_TRUE(waitFor(QStringLiteral("found-empty")));
    EXPECT_EQ(textOf(QStringLiteral("found-empty")), QStringLiteral("No card money matched on a bank statement yet."));
    // The accounting permission alone brings the notice about posting but leaves the export
    // available.
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-post")));
    EXPECT_TRUE(shows(QStringLiteral("report-export-found-in-statements")));

    banks_.setFound({{{"matchId", "m1"}, {"bankDate", "2026-03-04"}, {"paymentMethod", {{"name", "Visa"}}},
                      {"moneyAccount", {{"name", "Cairo Bank"}}},
                      {"days", Json::array({{{"id", "d1"}, {"businessDate", "2026-03-02"}}, {{"id", "d2"}, {"businessDate", "2026-03-03"}}})},
                      {"sales", "1000.00"}, {"fee", "-3.50"}, {"amount", "1003.50"},
                      {"statement", {{"startsOn", "2026-03-01"}, {"endsOn", "2026-03-31"}}}}});
    // The found page is already open, so the test leaves it and comes back to have the new list
    // read.
    open(QStringLiteral("/accounting"));
    open(QStringLiteral("/accounting/sales/found"));
    ASSERT_TRUE(waitFor(QStringLiteral("found-m1")));
    const QString row = find<TvTableRowView>(QStringLiteral("found-m1"))->spokenText();
    // The fee is sales less amount: 1,000.00 - 1,003.50 = -3.50, so a negative fee must keep its
    // sign. A no-break space stands between the currency and the number.
    EXPECT_EQ(row, QStringLiteral("4 Mar, Visa, 2 – 3 Mar, EGP\u00A01,000.00, EGP\u00A0-3.50, EGP\u00A01,003.50, Cairo Bank 1 – 31 Mar"));
}

}  // namespace
}  // namespace tovera::test
