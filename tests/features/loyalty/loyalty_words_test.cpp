/*
 * Checks the wording of loyalty points, money, dates, percentages and history entries in English
 * and Arabic. The functions under test read the language in force, so a test calls show() before
 * it compares text that depends on it. Amounts and dates go in as the service's plain strings, and
 * input that cannot be read has its own expected result.
 */
#include "features/loyalty/loyalty_words.h"

#include <limits>
#include <optional>

#include "ui/look_fixture.h"

namespace tovera::test {
namespace {

// The true minus sign, U+2212, which point counts use. Money below keeps the plain hyphen, as in
// EGP -12.50.
const QString kMinus = QString(QChar(0x2212));

class LoyaltyWordsTest : public LookTest {};

TEST_F(LoyaltyWordsTest, SignsPointsWithTheMinusSign) {
    EXPECT_EQ(signedPoints(0), QStringLiteral("0"));
    EXPECT_EQ(signedPoints(1234567), QStringLiteral("+1,234,567"));
    EXPECT_EQ(signedPoints(-15), kMinus + QStringLiteral("15"));
    // The smallest 64-bit value has no positive counterpart in its type, so simply negating it
    // would overflow. The digits must still come out whole.
    EXPECT_EQ(signedPoints(std::numeric_limits<std::int64_t>::min()), kMinus + QStringLiteral("9,223,372,036,854,775,808"));
    show("ar", false);
    EXPECT_EQ(signedPoints(1250), QStringLiteral("+1,250")) << "the same in both languages";
}

TEST_F(LoyaltyWordsTest, CountsPointsInWords) {
    struct Row {
        std::int64_t points;
        QString english;
        QString arabic;
    };
    // Only exactly 1 takes the singular; 0 and -1 take the plural form.
    const Row rows[] = {{1, QStringLiteral("1 point"), QStringLiteral("نقطة واحدة")},
                        {0, QStringLiteral("0 points"), QStringLiteral("0 نقطة")},
                        {-1, kMinus + QStringLiteral("1 points"), kMinus + QStringLiteral("1 نقطة")},
                        {1500, QStringLiteral("1,500 points"), QStringLiteral("1,500 نقطة")}};
    for (const Row& row : rows) {
        show("en", false);
        EXPECT_EQ(pointsWords(row.points), row.english);
        show("ar", false);
        EXPECT_EQ(pointsWords(row.points), row.arabic);
    }
}

TEST_F(LoyaltyWordsTest, ShowsMoneyAndDaysInTheLanguageInForce) {
    EXPECT_EQ(pointsMoney(QStringLiteral("-12.5")), QStringLiteral("EGP -12.50"));
    // Money has at least two decimals, but further ones are kept and not rounded away.
    EXPECT_EQ(pointsMoney(QStringLiteral("12.3456")), QStringLiteral("EGP 12.3456"));
    EXPECT_EQ(pointsDate(QStringLiteral("2025-03-05")), QStringLiteral("5 Mar 2025"));
    // There is no month 13, so the text comes back as it was given.
    EXPECT_EQ(pointsDate(QStringLiteral("2025-13-01")), QStringLiteral("2025-13-01"));
    show("ar", false);
    EXPECT_EQ(pointsMoney(QStringLiteral("1000")), QStringLiteral("1,000.00 ج.م"));
    EXPECT_EQ(pointsDate(QStringLiteral("2025-03-05")), QStringLiteral("5 مارس 2025"));
}

TEST_F(LoyaltyWordsTest, SaysHowMuchComesBackAsPoints) {
    struct Row {
        const char* earn;
        const char* value;
        std::optional<QString> percent;
    };
    // The share is value / earn x 100: 1 / 8 gives 12.5 and 1 / 3 gives 33.33, at two decimals
    // with trailing zeros dropped. 0.01 / 3000 rounds down to 0, which is still an answer. Blanks
    // around a number are ignored; a zero, empty or unreadable amount gives none.
    const Row rows[] = {{"20", "1", QStringLiteral("5")},       {"8", "1", QStringLiteral("12.5")},
                        {"3", "1", QStringLiteral("33.33")},    {"3000", "0.01", QStringLiteral("0")},
                        {" 20 ", " 1 ", QStringLiteral("5")},   {"0", "1", std::nullopt},
                        {"abc", "1", std::nullopt},             {"20", "", std::nullopt},
                        // Exactly 1.005: half up to 1.01, where a binary fraction falls short to 1.00.
                        {"1", "0.01005", QStringLiteral("1.01")}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.earn);
        EXPECT_EQ(percentBack(QLatin1String(row.earn), QLatin1String(row.value)), row.percent);
    }
    show("en", false);
    EXPECT_EQ(percentBackWords(QStringLiteral("20"), QStringLiteral("1")),
              QStringLiteral("About 5% back: EGP 20.00 paid earns 1 point, worth EGP 1.00."));
    EXPECT_EQ(percentBackWords(QString(), QStringLiteral("1")),
              QStringLiteral("Enter amounts above 0 to see how much comes back."));
}

TEST_F(LoyaltyWordsTest, NamesWhatAnEntryWas) {
    // Builds an entry from the service's JSON in which only the kind and the reason vary.
    const auto entry = [](const char* kind, Json reason) {
        return LoyaltyEntry::fromJson({{"kind", kind}, {"points", 5}, {"money_value", "5.0000"}, {"reason", reason},
                                       {"business_date", "2025-03-05"}, {"occurred_at", "2025-03-05T09:00:00Z"}});
    };
    show("en", false);
    EXPECT_EQ(entryWords(entry("RETURN_EARN", nullptr)), QStringLiteral("Taken back"));
    EXPECT_EQ(entryWords(entry("OFF", "DISCOUNT")), QStringLiteral("Turned off: discount given"));
    // The reason is matched by its exact letters; one that is not known leaves just the words of
    // the kind.
    EXPECT_EQ(entryWords(entry("OFF", "discount")), QStringLiteral("Turned off"));
    show("ar", false);
    EXPECT_EQ(entryWords(entry("OFF", "DISCOUNT")), QStringLiteral("إيقاف: مُنح خصمًا"));
    EXPECT_EQ(entryWords(entry("REVALUE", nullptr)), QStringLiteral("تغيّرت قيمة النقطة"));
}

}  // namespace
}  // namespace tovera::test
