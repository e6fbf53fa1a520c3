// A count command application in a Main process that dies inside its write.
#include <gtest/gtest.h>

#include <QProcess>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/counts/count_fixtures.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/write_path_fixture.h"
#include "support/event_loop_wait.h"

namespace tovera::test {
namespace {

const std::string kCount = testUuid(699001);
const std::string kCommand = testUuid(699002);

class CountCommandProcessTest : public WritePathTest {
protected:
    // The approved count's Full Sync is running; the file is closed for the child.
    void SetUp() override {
        WritePathTest::SetUp();
        exec("INSERT INTO local_business_gates VALUES('LEASE','" + testUuid(901) + "')");
        runningFullSync(testUuid(900), testUuid(901));
        exec("INSERT INTO local_business_gates VALUES('COUNT','" + kCount + "')");
        // The child opens the same file, so this process gives up its connection first. The gates
        // and the running sync written above stay in the file for the child to find.
        runTask(storage_->close());
        storage_.reset();
    }

    // Everything the application writes, "<outbox> <requests> <effects> <items> <documents>".
    std::string written() {
        // Reads through storage_, so it can be called only after the file has been opened again.
        return std::to_string(count("SELECT count(*) FROM local_outbox")) + " " +
               std::to_string(count("SELECT count(*) FROM local_requests")) + " " +
               std::to_string(count("SELECT count(*) FROM local_effects")) + " " +
               std::to_string(count("SELECT count(*) FROM local_initialization_items")) + " " +
               std::to_string(count("SELECT count(*) FROM local_documents"));
    }
};

TEST_F(CountCommandProcessTest, AnApplicationDyingInsideItsWriteLeavesNoneOfItAndThenAppliesWhole) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child starts with an empty key store in its own memory and can't read this one, so the
    // key travels in its environment.
    environment.insert("TOVERA_TEST_DATABASE_KEY", QString::fromStdString(runTask(keys().read(file())).value()));
    child.setProcessEnvironment(environment);
    child.start(TOVERA_COUNT_COMMAND_CHILD, {file(), QString::fromStdString(kCount), QString::fromStdString(kCommand)});
    ASSERT_TRUE(child.waitForStarted());
    EXPECT_TRUE(waitUntil([&child] { return child.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    // 137 is the status the child gives itself inside the trigger. Together with the lone "open"
    // it shows that the death came during the write, not before it or after "applied".
    EXPECT_EQ(child.exitCode(), 137);
    EXPECT_EQ(child.readAllStandardOutput().trimmed(), "open");

    storage_ = openStorage();
    // The first item had been inserted when the child died, so the zero for items shows a rollback
    // and not merely a write that never began.
    EXPECT_EQ(written(), "0 0 0 0 0");
    const SetMainClock clock("2025-03-01T10:00:00Z");
    // Uses the same ids as the child, so nothing of the dead attempt may count as an earlier
    // application.
    EXPECT_TRUE(applyApprovedInitialCount(*storage_, clock, kCount, kCommand, 2));
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM local_effects"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM local_initialization_items"), 2);
}

}  // namespace
}  // namespace tovera::test
