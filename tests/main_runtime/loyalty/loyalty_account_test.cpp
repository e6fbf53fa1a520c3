/*
 * Writes loyalty documents, cloud receipts and payment captures into a test storage and checks the
 * points that loyaltyAccount() derives from a snapshot plus this local activity. A snapshot holds
 * balances as of one moment and marks of operations it already counts, which are left out so that
 * their points are not added twice. The later tests follow where marks come from: a refresh, which
 * uses applied receipts, and a checkpoint, which uses a sequence prefix and receipts.
 */
#include "main_runtime/loyalty/loyalty_account.h"

#include <gtest/gtest.h>

#include "main_runtime/loyalty/loyalty_snapshot.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::commandIntent;
using test::runTask;
using test::testUuid;

const std::string kCustomer = "c0ffee00-0000-4000-8000-0000000000aa";
const std::string kAsOf = "2026-03-01T08:00:00Z";

Json directive(const std::string& fingerprint = std::string(64, 'a')) {
    return {{"type", "LOYALTY_SNAPSHOT"},
            {"schema_version", "1"},
            {"fingerprint", fingerprint},
            {"as_of", kAsOf},
            {"settings",
             {{"enabled", true}, {"earn_amount", "10.0000"}, {"point_value", "1.0000"}, {"min_points", "5"},
              {"expiry_months", 6}, {"medicines_allowed", true}}},
            {"payment_method", nullptr},
            {"customers",
             {{{"customer_id", kCustomer}, {"active", true}, {"balance", "100"}, {"expires_on", "2026-09-01"}}}}};
}

class LoyaltyAccountTest : public test::WritePathTest {
protected:
    // A committed operation of its own for each local loyalty document.
    std::string operation(std::int64_t n) {
        // Commits a real command, so the operation also has an outbox row, whose local_sequence
        // the checkpoint test reads; n keeps the operations of one test apart.
        return commit(commandIntent("ORDER_STATE", "2", n)).envelope().id();
    }

    void receipt(const std::string& operationId, const std::string& status, const std::string& appliedAt) {
        const Json raw{{"id", operationId}, {"status", status}, {"applied_at", appliedAt}};
        exec("INSERT INTO local_cloud_receipts(operation_id,http_status,status,raw_json) VALUES('" + operationId +
             "',201,'" + status + "','" + WireJson::javascript(raw) + "')");
    }

    void closedOrder(const std::string& orderId, const std::string& operationId, const char* earned,
                     const char* spent) {
        putDocument("MAIN_LOYALTY_ORDER", orderId,
                    Json{{"order_id", orderId},
                         {"customer_id", kCustomer},
                         {"operation_id", operationId},
                         {"earned", earned},
                         {"spent", spent}});
    }

    void heldPoints(const std::string& captureId, const std::string& orderId, const std::string& operationId,
                    const char* points) {
        // The customer id is written in capitals, unlike kCustomer, so the points are found only
        // if ids are compared without regard to case.
        const Json raw{{"request_snapshot", {{"points", {{"customer_id", "C0FFEE00-0000-4000-8000-0000000000AA"},
                                                         {"points", points}}}}}};
        exec("INSERT INTO local_payment_captures(id,order_id,operation_id,raw_json) VALUES('" + captureId + "','" +
             orderId + "','" + operationId + "','" + WireJson::javascript(raw) + "')");
    }

    // Reads inside a storage job because loyaltyAccount() works on the transaction's connection.
    LoyaltyAccount account(const LoyaltySnapshot& snapshot, const std::string& customer = kCustomer) {
        LoyaltyAccount read;
        inJob([&](StorageTransaction& transaction) { read = loyaltyAccount(transaction.connection(), snapshot, customer); });
        return read;
    }

    std::optional<LoyaltySnapshot> stored() {
        std::optional<LoyaltySnapshot> read;
        inJob([&](StorageTransaction& transaction) {
            read = readLoyaltySnapshot(transaction.connection(), scope().branchId());
        });
        return read;
    }
};

TEST_F(LoyaltyAccountTest, LocalDocumentsAndHeldPointsMoveTheAvailablePoints) {
    const std::string op1 = operation(1);
    const std::string op2 = operation(2);
    closedOrder(testUuid(10), op1, "5", "2");
    putDocument("MAIN_LOYALTY_RETURN", testUuid(11),
                Json{{"return_id", testUuid(11)},
                     {"order_id", testUuid(10)},
                     {"customer_id", kCustomer},
                     {"operation_id", op2},
                     {"back", "1"},
                     {"taken", "3"}});
    heldPoints(testUuid(20), testUuid(12), op1, "4");  // an order still open
    heldPoints(testUuid(21), testUuid(10), op1, "2");  // the closed order's document counts it
    const LoyaltySnapshot snapshot = LoyaltySnapshot::fromDirective(directive());

    const LoyaltyAccount known = account(snapshot);
    EXPECT_TRUE(known.active);
    EXPECT_EQ(known.balance, 100);
    // Earned here is 5 from the closed order plus 1 given back by the return, so 6. Spent here is
    // 2 on the order, 3 taken by the return and 4 held for the open order, so 9; the 2 held for
    // the closed order are left out. Available is 100 + 6 - 9 = 97.
    EXPECT_EQ(known.earnedHere, 6);
    EXPECT_EQ(known.spentHere, 9);
    EXPECT_EQ(known.available, 97);
    EXPECT_EQ(known.expiresOn, "2026-09-01");

    // A customer the snapshot does not list counts as active with no points, instead of failing.
    const LoyaltyAccount unlisted = account(snapshot, testUuid(99));
    EXPECT_TRUE(unlisted.active);
    EXPECT_EQ(unlisted.available, 0);
}

TEST_F(LoyaltyAccountTest, InexactMarksAreWidenedByTheTimeRule) {
    const std::string marked = operation(1);
    const std::string before = operation(2);
    const std::string atAsOf = operation(3);
    const std::string markedUnapplied = operation(4);
    receipt(marked, "APPLIED", "2026-03-01T09:00:00Z");
    receipt(before, "APPLIED", "2026-03-01T07:59:59.999999Z");
    receipt(atAsOf, "APPLIED", kAsOf);
    receipt(markedUnapplied, "RECEIVED", "2026-03-01T07:00:00Z");
    // The four orders earn 1, 10, 100 and 1000, so the digits of each total tell which of them
    // were counted.
    closedOrder(testUuid(10), marked, "1", "0");
    closedOrder(testUuid(11), before, "10", "0");
    closedOrder(testUuid(12), atAsOf, "100", "0");
    closedOrder(testUuid(13), markedUnapplied, "1000", "0");

    const LoyaltySnapshot base = LoyaltySnapshot::fromDirective(directive());
    // 1100 counts the last two orders. The first is marked, though applied after the as-of moment;
    // the second is unmarked but was applied a microsecond before it. The third was applied at
    // that very moment, which is not before it, and the fourth is marked yet its receipt is not
    // APPLIED, so both still count.
    EXPECT_EQ(account(base.marked({marked, markedUnapplied})).earnedHere, 1100);
    // Exact marks alone decide: what was applied before the as-of moment but is not marked counts.
    EXPECT_EQ(account(base.marked({marked}, true)).earnedHere, 1110);
    EXPECT_EQ(account(base.marked({}, true)).earnedHere, 1111);
}

TEST_F(LoyaltyAccountTest, RefreshStoresNewSnapshotsAndRemarksUnchangedOnes) {
    const std::string applied = operation(1);
    const std::string pending = operation(2);
    receipt(applied, "APPLIED", kAsOf);
    receipt(pending, "RECEIVED", kAsOf);
    closedOrder(testUuid(10), applied, "1", "0");
    closedOrder(testUuid(11), pending, "1", "0");
    // The pending operation has a receipt too, but with the status RECEIVED, so it is not among
    // the applied ones.
    std::set<std::string> expected{applied};
    inJob([&](StorageTransaction& transaction) {
        EXPECT_EQ(appliedLoyaltyOperations(transaction.connection()), expected);
    });

    std::vector<std::optional<std::string>> asked;
    // Makes a fetch that notes the fingerprint it was asked with and gives a fixed answer. The
    // coroutine reads its captures from the closure, not from copies of its own, so the fetch has
    // to outlive the task it returns.
    const auto answer = [&](std::optional<LoyaltySnapshot> snapshot, bool unchanged) -> LoyaltyFetch {
        return [&asked, snapshot, unchanged](std::optional<std::string> known)
                   -> QCoro::Task<std::pair<std::optional<LoyaltySnapshot>, bool>> {
            asked.push_back(known);
            co_return std::make_pair(snapshot, unchanged);
        };
    };
    // Unchanged with nothing stored: there is no snapshot to mark, and none is made up.
    runTask(refreshLoyaltySnapshot(*storage_, answer(std::nullopt, true)));
    EXPECT_FALSE(stored());

    Json marked = directive();
    marked["main_applied_before"] = {"other"};
    runTask(refreshLoyaltySnapshot(*storage_, answer(LoyaltySnapshot::fromDirective(marked), false)));
    ASSERT_TRUE(stored());
    // The directive's own main_applied_before does not show up in the marks; they are the
    // operations with an applied receipt here, and they are not exact.
    EXPECT_EQ(stored()->appliedMarks(), expected);
    EXPECT_FALSE(stored()->exact());

    const LoyaltySnapshot exact = stored()->marked({"earlier"}, true);
    inJob([&](StorageTransaction& transaction) {
        writeLoyaltySnapshot(transaction.connection(), scope().branchId(), exact);
    });
    // An unchanged answer marks the stored snapshot anew: the applied operation stands beside the
    // earlier mark, and the marks stay exact.
    runTask(refreshLoyaltySnapshot(*storage_, answer(std::nullopt, true)));
    EXPECT_EQ(stored()->appliedMarks(), (std::set<std::string>{"earlier", applied}));
    EXPECT_TRUE(stored()->exact());

    const std::string before = WireJson::javascript(stored()->toJson());
    runTask(refreshLoyaltySnapshot(*storage_, answer(std::nullopt, false)));
    const LoyaltyFetch failing = [](std::optional<std::string>) -> QCoro::Task<std::pair<std::optional<LoyaltySnapshot>, bool>> {
        throw FormatException("Loyalty snapshot answer required");
        // Never reached, but it makes the lambda a coroutine, so the exception is kept in the task
        // and comes out when that is awaited, not at the call itself.
        co_return std::make_pair(std::optional<LoyaltySnapshot>(), false);
    };
    EXPECT_EQ(test::formatRefusal([&] { runTask(refreshLoyaltySnapshot(*storage_, failing)); }),
              "Loyalty snapshot answer required");
    EXPECT_EQ(WireJson::javascript(stored()->toJson()), before);
    // The first request had nothing stored and so no fingerprint to send; the last sent the stored
    // one. The failing fetch does not note what it was asked.
    EXPECT_EQ(asked.front(), std::nullopt);
    EXPECT_EQ(asked.back(), std::string(64, 'a'));
}

TEST_F(LoyaltyAccountTest, ACheckpointMarksTheLoyaltyOperationsItCounts) {
    const std::string closure = operation(1);
    const std::string paidReturn = operation(2);
    const std::string later = operation(3);
    const std::string notLoyalty = operation(4);
    closedOrder(testUuid(10), closure, "1", "0");
    putDocument("MAIN_LOYALTY_RETURN", testUuid(11), Json{{"return_id", testUuid(11)}, {"operation_id", paidReturn}});
    closedOrder(testUuid(12), later, "1", "0");
    // The prefix ends at the return's sequence, so the closure, committed before it, lies inside
    // and the later order outside.
    const std::string prefix = *scalar("SELECT local_sequence FROM local_outbox WHERE operation_id='" + paidReturn + "'");
    const std::string notLoyaltySequence =
        *scalar("SELECT local_sequence FROM local_outbox WHERE operation_id='" + notLoyalty + "'");
    const Json block{{"applied_through_sequence", "9"}, {"applied_prefix_sequence", prefix}};
    // This operation lies past the prefix but has an applied receipt; having no loyalty document,
    // it still must not be marked.
    const std::vector<Json> receipts{
        Json{{"id", notLoyalty}, {"status", "APPLIED"}, {"local_sequence", notLoyaltySequence}}};

    std::optional<std::set<std::string>> marks;
    inJob([&](StorageTransaction& transaction) {
        marks = checkpointLoyaltyMark(transaction.connection(), block, receipts);
    });
    EXPECT_EQ(marks, (std::set<std::string>{closure, paidReturn}));
    inJob([&](StorageTransaction& transaction) {
        // Without applied_through_sequence there is no result at all, which differs from an empty
        // set of marks.
        marks = checkpointLoyaltyMark(transaction.connection(), Json{{"applied_prefix_sequence", prefix}}, receipts);
    });
    EXPECT_FALSE(marks);
}

}  // namespace
}  // namespace tovera
