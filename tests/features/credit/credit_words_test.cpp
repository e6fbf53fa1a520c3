/*
 * Checks the texts and values that credit screens put before the user: failure sentences,
 * percentages, claim states, company names, money, phone numbers, business days and the filter on
 * an amount field. Wording follows one shared setting, the locale held by ToveraLook's single
 * instance, so a case that needs Arabic applies it first and the fixture puts English back. Larger
 * cases are tables walked in a loop, with the row's name or input printed when it fails. Expected
 * strings are exact, down to non-breaking spaces and invisible direction marks.
 */
#include <QDateTime>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/accounting_session_stub.h"
#include "features/credit/credit_days.h"
#include "features/credit/credit_parts.h"
#include "features/credit/credit_scope.h"
#include "features/credit/credit_words.h"
#include "protocol/core/failures.h"
#include "ui/design/tovera_look.h"

namespace tovera {
namespace {

// The locale lives in a process-wide object, so this changes the wording for whatever runs next,
// not just for the calling test. The second argument is the dark theme, left off.
void look(const char* locale) { ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), false); }

class CreditWordsTest : public ::testing::Test {
protected:
    // Runs even after a failed assertion, so a test that switched to Arabic cannot hand it on to
    // the next one.
    void TearDown() override { look("en"); }
};

struct FailureCase {
    const char* name;
    AccountingFailure failure;
    const char* english;
};

TEST_F(CreditWordsTest, WordsEveryFailureByTheFirstRowThatMatches) {
    // Order matters where two rows share a code: FORBIDDEN whose detail speaks of every branch
    // gets the branch sentence, while FORBIDDEN with no detail falls through to the plain refusal.
    // A detail is added after a space only for some codes: MORE_THAN_OPEN appends "Open is 10.00",
    // but the walk-in refusal drops its "x".
    const std::vector<FailureCase> cases{
        {"not set up", AccountingFailure::notSetUp(), "Accounting is not set up yet."},
        {"not available", AccountingFailure::notAvailable(),
         "Credit and insurance is not on this server yet, or this record is no longer there."},
        {"offline", AccountingFailure::offline(), "Credit and insurance needs the internet. Nothing was saved."},
        {"branch forbidden", AccountingFailure::refused("BRANCH_FORBIDDEN", "", std::nullopt, 403),
         "Credit and insurance needs access to every branch. Customer balances and claims are for the whole pharmacy, "
         "so a user account limited to some branches cannot open it. Ask the owner."},
        {"forbidden naming every branch", AccountingFailure::refused("FORBIDDEN", "This needs every branch", std::nullopt, 403),
         "Credit and insurance needs access to every branch. Customer balances and claims are for the whole pharmacy, "
         "so a user account limited to some branches cannot open it. Ask the owner."},
        {"plain forbidden", AccountingFailure::refused("FORBIDDEN", "", std::nullopt, 403),
         "This user account may not do this in Credit and insurance. Ask the owner."},
        {"more than open, no detail", AccountingFailure::refused("MORE_THAN_OPEN", "", std::nullopt, 409),
         "That is more than is still open."},
        {"more than open with detail", AccountingFailure::refused("MORE_THAN_OPEN", "Open is 10.00", std::nullopt, 409),
         "That is more than is still open. Open is 10.00"},
        {"walk-in", AccountingFailure::refused("WALK_IN_NO_ACCOUNT", "x", std::nullopt, 409),
         "The walk-in customer cannot buy on account."},
        {"validation", AccountingFailure::refused("VALIDATION_ERROR", "amount", std::nullopt, 400), "Check the fields. amount"},
        {"unconfirmed", AccountingFailure::unconfirmed(),
         "We could not confirm this was saved. Check the payments received list before trying again."},
    };
    for (const FailureCase& row : cases) {
        // The second argument names the list to look at and shows up only in the unconfirmed
        // sentence, as "Check the payments received list before trying again."
        EXPECT_EQ(creditFailureText(row.failure, QStringLiteral("the payments received list")).toStdString(), row.english)
            << row.name;
    }
    // The exception_ptr form gives nothing for an error that is not an accounting failure, so a
    // caller can tell it apart from one that has words.
    EXPECT_FALSE(creditFailureText(std::make_exception_ptr(TypeError("Expected text"))));
    EXPECT_TRUE(creditFailureText(std::make_exception_ptr(AccountingFailure::offline())));
    // The code alone is not enough: BRANCH_FORBIDDEN counts as the branch refusal with status 403
    // in the table above, but not with 409.
    EXPECT_FALSE(needsEveryBranch(AccountingFailure::refused("BRANCH_FORBIDDEN", "", std::nullopt, 409)));
}

TEST_F(CreditWordsTest, ArabicDetailIsIsolatedAfterTheWords) {
    look("ar");
    // U+2068 and U+2069 open and close a bidirectional isolate, which keeps the Latin detail from
    // reordering the Arabic sentence around it. English texts carry the detail without these
    // marks.
    EXPECT_EQ(creditFailureText(AccountingFailure::refused("CONFLICT", "Claim 7", std::nullopt, 409)),
              QStringLiteral("تغيّر هذا أو لا يسمح بذلك الآن. ") + QChar(0x2068) + QStringLiteral("Claim 7") + QChar(0x2069));
}

TEST_F(CreditWordsTest, TextsOfAnswerValues) {
    // Zeros are cut only behind a decimal point, and the point goes with them: "10.00" becomes
    // "10" while "100" stays whole. An empty value reads as 0.
    for (const auto& [value, shown] : std::vector<std::pair<const char*, const char*>>{
             {"12.50", "12.5"}, {"10.00", "10"}, {"0.0", "0"}, {"100", "100"}, {"7.5", "7.5"}, {"", "0"}}) {
        EXPECT_EQ(percentText(QString::fromLatin1(value)).toStdString(), shown) << value;
    }
    EXPECT_EQ(claimStatusText(QStringLiteral("PARTLY_PAID")), QStringLiteral("Partly paid"));
    // A status without wording of its own is shown as its raw code rather than as an empty text.
    EXPECT_EQ(claimStatusText(QStringLiteral("REVERSED")), QStringLiteral("REVERSED"));
    // The two rows use different member names. In Arabic the company's empty nameAr falls back to
    // nameEn, and its companyNameAr is not consulted, while the claim is read through companyName
    // and companyNameAr.
    const Json company{{"nameEn", "Nile Care"}, {"nameAr", ""}, {"companyNameAr", "النيل"}};
    const Json claim{{"companyName", "Delta"}, {"companyNameAr", "الدلتا"}};
    look("ar");
    EXPECT_EQ(companyName(company), QStringLiteral("Nile Care"));
    EXPECT_EQ(companyName(claim), QStringLiteral("الدلتا"));
    look("en");
    EXPECT_EQ(companyName(claim), QStringLiteral("Delta"));
    const CreditScope riyals{.currency = QStringLiteral("SAR")};
    // A missing member counts as zero and still shows two decimals. The non-breaking space keeps
    // the currency and the amount on one line.
    EXPECT_EQ(creditMoney(riyals, Json::object(), "balance"), QStringLiteral("SAR\u00A00.00"));
    EXPECT_EQ(bucketLine({QStringLiteral("10"), QString(), QStringLiteral("2.5")}), QStringLiteral("10.00 · 0.00 · 2.50"));
    // The number sits in a left-to-right isolate so its digit groups keep their order inside
    // Arabic text. An eleven-digit local number is grouped 3-4-4; one with a country prefix is
    // left as it is.
    EXPECT_EQ(phoneText(QStringLiteral("01012345678")), QChar(0x2066) + QStringLiteral("010 1234 5678") + QChar(0x2069));
    EXPECT_EQ(phoneText(QStringLiteral("+201012345678")), QChar(0x2066) + QStringLiteral("+201012345678") + QChar(0x2069));
}

TEST_F(CreditWordsTest, CurrencyIsTheFirstBranchCountryThatGivesOne) {
    // The branch without a country stands first and still SAR wins, so it is passed over. With no
    // other branch to ask, the result is the fallback, EGP.
    EXPECT_EQ(creditCurrency({test::sampleBranch("11111111-1111-4111-8111-111111111111", "Main"),
                              test::sampleBranch("11111111-1111-4111-8111-111111111112", "Jeddah", "SA")}),
              QStringLiteral("SAR"));
    EXPECT_EQ(creditCurrency({test::sampleBranch("11111111-1111-4111-8111-111111111111", "Main")}), QStringLiteral("EGP"));
}

// Egypt's summer time from the time-zone database: the clocks go forward at
// the start of the last Friday of April and back at the end of the last
// Thursday of October.
TEST_F(CreditWordsTest, BusinessDayFollowsEgyptsClockAcrossItsChangeovers) {
    // No fixed offset passes this table. With UTC+2 all year, 21:30Z on 25 April would be 23:30
    // that day instead of 00:30 on the 26th; with UTC+3 all year, 21:30Z on 31 October would slip
    // into November.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"2025-01-10T22:30:00Z", "2025-01-11"},  // winter, UTC+2
        {"2025-04-24T21:30:00Z", "2025-04-24"},  // 23:30 the night before the change
        {"2025-04-24T22:30:00Z", "2025-04-25"},  // 01:30 summer time on Friday
        {"2025-04-25T21:30:00Z", "2025-04-26"},  // 00:30 summer time
        {"2025-10-30T20:30:00Z", "2025-10-30"},  // 23:30 summer time on Thursday
        {"2025-10-30T21:30:00Z", "2025-10-30"},  // clocks back at midnight: 23:30 again, winter time
        {"2025-10-30T22:30:00Z", "2025-10-31"},
        {"2025-10-31T21:30:00Z", "2025-10-31"},
    };
    for (const auto& [instant, day] : cases) {
        EXPECT_EQ(cairoDay(QDateTime::fromString(QString::fromLatin1(instant), Qt::ISODate)).toStdString(), day) << instant;
        EXPECT_EQ(cairoDayOf(QString::fromLatin1(instant)).toStdString(), day) << instant;
    }
    // A text that begins with a plain day keeps that day when the whole of it is no instant, and
    // an empty text stays empty.
    EXPECT_EQ(cairoDayOf(QStringLiteral("2025-06-01")), QStringLiteral("2025-06-01"));
    EXPECT_EQ(cairoDayOf(QStringLiteral("2025-06-01 sometime")), QStringLiteral("2025-06-01"));
    EXPECT_EQ(cairoDayOf({}), QString());
}

TEST_F(CreditWordsTest, ReadableDays) {
    EXPECT_EQ(creditDay({}), QStringLiteral("—"));
    // Nine characters are too few for a full day, so this shows the same dash as an empty text.
    EXPECT_EQ(creditDay(QStringLiteral("2025-03-0")), QStringLiteral("—"));
    EXPECT_EQ(creditDay(QStringLiteral("2025-03-05T10:00:00Z")), QStringLiteral("5 Mar 2025"));
    EXPECT_EQ(creditShortDay(QStringLiteral("2025-03-05")), QStringLiteral("5 Mar"));
    EXPECT_EQ(creditShortDay({}), QStringLiteral("—"));
}

TEST_F(CreditWordsTest, AmountFieldTakesDigitsAndAPointOnly) {
    QLineEdit field;
    amountInput(&field);
    for (const auto& [typed, kept] : std::vector<std::pair<const char*, const char*>>{
             {"12a.5", "12.5"}, {"1,500", "1500"}, {"123456789012345", "12345678901234"}}) {
        field.clear();
        // Letters go in one at a time, as from a keyboard, so a refused one drops alone: "1,500"
        // loses its comma and keeps 1500. The last row shows the limit of fourteen characters, the
        // fifteenth digit being ignored.
        for (const QChar letter : QString::fromLatin1(typed)) field.insert(letter);
        EXPECT_EQ(field.text().toStdString(), kept) << typed;
    }
}

}  // namespace
}  // namespace tovera
