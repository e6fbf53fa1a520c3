/*
 * Checks how the box price, market price and last batch price of a stock are found, and which
 * insurance price rule follows from them. The fixture builds one catalogue from JSON rows and gets
 * from it a lookup by stock id; each test asks that lookup for figures and hands them to the
 * market rule. A stock leads to its batch, the batch to a product, and the lots of that product in
 * this branch decide the last batch price.
 */
#include "main_runtime/credit/insurance_figures.h"

#include <gtest/gtest.h>

#include "main_runtime/credit/credit_payment_refused.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "protocol/core/wire_json.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

namespace sample = test::sample;

const std::string kOwnProduct = "aa000000-0000-4000-8000-000000000001";
const std::string kCentral = "aa000000-0000-4000-8000-000000000002";
const std::string kLoneCentral = "aa000000-0000-4000-8000-000000000003";

BigInteger money(const char* text) { return Money(text).units(); }

// The price is Json so that a stock without a box price can be built by passing null.
Json stock(const char* id, const char* batch, Json price, const std::string& branch = sample::kBranchId) {
    return {{"id", id}, {"branch_id", branch}, {"manufacturing_batch_id", batch}, {"box_selling_price", price}};
}

Json lot(const char* stockId, const char* received) {
    return {{"branch_batch_stock_id", stockId}, {"received_at", received}};
}

std::vector<std::string> texts(const std::vector<Json>& records) {
    std::vector<std::string> out;
    for (const Json& record : records) out.push_back(WireJson::javascript(record));
    return out;
}

class InsuranceFigures : public ::testing::Test {
protected:
    // batch-1 names only the central product and batch-2 only the pharmacy's own one, yet both
    // belong to the same product through the first row. The s-away stock has the newest lot and
    // the highest price but sits in another branch, so it must not win.
    InsuranceFigures()
        : catalogue(MainStoreScope(sample::kPharmacyId, sample::kBranchId, sample::kTerminalId), sample::kRun,
                    {{"catalog.pharmacy_products",
                      texts({Json{{"id", kOwnProduct}, {"product_id", kCentral}, {"pharmacy_id", sample::kPharmacyId}}})},
                     {"catalog.manufacturing_batches",
                      texts({Json{{"id", "batch-1"}, {"pharmacy_product_id", ""}, {"product_id", kCentral}},
                             {{"id", "batch-2"}, {"pharmacy_product_id", kOwnProduct}},
                             {{"id", "batch-3"}, {"product_id", kLoneCentral}},
                             {{"id", "batch-4"}}})},
                     {"inventory.branch_batch_stocks",
                      texts({stock("s-old", "batch-1", "9.0000"), stock("s-new", "batch-2", "11.0000"),
                             stock("s-tie", "batch-2", "13.0000"), stock("s-away", "batch-1", "15.0000", sample::kOther),
                             stock("s-lone", "batch-3", "7.0000"), stock("s-none", "batch-4", nullptr),
                             stock("s-bare", "batch-3", nullptr)})},
                     {"inventory.inventory_lots",
                      texts({lot("s-old", "2026-01-01T08:00:00Z"), lot("s-new", "2026-02-01T08:00:00Z"),
                             lot("s-tie", "2026-02-01T08:00:00Z"), lot("s-away", "2026-03-01T08:00:00Z"),
                             lot("s-old", "not a time")})}},
                    {}, {}, {}, false),
          figuresOf(insurancePriceFigures(sample::kBranchId, {{kOwnProduct, money("12.5000")}}, sample::kPharmacyId,
                                          catalogue)) {}

    // Must stay declared before figuresOf: members are initialised in declaration order, and the
    // lookup is built from the catalogue.
    SaleCatalogueSnapshot catalogue;
    PriceFiguresOf figuresOf;
};

TEST_F(InsuranceFigures, LastBatchPriceComesFromTheLatestLotHere) {
    // The id is given in upper case and still finds s-old. Its own price is 9, but the February
    // lot of s-new is later than its January lot, so the last batch price is 11. The lot with an
    // unreadable time has no effect.
    const PriceFigures old = figuresOf("S-OLD");
    EXPECT_EQ(old.boxPrice, money("9.0000"));
    EXPECT_EQ(old.lastBatchPrice, money("11.0000"));  // the tie at the same instant keeps the lot seen first
    EXPECT_EQ(old.marketPrice, money("12.5000"));
    EXPECT_EQ(marketRuleInsurancePrice(old).dump(),
              R"({"rule":"MARKET","market_price":"12.5000","last_batch_price":"11.0000"})");
}

TEST_F(InsuranceFigures, FallsBackToTheLineOwnPrice) {
    const PriceFigures lone = figuresOf("s-lone");  // no lot in this branch and no market price
    EXPECT_EQ(lone.lastBatchPrice, money("7.0000"));
    EXPECT_FALSE(lone.marketPrice);
    EXPECT_EQ(marketRuleInsurancePrice(lone).dump(),
              R"({"rule":"LAST_BATCH_NO_MARKET","market_price":null,"last_batch_price":"7.0000"})");

    const PriceFigures none = figuresOf("s-none");  // a batch without a product
    EXPECT_FALSE(none.boxPrice);
    EXPECT_FALSE(none.lastBatchPrice);
    // The s-bare stock shares batch-3 with s-lone, yet the price of 7 is not borrowed from it:
    // with no lot, only the line's own price can stand in. An unknown stock id ends in the same
    // refusal.
    for (const PriceFigures& unknown : {none, figuresOf("s-bare"), figuresOf("missing")}) {
        try {
            marketRuleInsurancePrice(unknown);
            ADD_FAILURE() << "priced without a last batch price";
        } catch (const CreditPaymentRefused& refused) {
            EXPECT_EQ(refused.code(), "LAST_BATCH_PRICE_UNKNOWN");
        }
    }
}

}  // namespace
}  // namespace tovera
