// The medical download under a downloading process killed at random moments:
// every part is the old version or the new one whole, never a mix.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>

#include "main_runtime/child_database_test.h"
#include "main_runtime/medical/versioned_medical_parts.h"
#include "support/killed_child.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

// Enough rows that each large part is staged over several writer turns.
constexpr int kRows = 1500;

class MedicalDownloadProcessTest : public ChildDatabaseTest {
protected:
    void SetUp() override {
        ChildDatabaseTest::SetUp();
        auto storage = open();
        SeededMainDatabase seed;
        runTask(storage->serialized([&seed](StorageTransaction& transaction) { seed.installInto(transaction); }));
        runTask(storage->close());
    }

    static std::vector<std::string> faults(MainStorage& storage, bool settled) {
        return runTask(storage.read(
            [settled](StorageTransaction& transaction) { return medicalCopyFaults(transaction.connection(), settled); }));
    }
    static std::map<std::string, std::string> versions(MainStorage& storage) {
        return runTask(storage.read([](StorageTransaction& transaction) { return MedicalStore(transaction).partVersions(); }));
    }

};

TEST_F(MedicalDownloadProcessTest, AKilledDownloadLeavesEachPartOldOrNewWhole) {
    constexpr int kills = 5;
    std::mt19937 random(testSeed());
    // Killed after asking for one of the seven parts, at once or a little later.
    std::uniform_int_distribution<int> progress(1, 7);
    std::uniform_int_distribution<int> pause(0, 60);
    ManualClock clock;
    int between = 0;
    int interrupted = 0;

    for (int round = 1; round <= kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string version = "v" + std::to_string(round);
        // Each version has its own row count, so a part counted under the wrong version shows.
        const int rows = kRows + 10 * round;
        const QList<QByteArray> lines =
            linesOfKilledChild(TOVERA_MEDICAL_DOWNLOAD_CHILD,
                               {file(), QString::fromStdString(version), QString::number(rows)}, key_, pause(random),
                               progress(random));
        EXPECT_FALSE(lines.contains("failed"));
        if (!lines.contains("done")) ++interrupted;

        auto storage = open();
        EXPECT_EQ(faults(*storage, false), std::vector<std::string>{});
        const std::map<std::string, std::string> kept = versions(*storage);
        const std::string previous = "v" + std::to_string(round - 1);
        for (const auto& [part, held] : kept) {
            EXPECT_TRUE(held == version || held == previous) << part << " at " << held;
        }
        const auto fresh = std::count_if(kept.begin(), kept.end(), [&](const auto& entry) { return entry.second == version; });
        if (fresh > 0 && fresh < 7) ++between;

        // The next refresh finishes the version and clears what the kill left staged.
        MedicalDownload download(*storage, versionedMedicalSource(version, {rows, rows / 4, rows}), clock);
        const MedicalRefreshResult result = runTask(download.refresh());
        EXPECT_TRUE(result.failed.empty());
        EXPECT_EQ(faults(*storage, true), std::vector<std::string>{});
        EXPECT_EQ(versions(*storage).size(), 7u);
        for (const auto& [part, held] : versions(*storage)) EXPECT_EQ(held, version) << part;
        runTask(storage->close());
    }
    std::cout << interrupted << " of " << kills << " kills interrupted a download, " << between
              << " between its parts" << std::endl;
}

}  // namespace
}  // namespace tovera::test
