/*
 * Checks the customer statement: the helpers that word its phones, sums and descriptions, and the
 * screen that shows one contact's sales and payments. The screen takes its contact from the
 * address, or the first one it learns of, and then reads the statement for a period and the ages
 * of what is owed on one day. Dates follow today's date, so expected days and queries are computed
 * and not written out. Tests that need another situation change the prepared answer before opening
 * the page. Wide windows show a table, narrow ones cards with their own wording.
 */
#include <QTemporaryDir>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/reports/customer_statement_screen.h"
#include "features/accounting/reports/report_filters.h"
#include "features/accounting/reports/report_screen_fixture.h"
#include "protocol/core/business_days.h"
#include "support/chosen_path.h"
#include "ui/controls/list_item_card.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

using Cells = std::vector<QString>;

// The helpers take their language from the shared look and not from an argument, so English is put
// back after the test.
class StatementWords : public ::testing::Test {
protected:
    void TearDown() override { ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false); }
};

TEST_F(StatementWords, PhonesLabelsSumsAndArabicDescriptions) {
    // Only eleven digits are grouped, as 3, 4 and 4. The last two numbers also have eleven
    // characters, but a plus sign or a blank among them, so length alone does not decide.
    const std::pair<const char*, const char*> phones[] = {{"01012345678", "010 1234 5678"}, {"0101234567", "0101234567"},
                                                          {"010123456789", "010123456789"}, {"+2010123456", "+2010123456"},
                                                          {"010 1234567", "010 1234567"}};
    for (const auto& [phone, words] : phones) EXPECT_EQ(accounting::phoneWords(QString::fromLatin1(phone)), QString::fromLatin1(words)) << phone;
    // An absent amount is skipped, and the sum keeps four decimals: 0.1000 + 0.2000 is exactly
    // 0.3000. No amounts at all give 0.0000, not an empty text.
    EXPECT_EQ(accounting::statementSum({"0.1000", std::nullopt, "0.2000"}), "0.3000");
    EXPECT_EQ(accounting::statementSum({}), "0.0000");
    EXPECT_EQ(accounting::contactLabel(QStringLiteral("Mona"), "Customer"), u"Mona · customer");
    EXPECT_EQ(accounting::contactLabel(QStringLiteral("Misr"), "Insurance"), u"Misr · insurance company");
    EXPECT_EQ(accounting::statementWhat("Payment at Main"), u"Payment at Main");

    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    EXPECT_EQ(accounting::contactLabel(QStringLiteral("Misr"), "Insurance"), u"Misr · شركة تأمين");
    // Known English sentences are matched as a whole and rebuilt in Arabic. Document numbers stay
    // as they are, and amounts go from four decimals to two, 100.0000 to 100.00. The marks around
    // the last text are Unicode isolates, which keep an English text from disturbing the order of
    // the Arabic line around it.
    const std::pair<const char*, QString> arabic[] = {
        {"Return to the account", QStringLiteral("مرتجع إلى الحساب")},
        {"Claim closed: the still-open part written off", QStringLiteral("إغلاق المطالبة: شُطب الجزء المتبقي")},
        {"Sale on account · S-1001", QStringLiteral("بيع على الحساب · S-1001")},
        {"Insurance sale · ORD-7 (claimed part)", QStringLiteral("بيع بالتأمين · ORD-7 (الجزء المطالب به)")},
        {"Payment: received 100.0000, withheld 5.0000, rejected 0.0000",
         QStringLiteral("سداد: المستلم 100.00، المخصوم 5.00، المرفوض 0.00")},
        // Another wording of a payment is the server's text, isolated.
        {"Payment: received 100.0000", QStringLiteral("\u2068Payment: received 100.0000\u2069")},
    };
    for (const auto& [english, words] : arabic) EXPECT_EQ(accounting::statementWhat(english), words) << english;
}

class CustomerStatementTest : public ReportScreenFixture {
protected:
    // The period starts with last month and runs up to today, so it is longer than the last month
    // alone.
    QString from() const { return accounting::ReportPeriod::lastMonth(QString::fromStdString(todayIso())).from; }
    QString to() const { return QString::fromStdString(todayIso()); }
    std::string statementQuery() const { return "from=" + from().toStdString() + "&to=" + todayIso(); }
    // Without a contact the address carries no query at all, which leaves the choice to the
    // screen.
    void openStatement(const QString& contact = {}) {
        open(QStringLiteral("/accounting/reports/customer-statement") + (contact.isEmpty() ? QString() : QStringLiteral("?contact=") + contact));
    }
};

TEST_F(CustomerStatementTest, WithoutAContactTheFirstLearntIsChosenAndItsStatementRead) {
    openStatement();
    ASSERT_TRUE(waitFor(QStringLiteral("cs-table")));
    // The first load, without a contact, and the second, of the contact chosen by itself.
    EXPECT_EQ(accounting_.requestsTo("/reports/customer-statement/contacts").size(), 2u);
    // The ages are asked for one day, the end of the period, while the statement is asked for the
    // whole of it.
    EXPECT_EQ(lastQuery("/reports/aged-receivables"), "on=" + todayIso());
    EXPECT_EQ(lastQuery("/reports/customer-statement/c-1"), statementQuery());
    auto* contacts = find<QComboBox>(QStringLiteral("report-contact"));
    ASSERT_NE(contacts, nullptr);
    EXPECT_EQ(contacts->currentText(), u"Mona Adel · customer");
    EXPECT_EQ(contacts->count(), 3);

    const QString fromDay = accounting::shortDay(from());
    // This row has no document number, and only the balance as an amount.
    EXPECT_EQ(textsUnder(QStringLiteral("cs-brought-forward")),
              (Cells{fromDay, QStringLiteral("Balance brought forward"), QStringLiteral("EGP\u00A01,000.00")}));
    // The last cell is the running balance: 1,000.00 + 800.00 = 1,800.00 here, and 1,800.00 −
    // 300.00 = 1,500.00 in the next row, where a dash stands for the absent document number.
    EXPECT_EQ(textsUnder(QStringLiteral("cs-row-0")), (Cells{fromDay, QStringLiteral("S-1001"), QStringLiteral("Sale on account · S-1001"),
                                                             QStringLiteral("EGP\u00A0800.00"), QStringLiteral("EGP\u00A01,800.00")}));
    EXPECT_EQ(textsUnder(QStringLiteral("cs-row-1")), (Cells{accounting::shortDay(to()), QStringLiteral("—"), QStringLiteral("Payment at Main"),
                                                             QStringLiteral("EGP\u00A0300.00"), QStringLiteral("EGP\u00A01,500.00")}));
    const Cells table = textsUnder(QStringLiteral("cs-table"));
    ASSERT_GE(table.size(), 2u);
    // What is available is the limit less the closing balance: 5,000.00 − 1,500.00 = 3,500.00.
    EXPECT_EQ(table[0], u"Mona Adel · 010 1234 5678 · limit 5,000.00 · available 3,500.00");
    EXPECT_EQ(table[1], u"Available = limit 5000.0000 − balance 1500.0000. Balance = sales on account − payments − returns to the account, by "
                        u"business day");
    // The closing line adds up the rows above: 1,000.00 + 800.00 − 300.00 = 1,500.00, the same as
    // the last running balance.
    EXPECT_EQ(table.back(), u"Brought forward 1,000.00 + added 800.00 − paid 300.00 = 1,500.00");
    EXPECT_EQ(textsUnder(QStringLiteral("cs-age-0")), (Cells{QStringLiteral("EGP\u00A01,200.00"), QStringLiteral("0–30 days")}));
    EXPECT_EQ(textsUnder(QStringLiteral("cs-balance")),
              (Cells{QStringLiteral("EGP\u00A01,500.00"), QStringLiteral("Balance on ") + accounting::shortDay(to())}));
    EXPECT_TRUE(textOf(QStringLiteral("cs-ages-basis")).startsWith(u"Age = days from the sale's business day to "));

    const PrintedSlip slip = printed(QStringLiteral("customer-statement"));
    // On the slip a row shows the balance after it and not its own amount. The day is followed by
    // the document number, and stands alone, without a trailing blank, when there is none.
    EXPECT_EQ(slip.rows, (accounting::ReportBody::SlipRows{{QStringLiteral("Brought forward"), QStringLiteral("EGP\u00A01,000.00")},
                                               {fromDay + QStringLiteral(" S-1001"), QStringLiteral("EGP\u00A01,800.00")},
                                               {accounting::shortDay(to()), QStringLiteral("EGP\u00A01,500.00")},
                                               {QStringLiteral("Balance"), QStringLiteral("EGP\u00A01,500.00")}}));
}

TEST_F(CustomerStatementTest, AnInsuranceCompanyReadsInArabicWithTheLinesSummedOnTheDevice) {
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    openStatement(QStringLiteral("i-1"));
    ASSERT_TRUE(waitFor(QStringLiteral("cs-table")));
    // A contact in the address must not be replaced by the first one in the list, even for a
    // moment: no read of c-1 may have gone out.
    EXPECT_EQ(accounting_.requestsTo("/reports/customer-statement/c-1").size(), 0u) << "the contact given stays chosen";
    const Cells table = textsUnder(QStringLiteral("cs-table"));
    ASSERT_GE(table.size(), 2u);
    EXPECT_EQ(table[0], u"Misr Insurance · شركة تأمين");
    EXPECT_TRUE(table[1].startsWith(u"مبيعات التأمين (الجزء المطالب به)")) << "no credit-limit sentence for a company";
    EXPECT_EQ(textsUnder(QStringLiteral("cs-row-1"))[2], u"سداد: المستلم 100.00، المخصوم 5.00، المرفوض 0.00");
    // With nothing brought forward the line starts at what was added: 11,105.00 − 105.00 =
    // 11,000.00. The 105.00 is the payment above, 100.00 received and 5.00 withheld.
    EXPECT_EQ(table.back(), u"\u2068المضاف 11,105.00 − المدفوع 105.00 = 11,000.00\u2069");
    // The look outlives this test, so the ones after it would read Arabic words.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

TEST_F(CustomerStatementTest, PhoneCardsWithTheLimitSentenceAndAContactThatOwesNothing) {
    Json aged = seeded_reports::agedReceivables({});
    // Takes the first contact out of the ages, so the page has none to show for the contact opened
    // below.
    aged["rows"].erase(0);
    sheets_.setAnswer("aged-receivables", aged);
    // Starts from the prepared statement and changes only the fields about the limit: 5250.0000 −
    // 5000.0000 = 250.0000 over. The rows stay as they are.
    Json statement = *seeded_reports::customerStatement("c-1", {{"from", from().toStdString()}, {"to", todayIso()}});
    statement["contact"]["balance"] = "5250.0000";
    statement["contact"]["overLimit"] = "250.0000";
    statement["contact"]["basis"]["overLimit"] = "balance 5250.0000 − limit 5000.0000";
    sheets_.setAnswer("customer-statement/c-1", statement);
    openStatement(QStringLiteral("c-1"));
    ASSERT_TRUE(waitFor(QStringLiteral("cs-table")));
    view_->resize(420, 900);
    // The heading belongs to the narrow layout, so its arrival shows that the cards have replaced
    // the table.
    ASSERT_TRUE(waitFor(QStringLiteral("cs-heading")));
    ASSERT_NE(find<ListItemCard>(QStringLiteral("cs-row-1")), nullptr);
    // The limit sentence uses the changed balance of 5,250.00, while the amount beside it stays at
    // the 1,500.00 that the rows lead to.
    EXPECT_EQ(textsUnder(QStringLiteral("cs-heading")),
              (Cells{QStringLiteral("Mona Adel · 010 1234 5678"),
                     QStringLiteral("Limit 5,000.00 · over the limit 250.00 = 5,250.00 − 5,000.00"), QStringLiteral("EGP\u00A01,500.00"),
                     QStringLiteral("Balance on ") + accounting::shortDay(to())}));
    // A card has one amount and no separate columns for added and paid, so a payment carries a
    // minus sign. The running balance moves next to the day.
    EXPECT_EQ(textsUnder(QStringLiteral("cs-row-1")),
              (Cells{QStringLiteral("Payment at Main"), accounting::shortDay(to()) + QStringLiteral(" · balance 1,500.00"),
                     QStringLiteral("EGP\u00A0-300.00")}));
    EXPECT_EQ(textOf(QStringLiteral("cs-nothing-owed")), QStringLiteral("Nothing is owed on ") + accounting::day(to()) + u'.');
    EXPECT_EQ(find(QStringLiteral("cs-age-0")), nullptr);
    EXPECT_EQ(textOf(QStringLiteral("report-title-customer-statement")), u"Customer statement");
}

TEST_F(CustomerStatementTest, BroughtForwardAloneShowsItsRowAndOnThePhoneTheEmptyWords) {
    Json statement = *seeded_reports::customerStatement("c-1", {{"from", from().toStdString()}, {"to", todayIso()}});
    // No rows in the period, while the balance brought forward stays in the answer.
    statement["rows"] = Json::array();
    sheets_.setAnswer("customer-statement/c-1", statement);
    openStatement(QStringLiteral("c-1"));
    ASSERT_TRUE(waitFor(QStringLiteral("cs-brought-forward")));
    // In the table the row brought forward counts as content, so the empty words stay away; on the
    // phone, below, they show together with its card.
    EXPECT_FALSE(shows(QStringLiteral("report-table-empty")));
    view_->resize(420, 900);
    settle();
    ASSERT_NE(find<ListItemCard>(QStringLiteral("cs-brought-forward")), nullptr);
    EXPECT_EQ(textOf(QStringLiteral("report-table-empty")), u"Nothing was added or paid in these dates.");
}

TEST_F(CustomerStatementTest, NobodyOwesAnythingOrSomeBranchesOnly) {
    sheets_.setAnswer("customer-statement/contacts", Json{{"contacts", Json::array()}});
    openStatement();
    ASSERT_TRUE(waitFor(QStringLiteral("cs-no-statement")));
    EXPECT_EQ(textOf(QStringLiteral("cs-no-statement")), u"No customer or insurance company owes anything, so there is no statement to show.");
    // With no contact to choose there must be no second load that replaces the words, so they are
    // checked again once the page is quiet.
    settle();
    EXPECT_TRUE(shows(QStringLiteral("cs-no-statement")));

    // Here the refusal comes with status 403, and in the report body's test with 400; the panel
    // follows the code BRANCH_REQUIRED in both.
    accounting_.refuseNext("/reports/customer-statement/contacts", 403, "BRANCH_REQUIRED");
    openStatement(QStringLiteral("c-1"));
    ASSERT_TRUE(waitFor(QStringLiteral("report-every-branch")));
}

TEST_F(CustomerStatementTest, ExportsUnderTheContactsNameWithTheStatementQuery) {
    QTemporaryDir folder;
    ChosenPath chooser;
    chooser.answer = folder.filePath(QStringLiteral("statement.xlsx"));
    device_.files = &chooser;
    sheets_.setSheet("customer-statement", "PK sheet");
    openStatement(QStringLiteral("c-1"));
    ASSERT_TRUE(waitFor(QStringLiteral("cs-table")));
    settle();
    click(QStringLiteral("report-export-customer-statement"));
    ASSERT_TRUE(waitUntil([&] { return chooser.asked == 1; }));
    // The name offered is built from the title, the contact and both days, and does not depend on
    // the path the chooser answers with.
    EXPECT_EQ(chooser.suggested, QStringLiteral("Customer statement Mona Adel %1 to %2.xlsx").arg(from(), to()));
    ASSERT_TRUE(waitUntil([this] { return !accounting_.requestsTo("/reports/customer-statement/export.xlsx").empty(); }));
    // The export names the contact as a parameter, while the read of the statement has it in the
    // path.
    EXPECT_EQ(accounting_.requestsTo("/reports/customer-statement/export.xlsx").back().target,
              "/api/v1/accounting/reports/customer-statement/export.xlsx?lang=en&contactId=c-1&" + statementQuery());
}

// One picture set for a customer with a credit limit and one for an insurance company, whose
// heading has no limit; different names keep the second from overwriting the first.
TEST_F(CustomerStatementTest, ImagesWideAndNarrow) {
    saveEveryPageLook(QStringLiteral("/accounting/reports/customer-statement?contact=c-1"), QStringLiteral("cs-ages-basis"),
                      QStringLiteral("report-customer-statement"));
    saveEveryPageLook(QStringLiteral("/accounting/reports/customer-statement?contact=i-1"), QStringLiteral("cs-ages-basis"),
                      QStringLiteral("report-customer-statement-company"));
}

}  // namespace
}  // namespace tovera::test
