/*
 * Drives the insurance companies tab and its add and change dialog through widgets found by key,
 * against the companies fake that the fixture seeds. The tests compare three things: what the
 * table and fields show, what the form's body() and check() return, and what the fake recorded or
 * now stores. A test opens the tab first, then reaches the dialog by the add button or by a signal
 * sent from the table. Presses lead to work that finishes later, so a test waits for a visible
 * sign before it reads the fake.
 */
#include <QAbstractButton>
#include <QCheckBox>

#include "features/credit/company_dialog.h"
#include "features/credit/insurance_fixture.h"

namespace tovera::test {
namespace {

class InsuranceCompaniesTest : public InsuranceFixture {
protected:
    // A failed ASSERT returns from this helper only, not from the test that called it. A test that
    // has to stop there wraps the call in ASSERT_NO_FATAL_FAILURE, as the tests do with openNew().
    void openTab() {
        openCredit(QStringLiteral("/human/credit/companies"));
        ASSERT_TRUE(waitFor(QStringLiteral("company-add")));
    }
    void openNew() {
        openTab();
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("company-add")));
        ASSERT_TRUE(waitFor(QStringLiteral("company-save")));
    }
    // Null while no dialog is open, which the change test uses as the sign that a save closed it.
    CompanyForm* form() const { return view_->findChild<CompanyForm*>(); }
    // A hidden label reads as an empty string, so one comparison covers both "no problem" and the
    // exact text.
    QString problem() { return shows(QStringLiteral("company-problem")) ? textOf(QStringLiteral("company-problem")) : QString(); }
    // Everything but the GETs, in the order the fake lists them, so reading the list of companies
    // never counts as a save. The list is built again on each call; take it after the wait, not
    // before.
    std::vector<RecordedRequest> saves() const {
        std::vector<RecordedRequest> sent;
        for (const RecordedRequest& request : companies_.requests()) {
            if (request.method != "GET") sent.push_back(request);
        }
        return sent;
    }
};

TEST_F(InsuranceCompaniesTest, ListsEachCompanyWithWhatItOwes) {
    openTab();
    EXPECT_EQ(rowsOf(QStringLiteral("company-row-")), (QStringList{QStringLiteral("company-row-ic-1"), QStringLiteral("company-row-ic-2")}));
    const TvRowsTable* table = view_->findChild<TvRowsTable*>();
    ASSERT_NE(table, nullptr);
    // The model gives a whole row as one string, so the checks below look for parts of it and say
    // nothing about columns.
    const QString nile = table->model().textOf(0, {});
    // The amount has a no-break space after EGP; an ordinary space would not match.
    for (const char* shown : {"Nile Care", "Network · Email", "10%", "Required", "Day 5", "45 days to pay", "On · co-pay 0% only",
                              "EGP\u00A0710.00", "Active", "Change"}) {
        EXPECT_TRUE(nile.contains(QString::fromUtf8(shown))) << shown << " in " << nile.toStdString();
    }
    const QString delta = table->model().textOf(1, {});
    // The second company takes the other branch of each setting: no approval, no days to pay,
    // market prices off, and stopped.
    for (const char* shown : {"Not needed", "No days to pay set", "Off", "Stopped"}) {
        EXPECT_TRUE(delta.contains(QString::fromUtf8(shown))) << shown << " in " << delta.toStdString();
    }
    EXPECT_TRUE(nile.contains(QStringLiteral("claimed − received − withheld − rejected · 3 open claims"))) << "the row's explanation";
    EXPECT_TRUE(delta.contains(QStringLiteral("claimed − received − withheld − rejected · 1 open claim")));
}

TEST_F(InsuranceCompaniesTest, ANewCompanyStartsWithItsDefaultsAndSendsNullsForBlanks) {
    ASSERT_NO_FATAL_FAILURE(openNew());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("company-claim-day"))->text(), QStringLiteral("1"));
    // Days to pay have no default and stay empty, unlike the claim day, which starts at 1.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("company-payment-days"))->text(), QString());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("company-discount"))->text(), QStringLiteral("0"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("company-withholding"))->text(), QStringLiteral("0"));
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("company-market-price"))->isChecked());
    EXPECT_EQ(find(QStringLiteral("company-active")), nullptr) << "a new company is always in use";
    type(QStringLiteral("company-name-en"), QStringLiteral(" Misr Health "));
    type(QStringLiteral("company-name-ar"), QStringLiteral("مصر هيلث"));
    // The whole body is compared, so an extra key fails too: a new company sends neither a status
    // nor an expected row version. " Misr Health " goes out without its outer spaces, the claim
    // day as the number 1, the percents as strings, and the blank note, sender and days to pay as
    // null.
    EXPECT_EQ(form()->body().dump(), Json({{"nameEn", "Misr Health"},
                                           {"nameAr", "مصر هيلث"},
                                           {"note", nullptr},
                                           {"claimsSentBy", nullptr},
                                           {"claimDay", 1},
                                           {"paymentDays", nullptr},
                                           {"discountPercent", "0"},
                                           {"withholdingPercent", "0"},
                                           {"approvalRequired", true},
                                           {"chargesMarketPrice", false}})
                                         .dump());
    click(QStringLiteral("company-save"));
    // Two companies are seeded, so a third row shows that the save went through. Only after this
    // wait is the count of requests below meaningful.
    ASSERT_TRUE(waitUntil([this] { return rowsOf(QStringLiteral("company-row-")).size() == 3; })) << "saved, then the list is read again";
    ASSERT_EQ(saves().size(), 1U);
    EXPECT_EQ(saves().front().method, "POST");
}

// One edit of one field and the problem expected after it; an empty problem means that the form
// passes.
struct CheckCase {
    const char* field;
    const char* text;
    const char* problem;
};

TEST_F(InsuranceCompaniesTest, TheCheckStopsAtTheFirstProblemAndSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(openNew());
    click(QStringLiteral("company-save"));
    EXPECT_EQ(problem(), QStringLiteral("Enter the name in English and in Arabic."));
    // Both names stay filled from here on. With either empty, the check would stop at the names
    // and never reach the fields below.
    type(QStringLiteral("company-name-en"), QStringLiteral("Misr Health"));
    type(QStringLiteral("company-name-ar"), QStringLiteral("مصر هيلث"));
    const char* percent = "A percent is from 0 to 100, with up to 4 decimals.";
    // The rows share one form, and a field keeps its last text. Each field therefore ends on a
    // valid value: the claim day is left at 31 before the days to pay are tried, or its problem
    // would be reported in place of theirs. For percents, 100 passes and 100.0001 does not,
    // 12.3456 passes and 12.34567 does not, and "5." and ".5" lack a digit on one side of the
    // point. Keep this order when adding rows.
    const std::vector<CheckCase> cases{
        {"company-claim-day", "0", "The claim day is a day of the month, 1 to 31."},
        {"company-claim-day", "32", "The claim day is a day of the month, 1 to 31."},
        {"company-claim-day", "", "The claim day is a day of the month, 1 to 31."},
        {"company-claim-day", "31", ""},
        {"company-payment-days", "3651", "Days to pay are from 0 to 3650, or empty."},
        {"company-payment-days", "3650", ""},
        {"company-discount", "100.0001", percent},
        {"company-discount", "12.34567", percent},
        {"company-discount", "5.", percent},
        {"company-discount", ".5", percent},
        {"company-discount", "100", ""},
        {"company-withholding", "1000", percent},
        {"company-withholding", "12.3456", ""},
    };
    for (const CheckCase& row : cases) {
        type(QString::fromLatin1(row.field), QString::fromLatin1(row.text));
        // The check is called directly, with no press of save. No problem comes back as an empty
        // optional, turned here into the empty text of the table.
        EXPECT_EQ(form()->check().value_or(QString()).toStdString(), row.problem) << row.field << " " << row.text;
    }
    EXPECT_TRUE(saves().empty());
}

TEST_F(InsuranceCompaniesTest, AChangeCarriesItsStatusAndRowVersionAndAStaleOneIsRefusedKeepingTheDialog) {
    openTab();
    // The row's "Change" is a painted part: press it as the table reports it.
    const TvRowsTable* table = view_->findChild<TvRowsTable*>();
    // The pointer is const only in this test; sending a signal needs a non-const object.
    emit const_cast<TvRowsTable*>(table)->partPressed(QStringLiteral("company-row-ic-1"), QStringLiteral("company-edit-ic-1"));
    ASSERT_TRUE(waitFor(QStringLiteral("company-save")));
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("company-discount"))->text(), QStringLiteral("10"));
    find<QCheckBox>(QStringLiteral("company-active"))->setChecked(false);
    const Json body = form()->body();
    EXPECT_EQ(body["status"], "STOPPED");
    // The row version the dialog was opened with goes back with the change, which lets a stale
    // change be told from a current one.
    EXPECT_EQ(body["expectedRowVersion"], 3);
    EXPECT_EQ(body["paymentDays"], 45);
    // The refusal covers one request. The first press gets the 409 and the second press, with the
    // same form, goes through.
    accounting_.refuseNext("/api/v1/pos/credit/insurance-companies/ic-1", 409, "STALE_ROW_VERSION", "The company changed meanwhile");
    click(QStringLiteral("company-save"));
    ASSERT_TRUE(waitFor(QStringLiteral("submit-failure")));
    EXPECT_NE(form(), nullptr) << "the dialog stays with what was typed";
    EXPECT_EQ(companies_.company("ic-1")["status"], "ACTIVE");
    click(QStringLiteral("company-save"));
    ASSERT_TRUE(waitUntil([this] { return form() == nullptr; }));
    EXPECT_EQ(companies_.company("ic-1")["status"], "STOPPED");
    // From 3 to 4: only the accepted save raised the version, not the refused one.
    EXPECT_EQ(companies_.company("ic-1")["rowVersion"], 4);
}

TEST_F(InsuranceCompaniesTest, ALongStoredNameOpensWholeAndMustBeShortened) {
    // 130 letters against a limit of 120.
    companies_.addCompany({{"id", "ic-9"}, {"nameEn", std::string(130, 'a')}, {"nameAr", "طويل"}, {"claimDay", 2}, {"rowVersion", 1}});
    openTab();
    const TvRowsTable* table = view_->findChild<TvRowsTable*>();
    emit const_cast<TvRowsTable*>(table)->rowTapped(QStringLiteral("company-row-ic-9"));
    settle();
    ASSERT_NE(form(), nullptr);
    // The field must not cut the text as it is filled, or opening the dialog would shorten a
    // stored name without anyone asking. The length is left for check() to report.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("company-name-en"))->text().size(), 130);
    EXPECT_EQ(form()->check().value_or(QString()), QStringLiteral("A name is at most 120 characters."));
}

}  // namespace
}  // namespace tovera::test
