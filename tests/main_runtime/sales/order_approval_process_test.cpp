// Approval under an approving process killed at random moments: each approval
// is there whole or not at all.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>
#include <set>

#include "main_runtime/child_database_test.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/seeded_orders.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/stored_local_result.h"
#include "support/killed_child.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

// Keeps the rounds' order numbers apart: round 0 starts at 1000000 and round 1 at 2000000. The
// same database file is used for all rounds, so overlapping ranges would make a later child open
// orders that are already stored.
constexpr unsigned long long kOrdersPerRound = 1000000;
// Enough stock for every order the children can approve.
const std::string kDeepLot = countedId(9, 4);

// What one reopened database holds of its approvals, or why it is not whole.
struct ApprovalFacts {
    // Holds the orders whose status is anything other than OPEN, so a document cut off in some
    // third state would be held to the full approval checks below.
    std::set<std::string> approvedOrders;
    std::set<std::string> openOrders;
    std::vector<std::string> faults;
};

// Every approval envelope with its effects, result and approved document; every
// effect and every approved document with its envelope.
ApprovalFacts approvalFactsOf(const StorageTransaction& transaction) {
    SqliteConnection& db = transaction.connection();
    ApprovalFacts facts;
    // Loaded before the envelopes, because both the movement check and the allocation check look
    // their effects up here by movement id.
    std::map<std::string, std::pair<std::string, std::string>> effects;  // movement: operation, delta
    auto rows = db.prepare("SELECT effect_id,operation_id,delta,lot_id FROM local_effects");
    while (rows.step()) effects[rows.text(0)] = {rows.text(1), rows.text(2)};
    std::set<std::string> approvals;
    for (const OperationEnvelope& envelope : transaction.outbox()) {
        if (envelope.operation().operationType() != "ORDER_APPROVAL") continue;
        approvals.insert(envelope.id());
        const Json payload = envelope.payload();
        for (const Json& movement : payload.at("movements")) {
            const auto found = effects.find(movement.at("id").get<std::string>());
            // The delta is compared as text, so the scale must match too: a movement of "2.000000"
            // needs an effect of "-2.000000", and "-2" would count as a fault.
            if (found == effects.end() || found->second.first != envelope.id() ||
                found->second.second != "-" + movement.at("base_unit_quantity").get<std::string>()) {
                facts.faults.push_back("movement without its effect in " + envelope.id());
            }
        }
        // Exactly one stored request must belong to the envelope. A count of 0 means the approval
        // was kept without the answer a repeated request would need.
        auto stored = db.prepare("SELECT count(*) FROM local_requests WHERE operation_id=?");
        stored.bindText(1, envelope.id());
        if (!stored.step() || stored.int64(0) != 1) facts.faults.push_back("approval without its result " + envelope.id());
    }
    // The reverse direction, possible once every envelope has been collected. An effect of any
    // other kind of operation would be reported as well, so this suits a database where approvals
    // are the one source of stock effects.
    for (const auto& [movement, effect] : effects) {
        if (!approvals.contains(effect.first)) facts.faults.push_back("effect without its envelope " + movement);
    }
    for (const LocalDocument& document : LocalDocuments(db).newestFirst("MAIN_LOCAL_ORDER")) {
        const Json order = Json::parse(document.rawJson);
        if (order.at("status") == "OPEN") {
            if (order.contains("allocations")) facts.faults.push_back("open order with allocations " + document.id);
            facts.openOrders.insert(document.id);
            continue;
        }
        facts.approvedOrders.insert(document.id);
        // The order document names the actor and request that approved it. Recovering the result
        // through that pair shows that document and stored answer come from the same approval, and
        // their allocations must then be equal.
        const std::optional<StoredLocalResult> approval = transaction.recover(
            order.at("approval_actor").get<std::string>(), order.at("approval_request_id").get<std::string>());
        if (!approval || Json::parse(approval->resultJson()).at("allocations") != order.at("allocations")) {
            facts.faults.push_back("approved order without its approval " + document.id);
        }
        for (const Json& allocation : order.at("allocations")) {
            if (!effects.contains(allocation.at("stock_movement_id").get<std::string>())) {
                facts.faults.push_back("allocation without its movement in " + document.id);
            }
        }
    }
    return facts;
}

class OrderApprovalProcessTest : public ChildDatabaseTest {
protected:
    // Seeds the file once for all rounds. The storage is closed again at the end so that the child
    // process, which opens the same file, does not meet a connection held by the test.
    void SetUp() override {
        ChildDatabaseTest::SetUp();
        auto storage = open();
        SeededMainDatabase seed;
        seed.with("inventory.inventory_lots",
                  SeededMainDatabase::lot(kDeepLot, kCentralStock, "2027-12-31", "10000000.000000"));
        runTask(storage->serialized([&seed](StorageTransaction& transaction) {
            transaction.connection().exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1");
            seed.installInto(transaction);
        }));
        runTask(storage->close());
    }


    // The orders the child reported approved, killed `pause` ms after its `progress`th approval.
    std::set<std::string> killedApprover(unsigned long long firstOrder, int progress, int pause) {
        // This is a lower bound: the child prints after the commit, so a kill between the two
        // leaves an approved order that is missing here.
        std::set<std::string> reported;
        const QStringList arguments{file(), QString::number(firstOrder)};
        for (const QByteArray& line :
             linesOfKilledChild(TOVERA_ORDER_APPROVAL_CHILD, arguments, key_, pause, progress)) {
            // The prefix is nine characters long, so "approved 1000002" yields 1000002, and the id
            // is rebuilt with the same 0x7 family the child uses.
            if (line.startsWith("approved ")) reported.insert(countedId(0x7, line.mid(9).toULongLong()));
        }
        return reported;
    }

};

TEST_F(OrderApprovalProcessTest, AKilledApprovalLeavesTheWholeApprovalOrNothing) {
    constexpr int kills = 6;
    std::mt19937 random(testSeed());
    // After its first approval the child is killed anywhere in the next order or
    // the one after, however fast the machine runs it.
    std::uniform_int_distribution<int> progress(1, 2);
    std::uniform_int_distribution<int> pause(0, 150);
    std::size_t approved = 0;
    std::size_t interrupted = 0;

    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int approvals = progress(random);
        const std::set<std::string> reported = killedApprover((round + 1) * kOrdersPerRound, approvals, pause(random));
        // Fewer lines than the requested progress mean the child ended before the kill, and the
        // round would then prove nothing about interruption.
        EXPECT_GE(reported.size(), std::size_t(approvals)) << "the approver stopped on its own";

        auto storage = open();
        const ApprovalFacts facts = runTask(storage->read(approvalFactsOf));
        EXPECT_EQ(facts.faults, std::vector<std::string>{});
        // Checked in one direction only. A reported order must be approved, while an approved
        // order may be unreported because its line was lost in the kill.
        for (const std::string& order : reported) EXPECT_TRUE(facts.approvedOrders.contains(order)) << order;
        // Assigned rather than added, since the file keeps the orders of earlier rounds and the
        // set already covers them.
        approved = facts.approvedOrders.size();

        // An order left open by the kill approves in full now.
        MainOrderService service(*storage, [n = round * 1000ull]() mutable { return countedId(0xe, ++n); },
                                 catalogueVerifier(*storage), LeaseCheck{});
        // The child finishes one order before opening the next, so a kill leaves at most one open
        // order, and this loop clears it before the next round.
        for (const std::string& order : facts.openOrders) {
            ++interrupted;
            // The running count doubles as the request number. It is not reset between rounds, so
            // no two of these approvals share a request id.
            runTask(service.approve(kCounter, "1", order, countedId(0xd, interrupted)));
        }
        EXPECT_EQ(runTask(storage->read(approvalFactsOf)).faults, std::vector<std::string>{});
        runTask(storage->close());
    }
    std::cout << approved << " approvals whole, " << interrupted << " orders approved after their kill" << std::endl;
}

}  // namespace
}  // namespace tovera::test
