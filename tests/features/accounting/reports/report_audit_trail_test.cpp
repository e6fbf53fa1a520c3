/*
 * Checks the audit report on two levels: the words made from a change's before and after values,
 * and the screen that lists the changes fifty to a page. The wording is called directly with
 * parsed JSON. The screen tests open the report through the fixture, which answers from prepared
 * data and records the requests, so they can compare both the query sent and the texts drawn.
 * Reads finish asynchronously, so a test waits for the new request or the new rows before it
 * checks them. The language is shared by the whole process and is put back to English after a
 * screen test.
 */
#include <QTemporaryDir>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/reports/audit_trail_screen.h"
#include "features/accounting/reports/cash_drawer_screen.h"
#include "features/accounting/reports/report_parts.h"
#include "features/accounting/reports/report_filters.h"
#include "features/accounting/reports/report_screen_fixture.h"
#include "protocol/core/business_days.h"
#include "protocol/core/decode.h"
#include "support/chosen_path.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

using Cells = std::vector<QString>;

// The order of the parts is that of the keys in the JSON text, before's keys first and then those
// found only in after. In the first case name stands only in after, so it comes behind fee, amount
// and cost and falls off at the limit of three.
TEST(AuditChange, KnownFieldsThatDifferInWordsAtMostThree) {
    struct Case {
        const char* name;
        const char* before;
        const char* after;
        bool arabic;
        // Empty when no field can be worded; the row then shows no change text.
        QString words;
    };
    // Some results are easy to misjudge. Amounts round to two decimals with halves away from zero,
    // so -1.0050 gives -1.01. The instant 2025-04-01T00:00:00+02:00 is still 31 March in UTC, yet
    // the expected day is 1 April. A list is worded by its length, so [1, 2, 3] gives 3. The
    // number 1 and the text "1" read the same, so they make no change.
    const Case cases[] = {
        {"five differ, the first three in key order, before's keys first",
         R"({"fee": "1.0000", "amount": "2.0000", "cost": "3.0000"})", R"({"name": "b", "fee": "4.0000", "amount": "5.0000", "cost": "6.0000"})",
         false, QStringLiteral("fee: 1.00 → 4.00 · amount: 2.00 → 5.00 · cost: 3.00 → 6.00")},
        {"a type that differs but not the text", R"({"count": 1, "total": "10.0000"})", R"({"count": "1", "total": "10.0000"})", false, QString()},
        {"identifiers, objects, unknown codes and unknown keys are left out",
         R"({"name": "3F2B8C1E-9D4A-4E7B-8C21-5A6F7E8D9C0B", "value": {"a": 1}, "status": "WEIRD", "bogus": "x"})",
         R"({"name": "other", "value": {"a": 2}, "status": "DRAFT", "bogus": "y"})", false, QString()},
        {"money, instants, truth and lists", R"({"amount": "1234.5000", "date": "2025-03-05T10:00:00Z"})",
         R"({"amount": "-1.0050", "date": "2025-04-01T00:00:00+02:00", "vatRegistered": true})", false,
         QStringLiteral("amount: 1,234.50 → -1.01 · date: 2025-03-05 → 2025-04-01 · VAT registered: yes")},
        {"one side only shows its value, an absent value a dash", R"({"note": "old", "reason": null})", R"({"productKeys": [1, 2, 3]})",
         false, QStringLiteral("note: old · reason: — · products: 3")},
        {"not objects count as empty", R"("text")", R"(null)", false, QString()},
        {"Arabic words and the arrow", R"({"status": "DRAFT", "vatRegistered": false})", R"({"status": "CONFIRMED", "vatRegistered": true})",
         true, QStringLiteral("الحالة: مسودة ← مُرحّلة · مسجل ضريبيًا: لا ← نعم")},
    };
    // The language is passed as an argument here, so this test needs no fixture to restore it.
    for (const Case& row : cases) {
        EXPECT_EQ(accounting::auditChange(parseJsonText(row.before), parseJsonText(row.after), row.arabic), row.words) << row.name;
    }
}

class AuditTrailTest : public ReportScreenFixture {
protected:
    // A test that switched to Arabic would otherwise leave the tests after it reading Arabic
    // words. The look is reset before the base fixture takes its own parts down.
    void TearDown() override {
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        ReportScreenFixture::TearDown();
    }
    // Worked out from today's date, as the screen's default period is: on 2025-05-20 it gives
    // from=2025-05-01&to=2025-05-20.
    static std::string period() {
        const accounting::ReportPeriod month = accounting::ReportPeriod::monthToDate(QString::fromStdString(todayIso()));
        return "from=" + month.from.toStdString() + "&to=" + month.to.toStdString();
    }
    // The cells after When of the row.
    Cells rowWords(int at) const {
        // A readable time takes two texts, the day and the time of day, so the words start at the
        // third. A row with two texts or fewer comes back whole, which keeps begin() + 2 within
        // the list.
        Cells texts = textsUnder(QStringLiteral("audit-row-%1").arg(at));
        return texts.size() > 2 ? Cells(texts.begin() + 2, texts.end()) : texts;
    }
    // Gives the latest request only, so after a click a test has to wait until the new query
    // appears here.
    std::string query() const { return lastQuery("/audit"); }
    // A button that is not there counts as disabled too, so a false alone does not tell the two
    // apart; the check on page 1 asks shows() first for that reason.
    bool enabled(const QString& key) const {
        const QWidget* button = find(key);
        return button && button->isEnabled();
    }
};

TEST_F(AuditTrailTest, WhoWhatWhichDocumentAndTheChangeFiftyAPage) {
    // Row names count from 0 on every page, so row 49 is the last one of a full page.
    openReport(QStringLiteral("audit"), QStringLiteral("audit-row-49"));
    EXPECT_EQ(query(), period() + "&page=1&pageSize=50");
    EXPECT_EQ(rowWords(0), (Cells{QStringLiteral("Sara Nabil"), QStringLiteral("Bill posted"), QStringLiteral("Bills · B-1000"),
                                  QStringLiteral("status: draft → posted · total: 1,200.00 → 1,234.50")}));
    EXPECT_EQ(rowWords(1), (Cells{QStringLiteral("Omar Fathy"), QStringLiteral("Expense added"), QStringLiteral("Expenses · E-1001"),
                                  QStringLiteral("amount: 250.00 · paid from: cash drawer · date: 2025-03-10")}));
    // A check run by the system has neither a person nor a document: its own title stands under
    // who, and the branches it covered stand in the document's place.
    EXPECT_EQ(rowWords(2), (Cells{QStringLiteral("Nightly check"), QStringLiteral("Inventory vs books"), QStringLiteral("All branches"),
                                  QStringLiteral("difference: 0.00")}));
    EXPECT_EQ(rowWords(3), (Cells{QStringLiteral("Sara Nabil"), QStringLiteral("Account added"), QStringLiteral("Chart of accounts · 1130-1003"),
                                  QStringLiteral("account code: 1130-1003 · name: Customer 1003 · parent account: 1130")}));
    const Cells first = textsUnder(QStringLiteral("audit-row-0"));
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[1], accounting::clockWords(QStringLiteral("2025-03-15T20:00:00Z"))) << "the time of day under the day";
    const Cells notes = textsUnder(QStringLiteral("audit-table"));
    EXPECT_NE(std::ranges::find(notes, QStringLiteral("Changes 1–50 of 130, newest first.")), notes.end());
    EXPECT_TRUE(shows(QStringLiteral("audit-previous")));
    EXPECT_FALSE(enabled(QStringLiteral("audit-previous")));

    click(QStringLiteral("audit-next"));
    ASSERT_TRUE(waitUntil([this] { return query().ends_with("&page=2&pageSize=50"); }));
    // The request going out does not mean that the rows have changed, and audit-row-2 exists on
    // both pages, so its text is compared. Row 2 of page 2 is change 50 + 2, hence B-1052.
    ASSERT_TRUE(waitUntil([this] { return rowWords(2).size() > 2 && rowWords(2)[2] == u"Bills · B-1052"; }));
    const Cells second = textsUnder(QStringLiteral("audit-table"));
    EXPECT_NE(std::ranges::find(second, QStringLiteral("Changes 51–100 of 130, newest first.")), second.end());
    EXPECT_TRUE(enabled(QStringLiteral("audit-previous")));
    ASSERT_TRUE(enabled(QStringLiteral("audit-next")));

    click(QStringLiteral("audit-next"));
    // The last page holds 130 − 100 = 30 changes, rows 0 to 29. Row 30 must be gone, or rows of
    // page 2 would still be standing.
    ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("audit-row-29")) && !shows(QStringLiteral("audit-row-30")); }));
    const Cells third = textsUnder(QStringLiteral("audit-table"));
    EXPECT_NE(std::ranges::find(third, QStringLiteral("Changes 101–130 of 130, newest first.")), third.end());
    EXPECT_FALSE(enabled(QStringLiteral("audit-next")));

    // A person chosen on page 3 reads page 1 of that person's changes.
    pick(QStringLiteral("audit-person"), QStringLiteral("Omar Fathy"));
    ASSERT_TRUE(waitUntil([this] { return query() == period() + "&userId=u-2&page=1&pageSize=50"; }));
    ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("audit-row-32")) && !shows(QStringLiteral("audit-row-33")); }));
    EXPECT_FALSE(shows(QStringLiteral("audit-next"))) << "33 changes fit one page";
    // The list must not shrink to the one person in the narrowed answer, or nobody else could be
    // picked next.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("audit-person"))->count(), 3) << "the people seen stay";
    pick(QStringLiteral("audit-kind"), QStringLiteral("Chart of accounts"));
    // The second filter joins the first instead of replacing it, and the page number is again 1.
    ASSERT_TRUE(waitUntil([this] { return query() == period() + "&userId=u-2&targetType=ACCOUNT&page=1&pageSize=50"; }));
    ASSERT_TRUE(waitFor(QStringLiteral("report-table-empty")));
    EXPECT_EQ(textOf(QStringLiteral("report-table-empty")), u"No change in these dates.");
    EXPECT_EQ(textsUnder(QStringLiteral("audit-table")).size(), 1u + 1u + 5u) << "no range line without changes";
}

TEST_F(AuditTrailTest, RowsTheTablesCannotWordAndTheSlip) {
    // Three items that each lack something: a readable time and a known action, a document, and a
    // document kind. The total of 3 fits within one page of 50.
    sheets_.setAnswer("audit", Json{{"total", 3}, {"page", 1}, {"pageSize", 50}, {"basis", "Every change."},
                                    {"items", Json::array({Json{{"at", "yesterday at noon"}, {"who", ""}, {"action", "SOMETHING_NEW"},
                                                                {"document", {{"kind", "ODD"}, {"number", "X-1"}}}},
                                                           Json{{"at", "2025-03"}, {"user", {{"id", "u-9"}}}, {"who", "Hala"},
                                                                {"action", "TAX_CREATED"}, {"targetType", "ODD"}},
                                                           Json{{"at", "2025-03-05T10:00:00Z"}, {"who", "System"}, {"action", "YEAR_CLOSED"},
                                                                {"targetType", "FISCAL_YEAR"}, {"document", {{"number", "2024"}}}}})}});
    openReport(QStringLiteral("audit"), QStringLiteral("audit-row-2"));
    // A time that cannot be read is cut to the ten characters of an ISO day, here with its
    // trailing blank, and no time of day follows. That leaves four texts, so the whole row is
    // compared and not rowWords(). An empty name becomes System, and an unknown kind leaves the
    // number alone.
    EXPECT_EQ(textsUnder(QStringLiteral("audit-row-0")),
              (Cells{QStringLiteral("yesterday "), QStringLiteral("System"), QStringLiteral("Change in the books"), QStringLiteral("X-1")}));
    // Shorter than ten characters, the time stays as it is. An unknown target type without a
    // document gives the dash.
    EXPECT_EQ(textsUnder(QStringLiteral("audit-row-1")),
              (Cells{QStringLiteral("2025-03"), QStringLiteral("Hala"), QStringLiteral("Tax added"), QStringLiteral("—")}));
    // The document carries only its number, so the words before it come from the target type.
    EXPECT_EQ(rowWords(2).back(), u"Year close · 2024");
    EXPECT_FALSE(shows(QStringLiteral("audit-next"))) << "no pager within one page";
    // A slip has two columns: who and what share the left one, and the document's number takes the
    // right one. Without a document the right side is empty, not the dash of the screen.
    EXPECT_EQ(printed(QStringLiteral("audit")).rows,
              (accounting::ReportBody::SlipRows{{QStringLiteral("System · Change in the books"), QStringLiteral("X-1")},
                                    {QStringLiteral("Hala · Tax added"), QString()},
                                    {QStringLiteral("System · Year closed"), QStringLiteral("2024")}}));
}

TEST_F(AuditTrailTest, ArabicWordsAndPhoneCards) {
    // Set before the screen opens, so that it is built with Arabic words from the start.
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    openReport(QStringLiteral("audit"), QStringLiteral("audit-row-2"));
    // 420 is below the width of 640 from which the report tables are drawn as tables.
    view_->resize(420, 900);
    settle();
    ASSERT_EQ(drawnAsCard(QStringLiteral("audit-row-0")), true);
    const Cells notes = textsUnder(QStringLiteral("audit-table"));
    EXPECT_NE(std::ranges::find(notes, QStringLiteral("التغييرات 1–50 من 130، الأحدث أولًا.")), notes.end());
    EXPECT_TRUE(std::ranges::any_of(notes, [](const QString& note) { return note.startsWith(u"كل تغيير في الدفاتر، الأحدث أولًا"); }));
    const QString card = firstTextUnder(QStringLiteral("audit-row-2"));
    EXPECT_EQ(card, accounting::shortDay(QStringLiteral("2025-03-15")));
    const Cells words = textsUnder(QStringLiteral("audit-row-2"));
    // On a card the name of the check and the branches are joined in one text, so both are looked
    // for in the same label and not in separate cells.
    EXPECT_TRUE(std::ranges::any_of(words, [](const QString& text) { return text.contains(u"الفحص الليلي") && text.contains(u"كل الفروع"); }));
}

TEST_F(AuditTrailTest, ExportsThePageShown) {
    QTemporaryDir folder;
    ChosenPath chooser;
    // Stands in for the file dialog and answers with a path in the temporary folder, which is
    // removed when the test ends.
    chooser.answer = folder.filePath(QStringLiteral("audit.xlsx"));
    device_.files = &chooser;
    sheets_.setSheet("audit", "PK sheet");
    openReport(QStringLiteral("audit"), QStringLiteral("audit-row-0"));
    click(QStringLiteral("report-export-audit"));
    ASSERT_TRUE(waitUntil([this] { return !accounting_.requestsTo("/reports/audit/export.xlsx").empty(); }));
    // The export repeats the query of the page on show, page number included, after the language.
    EXPECT_EQ(accounting_.requestsTo("/reports/audit/export.xlsx").back().target,
              "/api/v1/accounting/reports/audit/export.xlsx?lang=en&" + period() + "&page=1&pageSize=50");
}

TEST_F(AuditTrailTest, ImagesWideAndNarrow) {
    saveEveryPageLook(QStringLiteral("/accounting/reports/audit"), QStringLiteral("audit-row-0"), QStringLiteral("report-audit"));
}

}  // namespace
}  // namespace tovera::test
