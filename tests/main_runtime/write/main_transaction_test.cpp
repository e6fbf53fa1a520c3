/*
 * Checks which operation types may use which write of a MainTransaction, and what rows the
 * permitted writes leave behind. Each write runs in a serialized storage job of its own, under a
 * freshly inserted outbox row, and comes back as "written" or as the refusal text. The tests then
 * read the tables to see signs, buckets, replacement and letter case. Since the capability is
 * built directly, a refusal comes from the transaction object and not from the writer around it.
 */
#include "main_runtime/write/main_transaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write_path_fixture.h"

namespace tovera {
namespace {

using test::runTask;
using test::testUuid;

using Write = std::function<void(const MainTransaction&)>;

class MainTransactionTest : public test::WritePathTest {
protected:
    // The message the write refused with inside a job of this operation type, or "written".
    // The capability is built here, apart from the writer's gates and slot.
    std::string outcome(const std::string& type, const std::string& version, const Write& write) {
        // The number is taken before the job starts and serves as local sequence and as the seed
        // of the operation id, so several writes in one test do not collide in the outbox.
        const int request = ++request_;
        try {
            // The job captures its inputs by value, so it does not depend on the caller's
            // references while it runs.
            runTask(storage_->serialized([type, version, write, request](StorageTransaction& transaction) {
                const std::string operationId = testUuid(100000 + request);
                transaction.connection()
                    .prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES(?,?,'-')")
                    .bindText(1, operationId)
                    .bindText(2, std::to_string(request))
                    .run();
                // Type and version are parsed together, since permission depends on both: the same
                // operation type can be refused under one schema version and allowed under
                // another. Sequence and id repeat the outbox row inserted just above.
                MainTransaction capability(transaction, SupportedOperation::parse(type, version),
                                           ProtocolInt64::fromValue(request), operationId);
                write(capability);
            }));
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        return "written";
    }

    int request_ = 0;
};

// At namespace scope, so the lambdas below can use it without capturing it. Its six decimals are
// the form in which quantities are read back from the tables.
const Quantity kTwo("2.000000");

TEST_F(MainTransactionTest, EachWriteIsAllowedOnlyForItsOwnersOperationTypes) {
    struct Case {
        const char* name;
        const char* type;
        const char* version;
        Write write;
        const char* expected;
    };
    const Json capture{{"id", testUuid(70)}};
    // The first case is the permitted one; each of the others breaks a rule of its own. A purchase
    // of version 3 is refused because schema 4 is needed, and a transfer of version 2 because
    // schema 3 is needed. The directive cases use the right owner and fail on their values
    // instead: a zero quantity, an unknown movement and a lot that is not a UUID.
    const std::vector<Case> cases{
        {"stock from approval", "ORDER_APPROVAL", "2",
         [](auto& t) { t.addStockEffect(kTwo, testUuid(1), testUuid(2)); }, "written"},
        {"stock from payment", "ORDER_PAYMENT", "2",
         [](auto& t) { t.addStockEffect(kTwo, testUuid(3), testUuid(2)); },
         "Stock-neutral operation cannot write a stock effect"},
        {"bucket from approval", "ORDER_APPROVAL", "2",
         [](auto& t) { t.addBucketEffect(kTwo, testUuid(4), testUuid(2), kTwo); },
         "Bucket movement requires its Main command owner"},
        {"zero directive quantity", "RETAIL_DIRECTIVE_APPLICATION", "1",
         [](auto& t) { t.addDirectiveEffect(testUuid(5), testUuid(2), "EXPIRY_OUT", Quantity("0.000000")); },
         "Supported positive directive effect required"},
        {"unknown movement", "RETAIL_DIRECTIVE_APPLICATION", "1",
         [](auto& t) { t.addDirectiveEffect(testUuid(5), testUuid(2), "LOST", kTwo); },
         "Supported positive directive effect required"},
        {"directive lot not a UUID", "RETAIL_DIRECTIVE_APPLICATION", "1",
         [](auto& t) { t.addDirectiveEffect(testUuid(5), "lot", "EXPIRY_OUT", kTwo); }, "Expected UUID id"},
        {"supplier return of another owner", "PURCHASE_RECEIPT", "4",
         [](auto& t) { t.addSupplierReturnEffect(true, testUuid(6), testUuid(2), kTwo); },
         "A positive supplier return effect needs its owner"},
        {"initialization outside a command", "ORDER_APPROVAL", "2",
         [](auto& t) { t.establishItem(testUuid(7), testUuid(8), "{}"); },
         "Unsupported initialization owner transaction"},
        {"purchase initialization of schema 3", "PURCHASE_RECEIPT", "3",
         [](auto& t) { t.establishPurchaseItem(Json::object(), testUuid(8), testUuid(9)); },
         "First purchase initialization requires schema4 owner"},
        {"transfer initialization of schema 2", "TRANSFER_RECEIPT", "2",
         [](auto& t) { t.establishTransferItem(Json::object(), testUuid(8), testUuid(9)); },
         "Transfer initialization requires schema3 owner"},
        {"receipt metadata of an order", "ORDER_STATE", "2",
         [](auto& t) { t.receiptMetadata(testUuid(10), "inventory.inventory_lots", Json::object()); },
         "Receipt metadata capability requires its owner"},
        {"capture outside payment", "ORDER_CLOSURE", "2",
         [capture](auto& t) { t.capturePayment(capture, testUuid(11)); }, "Only payment owner can record a capture"},
        {"reserved kind", "ORDER_STATE", "2",
         [](auto& t) { t.putDocument("LOCAL_COMPACTION_RECEIPT", "x", "{}"); },
         "Reserved immutable local compaction evidence"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.type, c.version, c.write), c.expected) << c.name;
    // The 1 is the request number of the first case, which shows that an effect carries the local
    // sequence its capability was given.
    EXPECT_EQ(scalar("SELECT local_sequence||'|'||delta FROM local_effects"), "1|2.000000");
}

TEST_F(MainTransactionTest, TombstonesRefuseTheirIdentityInAnyLetterCase) {
    exec("INSERT INTO local_documents VALUES('LOCAL_COMPACTED_STOCK_EFFECT','" + testUuid(1) + "','{}')");
    // The key of this tombstone joins document kind and id with a slash. It is stored as ABC, and
    // the write below asks for abc.
    exec("INSERT INTO local_documents VALUES('LOCAL_PRUNED_COMMERCIAL','MAIN_LOCAL_ORDER/ABC','{}')");
    std::string upper = testUuid(1);
    // The cast to unsigned char is required, because std::toupper has undefined behavior for a
    // negative char value.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(outcome("ORDER_APPROVAL", "2", [upper](auto& t) { t.addStockEffect(kTwo, upper, testUuid(2)); }),
              "Compacted stock effect identity cannot be reused");
    EXPECT_EQ(outcome("ORDER_STATE", "2", [](auto& t) { t.putDocument("MAIN_LOCAL_ORDER", "abc", "{}"); }),
              "Pruned commercial identity cannot be reused; recover original request");
}

TEST_F(MainTransactionTest, WritesTheRowsItsOwnersExpect) {
    EXPECT_EQ(outcome("ORDER_STATE", "2",
                      [](auto& t) {
                          // Writing the same kind and key twice is allowed, and the second text
                          // replaces the first.
                          t.putDocument("MAIN_LOCAL_ORDER", "o", R"({"v":1})");
                          t.putDocument("MAIN_LOCAL_ORDER", "o", R"({"v":2})");
                      }),
              "written");
    EXPECT_EQ(scalar("SELECT raw_json FROM local_documents WHERE kind='MAIN_LOCAL_ORDER'"), R"({"v":2})");

    EXPECT_EQ(outcome("SUPPLIER_RETURN", "1",
                      [](auto& t) { t.addSupplierReturnEffect(false, testUuid(20), testUuid(21), kTwo); }),
              "written");
    EXPECT_EQ(outcome("RETAIL_DIRECTIVE_APPLICATION", "1",
                      [](auto& t) { t.addDirectiveEffect(testUuid(22), testUuid(21), "SUPPLIER_RETURN_OUT", kTwo); }),
              "written");
    EXPECT_EQ(outcome("RETAIL_DIRECTIVE_APPLICATION", "1",
                      [](auto& t) { t.addDirectiveEffect(testUuid(23), testUuid(21), "RECALL_QUARANTINE", kTwo); }),
              "written");
    // The join demands a row in both tables for each effect. A supplier return passed false takes
    // 2 from stock and leaves quarantine alone; SUPPLIER_RETURN_OUT takes 2 from both;
    // RECALL_QUARANTINE adds 2 to quarantine and leaves the stock delta at zero. Each effect can
    // match just its own branch, so 3 means that all three rows are right.
    EXPECT_EQ(count("SELECT count(*) FROM local_effects e JOIN local_bucket_effects b USING(effect_id) WHERE "
                    "(effect_id='" + testUuid(20) + "' AND delta='-2.000000' AND quarantine_delta='0.000000') OR "
                    "(effect_id='" + testUuid(22) + "' AND delta='-2.000000' AND quarantine_delta='-2.000000') OR "
                    "(effect_id='" + testUuid(23) + "' AND delta='0.000000' AND quarantine_delta='2.000000')"),
              3);

    const Json first{{"first", true}};
    EXPECT_EQ(outcome("PURCHASE_RECEIPT", "4",
                      [first](auto& t) {
                          // Unlike a document, receipt metadata keeps its first value: the second
                          // write for the same key is accepted without a failure but changes
                          // nothing.
                          t.receiptMetadata("r", "inventory.inventory_lots", first);
                          t.receiptMetadata("r", "inventory.inventory_lots", Json{{"second", true}});
                      }),
              "written");
    EXPECT_EQ(scalar("SELECT raw_json FROM local_receipt_metadata"), R"({"first":true})");

    // The id is given with upper-case letters and must be stored in lower case, so that one
    // capture cannot appear under two spellings.
    const Json capture{{"id", "ABCDEF01-0000-4000-8000-000000000001"}};
    EXPECT_EQ(outcome("ORDER_PAYMENT", "2", [capture](auto& t) { t.capturePayment(capture, testUuid(30)); }),
              "written");
    EXPECT_EQ(scalar("SELECT id FROM local_payment_captures"), "abcdef01-0000-4000-8000-000000000001");
}

}  // namespace
}  // namespace tovera
