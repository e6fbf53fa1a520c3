/*
 * Pins the exact words shown for payment refusals, insurance prices and sync times, in English and
 * Arabic, and the arithmetic that prices the lines of an insurance order. The wording tests change
 * the language partway through with show(), so the checks after such a call expect Arabic. The
 * pricing tests depend on no language and use whole-number amounts in which 100 is one piastre.
 */
#include <gtest/gtest.h>

#include "features/credit/credit_texts.h"
#include "features/credit/insurance_details.h"
#include "protocol/core/failures.h"
#include "ui/look_fixture.h"

namespace tovera {
namespace {

using CreditTexts = test::LookTest;

TEST_F(CreditTexts, EveryRefusalCodeHasItsWordsAndAnyOtherTheFallback) {
    // The last two rows get the fallback: a code with no words of its own, and a known code in
    // lower case, which shows that case matters.
    const std::vector<std::pair<QString, QString>> english = {
        {"NO_CUSTOMER_ACCOUNT", "This customer does not buy on account. Turn on \"Buys on account\" for them in the user account, then sync."},
        {"OVER_CREDIT_LIMIT", "The On account amount is above Available. Lower it or add another payment method."},
        {"INSURANCE_DETAILS_REQUIRED", "Add the insurance details: the company, the co-pay, the member card number and the member name."},
        {"APPROVAL_NUMBER_REQUIRED", "This company needs an approval number."},
        {"INSURANCE_PRICE_NOT_SET", "This company charges the latest market price at co-pay 0%. Set \"Insurance price\" to it on the order before Approve."},
        {"INSURANCE_PRICE_COMPANY", "This order was priced for another company or a co-pay above 0%. Pay it with the company it was priced for, at co-pay 0%."},
        {"LAST_BATCH_PRICE_UNKNOWN", "Main does not know the last batch price of a line. Run Full Sync, then try again."},
        {"INSURANCE_AMOUNTS_MISMATCH", "The insurance amounts changed. Open the insurance details again."},
        {"INSURANCE_PRICE_WITHOUT_INSURANCE", "This order was priced for an insurance company. Add an Insurance payment for it before the order is paid in full."},
        {"INSUFFICIENT_STOCK", "The payment was not saved. Check it, then try again."},
        {"over_credit_limit", "The payment was not saved. Check it, then try again."},
    };
    for (const auto& [code, words] : english) EXPECT_EQ(creditRefusalText(code), words) << code.toStdString();
    show("ar", false);
    EXPECT_EQ(creditRefusalText("APPROVAL_NUMBER_REQUIRED"), QStringLiteral("هذه الشركة تطلب رقم موافقة."));
    EXPECT_EQ(creditRefusalText("SOMETHING"), QStringLiteral("لم يُحفظ الدفع. راجعه ثم حاول مرة أخرى."));
}

TEST_F(CreditTexts, InsurancePriceWhyFollowsTheRule) {
    const QString name = QStringLiteral("Panadol");
    EXPECT_EQ(insurancePriceWhy(name, {{"rule", "MARKET"}, {"market_price", "12.5"}, {"last_batch_price", "10"}}),
              "Panadol 12.50 · latest market price (above the last batch price 10.00)");
    // 1234.5 is padded to two decimals, and the half in 1300.005 rounds up to 1,300.01.
    EXPECT_EQ(insurancePriceWhy(name, {{"rule", "LAST_BATCH_MARKET_LOWER"}, {"market_price", "1234.5"}, {"last_batch_price", "1300.005"}}),
              "Panadol 1,300.01 · last batch price (market 1,234.50 is lower)");
    // The market price is never read for the third rule.
    EXPECT_EQ(insurancePriceWhy(name, {{"rule", "LAST_BATCH_NO_MARKET"}, {"market_price", nullptr}, {"last_batch_price", "7.0000"}}),
              "Panadol 7.00 · last batch price (no market price set)");
    // The words for MARKET quote both prices, so a missing last batch price is an error even
    // though the market price is the one charged.
    EXPECT_THROW(insurancePriceWhy(name, {{"rule", "MARKET"}, {"market_price", "1"}}), ToveraFailure);
    show("ar", false);
    // An unknown rule gets the same words as the one without a market price, and the missing
    // market price is no error.
    EXPECT_EQ(insurancePriceWhy(name, {{"rule", "OTHER"}, {"last_batch_price", "7"}}),
              QStringLiteral("Panadol 7.00 · سعر آخر تشغيلة (لا يوجد سعر سوق)"));
}

TEST_F(CreditTexts, SyncedWhenDropsTheYear) {
    EXPECT_EQ(syncedWhen("14:30", QStringLiteral("2025-03-05")), "5 Mar 14:30");
    EXPECT_EQ(syncedWhen("14:30", std::nullopt), "14:30");
    // Text that is no date keeps its words but loses a year at its end. 30 February is no date
    // either, but its year is not at the end, so it stays whole.
    EXPECT_EQ(syncedWhen("14:30", QStringLiteral("yesterday 2025")), "yesterday 14:30");
    EXPECT_EQ(syncedWhen("14:30", QStringLiteral("2025-02-30")), "2025-02-30 14:30");
    show("ar", false);
    EXPECT_EQ(syncedWhen("14:30", QStringLiteral("2025-03-05")), QStringLiteral("5 مارس 14:30"));
}

InsuranceOrderLine marketLine(const std::string& quantity, BigInteger unitPrice, BigInteger box, std::optional<BigInteger> last,
                              std::optional<BigInteger> market) {
    InsuranceOrderLine line;
    line.name = "Line";
    line.quantity = quantity;
    line.unitPrice = unitPrice;
    line.boxPrice = box;
    line.lastBatchPrice = last;
    line.marketPrice = market;
    return line;
}

TEST(MarketLines, PriceEachLineAtTheCompanysBoxPriceInItsOwnUnit) {
    // Unit price over box price gives the share of a box: 120000 / 600000 is a fifth, so 1.5 units
    // at 750000 a box cost 1.5 * 150000 = 225000. With the market at 650000, below the last batch
    // price, 700000 applies and gives 210000.
    const auto above = marketLines({marketLine("1.500000", 120000, 600000, 700000, 750000)});
    ASSERT_TRUE(above);
    EXPECT_EQ((*above)[0].rule, InsuranceLineRule::market);
    EXPECT_EQ((*above)[0].total, 225000);
    const auto lower = marketLines({marketLine("1.500000", 120000, 600000, 700000, 650000)});
    EXPECT_EQ((*lower)[0].rule, InsuranceLineRule::lastBatchMarketLower);
    EXPECT_EQ((*lower)[0].total, 210000);
    const auto none = marketLines({marketLine("2", 50000, 50000, 60000, std::nullopt)});
    EXPECT_EQ((*none)[0].rule, InsuranceLineRule::lastBatchNoMarket);
    EXPECT_EQ((*none)[0].total, 120000);
    // One third of a box rounds half away from zero to the piastre.
    EXPECT_EQ((*marketLines({marketLine("1", 10000, 30000, 10000, std::nullopt)}))[0].total, 3300);
    // One line that cannot be priced, here for lack of a last batch price, leaves the whole order
    // without a result.
    EXPECT_FALSE(marketLines({marketLine("1", 1, 1, 1, 1), marketLine("1", 1, 1, std::nullopt, 1)}));
    // The box price is the divisor, so a line with 0 there has no price.
    EXPECT_FALSE(marketLines({marketLine("1", 1, 0, 1, 1)}));
    // A quantity the Main sent that is no figure, or past the digit bound, prices nothing.
    for (const std::string quantity : {std::string("abc"), std::string("1."), std::string(1001, '1'),
                                       "1." + std::string(1000, '5')}) {
        EXPECT_FALSE(marketLines({marketLine(quantity, 1, 1, 1, 1)})) << quantity.size();
    }
    // 1000 digits still pass where 1001 do not. Digits on both sides of the point count together,
    // as 1 before it and 1000 after it are refused.
    EXPECT_TRUE(marketLines({marketLine(std::string(1000, '1'), 1, 1, 1, 1)}));
}

}  // namespace
}  // namespace tovera
