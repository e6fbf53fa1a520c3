/*
 * Checks the tax wording helpers and the two tax report screens, the VAT return and withholding.
 * The TaxWords tests call the helpers directly, while the screen tests open a report through the
 * shared fixture and then compare the query sent, the texts under named parts and the rows of the
 * printed slip. A test that needs a special answer puts it in place before opening the report,
 * because opening is what sends the read. The display language sits in the single ToveraLook
 * instance, so a test that changes it has to change it back.
 */
#include "features/accounting/reports/report_body.h"
#include "features/accounting/reports/report_filters.h"
#include "features/accounting/reports/report_screen_fixture.h"
#include "features/accounting/reports/tax_parts.h"
#include "protocol/accounting/operational_reports.h"
#include "protocol/core/business_days.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

using Cells = std::vector<QString>;

TEST(TaxWords, RatesQuartersAndWithholdingTypes) {
    // A value below 1 such as 0.055 is taken as a fraction and multiplied by 100, giving 5.5%,
    // while 1 and 14 are taken as percentages already, so "1" is 1% and not 100%. Trailing zeros
    // are dropped, and text that is no number comes back unchanged.
    const std::pair<const char*, const char*> rates[] = {
        {"0.14", "14%"}, {"14", "14%"}, {"1", "1%"}, {"0.055", "5.5%"}, {"0", "0%"}, {"twelve", "twelve"}, {"12.50", "12.5%"}};
    for (const auto& [rate, shown] : rates) EXPECT_EQ(accounting::ratePct(rate), QString::fromLatin1(shown)) << rate;

    struct Quarter {
        const char* from;
        const char* to;
        std::optional<QString> name;
    };
    // Only a range that covers a calendar quarter exactly has a name. 1 February to 30 April is
    // three whole months but starts in the wrong one, and 1 January to 30 March stops a day early,
    // so both give no name.
    const Quarter quarters[] = {
        {"2025-04-01", "2025-06-30", QStringLiteral("Q2 2025")},
        {"2025-10-01", "2025-12-31", QStringLiteral("Q4 2025")},
        {"2025-04-01", "2025-04-30", std::nullopt},
        {"2025-02-01", "2025-04-30", std::nullopt},
        {"2025-01-01", "2025-03-30", std::nullopt},
    };
    for (const Quarter& q : quarters) {
        EXPECT_EQ(accounting::quarterName(QString::fromLatin1(q.from), QString::fromLatin1(q.to)), q.name) << q.from << " " << q.to;
    }
    // Several rates are joined with a slash in the order given. A code without words of its own
    // gets the same words as an empty code, and its rates are still appended.
    EXPECT_EQ(accounting::withholdingTypeWords("SERVICES", {"0.03", "0.05"}), u"Services 3% / 5%");
    EXPECT_EQ(accounting::withholdingTypeWords("RENT", {"0.1"}), u"No withholding 10%");
    EXPECT_EQ(accounting::withholdingTypeWords("", {}), u"No withholding");
}

TEST(TaxWords, DueSentencesNameTheRuleAndTheHolidaysInArabic) {
    // Here the rule date and the due date differ, and the days skipped between them are listed in
    // "moved". The next value has no dates at all, only a basis.
    const TaxDue shifted = TaxDue::fromJson(
        {{"ruleDate", "2025-04-30"}, {"dueOn", "2025-05-04"}, {"moved", Json::array({"2025-05-01", "2025-05-02"})}, {"basis", "End of the month"}});
    const TaxDue none = TaxDue::fromJson({{"basis", "No due rule is set"}});
    // No due information gives an empty text, which is different from an answer that states there
    // is no rule.
    EXPECT_EQ(accounting::dueWords(std::nullopt), QString());
    EXPECT_EQ(accounting::dueWords(shifted), u"due by 4 May 2025 · End of the month");
    EXPECT_EQ(accounting::dueWords(none), u"No due rule is set");
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    EXPECT_EQ(accounting::dueWords(shifted),
              QStringLiteral("مستحق في \u20684 مايو 2025\u2069: القاعدة تعطي \u206830 أبريل 2025\u2069، و\u20681 مايو 2025\u2069، "
                             "\u20682 مايو 2025\u2069 عطلة بنكية (عطلة نهاية الأسبوع أو إجازة)، فيُنقل لأول يوم عمل بنكي"));
    EXPECT_EQ(accounting::dueWords(none), u"لا يوجد تاريخ استحقاق: لا توجد قاعدة استحقاق مضبوطة أو الفترة ليست نهاية ربع");
    // Later tests in the same process expect English. EXPECT checks carry on after a failure, so
    // this line is reached even when one above fails.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

class VatReturnTest : public ReportScreenFixture {};

TEST_F(VatReturnTest, OutputAndInputAsTheBooksHoldThemAndTheNetDue) {
    openReport(QStringLiteral("vat-return"), QStringLiteral("vat-net-due"));
    // With no period picked, the report asks for the month before today and sends only that
    // month's first day.
    EXPECT_EQ(lastQuery("/reports/vat-return"),
              "month=" + accounting::ReportPeriod::lastMonth(QString::fromStdString(todayIso())).from.toStdString());
    EXPECT_EQ(textsUnder(QStringLiteral("vat-rate-0.14")),
              (Cells{QStringLiteral("VAT · 14%"), QStringLiteral("EGP\u00A040,000.00"), QStringLiteral("EGP\u00A05,600.00")}));
    EXPECT_EQ(textsUnder(QStringLiteral("vat-output-total")),
              (Cells{QStringLiteral("Total output VAT"), QStringLiteral("EGP\u00A05,720.00")}));
    EXPECT_EQ(textsUnder(QStringLiteral("vat-bills")),
              (Cells{QStringLiteral("Supplier bills with an e-invoice number"), QStringLiteral("after 1 reversed (EGP\u00A0150.00)"),
                     QStringLiteral("12"), QStringLiteral("EGP\u00A01,900.00")}));
    // This section holds many texts, so single ones are searched for and their order is left open.
    const std::vector<QString> input = textsUnder(QStringLiteral("vat-input"));
    EXPECT_NE(std::ranges::find(input, QStringLiteral("EGP\u00A0-30.00")), input.end());
    EXPECT_NE(std::ranges::find(input, QStringLiteral("Supplier return JE-1050")), input.end());
    EXPECT_NE(std::ranges::find(input, QStringLiteral("Nile Pharma · No e-invoice number: the VAT went into the cost")), input.end());
    const std::vector<QString> output = textsUnder(QStringLiteral("vat-output"));
    EXPECT_NE(std::ranges::find(output, QStringLiteral("Rate not recorded (2 entries)")), output.end());
    // The net is output less deductible VAT: 5,720.00 - 2,080.00 = 3,640.00.
    EXPECT_EQ(textOf(QStringLiteral("vat-net-amount")), u"EGP\u00A03,640.00");
    EXPECT_EQ(textOf(QStringLiteral("vat-due-basis")), u"due by 15 Apr 2025 · The 15th of the month after the return");
    // The slip differs from the screen in two ways: the due date stays in ISO form, and the
    // entries without a recorded rate get no row. The two rate rows therefore add up to 5,700.00,
    // while the output row reads 5,720.00.
    EXPECT_EQ(printed(QStringLiteral("vat-return")).rows,
              (accounting::ReportBody::SlipRows{{QStringLiteral("VAT · 14%"), QStringLiteral("EGP\u00A05,600.00")},
                                                {QStringLiteral("Reduced VAT · 5%"), QStringLiteral("EGP\u00A0100.00")},
                                                {QStringLiteral("Output VAT"), QStringLiteral("EGP\u00A05,720.00")},
                                                {QStringLiteral("Deductible VAT"), QStringLiteral("EGP\u00A02,080.00")},
                                                {QStringLiteral("VAT due"), QStringLiteral("EGP\u00A03,640.00")},
                                                {QStringLiteral("Due by"), QStringLiteral("2025-04-15")}}));
}

TEST_F(VatReturnTest, ARegisteredAnswerWithoutAMonthNamesItsDays) {
    // Starting from the seeded answer and erasing one field keeps all amounts, so the net below is
    // still 3,640.00 and only the naming of the period changes.
    Json answer = *seeded_reports::answer("vat-return", {{"month", "2025-03-01"}});
    answer.erase("month");
    sheets_.setAnswer("vat-return", answer);
    openReport(QStringLiteral("vat-return"), QStringLiteral("vat-net-due"));
    EXPECT_EQ(textOf(QStringLiteral("vat-net-amount")), u"EGP\u00A03,640.00");
    // Only the end of the text is compared, since the period follows other words in it.
    EXPECT_TRUE(firstTextUnder(QStringLiteral("vat-net-due")).endsWith(u"1 Mar 2025 – 30 Mar 2025"));
}

TEST_F(VatReturnTest, AMonthWithoutRegistrationShowsOnlyItsPanel) {
    // The answer has no amounts at all, so the screen must choose its panel by "registered" before
    // it reads any VAT figures.
    sheets_.setAnswer("vat-return", {{"registered", false}, {"basis", "Not registered for VAT in this month."}});
    openReport(QStringLiteral("vat-return"), QStringLiteral("vat-not-registered"));
    EXPECT_FALSE(shows(QStringLiteral("vat-output")));
    // The slip still prints one row, with an empty amount, so the paper says why there are no
    // figures.
    EXPECT_EQ(printed(QStringLiteral("vat-return")).rows,
              (accounting::ReportBody::SlipRows{{QStringLiteral("Not VAT-registered"), QString()}}));
}

class WithholdingTest : public ReportScreenFixture {};

TEST_F(WithholdingTest, RowsPerSupplierTheQuarterTotalAndTheSuppliersLearnt) {
    openReport(QStringLiteral("withholding"), QStringLiteral("wh-total"));
    // The expected days are worked out from the same today as the screen uses, so the check does
    // not rest on a fixed quarter.
    const accounting::ReportPeriod quarter = accounting::ReportPeriod::quarter(QString::fromStdString(todayIso()));
    EXPECT_EQ(lastQuery("/reports/withholding"), ("from=" + quarter.from + "&to=" + quarter.to).toStdString());
    // The tax is the base times the rate: 12,000.00 at 3% is 360.00.
    EXPECT_EQ(textsUnder(QStringLiteral("wh-row-1")),
              (Cells{QStringLiteral("Delta Services"), QStringLiteral("Payments PAY-0041"), QStringLiteral("—"),
                     QStringLiteral("Services 3%"), QStringLiteral("EGP\u00A012,000.00"), QStringLiteral("EGP\u00A0360.00")}));
    // A payment made in one quarter and reversed in a later one counts as a minus in the quarter
    // of the reversal, and the earlier quarter is left as it was.
    EXPECT_EQ(textsUnder(QStringLiteral("wh-row-2"))[1],
              u"Payment PAY-0031 of 20 Dec 2024 reversed on 10 Feb 2025: a minus row here; its own quarter keeps it");
    // quarterName returns an optional, and taking its value is valid here because the range is a
    // full quarter by construction.
    EXPECT_EQ(textsUnder(QStringLiteral("wh-total")),
              (Cells{QStringLiteral("Total ") + *accounting::quarterName(quarter.from, quarter.to),
                     QStringLiteral("due by 4 May 2025 · The end of the month after the quarter"), QStringLiteral("EGP\u00A060,000.00"),
                     QStringLiteral("EGP\u00A0800.00")}));
    EXPECT_EQ(chipOf(QStringLiteral("report-books-check")).second, TvTone::ok);

    // The suppliers of the answer become choices, and a choice outlives a period change.
    ASSERT_TRUE(waitUntil([this] { return find<QComboBox>(QStringLiteral("report-supplier"))->count() == 3; }));
    // The choice is picked by the name shown, but the query carries the supplier's id, here s2.
    pick(QStringLiteral("report-supplier"), QStringLiteral("Delta Services"));
    ASSERT_TRUE(waitUntil([this] { return lastQuery("/reports/withholding").ends_with("&supplierId=s2"); }));
    // Row names count from 0 and the answer for this supplier has two rows, so the disappearance
    // of wh-row-2 shows that the filtered answer has replaced the first one.
    ASSERT_TRUE(waitUntil([this] { return !shows(QStringLiteral("wh-row-2")); }));
    const accounting::ReportPeriod month = accounting::ReportPeriod::monthToDate(QString::fromStdString(todayIso()));
    pick(QStringLiteral("report-period"), month.label());
    // The supplier must still be in the query after the period changes; losing it would bring back
    // the rows of all suppliers.
    const std::string monthQuery = ("from=" + month.from + "&to=" + month.to + "&supplierId=s2").toStdString();
    ASSERT_TRUE(waitUntil([&] { return lastQuery("/reports/withholding") == monthQuery; }));
    // Month to date is not a full quarter, so the label falls back to the bare word. The query is
    // seen before its answer is drawn, hence a second wait.
    ASSERT_TRUE(waitUntil([this] { return firstTextUnder(QStringLiteral("wh-total")) == u"Total"; }))
        << firstTextUnder(QStringLiteral("wh-total")).toStdString();
    // The filtered answers must not shrink the list of choices, or the user could not switch to
    // another supplier.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("report-supplier"))->count(), 3);

    // The total is not the sum of the rows printed: 360.00 less 60.00 is 300.00, while the slip
    // shows 800.00. A slip that added up its own rows would fail here.
    EXPECT_EQ(printed(QStringLiteral("withholding")).rows,
              (accounting::ReportBody::SlipRows{{QStringLiteral("Delta Services"), QStringLiteral("EGP\u00A0360.00")},
                                                {QStringLiteral("Delta Services"), QStringLiteral("EGP\u00A0-60.00")},
                                                {QStringLiteral("Total withheld"), QStringLiteral("EGP\u00A0800.00")},
                                                {QStringLiteral("Due by"), QStringLiteral("2025-05-04")}}));
}

TEST_F(WithholdingTest, NoBooksCheckWithoutADifference) {
    Json answer = seeded_reports::withholding({});
    // Without this field there is nothing to compare with the books, so the check must be left
    // out, not shown as passed.
    answer.erase("ledgerCheck");
    answer["rows"] = Json::array();
    sheets_.setAnswer("withholding", answer);
    openReport(QStringLiteral("withholding"), QStringLiteral("wh-total"));
    // The total is drawn even when there are no rows, so it can be waited for. Checking for absent
    // parts before the report is drawn would prove nothing.
    EXPECT_FALSE(shows(QStringLiteral("report-books-check")));
    EXPECT_FALSE(shows(QStringLiteral("wh-row-0")));
}

}  // namespace
}  // namespace tovera::test
