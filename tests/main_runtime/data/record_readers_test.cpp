/*
 * Checks the read-only views over the local tables for sales, receiving, returns and transfers.
 * Each test fills the tables through LocalDocuments or plain SQL, then builds the reader on the
 * same connection and compares its answers. What they share is that kinds are kept apart, lists
 * come newest first, and ids match with their exact case.
 */
#include <gtest/gtest.h>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/data/receiving_records.h"
#include "main_runtime/data/returns_records.h"
#include "main_runtime/data/sales_records.h"
#include "main_runtime/data/transfer_records.h"
#include "main_runtime/migrated_database.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

class RecordReadersTest : public test::MigratedDatabaseTest {
protected:
    // The request and initialization rows inserted by the tests name op-1 as their operation, so
    // its outbox row is put in first. The base SetUp has to run before that, because the insert
    // needs the migrated tables.
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        db_.exec("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('op-1','1',x'7b7d')");
    }
};

TEST_F(RecordReadersTest, SalesRecordsAnswerFromOrdersAndStoredResults) {
    LocalDocuments documents(db_);
    documents.put("MAIN_LOCAL_ORDER", "o-1", R"({"n":1})");
    documents.put("MAIN_LOCAL_RECEIPT", "r-1", R"({"receipt":1})");
    documents.put("MAIN_LOCAL_ORDER", "o-2", R"({"n":2})");
    // The same request id is stored for two actors, so a lookup by request id alone meets req-1
    // twice.
    db_.exec("INSERT INTO local_requests(actor_key,request_id,intent_hash,result_json,operation_id) VALUES"
             "('MAIN_ORDER/s/MAIN_DEVICE/a','req-1','h','{}','op-1'),"
             "('MAIN_ORDER/s/LAN/t','req-1','h','{}','op-1'),"
             "('MAIN_ORDER/s/LAN/t','req-2','h','{}','op-1')");

    const SalesRecords sales(db_);
    const auto orders = sales.ordersNewestFirst();
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0].id, "o-2");
    EXPECT_EQ(orders[1].rawJson, R"({"n":1})");
    EXPECT_EQ(sales.order("o-1"), R"({"n":1})");
    // The id exists, but as a receipt, so it is not an order.
    EXPECT_EQ(sales.order("r-1"), std::nullopt);

    EXPECT_TRUE(sales.committed({}).empty());
    // req-1 is reported once despite its two rows, req-3 was never stored, and REQ-2 differs from
    // req-2 in case. The answer holds only ids that were asked for, so req-2 does not appear.
    EXPECT_EQ(sales.committed({"req-1", "req-3", "REQ-2"}), (std::set<std::string>{"req-1"}));
    EXPECT_EQ(sales.committed({"req-2", "req-1", "req-2"}), (std::set<std::string>{"req-1", "req-2"}));
}

TEST_F(RecordReadersTest, ReceivingRecordsKnowWhatWasSetUpHere) {
    // The third id is a blob rather than text, and setUpHereIds is expected to leave it out
    // instead of failing.
    db_.exec("INSERT INTO local_initialization_items(pharmacy_product_id,command_id,operation_id,raw_json) VALUES"
             "('prod-1','c-1','op-1','{}'),('prod-2','c-1','op-1','{}'),(x'00ff','c-1','op-1','{}')");
    LocalDocuments documents(db_);
    // A transfer receipt is written between the two receipts; it must not show up in the receiving
    // list.
    documents.put("MAIN_LOCAL_RECEIPT", "r-1", R"({"r":1})");
    documents.put("MAIN_LOCAL_TRANSFER_RECEIPT", "t-1", R"({"t":1})");
    documents.put("MAIN_LOCAL_RECEIPT", "r-2", R"({"r":2})");

    const ReceivingRecords receiving(db_);
    EXPECT_TRUE(receiving.setUpHere("prod-1"));
    EXPECT_FALSE(receiving.setUpHere("PROD-1"));
    EXPECT_FALSE(receiving.setUpHere("prod-3"));
    EXPECT_EQ(receiving.setUpHereIds(), (std::set<std::string>{"prod-1", "prod-2"}));
    EXPECT_EQ(receiving.receiptsNewestFirst(), (std::vector<std::string>{R"({"r":2})", R"({"r":1})"}));
}

TEST_F(RecordReadersTest, ReturnsRecordsReadTheNewestHistoryOfAKind) {
    // History is written in the order it happened. For ret-1 a STARTED row follows the two
    // cancellation requests, so taking the newest row without looking at its kind would give the
    // wrong answer.
    db_.exec(R"(
        INSERT INTO local_paid_return_intents VALUES('ret-1','o-1','s-1','{}','h');
        INSERT INTO local_paid_return_intents VALUES('ret-2','o-1','s-1','{}','h');
        INSERT INTO local_paid_return_history(preparation_id,kind,raw_json)
            VALUES('ret-1','CANCELLATION_REQUEST','{"try":1}');
        INSERT INTO local_paid_return_history(preparation_id,kind,raw_json)
            VALUES('ret-1','CANCELLATION_REQUEST','{"try":2,"at":"x"}');
        INSERT INTO local_paid_return_history(preparation_id,kind,raw_json) VALUES('ret-1','STARTED','{"later":true}');
        INSERT INTO local_paid_return_history(preparation_id,kind,raw_json)
            VALUES('ret-2','CANCELLATION_REQUEST','{"other":true}');
        INSERT INTO local_paid_return_history(preparation_id,kind,raw_json) VALUES('ret-2','BROKEN','"text"');
    )");

    const ReturnsRecords returns(db_);
    EXPECT_EQ(returns.returnIdsNewestFirst(), (std::vector<std::string>{"ret-2", "ret-1"}));
    const auto latest = returns.latestHistory("ret-1", "CANCELLATION_REQUEST");
    ASSERT_TRUE(latest.has_value());
    // The second request wins over the first, and its members keep the order in which they were
    // written.
    EXPECT_EQ(latest->dump(), R"({"try":2,"at":"x"})");
    EXPECT_EQ(returns.latestHistory("ret-1", "AUTHORIZED"), std::nullopt);
    EXPECT_EQ(returns.latestHistory("ret-3", "CANCELLATION_REQUEST"), std::nullopt);
    // The stored value is valid JSON but a string, not an object. It is refused instead of being
    // treated as absent.
    EXPECT_THROW(returns.latestHistory("ret-2", "BROKEN"), FormatException);
}

TEST_F(RecordReadersTest, TransferRecordsListReceiptsAndSyncedTransfers) {
    LocalDocuments documents(db_);
    documents.put("MAIN_LOCAL_TRANSFER_RECEIPT", "t-1", R"({"t":1})");
    documents.put("STOCK_TRANSFER", "x-1", R"({"x":1})");
    documents.put("MAIN_LOCAL_TRANSFER_RECEIPT", "t-2", R"({"t":2})");

    const TransferRecords transfers(db_);
    EXPECT_EQ(transfers.receiptsNewestFirst(), (std::vector<std::string>{R"({"t":2})", R"({"t":1})"}));
    // Transfer receipts and synced transfers are separate kinds, so the one stored transfer comes
    // back without the receipts.
    EXPECT_EQ(transfers.syncedTransfers(), (std::vector<std::string>{R"({"x":1})"}));
}

}  // namespace
}  // namespace tovera
