// The write path under a writer process killed at random moments.

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "main_runtime/migrated_database.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/branch_writer.h"
#include "support/killed_child.h"
#include "support/test_seed.h"

namespace tovera {
namespace {

using test::runTask;

// Round 0 starts at request 1000000 and round 1 at 2000000, so the rounds share no request number
// as long as a writer gets through fewer than a million commands before it is killed.
constexpr std::int64_t kRequestsPerRound = 1000000;

class BranchWriterProcessTest : public test::MainStorageFixture {
protected:
    void SetUp() override {
        MainStorageFixture::SetUp();
        // Obtained before a child starts, since killedWriter passes it to each child along with
        // the path of the file.
        key_ = runTask(keys().obtain(file()));
    }

    // Starts a writer, kills it after `pause` ms and answers the requests it reported committed.
    std::vector<std::int64_t> killedWriter(std::int64_t firstRequest, int pause) {
        const QStringList arguments{file(), QString::fromStdString(scope().pharmacyId()),
                                    QString::fromStdString(scope().branchId()),
                                    QString::fromStdString(scope().terminalId()), QString::number(firstRequest)};
        std::vector<std::int64_t> reported;
        for (const QByteArray& line : test::linesOfKilledChild(TOVERA_BRANCH_WRITER_CHILD, arguments, key_, pause)) {
            // The prefix is 10 characters long, so "committed 1000003" leaves 1000003. Lines
            // without the prefix are skipped.
            if (line.startsWith("committed ")) reported.push_back(line.mid(10).toLongLong());
        }
        return reported;
    }

    std::string key_;
};

struct OutboxFacts {
    std::vector<std::string> sequences;  // in numeric order
    std::string lastSequence;
    std::int64_t evidence = 0;
    std::int64_t requests = 0;
};

TEST_F(BranchWriterProcessTest, KilledWritersLeaveAGapFreeOutboxAndEveryAcknowledgedCommandReplays) {
    constexpr int kills = 20;
    std::mt19937 random(test::testSeed());
    std::uniform_int_distribution<int> pause(0, 80);
    std::size_t acknowledged = 0;

    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::int64_t firstRequest = (round + 1) * kRequestsPerRound;
        const std::vector<std::int64_t> reported = killedWriter(firstRequest, pause(random));

        auto storage = openStorage();
        const OutboxFacts before = runTask(storage->read([](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            OutboxFacts facts;
            // Sorted as a number, because as text "10" would come before "2".
            auto rows = db.prepare("SELECT local_sequence FROM local_outbox ORDER BY CAST(local_sequence AS INTEGER)");
            while (rows.step()) facts.sequences.push_back(rows.text(0));
            // An absent value becomes an empty text, which equals no row count, so the comparison
            // below fails instead of passing by chance.
            facts.lastSequence = test::scalarOf(db, "SELECT last_sequence FROM main_metadata").value_or("");
            facts.evidence = test::countOf(db, "SELECT count(*) FROM local_documents WHERE kind='EVIDENCE'");
            facts.requests = test::countOf(db, "SELECT count(*) FROM local_requests");
            return facts;
        }));
        // The rows of all rounds add up in one file, so the numbers run from 1 across the kills.
        // With "1", "2", "2" the third row fails against "3".
        for (std::size_t n = 0; n < before.sequences.size(); ++n) {
            ASSERT_EQ(before.sequences[n], std::to_string(n + 1)) << "gap or duplicate";
        }
        EXPECT_EQ(before.lastSequence, std::to_string(before.sequences.size()));
        EXPECT_EQ(before.requests, static_cast<std::int64_t>(before.sequences.size()));
        // A whole command leaves three EVIDENCE documents, so 4 requests need 12. A kill that
        // saved only part of a command breaks the ratio.
        EXPECT_EQ(before.evidence, 3 * before.requests) << "a command is not whole";

        acknowledged += reported.size();
        for (std::int64_t request : reported) {
            // The intent is rebuilt from the request number alone and has to equal the one the
            // child committed, or the retry would end in a conflict.
            const MainCommitIntent intent = test::commandIntent("ORDER_APPROVAL", "2", request);
            // Read before the retry, so that a row the retry writes cannot hide a lost command.
            const auto stored = runTask(storage->recover(intent.actorKey, intent.requestId));
            ASSERT_TRUE(stored.has_value()) << "acknowledged request " << request << " is lost";
            BranchWriter writer(*storage);
            const StoredLocalResult retry = runTask(writer.commit(intent, test::evidenceBody()));
            EXPECT_EQ(retry.resultJson(), stored->resultJson());
            EXPECT_EQ(retry.envelope().wireBytes(), stored->envelope().wireBytes());
        }
        EXPECT_EQ(runTask(storage->outbox()).size(), before.sequences.size()) << "a retry wrote a new envelope";
        // Closed before the next round starts a child on the same file.
        runTask(storage->close());
    }
    // A single round may acknowledge nothing, as the pause can be 0 ms, but a total of zero would
    // mean that the replay loop never ran.
    EXPECT_GT(acknowledged, 0u) << "the writers were killed before any command";
    std::cout << acknowledged << " acknowledged commands replayed" << std::endl;
}

}  // namespace
}  // namespace tovera
