// The near-expiry reminder of a Main that installed its pharmacy: the chip on
// its pages leads to the write-offs page, which lists the lots and marks them
// shown, after which the chip is gone while the page still lists them.
#include <gtest/gtest.h>

#include "app/main_sale_window_fixture.h"
#include "features/write_offs/main_write_off_screen.h"
#include "main_runtime/waste/near_expiry_watch.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "ui/controls/tv_table.h"

namespace tovera::test {
namespace {

using MainWriteOffsEndToEndTest = MainFirstSaleEndToEndTest;

TEST_F(MainWriteOffsEndToEndTest, TheNearExpiryChipLeadsToTheWriteOffsWhichMarkTheLotsShown) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    NearExpiryWatch& watch = NearExpiryWatch::of(*main().runtime());
    // The frame read before the pharmacy was installed; the next read of its own comes after 300 s.
    runTask(watch.refresh(true));
    ASSERT_FALSE(watch.fresh().empty()) << "the shelf has lots within two months";
    app_->router().go(QStringLiteral("/main/orders"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-near-expiry-notice")); }));
    EXPECT_TRUE(shown(QStringLiteral("main-open-write-offs-count")));
    click(QStringLiteral("main-near-expiry-notice"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("near-expiry-table")) && watch.fresh().empty(); }))
        << "the page lists the lots and marks them shown";
    const std::size_t lots = watch.lots().size();
    ASSERT_GT(lots, 0u) << "the shelf has lots within two months";
    EXPECT_TRUE(shown(QStringLiteral("near-expiry-") + QString::number(lots - 1)));
    EXPECT_TRUE(shown(QStringLiteral("write-offs-empty"))) << "no directive yet";
    EXPECT_FALSE(shown(QStringLiteral("main-near-expiry-notice")));
    EXPECT_TRUE(saveScreenImage(app_->window(), QStringLiteral("write-offs-installed-pharmacy")));

    app_->router().go(QStringLiteral("/main/orders"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-open-orders")); }));
    EXPECT_FALSE(shown(QStringLiteral("main-near-expiry-notice"))) << "marked shown";
    EXPECT_FALSE(shown(QStringLiteral("main-open-write-offs-count")));
    EXPECT_EQ(watch.lots().size(), lots);
}

}  // namespace
}  // namespace tovera::test
