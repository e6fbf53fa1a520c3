/*
 * Asks CounterStock for the offer of one seeded stock on a given day and flattens the answer to
 * text: the free quantity, the lot sold first and its expiry. The cases vary the day, the price
 * and the initialized flag, and a last test lays a newer lot projection over the seeded row. Every
 * question opens its own read and builds a new CounterStock, so it sees the documents put before
 * it.
 */
#include "main_runtime/sales/counter_stock.h"

#include <gtest/gtest.h>

#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

class CounterStockTest : public SeededMainTest {
protected:
    void SetUp() override {
        SeededMainTest::SetUp();
        install();
    }

    // (available millionths, first lot id, first expiry), or "none" for no offer.
    std::string offerText(const std::string& day, const Json& record, bool initialized = true) {
        // The day and the record are copied into the lambda, so the read does not depend on the
        // caller's references.
        return runTask(storage_->read([=, this](StorageTransaction& transaction) {
            MainSaleLots saleLots(*storage_);
            CounterStock stock(transaction, saleLots, day);
            const std::optional<StockOffer> offer = stock.offer(record, initialized);
            if (!offer) return std::string("none");
            return offer->available.str() + " " + (offer->first ? offer->first->lotId() : "-") + " " +
                   offer->firstExpiry.value_or("-");
        }));
    }

    static Json stockPriced(const Json& price) {
        Json record = SaleCatalogueRecords::stock(kCentralStock, kCentralBatch, "50.0000");
        // Replaces the price the record was built with; a null here stands for a stock without a
        // price.
        record["box_selling_price"] = price;
        return record;
    }
};

TEST_F(CounterStockTest, OffersTheFreeStockAndTheLotSoldFirst) {
    struct Case {
        const char* name;
        std::string day;
        Json price;
        bool initialized;
        std::string expected;
    };
    // The early lot holds 20 of the 90 units. It still sells on 2026-03-30 but not on its expiry
    // date 2026-03-31, which leaves 70 and makes the middle lot first. A price of zero is still an
    // offer, while a negative or null one is not.
    const std::vector<Case> cases = {
        {"all three lots", "2025-03-01", "50.0000", true, "90000000 " + kEarlyLot + " 2026-03-31"},
        {"free of charge", "2025-03-01", "0.0000", true, "90000000 " + kEarlyLot + " 2026-03-31"},
        {"the early lot's last day", "2026-03-30", "50.0000", true, "90000000 " + kEarlyLot + " 2026-03-31"},
        {"the early lot expired", "2026-03-31", "50.0000", true, "70000000 " + kMiddleLot + " 2026-06-30"},
        {"everything expired", "2026-10-01", "50.0000", true, "0 - -"},
        {"negative price", "2025-03-01", "-1.0000", true, "none"},
        {"no price", "2025-03-01", nullptr, true, "none"},
        {"not initialized", "2025-03-01", "50.0000", false, "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(offerText(c.day, stockPriced(c.price), c.initialized), c.expected) << c.name;
}

TEST_F(CounterStockTest, HeldStockIsNotFreeAndAnEmptiedLotIsNotFirst) {
    Json projection = SeededMainDatabase::lot(kEarlyLot, kCentralStock, "2026-03-31", "20.000000");
    projection["row_version"] = "2";
    // 15 on hold and 5 in quarantine use up all 20 physical units. The early lot has not expired
    // on 2025-03-01, so only its lack of free stock can make the middle lot first.
    projection["on_hold_projection"] = "15.000000";
    projection["quarantine_projection"] = "5.000000";
    putDocument("INVENTORY_LOT", kEarlyLot, projection);
    EXPECT_EQ(offerText("2025-03-01", stockPriced("50.0000")), "70000000 " + kMiddleLot + " 2026-06-30");
}

}  // namespace
}  // namespace tovera::test
