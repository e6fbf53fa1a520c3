/*
 * Checks how stored lot price and discount changes are read back from the local documents: the
 * order they come in, and what happens to a malformed one. Documents are stored in an order unlike
 * the expected one, then read through a transaction on the same database. Price changes come back
 * as typed values, discount changes as JSON rows.
 */
#include "main_runtime/sales/lot_change_readers.h"

#include <gtest/gtest.h>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/migrated_database.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using namespace test;

class LotChangeReadersTest : public MigratedDatabaseTest {
protected:
    void store(const char* kind, const std::string& id, const Json& document) {
        LocalDocuments(db_).add(kind, id, WireJson::javascript(document));
    }
    // Only the version and the price vary. The old price is null throughout, which the reader
    // accepts.
    static Json priceChange(const char* version, const char* price) {
        return {{"id", "x"}, {"branch_batch_stock_id", kCentralStock}, {"old_price", nullptr}, {"new_price", price},
                {"row_version", version}, {"applied_at", "2024-05-01T10:00:00Z"}, {"changed_at", "2024-05-01T09:00:00Z"}};
    }
};

TEST_F(LotChangeReadersTest, PriceChangesComeByRowVersionThenDocumentId) {
    store("LOT_PRICE_CHANGE", "c", priceChange("5", "3"));
    store("LOT_PRICE_CHANGE", "b", priceChange("2", "2"));
    store("LOT_PRICE_CHANGE", "a", priceChange("5", "1"));
    store("LOT_DISCOUNT_CHANGE", "z", {{"branch_batch_stock_id", kCentralStock}, {"percent", nullptr}, {"version", "1"}});
    const StorageTransaction transaction(db_);
    std::vector<std::string> prices;
    for (const LotPriceChange& change : readLotPriceChanges(transaction)) prices.push_back(change.newPrice().toWire());
    // Version 2 comes first. The two changes at version 5 are then settled by document id, so "a"
    // with price 1 precedes "c" with price 3, although "c" was stored first.
    EXPECT_EQ(prices, (std::vector<std::string>{"2.0000", "1.0000", "3.0000"}));
    ASSERT_EQ(readLotDiscountChanges(transaction).size(), 1u);
}

TEST_F(LotChangeReadersTest, DiscountChangesComeInDocumentIdOrder) {
    for (const char* id : {"m", "b", "x"}) {
        // The percent holds the document's id, so the order can be read off the rows. The reader
        // does not judge the percent.
        store("LOT_DISCOUNT_CHANGE", id, {{"branch_batch_stock_id", kCentralStock}, {"percent", id}, {"version", "1"}});
    }
    const StorageTransaction transaction(db_);
    std::vector<std::string> order;
    for (const Json& row : readLotDiscountChanges(transaction)) order.push_back(row.at("percent"));
    EXPECT_EQ(order, (std::vector<std::string>{"b", "m", "x"}));
}

TEST_F(LotChangeReadersTest, AMalformedPriceChangeFailsTheRead) {
    store("LOT_PRICE_CHANGE", "a", priceChange("0", "1"));
    const StorageTransaction transaction(db_);
    // Row version 0 is out of range, and it fails the whole read instead of being skipped.
    EXPECT_EQ(formatRefusal([&] { readLotPriceChanges(transaction); }), "Protocol integer out of range");
}

}  // namespace
}  // namespace tovera
