/*
 * Saves a picture of each report page in every mix of two sizes, two languages and two brightness
 * settings, and checks on the way that texts and button labels fit. The tests only name a report
 * and a widget to wait for; saveEveryLook() does the rest. Where a report has a books check, the
 * test first saves the seeded answer, then calls failCheck() to replace it and saves again under
 * the variant "failing". That order matters, because the replaced answer stays in place for the
 * pages opened after it.
 */
#include "features/accounting/reports/report_screen_fixture.h"
#include "support/screen_images.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

// Every report page in the accounting frame, English and Arabic, light and
// dark, at 1280 x 720 and at a phone's 420 x 900; a report with a books
// check also with the check failing.
class ReportPageImages : public ReportScreenFixture {
protected:
    // The look belongs to a single shared instance, and the last pass leaves it Arabic and dark.
    // It is put back to English and light so that the next test does not inherit it.
    void TearDown() override {
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        ReportScreenFixture::TearDown();
    }

    // One call makes 2 × 2 × 2 = 8 images. The second argument is the key of a widget that appears
    // with the report's content, so the picture is not taken of a page still loading.
    void saveEveryLook(const QString& key, const QString& shown, const QString& variant = {}) {
        for (const QSize size : {QSize(1280, 720), QSize(420, 900)}) {
            for (const char* language : {"en", "ar"}) {
                for (const bool dark : {false, true}) {
                    SCOPED_TRACE(std::string(language) + (dark ? " dark" : " light") + (size.width() < 640 ? " narrow" : ""));
                    ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), dark);
                    // Each pass goes back to the accounting start page, so the report is opened
                    // anew under the look just applied instead of being left over from the pass
                    // before.
                    open(QStringLiteral("/accounting"));
                    ASSERT_TRUE(resizeForImage(*view_, size));
                    openReport(key, shown);
                    ASSERT_TRUE(resizeForImage(*view_, size));
                    expectTextsWhole(*view_);
                    expectButtonLabelsFit(*view_);
                    // The empty variant is removed before joining, or the name would begin with a
                    // dash. A failing check on a narrow view gives "failing-narrow", a plain wide
                    // one an empty name.
                    QStringList name{variant};
                    if (size.width() < 640) name << QStringLiteral("narrow");
                    name.removeAll(QString());
                    EXPECT_TRUE(saveScreenImage(view_.get(), QStringLiteral("report-") + key, name.join(u'-')));
                }
            }
        }
    }
    // The seeded answer of the key with the books check's difference set.
    void failCheck(const std::string& key, std::initializer_list<const char*> path) {
        // The answer is dereferenced straight away, so the key has to be one of the seeded
        // reports.
        Json answer = *seeded_reports::answer(key, {});
        Json* at = &answer;
        // Each step goes one level down, so {"totals", "difference"} ends on the difference inside
        // totals.
        for (const char* step : path) at = &(*at)[step];
        *at = "-12.5000";
        sheets_.setAnswer(key, answer);
    }
};

TEST_F(ReportPageImages, IncomeStatement) { saveEveryLook(QStringLiteral("profit-and-loss"), QStringLiteral("pl-net-profit")); }

TEST_F(ReportPageImages, TrialBalanceHoldingAndFailing) {
    saveEveryLook(QStringLiteral("trial-balance"), QStringLiteral("trial-total"));
    // Here the credit total is overwritten, not a difference, so that the two sides of the trial
    // balance disagree.
    failCheck("trial-balance", {"totals", "credit"});
    saveEveryLook(QStringLiteral("trial-balance"), QStringLiteral("trial-total"), QStringLiteral("failing"));
}

TEST_F(ReportPageImages, BalanceSheetHoldingAndFailing) {
    saveEveryLook(QStringLiteral("balance-sheet"), QStringLiteral("report-books-check"));
    failCheck("balance-sheet", {"totals", "difference"});
    saveEveryLook(QStringLiteral("balance-sheet"), QStringLiteral("report-books-check"), QStringLiteral("failing"));
}

TEST_F(ReportPageImages, CashFlowHoldingAndFailing) {
    saveEveryLook(QStringLiteral("cash-flow"), QStringLiteral("report-books-check"));
    // Where the difference sits depends on the report: under totals for the balance sheet, under
    // check here, and under ledgerCheck for withholding, aged receivables and write-offs.
    failCheck("cash-flow", {"check", "difference"});
    saveEveryLook(QStringLiteral("cash-flow"), QStringLiteral("report-books-check"), QStringLiteral("failing"));
}

TEST_F(ReportPageImages, VatReturn) { saveEveryLook(QStringLiteral("vat-return"), QStringLiteral("vat-net-due")); }

TEST_F(ReportPageImages, WithholdingHoldingAndFailing) {
    saveEveryLook(QStringLiteral("withholding"), QStringLiteral("report-books-check"));
    failCheck("withholding", {"ledgerCheck", "difference"});
    saveEveryLook(QStringLiteral("withholding"), QStringLiteral("report-books-check"), QStringLiteral("failing"));
}

TEST_F(ReportPageImages, AgedReceivablesHoldingAndFailing) {
    saveEveryLook(QStringLiteral("aged-receivables"), QStringLiteral("report-books-check"));
    failCheck("aged-receivables", {"ledgerCheck", "difference"});
    saveEveryLook(QStringLiteral("aged-receivables"), QStringLiteral("report-books-check"), QStringLiteral("failing"));
}

TEST_F(ReportPageImages, InsuranceClaims) { saveEveryLook(QStringLiteral("insurance-claims"), QStringLiteral("ic-total")); }

TEST_F(ReportPageImages, CashDrawer) { saveEveryLook(QStringLiteral("cash-drawer"), QStringLiteral("drawer-days")); }

TEST_F(ReportPageImages, ExpensesByCategory) { saveEveryLook(QStringLiteral("expenses-by-category"), QStringLiteral("exp-total")); }

TEST_F(ReportPageImages, InventoryVsBooks) { saveEveryLook(QStringLiteral("inventory-vs-books"), QStringLiteral("inv-total")); }

TEST_F(ReportPageImages, Margins) { saveEveryLook(QStringLiteral("margins"), QStringLiteral("margins-check")); }

TEST_F(ReportPageImages, WriteOffsHoldingAndFailing) {
    saveEveryLook(QStringLiteral("write-offs"), QStringLiteral("report-books-check"));
    failCheck("write-offs", {"ledgerCheck", "difference"});
    saveEveryLook(QStringLiteral("write-offs"), QStringLiteral("report-books-check"), QStringLiteral("failing"));
}

}  // namespace
}  // namespace tovera::test
