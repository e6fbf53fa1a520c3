// Checkpoint staging under a Main process killed at random moments.

#include <gtest/gtest.h>

#include <QProcess>

#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>

#include "main_runtime/full_sync/checkpoint_downloader.h"
#include "main_runtime/full_sync/checkpoint_store.h"
#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/loyalty/checkpoint_snapshots.h"
#include "main_runtime/main_login_sample.h"
#include "main_runtime/storage/main_storage_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/fake_cloud.h"
#include "support/manual_transport_clock.h"
#include "support/test_seed.h"
#include "transport/main_cloud_client.h"

namespace tovera::test {
namespace {

class CheckpointStagingProcessTest : public MainStorageFixture {
protected:
    // The key is obtained before any child starts, since each child receives it through its
    // environment.
    void SetUp() override {
        MainStorageFixture::SetUp();
        key_ = runTask(keys().obtain(file()));
    }

    // Starts a child staging checkpoint n and kills it once it has been served `served` pages.
    void killedStaging(std::int64_t checkpoint, int served) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TOVERA_TEST_DATABASE_KEY", QString::fromStdString(key_));
        child.setProcessEnvironment(environment);
        child.start(TOVERA_CHECKPOINT_STAGING_CHILD,
                    {file(), QString::fromStdString(scope().pharmacyId()), QString::fromStdString(scope().branchId()),
                     QString::fromStdString(scope().terminalId()), QString::number(checkpoint)});
        ASSERT_TRUE(child.waitForStarted());
        // With `served` 0 the child is killed right after "open". With 3 it is killed after "open"
        // and three served lines.
        int seen = -1;  // "open" comes first
        bool ended = false;
        while (seen < served && !ended) {
            while (!child.canReadLine() && child.state() == QProcess::Running) child.waitForReadyRead(30000);
            // Nothing to read after the wait means that the child has ended or stayed silent, so
            // the loop stops instead of waiting for more lines.
            if (!child.canReadLine()) break;
            const QByteArray line = child.readLine().trimmed();
            // The child reports a page before its cloud hands the answer over, so the last page
            // counted here may not be stored when the kill comes.
            if (line == "open" || line.startsWith("served ")) ++seen;
            ended = line == "staged";
        }
        child.kill();
        // Waits until the process is gone, because the caller opens the same database file next.
        ASSERT_TRUE(child.waitForFinished());
    }

    std::string key_;
};

TEST_F(CheckpointStagingProcessTest, AKilledStagingKeepsWholePagesAndResumesWithoutFetchingThemAgain) {
    constexpr int kills = 8;
    std::mt19937 random(testSeed());
    std::size_t keptAtKill = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Every round stages another checkpoint into the same file, so pages kept from earlier
        // rounds cannot pass for pages of this one.
        const CheckpointContext context = stagingContext(scope(), round + 1);
        const CheckpointPages pages = stagingCheckpoint(context, kKilledStagingOrders);
        // Both ends are included: a kill may come before the first page or after the last one was
        // served.
        std::uniform_int_distribution<int> moment(0, static_cast<int>(pages.pageCount()));
        killedStaging(round + 1, moment(random));

        auto storage = openStorage();
        CheckpointStore store(*storage, stagingSchemas(), installCheckpointSnapshots);
        // Empty if the kill came before the request was kept. If it is there, it must be the
        // complete request.
        const auto retained = runTask(store.retainedRequest(context.checkpointId()));
        if (retained) {
            EXPECT_EQ(WireJson::javascript(retained->toJson()), WireJson::javascript(context.toJson()));
        }
        const std::map<int, std::string> kept = stagedPageTexts(*storage, context.checkpointId());
        for (const auto& [number, text] : kept) {
            EXPECT_EQ(text, pages.pageText(static_cast<std::size_t>(number))) << "page " << number << " is not whole";
        }
        keptAtKill += kept.size();

        // A new cloud for the resumed staging, so the requests it records are only those made
        // after the kill.
        FakeCloud cloud;
        cloud.answer(pages.captureAnswer());
        cloud.handleWith(pages.pageAnswerer());
        MainCloudClient client(cloud.origin(),
                               CloudTransport::Settings{std::make_shared<ManualTransportClock>(), cloud.clientTls()});
        CheckpointDownloader downloader(store, client, activeMainLogin(scope()));
        runTask(downloader.captureAndStage(context, false));

        const std::vector<int> fetched = requestedPages(cloud);
        std::set<int> missing;
        for (int number = 0; number < static_cast<int>(pages.pageCount()); ++number) {
            if (!kept.contains(number)) missing.insert(number);
        }
        // The sizes reveal a page asked for twice, which the sets below would hide. With five
        // pages, of which 0 and 1 were kept, exactly 2, 3 and 4 may be fetched, once each.
        EXPECT_EQ(fetched.size(), missing.size()) << "a page fetched again";
        EXPECT_EQ(std::set<int>(fetched.begin(), fetched.end()), missing);
        EXPECT_EQ(stagedPageTexts(*storage, context.checkpointId()).size(), pages.pageCount());
        runTask(storage->close());
    }
    // Only reported, since how many pages survive depends on when each kill struck.
    std::cout << keptAtKill << " pages kept across the kills" << std::endl;
}

}  // namespace
}  // namespace tovera::test
