// Receiving under a process killed at random moments: each receipt is there
// whole or not at all, the outbox has no gap, and a retry of every request
// commits it under the operation id frozen before the kill.

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <set>

#include "main_runtime/child_database_test.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/receiving/receipt_commands.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "support/killed_child.h"
#include "support/run_task.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

using namespace receipt_commands;

// Spaces the rounds apart on the one database they share: round 0 hands the child 100000 as its
// first number and round 5 hands it 600000.
constexpr unsigned kReceiptsPerRound = 100000;

// One frozen receipt request: its receipt number, operation and whether its command committed.
struct Intent {
    std::string number;
    std::string operationId;
    // Set from the outbox holding the operation id, whatever the child reported; an intent frozen
    // just before the kill is false here.
    bool committed;
};

// What one reopened database holds of its receipts, or why it is not whole.
struct ReceivingFacts {
    std::vector<Intent> intents;
    std::set<std::string> numbers;  // of the committed receipts
    std::vector<std::string> faults;
};

// The SQL has to be a count(*) with a single placeholder. Such a query yields one row even when
// nothing matches, so the result of step() is not looked at.
std::int64_t countOf(SqliteConnection& db, const std::string& sql, const std::string& value) {
    auto statement = db.prepare(sql);
    statement.bindText(1, value);
    statement.step();
    return statement.int64(0);
}

// Every receipt command with its document, lots, effects and stored result;
// no lot or effect without its command; a gapless outbox.
ReceivingFacts receivingFactsOf(const StorageTransaction& transaction) {
    SqliteConnection& db = transaction.connection();
    ReceivingFacts facts;
    std::set<std::string> operations;
    std::int64_t expected = 0;
    for (const OperationEnvelope& envelope : transaction.outbox()) {
        // The increment sits inside the comparison, so sequences must run 1, 2, 3 in the order
        // outbox() gives them. The count does not catch up after a gap: 1, 2, 4, 5 is compared
        // with 1, 2, 3, 4 and gives two faults.
        if (envelope.localSequence().value() != ++expected) facts.faults.push_back("gap before " + envelope.id());
        // Recorded before the checks below, so a receipt without its document does not also turn
        // its effects and lots into orphans further down.
        operations.insert(envelope.id());
        const bool purchase = envelope.operation().operationType() == "PURCHASE_RECEIPT";
        const Json payload = envelope.payload();
        const Json& receipt = payload.at("receipt");
        const auto document = LocalDocuments(db).one(purchase ? "MAIN_LOCAL_RECEIPT" : "MAIN_LOCAL_TRANSFER_RECEIPT",
                                                     receipt.at("id").get<std::string>());
        // A document kept under the right receipt id but written by another operation counts as
        // missing too.
        if (!document || syncObject(*document).at("operation_id") != envelope.id()) {
            facts.faults.push_back("receipt without its document " + envelope.id());
            // The ids of lots and movements come from the document, so nothing more can be checked
            // without it. The receipt number stays out of facts.numbers as well.
            continue;
        }
        const Json kept = syncObject(*document);
        for (const Json& lot : kept.at("lot_ids")) {
            if (countOf(db, "SELECT count(*) FROM local_receipt_metadata WHERE kind='inventory.inventory_lots' AND id=?",
                        lot.get<std::string>()) != 1) {
                facts.faults.push_back("receipt without its lot " + envelope.id());
            }
        }
        for (const Json& movement : kept.at(purchase ? "movement_ids" : "destination_in_movement_ids")) {
            // countOf binds one value, so the operation id goes into the text. The effect must
            // belong to this very operation, while the lot above is matched by its id alone.
            if (countOf(db, "SELECT count(*) FROM local_effects WHERE effect_id=? AND operation_id='" + envelope.id() + "'",
                        movement.get<std::string>()) != 1) {
                facts.faults.push_back("receipt without its effect " + envelope.id());
            }
        }
        if (countOf(db, "SELECT count(*) FROM local_requests WHERE operation_id=?", envelope.id()) != 1) {
            facts.faults.push_back("receipt without its result " + envelope.id());
        }
        facts.numbers.insert(receipt.at("receipt_number").get<std::string>());
    }
    // The opposite direction, from stored rows back to commands. It needs the complete operations
    // set, so it can only follow the outbox loop.
    auto effects = db.prepare("SELECT operation_id FROM local_effects");
    while (effects.step()) {
        if (!operations.contains(effects.text(0))) facts.faults.push_back("effect without its receipt " + effects.text(0));
    }
    auto lots = db.prepare("SELECT operation_id FROM local_receipt_metadata WHERE kind='inventory.inventory_lots'");
    while (lots.step()) {
        if (!operations.contains(lots.text(0))) facts.faults.push_back("lot without its receipt " + lots.text(0));
    }
    auto intents = db.prepare("SELECT raw_payload,operation_id FROM local_receipt_intents");
    while (intents.step()) {
        const std::string number = syncObject(intents.text(0)).at("receipt").at("receipt_number").get<std::string>();
        facts.intents.push_back({number, intents.text(1), operations.contains(intents.text(1))});
    }
    return facts;
}

class ReceiptProcessTest : public ChildDatabaseTest {
protected:
    void SetUp() override {
        ChildDatabaseTest::SetUp();
        auto storage = open();
        const SeededMainDatabase seed = receivingSeed();
        runTask(storage->serialized([&seed](StorageTransaction& transaction) {
            // receivingFactsOf counts the outbox from 1, so the stored last sequence goes back to
            // 0 before any receipt is made.
            transaction.connection().exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1");
            seed.installInto(transaction);
        }));
        // The child gets the same file by its path, so the parent lets go of it here and opens it
        // again only after the kill.
        runTask(storage->close());
    }


    // The receipt numbers the child reported committed, killed `pause` ms after its `progress`th line.
    std::set<std::string> killedReceiver(unsigned first, int progress, int pause) {
        std::set<std::string> reported;
        const QStringList arguments{file(), QString::number(first)};
        for (const QByteArray& line : linesOfKilledChild(TOVERA_RECEIPT_CHILD, arguments, key_, pause, progress)) {
            // mid(9) and mid(12) cut off the word and its space: "received 100001" becomes
            // "INV-100001", "transferred 100001" becomes "TR-100001". Lines with another beginning
            // are ignored.
            if (line.startsWith("received ")) reported.insert("INV-" + line.mid(9).toStdString());
            if (line.startsWith("transferred ")) reported.insert("TR-" + line.mid(12).toStdString());
        }
        return reported;
    }

};

TEST_F(ReceiptProcessTest, AKilledReceiverLeavesWholeReceiptsAndEveryRetryReusesItsFrozenOperation) {
    constexpr int kills = 6;
    std::mt19937 random(testSeed());
    // After its first lines the child is killed anywhere in the next receipts.
    std::uniform_int_distribution<int> progress(1, 3);
    std::uniform_int_distribution<int> pause(0, 150);
    std::size_t committed = 0;
    std::size_t retried = 0;

    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Drawn in its own statement because the check below needs it again; it also fixes the
        // order of the two draws from the generator.
        const int lines = progress(random);
        const std::set<std::string> reported = killedReceiver((round + 1) * kReceiptsPerRound, lines, pause(random));
        EXPECT_GE(reported.size(), std::size_t(lines)) << "the receiver stopped on its own";

        auto storage = open();
        const ReceivingFacts facts = runTask(storage->read(receivingFactsOf));
        EXPECT_EQ(facts.faults, std::vector<std::string>{});
        // Checked in this direction only: a receipt may be committed although the child died
        // before it could report it.
        for (const std::string& number : reported) EXPECT_TRUE(facts.numbers.contains(number)) << number;

        unsigned long long issued = 0;
        // Counts every id the services ask for. Round 0 would issue from 1000001 and round 1 from
        // 2000001, so a wrongly made operation could not reuse an id from another round.
        const IdMaker ids = [&issued, round] { return countedId(0xf, (round + 1) * 1000000ull + ++issued); };
        const MainPurchaseReceiptService purchaseService = purchases(*storage, ids);
        const MainTransferReceiptService transferService = transfers(*storage, ids);
        for (const Intent& intent : facts.intents) {
            const bool purchase = intent.number.rfind("INV-", 0) == 0;
            // "INV-100001" and "TR-100001" both give 100001, from which the same command and
            // request are built again.
            const unsigned n = static_cast<unsigned>(std::stoul(intent.number.substr(purchase ? 4 : 3)));
            const StoredLocalResult stored =
                purchase ? runTask(purchaseService.receive(kReceiving, receipt_commands::purchase(n), purchaseRequest(n)))
                         : runTask(transferService.receive(kReceiving, transfer(n), transferRequest(n)));
            // Committed intents are retried as well; both kinds must answer with the operation id
            // read before the retry.
            EXPECT_EQ(stored.envelope().id(), intent.operationId) << intent.number;
            if (!intent.committed) ++retried;
        }
        EXPECT_EQ(issued, 0u) << "no retry made a new operation";
        const ReceivingFacts after = runTask(storage->read(receivingFactsOf));
        EXPECT_EQ(after.faults, std::vector<std::string>{});
        // numbers is a set and intents a list, so equality means that each intent is now committed
        // and no two share a receipt number.
        EXPECT_EQ(after.numbers.size(), after.intents.size());
        // Assigned, not added: the database lives through all rounds, so the last count already
        // includes the earlier ones, while retried is summed up.
        committed = after.numbers.size();
        runTask(storage->close());
    }
    std::cout << committed << " receipts whole, " << retried << " committed by their retry" << std::endl;
}

}  // namespace
}  // namespace tovera::test
