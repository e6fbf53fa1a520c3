// Feed application under a process killed at random moments.

#include <gtest/gtest.h>

#include <QProcess>

#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "main_runtime/child_database_test.h"
#include "main_runtime/migrated_database.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/sync/feed_samples.h"
#include "main_runtime/write/main_clock.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"
#include "support/test_seed.h"

namespace tovera {
namespace {

using test::runTask;

// Twenty pages of 100. Being a multiple of 100, it lets the finishing loop ask for full pages and
// still end exactly here.
constexpr std::int64_t kLastRevision = 2000;

// The counts are read in one transaction, so they describe one state of the file. With whole pages
// applied from revision 1 on, all four numbers are equal.
struct FeedFacts {
    std::int64_t applied = 0;
    std::int64_t records = 0;
    std::int64_t highestRecord = 0;
    std::int64_t prices = 0;
};

// Child and test use the same database file in turn: the child has ended before killedApplier
// returns, and the test opens its storage after that.
class FeedApplierProcessTest : public test::ChildDatabaseTest {
protected:
    // Starts an applier, kills it once it has reported `pages` committed pages
    // (or finished) and answers the revisions it reported.
    std::vector<std::int64_t> killedApplier(int pages) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TOVERA_TEST_DATABASE_KEY", QString::fromStdString(key_));
        child.setProcessEnvironment(environment);
        child.start(TOVERA_FEED_APPLIER_CHILD, {file(), QString::number(kLastRevision)});
        EXPECT_TRUE(child.waitForStarted());
        std::vector<std::int64_t> reported;
        // With zero pages asked for, the loop still waits for "open", so the kill falls after the
        // file was opened and not during start-up.
        for (bool open = false; reported.size() < static_cast<std::size_t>(pages) || !open;) {
            while (!child.canReadLine()) {
                // A line or the child's end, however long a loaded machine takes.
                if (!child.waitForReadyRead(-1)) break;
            }
            // No full line after the wait means that the child has ended.
            if (!child.canReadLine()) break;
            const QByteArray line = child.readLine().trimmed();
            if (line == "open") open = true;
            if (line.startsWith("applied ")) reported.push_back(line.mid(8).toLongLong());
            if (line == "done") break;
        }
        // The child does not wait for its lines to be read, so the kill can land anywhere in a
        // later page.
        child.kill();
        EXPECT_TRUE(child.waitForFinished());
        // Pages committed between the last line read and the kill may have been reported too.
        // Leaving them out would weaken the check for lost pages.
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("applied ")) reported.push_back(line.mid(8).toLongLong());
        }
        return reported;
    }

    static FeedFacts factsOf(MainStorage& storage) {
        return runTask(storage.read([](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            // A missing state row reads as -1, which fails the whole-page check because -1 % 100
            // is -1. The cast makes the maximum numeric; as text, "900" would rank above "1000".
            return FeedFacts{
                std::stoll(test::scalarOf(db, "SELECT applied_revision FROM local_sync_state").value_or("-1")),
                test::countOf(db, "SELECT count(*) FROM local_feed_records"),
                test::countOf(db, "SELECT coalesce(max(CAST(branch_revision AS INTEGER)),0) FROM local_feed_records"),
                test::countOf(db, "SELECT count(*) FROM local_documents WHERE kind='LOT_PRICE_CHANGE'")};
        }));
    }

    // The pages from `from` up to `applied` again, through owners that count what they are asked to apply.
    static int replayedChanges(MainStorage& storage, std::int64_t from, std::int64_t applied) {
        // Shared, because the applier may hold copies of the owner and each copy has to add to the
        // same count.
        auto calls = std::make_shared<int>(0);
        FeedOwner counting = [calls](const BranchChange&, const FeedTransaction&) { ++*calls; };
        const FeedApplier replay(storage, FeedOwners({{"LOT_PRICE_CHANGE/1", counting}}));
        // Starting at 300 with 500 applied replays the pages after 300 and after 400. The count
        // stays 0 if the applier finds each of those changes recorded.
        for (std::int64_t since = from; since < applied; since += 100) {
            runTask(replay.apply(test::lotPricePage(since, std::min<std::int64_t>(100, applied - since))));
        }
        return *calls;
    }

};

TEST_F(FeedApplierProcessTest, KilledAppliersLeaveWholePagesAndNoChangeIsAppliedTwice) {
    // The seed fixes how many pages each round waits for; where inside a page the kill lands still
    // depends on timing. The file is kept between rounds, so progress adds up.
    std::mt19937 random(test::testSeed());
    std::uniform_int_distribution<int> pages(0, 3);
    std::int64_t committedPages = 0;
    std::int64_t before = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<std::int64_t> reported = killedApplier(pages(random));
        committedPages += static_cast<std::int64_t>(reported.size());

        auto storage = open();
        const FeedFacts facts = factsOf(*storage);
        EXPECT_EQ(facts.applied % 100, 0) << "the cursor stands between whole pages";
        EXPECT_EQ(facts.records, facts.applied);
        EXPECT_EQ(facts.highestRecord, facts.applied) << "the cursor never passes an uncommitted page";
        EXPECT_EQ(facts.prices, facts.applied) << "every recorded change wrote its document, nothing more";
        // The child prints a revision after its page has committed, so the cursor can be ahead of
        // the reports but not behind them.
        for (std::int64_t revision : reported) EXPECT_LE(revision, facts.applied) << "a committed page was lost";
        // Since the page that was under way at the kill before.
        EXPECT_EQ(replayedChanges(*storage, std::max<std::int64_t>(0, before - 100), facts.applied), 0)
            << "a recorded change was applied again";
        before = facts.applied;
        // Closed before the next round starts another child on the same file.
        runTask(storage->close());
    }
    // Guards against a run in which the checks above held merely because nothing was ever applied.
    EXPECT_GT(committedPages, 0) << "the appliers were killed before any page";

    // What the killed appliers left is finished by one that runs to the end.
    auto storage = open();
    const SystemMainClock clock;
    const test::MainFeedServices services(*storage, clock);
    const FeedApplier applier(*storage, services.owners());
    // Continues from the stored cursor, which the rounds showed to be a multiple of 100. If a
    // child already reached the end, the loop does nothing.
    for (std::int64_t since = factsOf(*storage).applied; since < kLastRevision; since += 100) {
        runTask(applier.apply(test::lotPricePage(since, 100)));
    }
    const FeedFacts done = factsOf(*storage);
    EXPECT_EQ(done.records, kLastRevision);
    EXPECT_EQ(done.prices, kLastRevision);
    runTask(storage->close());
    std::cout << committedPages << " pages committed by killed appliers" << std::endl;
}

}  // namespace
}  // namespace tovera
