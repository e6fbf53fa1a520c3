// The call-centre worker under a deciding process killed at random moments and
// between a commit and its decision document: after each restart every request
// is decided once, and the next pass writes the missing document.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>
#include <set>

#include "main_runtime/call_center/call_center_requests.h"
#include "main_runtime/call_center/call_center_session.h"
#include "main_runtime/call_center/order_journal.h"
#include "main_runtime/child_database_test.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/seeded_orders.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "support/killed_child.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

// Distance between the first request numbers of two rounds: round 0 starts at 1000000 and round 1
// at 2000000, so the children of different rounds decide different requests.
constexpr unsigned long long kRequestsPerRound = 1000000;
const std::string kSession = countedId(0x3, 77);
// Enough stock for every request the children can approve.
const std::string kDeepLot = countedId(9, 4);

// What one reopened database holds of its call-centre decisions.
struct DecisionFacts {
    // Request ids that have an intent document, whether or not a decision followed. The checks
    // below take this set as the list of requests that must be decided.
    std::set<std::string> journalled;
    // Committed decisions by request id, each with its operation id.
    std::map<std::string, std::vector<std::string>> committed;
    // Decision documents by request id: the operation they name.
    std::map<std::string, std::string> documented;
};

// Collects all three views from one transaction, so they describe the same state of the database.
// Commits are read from the outbox and documents from the journal, which is what makes a commit
// without its document visible.
DecisionFacts decisionFactsOf(const StorageTransaction& transaction) {
    SqliteConnection& db = transaction.connection();
    DecisionFacts facts;
    for (const OperationEnvelope& envelope : transaction.outbox()) {
        const std::string& type = envelope.operation().operationType();
        const Json payload = envelope.payload();
        // An approval without a request id did not come from a call-centre request and is left
        // out. The two operation types name the request under different keys, and both ids are
        // lower-cased because they are later matched with document ids as plain strings.
        if (type == "ORDER_APPROVAL" && payload.contains("call_center_request_id")) {
            facts.committed[lowerAscii(stringField(payload, "call_center_request_id"))].push_back(envelope.id());
        } else if (type == "CALL_CENTER_ORDER_REJECTION") {
            facts.committed[lowerAscii(stringField(payload, "request_id"))].push_back(envelope.id());
        }
    }
    // Intents and decisions are both stored under the request id, so the document id alone links
    // them to the committed operations.
    const LocalDocuments documents(db);
    for (const LocalDocument& intent : documents.newestFirst(CallCenterOrderJournal::kIntent)) {
        facts.journalled.insert(intent.id);
    }
    for (const LocalDocument& decision : documents.newestFirst(CallCenterOrderJournal::kDecision)) {
        facts.documented[decision.id] = stringField(syncObject(decision.rawJson), "operation_id");
    }
    return facts;
}

class CallCenterProcessTest : public ChildDatabaseTest {
protected:
    // Prepares the database that the children open: the seed, the deep lot and the lease for
    // kSession are written in one serialized job. Every child and every recovery pass then runs as
    // that same session.
    void SetUp() override {
        ChildDatabaseTest::SetUp();
        auto storage = open();
        SeededMainDatabase seed;
        seed.with("inventory.inventory_lots",
                  SeededMainDatabase::lot(kDeepLot, kCentralStock, "2027-12-31", "10000000.000000"));
        runTask(storage->serialized([&seed](StorageTransaction& transaction) {
            transaction.connection().exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1");
            seed.installInto(transaction);
            holdLease(transaction.connection(), kSession);
        }));
        // Closed before a test starts its child, so this process keeps no storage open on the file
        // while the child decides.
        runTask(storage->close());
    }

    // The lines of a child deciding from request `first` on, killed `pause` ms after its `progress`th line.
    QList<QByteArray> killedChild(unsigned long long first, int progress, int pause, bool hold = false) {
        // The order follows the child's own argument positions: file, session, first request
        // number, then the optional "hold".
        QStringList arguments{file(), QString::fromStdString(kSession), QString::number(first)};
        if (hold) arguments << "hold";
        return linesOfKilledChild(TOVERA_CALL_CENTER_CHILD, arguments, key_, pause, progress);
    }

    // One pass of this session's worker after the restart, the service listing nothing new.
    CallCenterOrderPass recoverOn(MainStorage& storage, unsigned long long round) {
        int wakes = 0;
        // The ids issued here start far above those of the children. A child starting at request
        // 5000000 counts from 500000000, while this base is 1099511627776 plus a million for each
        // round, so a recovery pass does not reuse an id a killed child has stored. The empty
        // listing means that whatever the pass decides comes from the journal.
        SessionCallCenter desk(storage, kSession, (1ULL << 40) + round * kRequestsPerRound, [] {
            return std::vector<CallCenterOrderView>{};
        }, [&wakes] { ++wakes; });
        return runTask(desk.worker().recover());
    }

    // Every journalled request has one committed decision and the document naming it.
    static void expectDecidedOnce(const DecisionFacts& facts) {
        for (const std::string& request : facts.journalled) {
            SCOPED_TRACE(request);
            const auto committed = facts.committed.find(request);
            // A fatal assertion leaves only this helper, so the calling test goes on with its next
            // statement.
            ASSERT_NE(committed, facts.committed.end());
            ASSERT_EQ(committed->second.size(), 1u) << "a second decision";
            const auto documented = facts.documented.find(request);
            ASSERT_NE(documented, facts.documented.end());
            EXPECT_EQ(documented->second, committed->second.front());
        }
        // The loop looks only at journalled requests. Equal sizes also rule out a committed
        // decision whose request has no intent.
        EXPECT_EQ(facts.committed.size(), facts.journalled.size());
    }
};

// Stops the child between the commit and the decision document, then checks that the next pass
// completes that decision instead of making another, and that the pass after it has nothing left
// to do.
TEST_F(CallCenterProcessTest, ADecisionCommittedWhenItsProcessDiedGetsItsDocumentOnceFromTheNextPass) {
    const QList<QByteArray> lines = killedChild(1, 1, 0, true);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), "committed");
    const std::string request = countedId(0xc, 1);

    auto storage = open();
    const DecisionFacts killed = runTask(storage->read(decisionFactsOf));
    // These checks confirm the state the test depends on: exactly one committed operation and no
    // decision document yet.
    ASSERT_EQ(killed.committed.size(), 1u);
    EXPECT_EQ(killed.committed.at(request).size(), 1u);
    EXPECT_TRUE(killed.documented.empty());

    const CallCenterOrderPass recovered = recoverOn(*storage, 0);
    ASSERT_EQ(recovered.decided.size(), 1u);
    // The recovered decision must carry the operation id read before the pass, which shows that
    // the committed operation was taken up again and not replaced.
    EXPECT_EQ(recovered.decided.at(request).envelope().id(), killed.committed.at(request).front());
    expectDecidedOnce(runTask(storage->read(decisionFactsOf)));

    // Passing round 1 gives this second pass a different id range from the first one.
    EXPECT_TRUE(recoverOn(*storage, 1).decided.empty());
    expectDecidedOnce(runTask(storage->read(decisionFactsOf)));
    runTask(storage->close());
}

// Runs five rounds on one growing database. Each round kills a child, inspects what it left, runs
// a recovery pass and checks every request stored so far, including those of earlier rounds.
TEST_F(CallCenterProcessTest, AWorkerKilledAtRandomDecidesEachRequestOnceAfterItsRestart) {
    constexpr int kills = 5;
    std::mt19937 random(testSeed());
    // Varying both the number of lines awaited and the delay in milliseconds moves the kill to
    // different points of a decision.
    std::uniform_int_distribution<int> progress(1, 2);
    std::uniform_int_distribution<int> pause(0, 150);
    int withoutDocument = 0;
    std::size_t decided = 0;

    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const unsigned long long first = (round + 1) * kRequestsPerRound;
        std::set<std::string> reported;
        for (const QByteArray& line : killedChild(first, progress(random), pause(random))) {
            // The prefix "decided " is eight characters long, so the rest of the line is the
            // request number. "decided 1000000" becomes countedId(0xc, 1000000), the id
            // numberedRequest gives that request.
            if (line.startsWith("decided ")) reported.insert(countedId(0xc, line.mid(8).toULongLong()));
            EXPECT_FALSE(line.startsWith("undecided")) << line.toStdString();
        }

        auto storage = open();
        const DecisionFacts killed = runTask(storage->read(decisionFactsOf));
        // The child prints the line only after its pass has returned, so the document of a
        // reported request must already be on disk.
        for (const std::string& request : reported) EXPECT_TRUE(killed.documented.contains(request)) << request;
        for (const auto& [request, operations] : killed.committed) {
            EXPECT_EQ(operations.size(), 1u) << request;
            // A commit without its document is an accepted outcome of the kill. It is only counted
            // for the summary, and the recovery pass below has to repair it.
            if (!killed.documented.contains(request)) ++withoutDocument;
        }

        const CallCenterOrderPass recovered = recoverOn(*storage, round);
        EXPECT_TRUE(recovered.failures.empty());
        const DecisionFacts facts = runTask(storage->read(decisionFactsOf));
        expectDecidedOnce(facts);
        // Assigned and not added up, because the database keeps the earlier rounds and the set
        // already holds the running total.
        decided = facts.journalled.size();
        runTask(storage->close());
    }
    std::cout << decided << " requests decided once, " << withoutDocument
              << " found committed without their document" << std::endl;
}

}  // namespace
}  // namespace tovera::test
