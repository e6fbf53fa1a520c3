#include <QDir>
#include <QImage>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "local_cloud/local_cloud.h"
#include "local_cloud/local_cloud_check.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "support/temp_folder.h"
#include "support/window_driver.h"
#include "ui/preferences_fixture.h"

namespace tovera::test {
namespace {

class LocalCloudTest : public TempFolderTest {
protected:
    QString state() const { return path(QStringLiteral("state")); }
};

TEST_F(LocalCloudTest, ANewUserSignsInSellsOneScannedLineForCashAndFindsTheReceiptPicture) {
    // A state folder left by an earlier run is replaced.
    ASSERT_TRUE(QDir().mkpath(state() + QStringLiteral("/support/mains/left-over")));
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    EXPECT_FALSE(QDir(state() + QStringLiteral("/support/mains/left-over")).exists());
    const QString origin = QString::fromStdString(cloud->origin());
    EXPECT_TRUE(origin.startsWith(QStringLiteral("https://127.0.0.1:"))) << origin.toStdString();
    const QString console = cloud->consoleLines().join(QLatin1Char('\n'));
    for (const QString& shown : {origin, cloud->account().accountNumber, cloud->account().username,
                                 cloud->account().password, cloud->printerAddress(), QStringLiteral("06221234567891")}) {
        EXPECT_TRUE(console.contains(shown)) << shown.toStdString();
    }
    EXPECT_TRUE(cloud->printerAddress().startsWith(QStringLiteral("127.0.0.1:")));

    const std::optional<QString> failure = local::checkFirstSale(*cloud, [&](const QString& step) {
        for (const auto& [arabic, dark] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
            ASSERT_TRUE(useLook(cloud->preferences(), arabic, dark));
            // The page is made again in the new look.
            const QString key = step == QStringLiteral("main") ? QStringLiteral("main-open-printer") : QStringLiteral("counter-paid");
            ASSERT_TRUE(waitUntil([&] { return WindowDriver(&cloud->window()).shown(key); })) << key.toStdString();
            EXPECT_TRUE(saveScreenImage(&cloud->window(), QStringLiteral("local-cloud-") + step, QStringLiteral("wide")));
        }
        ASSERT_TRUE(useLook(cloud->preferences(), false, false));
    });
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    ASSERT_EQ(cloud->receipts().size(), 1);
    EXPECT_TRUE(waitUntil([&] { return cloud->discountRead(); })) << "the lot discount was not read after the setup";
    EXPECT_TRUE(cloud->receipts().front().startsWith(state() + QStringLiteral("/receipts/")));
    EXPECT_FALSE(QImage(cloud->receipts().front()).isNull());
    // Routine sync uploads the sale to the branch service, and the paid order's receipt says so by itself.
    WindowDriver window(&cloud->window());
    EXPECT_TRUE(waitUntil([&] {
        return window.shown(QStringLiteral("receipt-sync-applied")) || window.shown(QStringLiteral("receipt-sync-incorporated"));
    })) << "the receipt did not turn Synced";
    runTask(cloud->shutDown());
}

TEST_F(LocalCloudTest, AStartOnATakenPortIsRefusedInOneLine) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    try {
        local::LocalCloud::start({.stateFolder = state(), .port = taken.serverPort()});
        FAIL() << "the taken port was not refused";
    } catch (const local::LocalCloudRefused& refused) {
        EXPECT_EQ(std::string(refused.what()),
                  "tovera_local_cloud: port " + std::to_string(taken.serverPort()) + " on 127.0.0.1 is in use");
    }
}

}  // namespace
}  // namespace tovera::test
