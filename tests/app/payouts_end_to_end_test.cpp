/*
 * Drives one draw, one dismissal and one short-shift payout through the real window and checks
 * each against what the fake service holds. The fakes belong to the fixture rather than the app,
 * so their payouts outlive stopApp and startApp, and the second start has to learn from them what
 * became of the draw. The test waits for the window to show a result before it reads the service,
 * because the answers arrive through the event loop.
 */
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "app/human_window_fixture.h"
#include "support/event_loop_wait.h"
#include "support/fake_human_service.h"
#include "support/fake_payout_service.h"
#include "support/screen_images.h"

namespace tovera::test {
namespace {

// The whole app in its real window: the owner draws a payout whose answer is
// lost, the app starts again and settles it, then dismisses a difference and
// records a cash-short shift.
class PayoutsEndToEndTest : public HumanWindowTest {
protected:
    // An ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the
    // test as well. It returns once the amount field shows and the branch control is enabled, so a
    // caller can start typing.
    void openPayouts() {
        ASSERT_NO_FATAL_FAILURE(click("mode-human"));
        signIn("owner", FakeHumanService::kOwnerPassword);
        ASSERT_TRUE(waitUntil([this] { return shown("human-nav-payouts"); }));
        ASSERT_NO_FATAL_FAILURE(click("human-nav-payouts"));
        ASSERT_TRUE(waitUntil([this] { return shown("payout-amount") && visible("payout-branch")->isEnabled(); }));
    }
    // Clicks once the control is there and enabled.
    void press(const QString& key) {
        ASSERT_TRUE(waitUntil([&] { return shown(key) && visible(key)->isEnabled(); })) << key.toStdString();
        click(key);
    }
    // Reads the recorded requests in order, those with a lost answer included, so a draw sent
    // again would show up as a second id.
    std::vector<std::string> drawIds() const {
        std::vector<std::string> ids;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.method == "POST" && request.path().ends_with("/management-payouts")) {
                ids.push_back(Json::parse(request.body).at("request_id"));
            }
        }
        return ids;
    }

    // Order matters: payouts_ is built on service_, and branch_ reads its first branch, so
    // service_ must be declared before both.
    FakeHumanService service_{cloud_};
    FakePayoutService payouts_{cloud_, service_};
    std::string branch_ = service_.branches().front().id;
};

TEST_F(PayoutsEndToEndTest, ADrawWhoseAnswerWasLostIsSettledOnceAfterARestart) {
    const std::string difference = payouts_.addDifference(branch_, "250.00", "200.00", "50.00");
    const std::string shift = payouts_.addShortShift(branch_, "1000.00", "960.00");
    ASSERT_NO_FATAL_FAILURE(openPayouts());
    typeInto("payout-amount", "150");
    typeInto("payout-reason", "Supplier on the door");
    payouts_.loseNextAnswer("draw");
    press("payout-draw");
    press("payout-confirm-draw");
    ASSERT_TRUE(waitUntil([this] { return shown("payouts-problem"); }));
    EXPECT_TRUE(showsText(QStringLiteral("Tovera cannot be reached. Check the internet and try again; pressing again "
                                         "never draws twice.")));
    // An ASSERT, because front() on an empty list below would be undefined.
    ASSERT_EQ(payouts_.payouts().size(), 1u) << "applied, its answer lost";
    const std::string drawn = payouts_.payouts().front().at("id");

    stopApp();
    startApp();
    ASSERT_NO_FATAL_FAILURE(openPayouts());
    const QString card = QStringLiteral("payout-") + QString::fromStdString(drawn);
    ASSERT_TRUE(waitUntil([&] { return shown(card); }));
    EXPECT_EQ(payouts_.payouts().size(), 1u) << "one payout on the service";
    // drawn is the payout's id and drawIds holds request ids: the two match because the draw's
    // request id becomes the payout's id.
    EXPECT_EQ(drawIds(), std::vector<std::string>{drawn}) << "found in the list, never sent again";
    EXPECT_EQ(visible<QLineEdit>("payout-amount")->text(), QString()) << "nothing left in doubt";
    EXPECT_TRUE(saveScreenImage(window_.get(), "payouts-e2e", "settled"));

    press(QStringLiteral("payout-dismiss-") + QString::fromStdString(difference));
    press("payout-dismiss-confirm-yes");
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("payout-difference-") + QString::fromStdString(difference)); }));
    EXPECT_EQ(payouts_.dismissed(), std::vector<std::string>{difference});

    press(QStringLiteral("payout-record-") + QString::fromStdString(shift));
    ASSERT_TRUE(waitUntil([this] { return shown("short-payout-amount"); }));
    // The form proposes what the shift is short: 1000.00 less 960.00 is 40.00.
    EXPECT_EQ(visible<QLineEdit>("short-payout-amount")->text(), QStringLiteral("40.00"));
    typeInto("short-payout-reason", "Counted short at closing");
    press("short-payout-save");
    ASSERT_TRUE(waitUntil([this] { return shown("payouts-short-recorded"); }));
    EXPECT_TRUE(showsText(QStringLiteral("EGP 40.00 recorded as a payout of the closing shift on 1 May 2024.")));
    EXPECT_EQ(payouts_.remaining(shift), "0.00");
    EXPECT_FALSE(shown("payout-checks")) << "nothing left to check";
    ASSERT_EQ(payouts_.payouts().size(), 2u);
    EXPECT_EQ(payouts_.payouts().back().at("shift_id"), shift);
    EXPECT_TRUE(saveScreenImage(window_.get(), "payouts-e2e", "recorded"));
}

}  // namespace
}  // namespace tovera::test
