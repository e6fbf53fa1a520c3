#include "main_runtime/sales/order_document.h"

#include <gtest/gtest.h>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/migrated_database.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

using OrderDocumentTest = test::MigratedDatabaseTest;

// The writer keeps a lone surrogate that a customer or line text carried, as
// \udxxx: the order's next step reads the document back as written.
TEST_F(OrderDocumentTest, AStoredOrderReadsBackWhateverTextItHolds) {
    const Json order = parseJsonText(R"({"order_id":"o-1","version":"3","customer":{"name":"\ud800 Mona"},)"
                                     R"("lines":[{"note":"x\udfff","quantity":"1.000000"}]})");
    const std::string stored = WireJson::javascript(order);
    LocalDocuments(db_).put(kLocalOrderKind, "o-1", stored);

    const std::optional<Json> read = localOrderDocument(db_, "o-1");
    ASSERT_TRUE(read);
    EXPECT_EQ(WireJson::javascript(*read), stored);
    EXPECT_EQ(read->at("customer").at("name").get<std::string>(), "\xED\xA0\x80 Mona");
    EXPECT_FALSE(localOrderDocument(db_, "o-2"));
}

}  // namespace
}  // namespace tovera
