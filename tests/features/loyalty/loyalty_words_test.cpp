#include "features/loyalty/loyalty_words.h"

#include <limits>

#include "ui/look_fixture.h"

namespace tovera::test {
namespace {

const QString kMinus = QString(QChar(0x2212));

class LoyaltyWordsTest : public LookTest {};

TEST_F(LoyaltyWordsTest, SignsPointsWithTheMinusSign) {
    EXPECT_EQ(signedPoints(0), QStringLiteral("0"));
    EXPECT_EQ(signedPoints(1234567), QStringLiteral("+1,234,567"));
    EXPECT_EQ(signedPoints(-15), kMinus + QStringLiteral("15"));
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
    EXPECT_EQ(pointsMoney(QStringLiteral("12.3456")), QStringLiteral("EGP 12.3456"));
    EXPECT_EQ(pointsDate(QStringLiteral("2025-03-05")), QStringLiteral("5 Mar 2025"));
    EXPECT_EQ(pointsDate(QStringLiteral("2025-13-01")), QStringLiteral("2025-13-01"));
    show("ar", false);
    EXPECT_EQ(pointsMoney(QStringLiteral("1000")), QStringLiteral("1,000.00 ج.م"));
    EXPECT_EQ(pointsDate(QStringLiteral("2025-03-05")), QStringLiteral("5 مارس 2025"));
}

}  // namespace
}  // namespace tovera::test
