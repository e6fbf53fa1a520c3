/*
 * Checks the document store that keeps raw JSON text under a kind and an id. The tests write
 * through the store and read back through it or with plain SQL on the same connection, which is
 * how they can also delete rows and control the transaction. Together they fix how replacing
 * differs from adding, how age orders the documents, and how exactly keys must match.
 */
#include "main_runtime/data/local_documents.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "main_runtime/migrated_database.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

// Reduces the documents to their ids, keeping the order, so that age can be compared alone.
std::vector<std::string> idsOf(const std::vector<LocalDocument>& documents) {
    std::vector<std::string> ids;
    for (const auto& document : documents) ids.push_back(document.id);
    return ids;
}

class LocalDocumentsTest : public test::MigratedDatabaseTest {
protected:
    LocalDocuments documents() { return LocalDocuments(db_); }
};

TEST_F(LocalDocumentsTest, PutReplacesTheTextAndKeepsTheDocumentsAge) {
    const auto store = documents();
    store.put("MAIN_LOCAL_ORDER", "a", R"({"version":1})");
    store.put("MAIN_LOCAL_ORDER", "b", R"({"version":1})");
    store.put("MAIN_LOCAL_ORDER", "a", R"({"version":2})");

    EXPECT_EQ(count("SELECT count(*) FROM local_documents"), 2);
    EXPECT_EQ(store.one("MAIN_LOCAL_ORDER", "a"), R"({"version":2})");
    // Document a was rewritten last but keeps the place of its first write, so b is still the
    // newest. A replacement done as delete and insert would turn this order round.
    EXPECT_EQ(idsOf(store.newestFirst("MAIN_LOCAL_ORDER")), (std::vector<std::string>{"b", "a"}));

    // Deleted and written again, a document is the newest.
    db_.exec("DELETE FROM local_documents WHERE kind='MAIN_LOCAL_ORDER' AND id='a'");
    store.add("MAIN_LOCAL_ORDER", "a", R"({"version":3})");
    const auto newest = store.newestFirst("MAIN_LOCAL_ORDER");
    ASSERT_EQ(idsOf(newest), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(newest[0].rawJson, R"({"version":3})");
}

TEST_F(LocalDocumentsTest, AddNeverOverwritesAStoredDocument) {
    const auto store = documents();
    store.add("MAIN_BRANCH_DISPLAY", "branch", R"({"first":true})");

    // An existing document makes this a silent no-op, whereas the plain add below throws.
    store.addIfMissing("MAIN_BRANCH_DISPLAY", "branch", R"({"second":true})");
    EXPECT_EQ(store.one("MAIN_BRANCH_DISPLAY", "branch"), R"({"first":true})");

    try {
        store.add("MAIN_BRANCH_DISPLAY", "branch", R"({"third":true})");
        ADD_FAILURE() << "a second add was accepted";
    } catch (const SqliteError& failure) {
        // The message names both columns of the key: the same id may be used again under another
        // kind.
        EXPECT_STREQ(failure.what(), "UNIQUE constraint failed: local_documents.kind, local_documents.id");
    }
    EXPECT_EQ(store.one("MAIN_BRANCH_DISPLAY", "branch"), R"({"first":true})");
}

TEST_F(LocalDocumentsTest, KindsAndIdentifiersMatchExactly) {
    const auto store = documents();
    const std::string lower = "0f8e2c1a-0000-4000-8000-00000000000a";
    const std::string upper = "0F8E2C1A-0000-4000-8000-00000000000A";
    store.put("STOCK_TRANSFER", lower, R"({"n":1})");
    store.put("STOCK_TRANSFER", upper, R"({"n":2})");
    store.put("stock_transfer", lower, R"({"n":3})");

    EXPECT_EQ(store.one("STOCK_TRANSFER", lower), R"({"n":1})");
    EXPECT_EQ(store.one("STOCK_TRANSFER", upper), R"({"n":2})");
    // Lower case except for the last letter, so it equals neither stored id; a match that ignored
    // case would find one.
    EXPECT_EQ(store.one("STOCK_TRANSFER", "0f8e2c1a-0000-4000-8000-00000000000A"), std::nullopt);
    // Sorted first because the test relies on no particular order from allOf.
    auto all = store.allOf("STOCK_TRANSFER");
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{R"({"n":1})", R"({"n":2})"}));
    EXPECT_TRUE(store.newestFirst("MAIN_LOCAL_RECEIPT").empty());
    EXPECT_TRUE(store.allOf("MAIN_LOCAL_RECEIPT").empty());
}

// The store neither opens nor commits a transaction for a write; the caller's rollback takes the
// document away again.
TEST_F(LocalDocumentsTest, WritesBelongToTheCallersTransaction) {
    const auto store = documents();
    db_.exec("BEGIN");
    store.put("MAIN_LOCAL_ORDER", "a", "{}");
    // Reads inside the transaction see its own writes.
    EXPECT_EQ(store.one("MAIN_LOCAL_ORDER", "a"), "{}");
    db_.exec("ROLLBACK");
    EXPECT_EQ(store.one("MAIN_LOCAL_ORDER", "a"), std::nullopt);
}

}  // namespace
}  // namespace tovera
