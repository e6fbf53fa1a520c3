/*
 * Drives the asset form in the app as an owner and checks both what is on screen and what the fake
 * service was sent. Fields are reached by key through the fixture's helpers. The wait before a
 * preview runs on a manual scheduler, so it ends only when a test calls pause(), which makes the
 * number of preview requests exact. The tests follow a form from typing and previews to a save
 * that succeeds, one whose reply is lost and one refused because the asset changed.
 */
#include "features/accounting/assets/asset_fixture.h"
#include "features/accounting/assets/fixed_assets_routes.h"
#include "features/accounting/common/submit_button.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

class AssetForm : public AssetFixture {
protected:
    // A new purchase with nothing missing, its life typed last.
    void fillPurchase(const QString& cost = QStringLiteral("1200")) {
        signInOwner();
        open(QStringLiteral("/accounting/fixed-assets/new"));
        ASSERT_TRUE(waitFor(QStringLiteral("asset-name")));
        type(QStringLiteral("asset-name"), QStringLiteral("Display fridge"));
        // The type brings its life of 60 months, monthly charges and account 1210 with it, so the
        // tests can count on them without typing them.
        pick(QStringLiteral("asset-type"), choiceOf(QStringLiteral("asset-type"), QStringLiteral("Fridges")));
        type(QStringLiteral("asset-cost"), cost);
        pick(QStringLiteral("asset-paid-from"), choiceOf(QStringLiteral("asset-paid-from"), QStringLiteral("National Bank")));
    }
    // Takes the newest request to the path whatever its method. At least one must have been sent,
    // since back() needs a list that is not empty.
    Json lastBody(const std::string& path) const {
        return Json::parse(accounting_.requestsTo(path).back().body);
    }
    // The creates sent; the register that opens after a save reads the same path.
    std::size_t creates() const {
        const std::vector<RecordedRequest> sent = accounting_.requestsTo("/fixed-assets");
        return static_cast<std::size_t>(std::ranges::count(sent, std::string("POST"), &RecordedRequest::method));
    }
};

TEST_F(AssetForm, TypingALifeAsksOnePreviewOnceThePauseHasPassed) {
    fillPurchase();
    // The first preview, for the filled form, is let through here so that the count below starts
    // from a settled 1.
    pause(400);
    ASSERT_TRUE(waitUntil([this] { return previews() == 1; }));
    const std::size_t before = previews();
    auto* life = find<QLineEdit>(QStringLiteral("asset-life"));
    ASSERT_NE(life, nullptr);
    life->clear();
    const QString typed = QStringLiteral("1234567890");
    for (const QChar digit : typed) {
        life->setText(life->text() + digit);
        settle();
        // Each digit comes 150 ms after the last and must restart the wait. Ten digits take 1,500
        // ms together, so a wait that ran on from the first digit would already have asked.
        pause(150);
    }
    EXPECT_EQ(previews(), before);
    pause(400);
    ASSERT_TRUE(waitUntil([this, before] { return previews() == before + 1; }));
    EXPECT_EQ(lastBody("/fixed-assets/preview")["lifeMonths"], 1234567890);
    // A further two seconds must bring nothing: one finished edit is worth one request.
    pause(2000);
    EXPECT_EQ(previews(), before + 1);
}

TEST_F(AssetForm, TheSidePanelFollowsTheLatestPreviewAndDropsAnOlderAnswer) {
    fillPurchase();
    // The panel says it is working as soon as the form is complete, before the pause has passed
    // and the request has gone out.
    EXPECT_TRUE(shows(QStringLiteral("asset-preview-working")));
    // The answer for a cost of 1,200 is held back, so the one for 2,400 arrives first.
    accounting_.holdNextReply("/fixed-assets/preview");
    pause(400);
    ASSERT_TRUE(waitUntil([this] { return previews() == 1; }));
    EXPECT_EQ(lastBody("/fixed-assets/preview")["name"], "Display fridge");
    type(QStringLiteral("asset-cost"), QStringLiteral("2400"));
    pause(400);
    ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("asset-preview-charge-0")); }));
    const QString latest = textOf(QStringLiteral("asset-preview-charge-0"));
    // 2,400 over 60 months is 40.00 a charge. The held answer, for 1,200, would give 20.00.
    EXPECT_TRUE(latest.contains(QStringLiteral("40.00"))) << latest.toStdString();
    // Now the older answer arrives last. Without a check on which request it belongs to, it would
    // replace the newer figures.
    cloud_.releaseHeld();
    settle();
    EXPECT_EQ(textOf(QStringLiteral("asset-preview-charge-0")), latest);
    // Without a cost there is nothing to preview, so the old charges must go rather than stay
    // beside a form they no longer match.
    type(QStringLiteral("asset-cost"), QString());
    EXPECT_TRUE(shows(QStringLiteral("asset-preview-waiting")));
    EXPECT_FALSE(shows(QStringLiteral("asset-preview-charge-0")));
}

TEST_F(AssetForm, AnEmptyNameIsPreviewedAsADashAndAFailedPreviewIsNotAskedAgain) {
    fillPurchase();
    type(QStringLiteral("asset-name"), QString());
    accounting_.refuseNext("/fixed-assets/preview", 400, "INVALID_INPUT");
    pause(400);
    ASSERT_TRUE(waitFor(QStringLiteral("asset-preview-failure")));
    // A missing name does not stop the preview: a dash takes its place in the request. Saving
    // still needs a real name, as the last two checks show.
    EXPECT_EQ(lastBody("/fixed-assets/preview")["name"], "—");
    // The serial number was already empty, so the request would be the same as the one that failed
    // and must not be sent again.
    type(QStringLiteral("asset-serial"), QString());
    pause(400);
    EXPECT_EQ(previews(), 1u);
    EXPECT_FALSE(enabled(QStringLiteral("asset-save")));
    EXPECT_EQ(textOf(QStringLiteral("asset-missing")), QStringLiteral("Type the asset name."));
}

TEST_F(AssetForm, SavingAPurchaseSendsItsBodyAndOpensTheAsset) {
    fillPurchase();
    pause(400);
    click(QStringLiteral("asset-save"));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-status")));
    ASSERT_EQ(creates(), 1u);
    const Json sent = lastBody("/fixed-assets");
    EXPECT_EQ(WireJson::javascript(sent),
              WireJson::javascript(Json{{"name", "Display fridge"}, {"branchId", firstBranch()}, {"typeId", "type-fridge"},
                                        {"origin", "PAID"}, {"purchaseDate", today_}, {"cost", "1200.00"},
                                        {"moneyAccountId", "bank-1"}, {"depreciationStart", today_}, {"method", "STRAIGHT_LINE"},
                                        {"setBy", "LIFE"}, {"lifeMonths", 60}, {"scrapValue", "0.00"}, {"charges", "MONTHS"},
                                        {"assetAccountId", "acc-1210"}, {"expenseAccountId", "acc-7101"},
                                        {"accumulatedAccountId", "acc-1290"}}));
    EXPECT_EQ(textOf(QStringLiteral("asset-title")), QStringLiteral("Display fridge · FA-2026-0001"));
}

TEST_F(AssetForm, ALostSaveIsNotSentAgainAndLeavesForTheListWithTheNotice) {
    fillPurchase();
    // The service handles the create and only its reply is lost, as the single stored asset below
    // shows. Sending the save again would add the asset twice.
    accounting_.loseNextReply("/fixed-assets");
    click(QStringLiteral("asset-save"));
    ASSERT_TRUE(waitUntil([this] { return router_->location() == QStringLiteral("/accounting/fixed-assets"); }));
    EXPECT_EQ(creates(), 1u);
    EXPECT_EQ(assets_.assets().size(), 1u);
    ASSERT_TRUE(waitFor(QStringLiteral("assets-notice")));
    EXPECT_EQ(textOf(QStringLiteral("assets-notice")),
              QStringLiteral("We could not confirm this was saved. Check the Fixed assets list before trying again."));
}

TEST_F(AssetForm, AChangedAssetIsRefusedWithTheChangedNoticeAndTheFormKeepsItsVersion) {
    // The purchase lies six months back, so charges have posted. That is why the cost is locked
    // while the name stays open.
    const std::string id = assets_.addAsset(purchase());
    signInOwner();
    open(QStringLiteral("/accounting/fixed-assets/%1/edit").arg(QString::fromStdString(id)));
    ASSERT_TRUE(waitFor(QStringLiteral("asset-name")));
    EXPECT_TRUE(shows(QStringLiteral("asset-edit-banner")));
    EXPECT_FALSE(enabled(QStringLiteral("asset-cost")));
    EXPECT_TRUE(enabled(QStringLiteral("asset-name")));
    EXPECT_TRUE(shows(QStringLiteral("asset-after-save")));
    // The stored asset moves on after the form has read version 1, so the save below comes with a
    // stale version.
    assets_.touch(id);
    type(QStringLiteral("asset-name"), QStringLiteral("Cold display"));
    // The second press must be refused like the first. If the form took up the new version after a
    // refusal, pressing again would overwrite the other person's change unseen.
    for (std::size_t press = 1; press <= 2; ++press) {
        click(QStringLiteral("asset-save"));
        // Only PATCH requests are counted, because reading the asset uses the same path. Waiting
        // for the count also keeps the second round from accepting the failure text left by the
        // first.
        ASSERT_TRUE(waitUntil([this, id, press] {
            const std::vector<RecordedRequest> sent = accounting_.requestsTo("/fixed-assets/" + id);
            return static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [](const RecordedRequest& request) {
                       return request.method == "PATCH";
                   })) == press;
        }));
        ASSERT_TRUE(waitFor(QStringLiteral("submit-failure")));
        EXPECT_EQ(textOf(QStringLiteral("submit-failure")),
                  QStringLiteral("Someone changed this asset since it was shown. Check it and try again."));
        EXPECT_EQ(lastBody("/fixed-assets/" + id), (Json{{"version", 1}, {"name", "Cold display"}}));
    }
    EXPECT_EQ(previews(), 0u);
}

}  // namespace
}  // namespace tovera::test
