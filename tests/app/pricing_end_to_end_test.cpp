// A user account changes a lot's price by scanning its box while another user
// changed it first, puts a discount on a lot and removes it, and adds a
// payment method and stops it, in the real window.
#include <gtest/gtest.h>

#include <QComboBox>

#include "app/human_window_fixture.h"
#include "support/fake_human_pricing.h"
#include "ui/controls/notice_banner.h"

namespace tovera::test {
namespace {

// Each test prepares its data in the fake pricing service, works the page through the window, then
// checks both what the requests carried and what the service holds. The bodies matter because a
// change names the value or version the page last read, which is how the service notices that
// someone else was first.
class PricingEndToEndTest : public HumanWindowTest {
protected:
    void SetUp() override {
        HumanWindowTest::SetUp();
        ASSERT_TRUE(driver().click(QStringLiteral("mode-human")));
        signIn(QStringLiteral("owner"), QString::fromLatin1(FakeHumanService::kOwnerPassword));
    }
    FakeHumanPricing& pricing() { return service_.pricing(); }
    std::string downtown() const { return service_.branches().front().id; }
    // An absent banner and an empty one both give an empty string, so waiting for a non-empty
    // notice also covers the time before the banner exists.
    QString notice(const QString& key) const {
        auto* banner = visible<NoticeBanner>(key);
        return banner == nullptr ? QString() : banner->detail()->text();
    }
    // The path is a prefix, which lets one call gather the requests for lots or methods whose ids
    // follow it. The bodies come in the order the requests were recorded.
    std::vector<Json> bodies(const std::string& method, const std::string& path) const {
        std::vector<Json> sent;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.method == method && request.path().starts_with(path)) sent.push_back(Json::parse(request.body));
        }
        return sent;
    }

    FakeHumanService service_{cloud_};
};

TEST_F(PricingEndToEndTest, AScannedLotsPriceChangedMeanwhileIsReadAgainAndSaved) {
    // The scan below breaks down as 01 and the 14 digits 06221000000010, the code given here, then
    // 10 and 2231, the batch given here. The two must be changed together, or the scan no longer
    // names this lot.
    const std::string lot = pricing().addLot({.branchId = downtown(), .productName = "Amoxil 500",
                                              .batch = std::string("2231"), .expiry = std::string("2027-01-31"),
                                              .price = std::string("45.00"), .codes = {"06221000000010"}});
    click(QStringLiteral("human-nav-change-lot-prices"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("lot-prices-search")); }));
    // GTIN, then the batch: a box of this very lot.
    driver().wedgeScan(QStringLiteral("0106221000000010102231"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("lot-price-new")); }));
    // The scanned characters must not stay behind as a typed search.
    EXPECT_TRUE(visible<QLineEdit>(QStringLiteral("lot-prices-search"))->text().isEmpty());

    // Placed between the page's read and the save: the page still holds 45.00 while the service
    // has moved to 47.00, so the save is refused.
    pricing().changePriceElsewhere(lot, "47.00");
    typeInto(QStringLiteral("lot-price-new"), QStringLiteral("50"));
    click(QStringLiteral("lot-price-save"));
    ASSERT_TRUE(waitUntil([&] { return !notice(QStringLiteral("lot-price-problem")).isEmpty(); }));
    EXPECT_EQ(notice(QStringLiteral("lot-price-problem")),
              QStringLiteral("Someone changed this lot's price meanwhile. Search again to see the price now."));
    EXPECT_EQ(bodies("POST", "/api/v1/inventory/lot-prices/").at(0).at("expected_price"), "45.00");

    // Reading again shows the price as it is now; the typed price stays.
    driver().wedgeScan(QStringLiteral("0106221000000010102231"));
    // The panel with the old price may still be up when the scan is sent, so this waits for the
    // new figure rather than for the panel.
    ASSERT_TRUE(waitUntil([&] {
        auto* current = visible<TextView>(QStringLiteral("lot-price-current"));
        return current != nullptr && current->text().contains(QStringLiteral("47"));
    }));
    click(QStringLiteral("lot-price-save"));
    ASSERT_TRUE(waitUntil([&] { return !notice(QStringLiteral("lot-price-saved")).isEmpty(); }));
    EXPECT_TRUE(notice(QStringLiteral("lot-price-saved")).startsWith(QStringLiteral("Saved. Batch 2231 now sells at ")));
    // Both saves are here: the refused one expecting 45.00 and the accepted one expecting 47.00,
    // under one request id.
    const std::vector<Json> sent = bodies("POST", "/api/v1/inventory/lot-prices/");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].at("expected_price"), "47.00");
    EXPECT_EQ(sent[1].at("request_id"), sent[0].at("request_id")) << "the same change, never applied twice";
    EXPECT_EQ(pricing().lot(lot).at("box_selling_price"), "50");
    saveLooks(QStringLiteral("lot-prices-window"));
}

TEST_F(PricingEndToEndTest, PutsADiscountOnALotAndRemovesIt) {
    const std::string lot = pricing().addLot({.branchId = downtown(), .productName = "Panadol",
                                              .batch = std::string("P-1"), .price = std::string("20.0000")});
    click(QStringLiteral("human-nav-lot-discounts"));
    // The branch's discounted lots are listed first: none yet.
    ASSERT_TRUE(waitUntil([&] {
        return showsText(QStringLiteral("No lot at this branch has a discount. Search or scan a box to set one.")) &&
               visible(QStringLiteral("lot-discounts-search"))->isEnabled();
    }));
    typeInto(QStringLiteral("lot-discounts-search"), QStringLiteral("pana"));
    click(QStringLiteral("lot-discounts-search-submit"));
    // The test picks no lot: the search alone brings up the percent field for the one lot it
    // added.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("lot-discount-percent")); }));
    typeInto(QStringLiteral("lot-discount-percent"), QStringLiteral("25"));
    click(QStringLiteral("lot-discount-save"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("lot-discount-remove")); }));
    EXPECT_TRUE(notice(QStringLiteral("lot-discount-saved")).startsWith(QStringLiteral("Saved. Batch P-1 now sells 25% off: ")))
        << notice(QStringLiteral("lot-discount-saved")).toStdString();
    EXPECT_EQ(pricing().lot(lot).at("percent"), "25");
    // Save and Remove side by side, or stacked where the panel is narrow.
    saveLooks(QStringLiteral("lot-discounts-window-discounted"));
    click(QStringLiteral("lot-discount-remove"));
    // The notice comes first; the lot read again after it takes Remove away.
    ASSERT_TRUE(waitUntil([&] { return notice(QStringLiteral("lot-discount-saved")) ==
                                           QStringLiteral("Saved. Batch P-1 has no discount now.") &&
                                       !shown(QStringLiteral("lot-discount-remove")); }));
    // Removing leaves null, which is not the same as a discount of 0.
    EXPECT_EQ(pricing().lot(lot).at("percent"), nullptr);
    const std::vector<Json> sent = bodies("PUT", "/api/v1/inventory/lot-discounts/");
    ASSERT_EQ(sent.size(), 2u);
    // The removal also names what the page last knew, the 25 saved a moment ago.
    EXPECT_EQ(sent[1].at("expected_percent"), "25");
    saveLooks(QStringLiteral("lot-discounts-window"));
}

TEST_F(PricingEndToEndTest, AddsAPaymentMethodAndStopsIt) {
    // Cash is there first, so the added Wallet makes two methods and is the one at the back of the
    // list.
    pricing().addMethod({{"name", "Cash"}, {"gives_change", true}, {"arrives_in", "CASH"}, {"used", true}});
    click(QStringLiteral("human-nav-payment-methods"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("payment-method-add")) && shown(QStringLiteral("payment-methods-panel")); }));
    click(QStringLiteral("payment-method-add"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("payment-method-name")); }));
    typeInto(QStringLiteral("payment-method-name"), QStringLiteral("Wallet"));
    EXPECT_TRUE(shown(QStringLiteral("payment-method-no-banks")));
    click(QStringLiteral("payment-method-save"));
    ASSERT_TRUE(waitUntil([&] { return pricing().methods().size() == 2 && shown(QStringLiteral("payment-methods-saved")); }));
    const std::string wallet = pricing().methods().back().at("id").get<std::string>();
    const QString toggle = QStringLiteral("payment-method-toggle-") + QString::fromStdString(wallet);
    ASSERT_TRUE(waitUntil([&] { return shown(toggle); }));
    click(toggle);
    // The service can change before the page has its answer; waiting for the busy mark to go lets
    // the page finish before the picture is taken.
    ASSERT_TRUE(waitUntil([&] { return pricing().method(wallet)->at("status") == "STOPPED" && !shown(QStringLiteral("payment-methods-busy")); }));
    // Version 1 is Wallet's row as created: the stop is its first change.
    EXPECT_EQ(bodies("PATCH", "/api/v1/pos/payment-methods/").back(),
              (Json{{"status", "STOPPED"}, {"expected_row_version", 1}}));
    saveLooks(QStringLiteral("payment-methods-window"));
}

}  // namespace
}  // namespace tovera::test
