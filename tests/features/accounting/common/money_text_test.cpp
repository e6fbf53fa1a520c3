#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QWidget>

#include <cmath>

#include "features/accounting/common/money_text.h"
#include "support/screen_images.h"
#include "ui/design/text_view.h"
#include "ui/look_fixture.h"

namespace tovera {
namespace {

TEST(AccountingMoney, RoundsByTheThirdDecimalAndGroups) {
    for (const auto& [text, expected] : std::vector<std::pair<const char*, const char*>>{
             {"999.995", "1,000.00"}, {"12.3456", "12.35"}, {"0.005", "0.01"}, {"-0.004", "0.00"},
             {"-12.5", "-12.50"}, {"12", "12.00"}, {" 12.3 ", "12.30"}, {"1e5", "1e5"}, {"+5", "+5"}, {"", ""},
             // Half away from zero on the magnitude: a negative half grows its magnitude too.
             {"-0.005", "-0.01"}, {"-2.345", "-2.35"}, {"-999.995", "-1,000.00"}, {"-0.0049999", "0.00"},
             {"0.0049", "0.00"}, {"007.1", "7.10"}, {"1234567.891", "1,234,567.89"},
             {"123456789012345678901.235", "123,456,789,012,345,678,901.24"}, {".5", ".5"}, {"5.", "5."},
             {"-", "-"}, {"1,000.00", "1,000.00"}, {"\u0661\u0662", "\u0661\u0662"}}) {
        EXPECT_EQ(accountingAmount(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
    }
    // Past the digit bound an answer's figure is shown as it came, never read.
    const QString longest = QString(997, u'9');
    EXPECT_TRUE(accountingAmount(longest).endsWith(u"999.00"));
    for (const QString& text : {QString(998, u'9'), QString(998, u'1') + QStringLiteral(".25")}) {
        EXPECT_EQ(accountingAmount(text), text);
    }
    EXPECT_EQ(accountingMoney(QStringLiteral("EGP"), QStringLiteral("999.5"), false), u"EGP\u00A0999.50");
    EXPECT_EQ(accountingMoney(QStringLiteral("EGP"), QStringLiteral("999.5"), true), u"999.50\u00A0ج.م");
    EXPECT_EQ(accountingMoney(QStringLiteral("SAR"), QStringLiteral("10"), true), u"10.00\u00A0SAR");
}

// What the desk pass's check of whole words reports for one wrapping text of a width.
std::vector<std::string> wordsWholeFailures(const QString& text, int width) {
    QWidget screen;
    auto* view = new TextView(text, {}, &screen);
    view->resize(width, 200);
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        test::expectWordsWhole(screen);
    }
    std::vector<std::string> failures;
    for (int at = 0; at < results.size(); ++at) failures.emplace_back(results.GetTestPartResult(at).message());
    return failures;
}

using AccountingMoneyOnScreen = test::LookTest;

// A line that has room for the word before the money and the first half of the
// money, but not for the money whole: the money moves to the next line together,
// and money written with a plain space is reported as parted.
TEST_F(AccountingMoneyOnScreen, AWrappingLineKeepsTheAmountWithItsCurrency) {
    for (const bool arabic : {false, true}) {
        show(arabic ? "ar" : "en", false);
        const QString lead = arabic ? QStringLiteral("دفع") : QStringLiteral("Paid");
        const QString money = accountingMoney(QStringLiteral("EGP"), QStringLiteral("24000"), arabic);
        const QString plain = QString(money).replace(QChar::Nbsp, u' ');
        const QFontMetricsF metrics(TvTextStyle{}.font());
        const int width = static_cast<int>(std::ceil(std::max(metrics.horizontalAdvance(lead + u' ' + plain.section(u' ', 0, 0)),
                                                              metrics.horizontalAdvance(money)))) + 1;
        ASSERT_LT(width, metrics.horizontalAdvance(lead + u' ' + money)) << "the line holds the text whole";

        EXPECT_EQ(wordsWholeFailures(lead + u' ' + money, width), std::vector<std::string>()) << arabic;
        const std::vector<std::string> parted = wordsWholeFailures(lead + u' ' + plain, width);
        ASSERT_EQ(parted.size(), 1U) << arabic;
        EXPECT_NE(parted.front().find("an amount parted from its currency"), std::string::npos) << parted.front();
    }
}

}  // namespace
}  // namespace tovera
