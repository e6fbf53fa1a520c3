/*
 * Pins down how accounting text is read and written: typed amounts, joined parts, dates, lateness
 * and money. The first three tests are plain because their results are checked without choosing a
 * language. The others use a fixture whose show call switches the language, so the order of
 * expectations matters: those before the switch expect English and those after it Arabic.
 */
#include "features/accounting/common/accounting_words.h"

#include <gtest/gtest.h>

#include "features/accounting/accounting_session_stub.h"
#include "features/accounting/common/accounting_scope.h"
#include "ui/look_fixture.h"

namespace tovera::accounting {
namespace {

// Digits after the fourth decimal are dropped, so 1.23456 gives 12345 and not 12346. Text that is
// not a plain number, including one with a grouping comma, counts as zero instead of failing.
TEST(AccountingWords, UnitsReadTypedAmountsInTenThousandthsWithoutRounding) {
    for (const auto& [text, expected] : std::vector<std::pair<const char*, long long>>{
             {"", 0}, {"-", 0}, {".", 0}, {"abc", 0}, {" 7 ", 70000}, {".5", 5000}, {"1.23456", 12345},
             {"-2.5", -25000}, {"1,000", 0}, {"0012.0001", 120001}, {"5.", 50000}}) {
        EXPECT_EQ(units(QString::fromUtf8(text)), BigInteger(expected)) << text;
    }
    // The result has 28 digits, far more than a long long can hold, so the expected value is built
    // from text.
    EXPECT_EQ(units(QStringLiteral("123456789012345678901234.5")), integerFromDigits("1234567890123456789012345000"));
}

// Stricter than units: a trailing dot is refused here although units reads "5." as 50000, and a
// third decimal is refused instead of cut. Spaces around the number are still allowed.
TEST(AccountingWords, AValidAmountIsPositiveWithAtMostTwoDecimals) {
    for (const auto& [text, valid] : std::vector<std::pair<const char*, bool>>{
             {"0", false}, {"0.00", false}, {" 1.5 ", true}, {"1.555", false}, {"-1", false}, {"1,000", false},
             {"1.", false}, {"0.01", true}, {"12", true}, {"", false}}) {
        EXPECT_EQ(validAmount(QString::fromUtf8(text)), valid) << text;
    }
}

// A part made only of spaces counts as blank too, so the third case but one joins two parts out of
// three.
TEST(AccountingWords, DottedLeavesNoStrayDotForABlankPart) {
    const struct {
        QStringList parts;
        const char* shown;
    } cases[] = {
        {{QStringLiteral("FA-1"), QStringLiteral("Fridges")}, "FA-1 · Fridges"},
        {{QStringLiteral("FA-1"), QString()}, "FA-1"},
        {{QString(), QStringLiteral("Downtown")}, "Downtown"},
        {{QStringLiteral("EGP\u00A0630.00"), QStringLiteral(" "), QStringLiteral("Downtown")}, "EGP\u00A0630.00 · Downtown"},
        {{QString(), QString()}, ""},
    };
    for (const auto& one : cases) EXPECT_EQ(dotted(one.parts), QString::fromUtf8(one.shown)) << one.shown;
}

class AccountingWordsInLanguages : public test::LookTest {};

TEST_F(AccountingWordsInLanguages, DaysAndLatenessInBothLanguages) {
    EXPECT_EQ(day(QStringLiteral("2024-03-05")), u"5 Mar 2024");
    EXPECT_EQ(shortDay(QStringLiteral("2024-03-05")), u"5 Mar");
    // February has no 30th day, so the text comes back unchanged instead of rolling over into
    // March.
    EXPECT_EQ(shortDay(QStringLiteral("2024-02-30")), u"2024-02-30");
    EXPECT_EQ(readableIsoDates(QStringLiteral("Matched to 2024-06-03, from 2024-05-28")),
              QStringLiteral("Matched to 3 Jun 2024, from 28 May 2024"));
    // Days late win over days left: with 3 and 9 the 9 is ignored. Only when nothing is late does
    // the second number count, and with neither the item is due today.
    EXPECT_EQ(lateWords(3, 9), u"3 days late");
    EXPECT_EQ(lateWords(std::nullopt, std::nullopt), u"due today");
    EXPECT_EQ(lateWords(0, 4), u"in 4 days");
    show("ar", false);
    EXPECT_EQ(shortDay(QStringLiteral("2024-03-05")), u"5 مارس");
    EXPECT_EQ(lateWords(3), u"متأخرة 3 يومًا");
    EXPECT_EQ(lateWords(0, 4), u"بعد 4 يومًا");
    // The service's English words keep English dates; its Arabic words get Arabic ones.
    EXPECT_EQ(readableIsoDates(QStringLiteral("Statement finished to 2026-12-17")),
              QStringLiteral("\u2068Statement finished to 17 Dec 2026\u2069"));
    EXPECT_EQ(readableIsoDates(QStringLiteral("2026-12-17")), QStringLiteral("17 ديسمبر 2026")) << "a date alone is the screen's";
    EXPECT_EQ(readableIsoDates(QStringLiteral("مطابق حتى 2024-03-05")), QStringLiteral("مطابق حتى 5 مارس 2024"));
}

TEST_F(AccountingWordsInLanguages, MoneyShowsTheScopesCurrency) {
    tovera::test::OfflineWorkspace workspace("SA");
    const AccountingScope scope(workspace);
    // The sign stands next to the figure, after the currency and its no-break space.
    EXPECT_EQ(money(scope, QStringLiteral("-1234.5")), u"SAR\u00A0-1,234.50");
    tovera::test::OfflineWorkspace egyptian("EG");
    EXPECT_EQ(minusMoney(AccountingScope(egyptian), QStringLiteral("12.5")), u"EGP\u00A0-12.50");
    EXPECT_EQ(minusMoney(AccountingScope(egyptian), QStringLiteral("0.0000")), u"EGP\u00A00.00") << "zero has no sign";
    // An amount the service left out shows a dash, not a currency without a figure.
    for (const QString& blank : {QString(), QStringLiteral(" ")}) {
        EXPECT_EQ(money(scope, blank), u"—");
        EXPECT_EQ(minusMoney(scope, blank), u"—");
    }
    // The scope was made before the switch, yet the figure now comes first, so the order follows
    // the language at the time of the call.
    show("ar", false);
    EXPECT_EQ(money(scope, QStringLiteral("10")), u"10.00\u00A0SAR");
}

}  // namespace
}  // namespace tovera::accounting
