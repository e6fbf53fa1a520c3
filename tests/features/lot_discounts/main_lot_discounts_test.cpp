// The Main's discounted lots, made from its counter's choices, and the page's host.
#include <gtest/gtest.h>

#include "features/lot_discounts/main_lot_discounts_page.h"
#include "features/main/main_session_fixture.h"
#include "protocol/sales/counter_wire.h"
#include "support/event_loop_wait.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

// Builds a counter choice with defaults that make it a discounted, dated lot; passing nullopt for
// percent or expiry takes that part away.
CounterChoice choice(std::string stock, std::string name, std::optional<std::string> factor,
                     std::optional<std::string> percent = "10", std::optional<std::string> expiry = "2026-05-01") {
    CounterChoice made;
    made.stockId = std::move(stock);
    // Reads made.stockId because stock has already been moved from. For the same reason factor is
    // moved only after this line and the price have used it.
    made.unitId = made.stockId + "-" + factor.value_or("none");
    made.name = std::move(name);
    made.unit = "BOX";
    // Only the exact text "10" gets the box price, so the price in a result tells which unit of
    // s-box was kept.
    made.price = factor == "10" ? "45.0000" : "4.5000";
    made.available = "120.000000";
    made.factor = std::move(factor);
    made.lotPercent = std::move(percent);
    made.firstExpiry = std::move(expiry);
    return made;
}

std::vector<std::string> stocksOf(const std::vector<DiscountedLot>& lots) {
    std::vector<std::string> stocks;
    for (const DiscountedLot& lot : lots) stocks.push_back(lot.stockId);
    return stocks;
}

// Covers three rules at once: a choice without a percent is left out, one stock gives one lot at
// its largest factor, and the lots are sorted by name and then expiry.
TEST(DiscountedLotsFromChoices, KeepEachDiscountedStockOnceAtItsLargestUnitInNameAndExpiryOrder) {
    CounterChoice strip = choice("s-box", "calmol", "1");
    strip.unitName = "Strip";
    CounterChoice sameSize = choice("s-first", "Zyrtec", "2.000000");
    sameSize.unitName = "Pack";
    const std::vector<CounterChoice> choices{
        strip,
        choice("s-box", "calmol", "10"),
        choice("s-plain", "Aspocid", "1", std::nullopt),
        choice("s-undated", "Brufen", "1", "5", std::nullopt),
        choice("s-dated", "brufen", "1", "5", "2026-02-01"),
        choice("s-first", "Zyrtec", "2"),
        sameSize,
        choice("s-bad", "Adol", "x"),
    };
    const std::vector<DiscountedLot> lots = discountedLotsFromChoices(choices);
    // Names compare without regard to case, so brufen and Brufen tie and the dated lot goes before
    // the undated one. s-plain is gone for lack of a percent, while s-bad stays although its
    // factor "x" is no number.
    EXPECT_EQ(stocksOf(lots), (std::vector<std::string>{"s-bad", "s-dated", "s-undated", "s-box", "s-first"}));
    const DiscountedLot& box = lots[3];
    EXPECT_EQ(box.boxSellingPrice, "45.0000") << "the box, not the strip";
    EXPECT_EQ(box.unit, QStringLiteral("BOX"));
    EXPECT_EQ(box.available, QStringLiteral("120"));
    EXPECT_EQ(box.percent, "10");
    EXPECT_FALSE(box.setBy);
    // Factors compare as numbers: "2" and "2.000000" are equal, so the later Pack does not replace
    // the BOX that came first.
    EXPECT_EQ(lots[4].unit, QStringLiteral("BOX")) << "of two units of one size the first stays";
}

class MainLotDiscountsHostTest : public MainSessionTest {
protected:
    void TearDown() override {
        // The host was built on *controller_, so it is destroyed before the base teardown runs.
        host_.reset();
        MainSessionTest::TearDown();
    }
    // Leaves out texts that exist but are hidden within the host, so a page that is built but not
    // showing does not count. Needs host_ to be set.
    QStringList shownTexts() const {
        QStringList texts;
        for (TextView* view : host_->findChildren<TextView*>()) {
            if (view->isVisibleTo(host_.get())) texts << view->text();
        }
        return texts;
    }

    std::unique_ptr<MainLotDiscountsHost> host_;
};

TEST_F(MainLotDiscountsHostTest, WithoutARuntimeTheServiceIsUnavailableAndAFailedReadSaysSo) {
    controller_ = makeController(client_.get());
    host_ = std::make_unique<MainLotDiscountsHost>(*controller_);
    showAt(*host_, 1280, 900);
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Main service unavailable.")));

    // Signing in happens while the host is already on screen, so the same host has to notice the
    // new runtime and replace its message.
    signIn(*controller_);
    ASSERT_NE(controller_->runtime(), nullptr);
    // A Main with no catalogue installed yet cannot read its lots.
    ASSERT_TRUE(waitUntil([this] {
        return shownTexts().contains(QStringLiteral("Main could not read its lots. Try again after the next sync."));
    }));
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Lots with a discount")));
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("Main service unavailable.")));
    // Matches any text containing the phrase, so a lot count in front of it would be caught too.
    EXPECT_TRUE(shownTexts().filter(QStringLiteral("prices per box")).isEmpty()) << "no lots before a good read";
}

}  // namespace
}  // namespace tovera::test
