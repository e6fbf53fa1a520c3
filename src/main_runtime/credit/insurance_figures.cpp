/*
 * Indexes the sale catalogue once and returns a function that looks up the box, last batch and
 * market price of a stock line; marketRuleInsurancePrice turns such figures into the stored price
 * rule. A stock leads through its manufacturing batch to a product key, and that key finds both
 * the market price and the stock received last in the branch. Stocks and batches must be indexed
 * before the lots, which are resolved through both. Ids from the catalogue are lower-cased so that
 * they match across record types.
 */
#include "main_runtime/credit/insurance_figures.h"

#include <map>
#include <memory>

#include "main_runtime/credit/credit_math.h"
#include "main_runtime/credit/credit_payment_refused.h"
#include "main_runtime/credit/snapshot_marks.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

// Missing and non-string values become an empty text, which the callers below treat as no id.
std::string loweredText(const Json& record, std::string_view key) {
    const Json& value = memberOrNull(record, key);
    return value.is_string() ? lowerAscii(value.get<std::string>()) : std::string();
}

// Filled while insurancePriceFigures runs and only read afterwards by the function it returns.
struct FigureIndex {
    std::map<std::string, Json> stocks;                      // by id
    std::map<std::string, std::string> productKeyOfBatch;    // batch id to product key
    std::map<std::string, std::string> latestStockOfProduct; // product key to stock id
    // Looked up by product key, with the keys stored as the caller passed them, so they must
    // already be lower-cased.
    std::map<std::string, BigInteger> marketPrices;

    std::optional<std::string> productKeyOf(const Json& stock) const {
        const auto found = productKeyOfBatch.find(loweredText(stock, "manufacturing_batch_id"));
        if (found == productKeyOfBatch.end()) return std::nullopt;
        return found->second;
    }
};

// A missing price stays unknown instead of becoming zero, so that the fallback to another price
// can apply.
std::optional<BigInteger> boxPriceOf(const Json& stock) {
    const Json& price = memberOrNull(stock, "box_selling_price");
    if (!price.is_string()) return std::nullopt;
    return Money(price.get<std::string>()).units();
}

}  // namespace

PriceFiguresOf insurancePriceFigures(const std::string& branchId,
                                     const std::vector<std::pair<std::string, BigInteger>>& marketPrices,
                                     const std::string& pharmacyId, const SaleCatalogueSnapshot& catalogue) {
    // Shared ownership keeps the index alive after this call and lets copies of the returned
    // function use the same one.
    auto index = std::make_shared<FigureIndex>();
    for (const auto& [product, price] : marketPrices) index->marketPrices.emplace(product, price);
    for (Json& stock : catalogue.records("inventory.branch_batch_stocks")) {
        // The id has to be read before the record is moved into the map.
        std::string id = loweredText(stock, "id");
        index->stocks.emplace(std::move(id), std::move(stock));
    }
    std::map<std::string, std::string> pharmacyProductOf;
    const std::string pharmacy = lowerAscii(pharmacyId);
    for (const Json& product : catalogue.records("catalog.pharmacy_products")) {
        const Json& owner = memberOrNull(product, "pharmacy_id");
        // Skips products owned by another pharmacy; a product without an owner is accepted.
        if (!owner.is_null() && loweredText(product, "pharmacy_id") != pharmacy) continue;
        const std::string central = loweredText(product, "product_id");
        const std::string own = loweredText(product, "id");
        if (!central.empty() && !own.empty()) pharmacyProductOf.emplace(central, own);
    }
    for (const Json& batch : catalogue.records("catalog.manufacturing_batches")) {
        // The key is the batch's own pharmacy product, else this pharmacy's product for the
        // central one, else the central id with a prefix. A batch with only product_id "AB1" and
        // no matching pharmacy product gets "central:ab1"; the prefix keeps it apart from pharmacy
        // product ids.
        std::string key = loweredText(batch, "pharmacy_product_id");
        const std::string central = loweredText(batch, "product_id");
        if (key.empty() && !central.empty()) {
            const auto own = pharmacyProductOf.find(central);
            key = own != pharmacyProductOf.end() ? own->second : "central:" + central;
        }
        if (!key.empty()) index->productKeyOfBatch.emplace(loweredText(batch, "id"), std::move(key));
    }
    std::map<std::string, std::int64_t> latestReceived;
    const std::string branch = lowerAscii(branchId);
    for (const Json& lot : catalogue.records("inventory.inventory_lots")) {
        const auto stock = index->stocks.find(loweredText(lot, "branch_batch_stock_id"));
        if (stock == index->stocks.end() || loweredText(stock->second, "branch_id") != branch) continue;
        const std::optional<std::int64_t> received = instantMicros(memberOrNull(lot, "received_at"));
        const std::optional<std::string> product = index->productKeyOf(stock->second);
        if (!received || !product) continue;
        const auto held = latestReceived.find(*product);
        // Only a strictly later lot replaces the held one, so the first lot read wins when two
        // were received at the same moment.
        if (held != latestReceived.end() && held->second >= *received) continue;
        latestReceived[*product] = *received;
        index->latestStockOfProduct[*product] = stock->first;
    }

    return [index](const std::string& stockId) {
        const auto stock = index->stocks.find(lowerAscii(stockId));
        if (stock == index->stocks.end()) return PriceFigures{};
        PriceFigures figures{.boxPrice = boxPriceOf(stock->second), .lastBatchPrice = {}, .marketPrice = {}};
        const std::optional<std::string> product = index->productKeyOf(stock->second);
        // Without a product key only the box price is known, and marketRuleInsurancePrice will
        // refuse these figures.
        if (!product) return figures;
        const auto market = index->marketPrices.find(*product);
        if (market != index->marketPrices.end()) figures.marketPrice = market->second;
        const auto latest = index->latestStockOfProduct.find(*product);
        std::optional<BigInteger> latestPrice;
        if (latest != index->latestStockOfProduct.end()) latestPrice = boxPriceOf(index->stocks.at(latest->second));
        // Falls back to the stock's own box price when no usable lot was found or the latest stock
        // has no price. The result is still empty if both are missing.
        figures.lastBatchPrice = latestPrice ? latestPrice : figures.boxPrice;
        return figures;
    };
}

Json marketRuleInsurancePrice(const PriceFigures& figures) {
    if (!figures.lastBatchPrice) throw CreditPaymentRefused("LAST_BATCH_PRICE_UNKNOWN");
    const InsuranceLinePrice price = insuranceLinePrice(*figures.lastBatchPrice, figures.marketPrice);
    // Stores the rule together with the figures it was decided on, but not the resulting price
    // itself.
    return Json{{"rule", std::string(wireText(price.rule))},
                {"market_price", figures.marketPrice ? Json(moneyText(*figures.marketPrice)) : Json(nullptr)},
                {"last_batch_price", moneyText(*figures.lastBatchPrice)}};
}

}  // namespace tovera
