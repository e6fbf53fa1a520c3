#include <gtest/gtest.h>

#include "features/accounting/common/money_text.h"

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
    EXPECT_EQ(accountingMoney(QStringLiteral("EGP"), QStringLiteral("999.5"), false), u"EGP 999.50");
    EXPECT_EQ(accountingMoney(QStringLiteral("EGP"), QStringLiteral("999.5"), true), u"999.50 ج.م");
    EXPECT_EQ(accountingMoney(QStringLiteral("SAR"), QStringLiteral("10"), true), u"10.00 SAR");
}

}  // namespace
}  // namespace tovera
