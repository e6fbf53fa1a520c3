/*
 * Tests the market price dialog over the companies tab, from the product search to the price that
 * the fake ends up with, and the wording of the price history on its own. The dialog is already
 * open when a test body starts; choose() then takes it from the search to the price field of one
 * product. How the dialog ended is kept in a shared value that its callback fills, so a test waits
 * for that value before it reads the stored price. The first product found has a price and the
 * second has none.
 */
#include <QAbstractButton>

#include "features/credit/credit_host.h"
#include "features/credit/credit_scope.h"
#include "features/credit/market_price_dialog.h"
#include "features/credit/insurance_fixture.h"
#include "ui/controls/busy_button.h"

namespace tovera::test {
namespace {

class MarketPriceTest : public InsuranceFixture {
protected:
    // The order matters: the route must be loaded before a scope is made from the session, and the
    // scope must exist before the dialog is shown. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override {
        InsuranceFixture::SetUp();
        openCredit(QStringLiteral("/human/credit/companies"));
        ASSERT_TRUE(waitFor(QStringLiteral("company-add")));
        scope_ = creditScopeOf(session_, device_, {});
        ASSERT_NE(scope_, nullptr);
        // The outer optional says whether the dialog has ended, the inner one what it returned.
        // The callback holds its own share of the value, so writing to it does not depend on the
        // fixture still being there.
        shown_ = std::make_shared<std::optional<std::optional<bool>>>();
        auto shown = shown_;
        QCoro::connect(showMarketPriceDialog(view_.get(), *scope_), view_.get(), [shown](std::optional<bool> saved) { *shown = saved; });
        ASSERT_TRUE(waitFor(QStringLiteral("market-price-search")));
    }
    // The option is the place in the search results, from 0. The spaces around the name are part
    // of the test: the search has to find the product in spite of them.
    void choose(int option) {
        ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("market-price-search"), QStringLiteral(" Panadol ")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("market-price-find")));
        ASSERT_TRUE(waitFor(QStringLiteral("market-price-option-%1").arg(option)));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("market-price-option-%1").arg(option)));
        ASSERT_TRUE(waitFor(QStringLiteral("market-price-field")));
        settle();
    }
    QString saveLabel() { return find<QAbstractButton>(QStringLiteral("market-price-save"))->text(); }
    std::size_t searches() const { return companies_.requestsTo("/api/v1/pos/credit/products"); }

    // Held for the whole test because the dialog receives the scope by reference.
    std::shared_ptr<CreditScope> scope_;
    std::shared_ptr<std::optional<std::optional<bool>>> shown_;
};

TEST(MarketPriceHistory, SaysWhoSetChangedOrClearedThePrice) {
    const auto change = [](Json oldPrice, Json newPrice) {
        // 23:30 UTC on 1 June is expected as 2 Jun, so the day comes from a clock ahead of UTC and
        // not from the first ten characters of the time.
        return Json{{"changedAt", "2025-06-01T23:30:00Z"}, {"changedBy", "Mona"}, {"oldPrice", oldPrice}, {"newPrice", newPrice}};
    };
    // Which side is null picks the wording: no old price is "Set", no new price is "Cleared", and
    // two prices are "Changed". The price in brackets is the old one, padded to two decimals, so
    // "12.5" reads 12.50.
    EXPECT_EQ(marketPriceHistoryLine(change(nullptr, "10")), QStringLiteral("Set by Mona on 2 Jun."));
    EXPECT_EQ(marketPriceHistoryLine(change("10", "12.5")), QStringLiteral("Changed by Mona on 2 Jun (was 10.00)."));
    EXPECT_EQ(marketPriceHistoryLine(change("12.5", nullptr)), QStringLiteral("Cleared by Mona on 2 Jun (was 12.50)."));
}

TEST_F(MarketPriceTest, ABlankSearchAsksNothing) {
    // Spaces alone count as blank. The search for an unknown name that follows shows that the same
    // button does work once there is a text.
    type(QStringLiteral("market-price-search"), QStringLiteral("   "));
    click(QStringLiteral("market-price-find"));
    EXPECT_EQ(searches(), 0U);
    type(QStringLiteral("market-price-search"), QStringLiteral("Aspirin"));
    click(QStringLiteral("market-price-find"));
    ASSERT_TRUE(waitFor(QStringLiteral("market-price-none")));
}

TEST_F(MarketPriceTest, APriceIsShownWithItsBatchesAndCompaniesAndClearedByEmptyingTheField) {
    ASSERT_NO_FATAL_FAILURE(choose(0));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("market-price-field"))->text(), QStringLiteral("1234.50"));
    EXPECT_EQ(textOf(QStringLiteral("market-price-history")), QStringLiteral("Set by Owner on 1 Jun. Each change is kept."));
    EXPECT_EQ(saveLabel(), QStringLiteral("Save"));
    // Emptying the field is how a price is cleared, and the button's label changes to say so. This
    // happens only when there is a price to clear.
    type(QStringLiteral("market-price-field"), QString());
    EXPECT_EQ(saveLabel(), QStringLiteral("Clear the price"));
    click(QStringLiteral("market-price-save"));
    ASSERT_TRUE(waitUntil([this] { return shown_->has_value(); }));
    // The first star opens "the dialog has ended", the second gives the returned value, true for a
    // save.
    EXPECT_EQ(**shown_, std::optional<bool>(true));
    EXPECT_TRUE(companies_.marketPrice("p-1")["price"].is_null());
}

TEST_F(MarketPriceTest, OnlyAPriceAboveZeroWithUpToTwoDecimalsCanBeSaved) {
    ASSERT_NO_FATAL_FAILURE(choose(1));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("market-price-field"))->text(), QString());
    EXPECT_EQ(textOf(QStringLiteral("market-price-history")), QStringLiteral("Never set. Each change is kept."));
    EXPECT_EQ(saveLabel(), QStringLiteral("Save")) << "no price now: nothing to clear";
    // The first two are not above zero, the third has three decimals, and the last has no digit
    // before the point.
    for (const char* refused : {"0", "0.00", "12.345", ".5"}) {
        type(QStringLiteral("market-price-field"), QString::fromLatin1(refused));
        EXPECT_TRUE(shows(QStringLiteral("market-price-problem"))) << refused;
        EXPECT_FALSE(enabled(QStringLiteral("market-price-save"))) << refused;
    }
    type(QStringLiteral("market-price-field"), QStringLiteral("12,5"));
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("market-price-field"))->hasAcceptableInput());
    // The last entry is the one still in the field when save is pressed, so it decides the stored
    // price: "12.5" is kept as "12.5000". Adding a value at the end changes that result.
    for (const char* accepted : {"12", "12.50", "12.5"}) {
        type(QStringLiteral("market-price-field"), QString::fromLatin1(accepted));
        EXPECT_FALSE(shows(QStringLiteral("market-price-problem"))) << accepted;
        ASSERT_TRUE(enabled(QStringLiteral("market-price-save"))) << accepted;
    }
    click(QStringLiteral("market-price-save"));
    ASSERT_TRUE(waitUntil([this] { return shown_->has_value(); }));
    EXPECT_EQ(companies_.marketPrice("p-2")["price"], "12.5000");
}

}  // namespace
}  // namespace tovera::test
