/*
 * Checks how a customer's credit is worked out from a cloud snapshot plus what is stored locally:
 * on-account sales raise the balance and customer payments lower it until the snapshot already
 * holds them. The tests commit operations, add receipts, orders and payments to the fixture's
 * storage, and read the accounts back inside storage jobs. The link between them is the set of
 * marks, the ids of operations a snapshot already counts. The first test passes marks in, the
 * second has a refresh store them, and the third derives them from a checkpoint section and its
 * receipts.
 */
#include "main_runtime/credit/credit_accounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/sales/payment_capture.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::commandIntent;
using test::runTask;
using test::testUuid;

const std::string kCustomer = "C0FFEE00-0000-4000-8000-0000000000AA";
const std::string kAsOf = "2026-03-01T08:00:00Z";

// Limit 1000 and balance 900 leave 100 before any local entry counts. The as_of time is what the
// receipts of payments are measured against.
Json directive() {
    return {{"type", "CREDIT_SNAPSHOT"},
            {"schema_version", "1"},
            {"fingerprint", std::string(64, 'c')},
            {"as_of", kAsOf},
            {"basis", {{"synced", "08:00"}}},
            {"payment_methods", Json::array()},
            {"customers", {{{"customer_id", kCustomer}, {"credit_limit", "1000.00"}, {"balance", "900.00"}}}},
            {"companies", Json::array()},
            {"products", Json::array()}};
}

class CreditAccountsTest : public test::WritePathTest {
protected:
    // The same kind of command stands behind sales and payments alike, since the tests need only
    // its id and its outbox row.
    std::string operation(std::int64_t n) { return commit(commandIntent("ORDER_STATE", "2", n)).envelope().id(); }

    // The status goes into both the column and raw_json, but applied_at is found only in raw_json.
    void receipt(const std::string& operationId, const std::string& status, const std::string& appliedAt) {
        const Json raw{{"id", operationId}, {"status", status}, {"applied_at", appliedAt}};
        exec("INSERT INTO local_cloud_receipts(operation_id,http_status,status,raw_json) VALUES('" + operationId +
             "',201,'" + status + "','" + WireJson::javascript(raw) + "')");
    }

    // An order closed by `closure` with one on-account capture of its own operation.
    void onAccountSale(const std::string& orderId, const std::string& closure, const std::string& captureOperation,
                       const char* allocated) {
        putDocument("MAIN_LOCAL_ORDER", orderId, Json{{"order_id", orderId}, {"closure_id", closure}});
        // The capture id depends on the last character of orderId, so two orders in one test must
        // not end in the same character.
        const PaymentCapture capture = PaymentCapture::share(
            {.amount = allocated,
             .capturedAt = "2026-03-01T10:00:00Z",
             .givesChange = false,
             .extra = Json{{"on_account", {{"customer_id", kCustomer}}}},
             .id = testUuid(500 + static_cast<std::int64_t>(orderId.back())),
             .method = Json{{"id", testUuid(700)}, {"name", "On account"}, {"kind", "DEFERRED_COLLECTION"}},
             .percentLabel = std::nullopt,
             .allocated = allocated});
        exec("INSERT INTO local_payment_captures(id,order_id,operation_id,raw_json) VALUES('" + capture.id() + "','" +
             orderId + "','" + captureOperation + "','" + capture.storedText() + "')");
    }

    void customerPayment(const std::string& id, const std::string& operationId, const char* amount) {
        // The customer id is in lower case here and in upper case in the snapshot, so the payment
        // counts only if ids are compared without regard to case.
        putDocument("MAIN_CUSTOMER_PAYMENT", id,
                    Json{{"id", id}, {"customer_id", "c0ffee00-0000-4000-8000-0000000000aa"}, {"amount", amount},
                         {"operation_id", operationId}});
    }

    std::string sequenceOf(const std::string& operationId) {
        // The result is dereferenced unchecked, so the operation must already be in the outbox.
        return *scalar("SELECT local_sequence FROM local_outbox WHERE operation_id='" + operationId + "'");
    }

    // No value and an empty set mean different things: a section that cannot be read, and a
    // readable one that counts no credit operation.
    std::optional<std::set<std::string>> checkpointMark(const Json& section, const std::vector<Json>& receipts) {
        std::optional<std::set<std::string>> marks;
        inJob([&](StorageTransaction& transaction) {
            marks = checkpointCreditMark(transaction.connection(), section, receipts);
        });
        return marks;
    }

    std::optional<CreditAccount> account(const CreditSnapshot& snapshot, const std::string& customer = kCustomer) {
        std::optional<CreditAccount> read;
        inJob([&](StorageTransaction& transaction) { read = creditAccount(transaction.connection(), snapshot, customer); });
        return read;
    }
};

TEST_F(CreditAccountsTest, LocalSalesAndPaymentsCountUntilTheSnapshotHoldsThem) {
    const std::string closedMarked = operation(1);
    const std::string closedApplied = operation(2);
    const std::string rejectedCapture = operation(3);
    const std::string paymentBefore = operation(4);
    const std::string paymentAfter = operation(5);
    const std::string paymentRejected = operation(6);
    receipt(closedMarked, "APPLIED", "2026-03-01T07:00:00Z");
    receipt(closedApplied, "APPLIED", "2026-03-01T07:00:00Z");  // applied, not marked: a closure still counts
    receipt(rejectedCapture, "REJECTED", "2026-03-01T07:00:00Z");
    receipt(paymentBefore, "APPLIED", "2026-03-01T07:59:00Z");
    receipt(paymentAfter, "APPLIED", "2026-03-01T09:00:00Z");
    receipt(paymentRejected, "REJECTED", "2026-03-01T07:00:00Z");
    onAccountSale(testUuid(11), closedMarked, closedMarked, "100.0000");
    onAccountSale(testUuid(12), closedApplied, closedApplied, "40.0000");
    // The capture's own operation was rejected while its closure has no receipt, so the 25 shows
    // up as unsynced and also as refused.
    onAccountSale(testUuid(13), testUuid(99), rejectedCapture, "25.0000");
    onAccountSale(testUuid(14), testUuid(98), closedApplied, "10.0000");
    // This marker, keyed by document type and order id, says the order was pruned, which takes its
    // 10 out of the sums.
    putDocument("LOCAL_PRUNED_COMMERCIAL", "MAIN_LOCAL_ORDER/" + testUuid(14), Json::object());
    customerPayment(testUuid(21), paymentBefore, "5.00");
    customerPayment(testUuid(22), paymentAfter, "20");
    customerPayment(testUuid(23), paymentRejected, "7");

    const CreditSnapshot snapshot = CreditSnapshot::fromDirective(directive()).marked({closedMarked});
    // This mixed-case spelling is found all the same, and the account carries the id as it was
    // asked for.
    const std::optional<CreditAccount> found = account(snapshot, "c0ffee00-0000-4000-8000-0000000000AA");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->customerId, "c0ffee00-0000-4000-8000-0000000000AA");
    // 40 + 25 = 65. The 100 is left out because its closure is marked, and the 10 because its
    // order is pruned.
    EXPECT_EQ(moneyText(found->unsyncedSales), "65.0000");
    EXPECT_EQ(moneyText(found->refusedSales), "25.0000");
    // Only the payment applied at 09:00 counts. The 5 was applied at 07:59, before as_of, and is
    // in the balance already; the 7 was rejected.
    EXPECT_EQ(moneyText(found->unsyncedPayments), "20.0000");
    // 900 + 65 - 20 = 945, which leaves 1000 - 945 = 55. The refused 25 is part of the 65 and is
    // not added again.
    EXPECT_EQ(moneyText(found->balanceNow()), "945.0000");
    EXPECT_EQ(moneyText(found->available()), "55.0000");

    // Exact marks look at nothing else: only the marked closure is in the snapshot.
    const std::optional<CreditAccount> exact = account(CreditSnapshot::fromDirective(directive()).marked(
        {closedMarked, paymentAfter}, true));
    EXPECT_EQ(moneyText(exact->unsyncedSales), "65.0000");
    // Receipt times no longer decide: the marked 20 is held by the snapshot, and the 5 counts
    // because it is not marked. The rejected 7 stays out.
    EXPECT_EQ(moneyText(exact->unsyncedPayments), "5.0000");

    std::vector<CreditAccount> accounts;
    inJob([&](StorageTransaction& transaction) {
        accounts = creditAccounts(transaction.connection(), snapshot, {testUuid(77), kCustomer});
    });
    // The customer the snapshot does not list is skipped and gets no empty account.
    ASSERT_EQ(accounts.size(), 1u);
    CreditAccount asGiven = *found;
    asGiven.customerId = kCustomer;
    EXPECT_EQ(accounts[0].toJson(), asGiven.toJson());
    EXPECT_FALSE(account(snapshot, testUuid(77)));

    std::set<std::string> applied;
    inJob([&](StorageTransaction& transaction) { applied = appliedCreditOperations(transaction.connection()); });
    // Applied operations are listed whether they belong to a sale or a payment and whether or not
    // the snapshot marks them; the rejected ones are missing.
    EXPECT_EQ(applied, (std::set<std::string>{closedMarked, closedApplied, paymentBefore, paymentAfter}));
}

TEST_F(CreditAccountsTest, RefreshMarksANewSnapshotWithTheAppliedOperations) {
    const std::string paid = operation(1);
    receipt(paid, "APPLIED", kAsOf);
    customerPayment(testUuid(21), paid, "5");
    Json marked = directive();
    marked["main_applied_before"] = {"other"};
    // A coroutine lambda reads its captures from the lambda object, so fetch has to live until the
    // refresh is done. As a local of the test it does.
    const CreditFetch fetch = [marked](std::optional<std::string>)
        -> QCoro::Task<std::pair<std::optional<CreditSnapshot>, bool>> {
        co_return std::make_pair(std::optional<CreditSnapshot>(CreditSnapshot::fromDirective(marked)), false);
    };
    runTask(refreshCreditSnapshot(*storage_, fetch));
    std::optional<CreditSnapshot> stored;
    inJob([&](StorageTransaction& transaction) {
        stored = readCreditSnapshot(transaction.connection(), scope().branchId());
    });
    ASSERT_TRUE(stored);
    // The stored mark is the operation with an APPLIED receipt here; the "other" that came with
    // the fetched snapshot is not among the marks.
    EXPECT_EQ(stored->appliedMarks(), (std::set<std::string>{paid}));
    EXPECT_FALSE(stored->exact());
}

TEST_F(CreditAccountsTest, ACheckpointMarksTheCreditOperationsItCounts) {
    const std::string inPrefix = operation(1);
    const std::string listed = operation(2);
    const std::string listedUnderAnotherSequence = operation(3);
    const std::string receivedOnly = operation(4);
    const std::string notCredit = operation(5);
    onAccountSale(testUuid(11), inPrefix, inPrefix, "10.0000");
    customerPayment(testUuid(21), listed, "5");
    customerPayment(testUuid(22), listedUnderAnotherSequence, "5");
    customerPayment(testUuid(23), receivedOnly, "5");
    const auto row = [](const std::string& id, const char* status, const std::string& sequence) {
        return Json{{"id", id}, {"status", status}, {"local_sequence", sequence}};
    };
    std::string upperListed = listed;
    std::transform(upperListed.begin(), upperListed.end(), upperListed.begin(), [](char c) { return std::toupper(c); });
    // The first id is in upper case but must still match, and its mark comes back in the spelling
    // of the outbox.
    std::vector<Json> receipts{row(upperListed, "APPLIED", sequenceOf(listed)),
                               row(listedUnderAnotherSequence, "APPLIED", "99"),
                               row(receivedOnly, "RECEIVED", sequenceOf(receivedOnly)),
                               row(notCredit, "APPLIED", sequenceOf(notCredit))};
    receipts.push_back(row(inPrefix, "APPLIED", ""));
    receipts.back()["local_sequence"] = 1;  // not a text: the row is skipped
    const Json section{{"applied_through_sequence", "5"}, {"applied_prefix_sequence", sequenceOf(inPrefix)}};

    // inPrefix counts through the prefix sequence, as its receipt row is skipped, and listed
    // through its receipt. The rest drop out: 99 is not the outbox sequence, RECEIVED is not
    // APPLIED, and notCredit has no sale or payment.
    EXPECT_EQ(checkpointMark(section, receipts), (std::set<std::string>{inPrefix, listed}));
    Json noPrefix = section;
    noPrefix["applied_prefix_sequence"] = 1;  // not a text: no prefix at all
    // Without a prefix nothing else vouches for inPrefix, so only the receipt match is left.
    EXPECT_EQ(checkpointMark(noPrefix, receipts), (std::set<std::string>{listed}));
    EXPECT_EQ(checkpointMark(noPrefix, {}), std::set<std::string>{});
    Json unreadable = section;
    unreadable["applied_through_sequence"] = 5;
    // The through sequence must be a text with a whole number. The number 5 and the text "5.0"
    // both void the whole section, where a bad prefix costs only the prefix.
    EXPECT_FALSE(checkpointMark(unreadable, receipts));
    unreadable["applied_through_sequence"] = "5.0";
    EXPECT_FALSE(checkpointMark(unreadable, receipts));
}

}  // namespace
}  // namespace tovera
