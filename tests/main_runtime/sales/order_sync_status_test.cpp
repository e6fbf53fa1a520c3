/*
 * Checks how an order's sync status is worked out from the stored results of its commands and the
 * cloud receipts that answer them. The fixture commits commands through BranchWriter and stores
 * answers through SyncStore, so the reader sees rows made by the runtime's own writers. An order
 * is tied to its commands by the order_id in their results, and the incorporated sequence decides
 * whether applied commands count as contained in the checkpoint. One test adds a request row by
 * hand, to let two results share one operation.
 */
#include "main_runtime/sales/order_sync_status.h"

#include <gtest/gtest.h>

#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/sync_store.h"
#include "protocol/core/wire_json.h"
#include "support/bundle_receipts.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// One command of an order and the cloud's answer to it, if any.
struct Operation {
    // Empty means that no receipt is stored, so the command is still waiting for its answer.
    std::optional<std::string> status;
    // The reader treats UNSUPPORTED_OPERATION differently from other codes of a rejected command.
    std::optional<std::string> errorCode;
};

class OrderSyncStatusTest : public SeededMainTest {
protected:
    void SetUp() override {
        SeededMainTest::SetUp();
        install();
    }

    // Commits the order's commands in turn, each result naming the order, and stores their answers.
    std::vector<StoredLocalResult> commitOrder(const std::string& orderId, const std::vector<Operation>& operations) {
        std::vector<StoredLocalResult> results;
        for (const Operation& operation : operations) {
            // The payload carries just the operation id. The order id goes into the result, which
            // is what the status reader searches.
            auto body = [orderId](const MainTransaction& transaction) {
                return CommitProjection{Json{{"operation", transaction.operationId()}},
                                        Json{{"order_id", orderId}, {"status", "OPEN"}}};
            };
            // The counter is a member, so a second call for another order in the same test goes on
            // with new request numbers instead of repeating an earlier request.
            results.push_back(runTask(BranchWriter(*storage_).commit(commandIntent("ORDER_STATE", "2", ++requests_),
                                                                    body)));
            if (operation.status) answer(results.back(), *operation.status, operation.errorCode);
        }
        return results;
    }

    void answer(const StoredLocalResult& command, const std::string& status,
                const std::optional<std::string>& errorCode = std::nullopt) {
        // The receipt has to match the command it answers, so its body is built from that
        // command's envelope.
        Json body = receiptEchoing(command.envelope(), status);
        if (errorCode) body["error_code"] = *errorCode;
        // A rejection comes with 422. Other statuses come with 201, RECEIVED included, though that
        // one still leaves the operation pending.
        const BundleReceipt receipt =
            BundleReceipt::fromHttp(status == "REJECTED" ? 422 : 201, WireJson::javascript(body));
        runTask(SyncStore(*storage_).saveReceipt(command.envelope(), receipt));
    }

    // Moves the checkpoint position directly, without installing a new checkpoint.
    void incorporateThrough(const std::string& sequence) {
        inJob([sequence](StorageTransaction& transaction) {
            transaction.connection()
                .prepare("UPDATE main_metadata SET incorporated_sequence=? WHERE id=1")
                .bindText(1, sequence)
                .run();
        });
    }

    OrderSyncStatus read(const std::string& orderId) {
        return runTask(OrderSyncStatusReader(*storage_).read(orderId));
    }

    std::int64_t requests_ = 0;
};

TEST_F(OrderSyncStatusTest, TheStateFollowsTheOrdersReceiptsAndTheInstalledCheckpoint) {
    struct Case {
        const char* name;
        std::vector<Operation> operations;
        OrderSyncState state;
        int pending;
    };
    const Operation applied{"APPLIED", std::nullopt};
    const Operation waiting{std::nullopt, std::nullopt};
    const Operation unsupported{"REJECTED", "UNSUPPORTED_OPERATION"};
    // Any refusal code other than UNSUPPORTED_OPERATION would do here.
    const Operation refused{"REJECTED", "PRICE_CHANGED"};
    // The first case's two sequences, 1 and 2, are all the checkpoint holds.
    const std::vector<Case> cases{
        {"contained", {applied, applied}, OrderSyncState::incorporated, 0},
        {"open and approval applied", {applied, applied}, OrderSyncState::applied, 0},
        {"one refused among applied and waiting", {applied, refused, waiting}, OrderSyncState::rejected, 2},
        {"unsupported and refused", {unsupported, refused}, OrderSyncState::rejected, 2},
        {"unsupported", {applied, unsupported}, OrderSyncState::serverTooOld, 1},
        {"waiting", {applied, waiting, Operation{"RECEIVED", std::nullopt}}, OrderSyncState::pending, 2},
    };
    // The position stays at 2 while later orders take higher sequences. That is why the second
    // case, with the same answers as the first, ends as applied and not as incorporated.
    incorporateThrough("2");
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const std::string orderId = countedId(0x7, n + 1);
        commitOrder(orderId, cases[n].operations);
        const OrderSyncStatus status = read(orderId);
        EXPECT_EQ(orderSyncStateName(status.state), orderSyncStateName(cases[n].state)) << cases[n].name;
        EXPECT_EQ(status.syncOperations, static_cast<int>(cases[n].operations.size())) << cases[n].name;
        EXPECT_EQ(status.syncPending, cases[n].pending) << cases[n].name;
    }
    // Read in one pass, every order has the status it has alone, and no other order is named.
    const auto all = runTask(storage_->read([](StorageTransaction& transaction) {
        return OrderSyncStatusReader::allInTransaction(transaction.connection());
    }));
    ASSERT_EQ(all.size(), cases.size());
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const std::string orderId = countedId(0x7, n + 1);
        // An assertion that stops the test, because at() on the next line throws when the key is
        // missing.
        ASSERT_TRUE(all.contains(orderId)) << cases[n].name;
        EXPECT_EQ(all.at(orderId), read(orderId)) << cases[n].name;
    }
    // Read for some orders alone, each has the same status, and an order named by no result is left out.
    const std::vector<std::string> some{countedId(0x7, 2), countedId(0x7, 5), countedId(0x7, 99)};
    const auto chosen = runTask(storage_->read([some](StorageTransaction& transaction) {
        return OrderSyncStatusReader::ofInTransaction(transaction.connection(), some);
    }));
    ASSERT_EQ(chosen.size(), 2u);
    for (const std::string& orderId : {some[0], some[1]}) EXPECT_EQ(chosen.at(orderId), all.at(orderId)) << orderId;
}

TEST_F(OrderSyncStatusTest, AnUnknownOrderIsUnknownWithNoOperations) {
    commitOrder(countedId(0xa, 1), {{"APPLIED", std::nullopt}});
    // Another order has a result in the store, so this shows that the reader selects by order and
    // does not merely find an empty table.
    const OrderSyncStatus status = read(countedId(0xa, 2));
    EXPECT_EQ(status.state, OrderSyncState::unknown);
    EXPECT_EQ(status.syncOperations, 0);
    EXPECT_EQ(status.syncPending, 0);
    // The order id is matched as exact text.
    EXPECT_EQ(read(upperAscii(countedId(0xa, 1))).state, OrderSyncState::unknown);
    EXPECT_EQ(read(countedId(0xa, 1)).state, OrderSyncState::applied);
}

TEST_F(OrderSyncStatusTest, AResultBoundToAnEarlierApprovalCountsThatOperationAgain) {
    const std::string orderId = countedId(0x7, 1);
    // The empty braces make an Operation without a status: the approval is committed but not yet
    // answered.
    const std::vector<StoredLocalResult> commands = commitOrder(orderId, {{"APPLIED", std::nullopt}, {}});
    const StoredLocalResult& approval = commands.back();
    // A second approval request of the same version is answered with the first approval's operation.
    inJob([&](StorageTransaction& transaction) {
        // The new row points at the approval's operation id and adds no command of its own. The
        // reader therefore finds three results for two operations.
        transaction.connection()
            .prepare("INSERT INTO local_requests(actor_key,request_id,intent_hash,result_json,operation_id) "
                     "VALUES('MAIN_ORDER/test',?,?,?,?)")
            .bindText(1, testUuid(900))
            .bindText(2, std::string(64, 'a'))
            .bindText(3, WireJson::javascript(Json{{"order_id", orderId}, {"status", "APPROVED"}}))
            .bindText(4, approval.envelope().id())
            .run();
    });
    // Results are counted, not distinct operations. The opening is applied, and the unanswered
    // approval counts once for each request bound to it, which gives 2 pending of 3.
    OrderSyncStatus status = read(orderId);
    EXPECT_EQ(status.state, OrderSyncState::pending);
    EXPECT_EQ(status.syncOperations, 3);
    EXPECT_EQ(status.syncPending, 2);

    // A single receipt settles both results, since they share the operation it answers.
    answer(approval, "APPLIED");
    status = read(orderId);
    EXPECT_EQ(status.state, OrderSyncState::applied);
    EXPECT_EQ(status.syncPending, 0);
}

}  // namespace
}  // namespace tovera::test
