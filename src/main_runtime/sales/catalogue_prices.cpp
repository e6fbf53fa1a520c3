/*
 * Prices one packaging unit of a stock lot from the catalogue's records. sellingPrice answers from
 * the price map held in lineReads_ and calls priceOf on a miss; priceOf resolves the sale line,
 * gathers the product's units through unitsOf, finds the box factor among them and converts the
 * box price. earlierBoxPrices stands apart from that path and reads the lot price changes instead.
 * Unsupported sources, foreign currencies and missing prices end in an exception, so no
 * placeholder price comes back.
 */
#include "main_runtime/sales/sale_catalogue.h"

#include "protocol/core/exact_values.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/sales/box_pricing.h"

// Selling prices of the sale catalogue: prices are kept per box and any other
// packaging unit is priced from the box price.
namespace tovera {

namespace {

bool absentOrNull(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    return member == nullptr || member->is_null();
}

}  // namespace

// A central product's units are found by product alone. A local product's units are found by
// pharmacy product and then filtered, because a unit that also carries a central product_id must
// not count as local.
std::vector<std::shared_ptr<const Json>> SaleCatalogueSnapshot::unitsOf(const std::optional<std::string>& centralId,
                                                                        const std::optional<std::string>& localId) const {
    if (centralId) return records_.sharedWhere("catalog.packaging_units", RowMember::productId, {*centralId});
    std::vector<std::shared_ptr<const Json>> units;
    for (std::shared_ptr<const Json>& unit :
         records_.sharedWhere("catalog.packaging_units", RowMember::pharmacyProductId, {localId.value_or("")})) {
        const Json* central = findMember(*unit, "product_id");
        if (central == nullptr || !central->is_string()) units.push_back(std::move(unit));
    }
    return units;
}

// The box price is part of the key, so a price worked out from a caller's box price never answers
// for the catalogue's own, or the reverse. A failing priceOf throws before anything is stored, so
// the next call tries again.
Money SaleCatalogueSnapshot::sellingPrice(std::string_view source, const std::string& stockId,
                                          const std::string& packagingUnitId,
                                          const std::optional<Money>& boxPrice) const {
    SaleLineReads::PriceKey key{std::string(source), stockId, packagingUnitId,
                                boxPrice ? std::optional(boxPrice->units()) : std::nullopt};
    std::map<SaleLineReads::PriceKey, Money>& prices = lineReads_->prices;
    if (const auto found = prices.find(key); found != prices.end()) return found->second;
    Money price = priceOf(source, stockId, packagingUnitId, boxPrice);
    prices.emplace(std::move(key), price);
    return price;
}

Money SaleCatalogueSnapshot::priceOf(std::string_view source, const std::string& stockId,
                                     const std::string& packagingUnitId, const std::optional<Money>& boxPrice) const {
    if (source != "BRANCH_PRICE" && source != "PRINTED_PRICE") {
        throw UnsupportedError("Sale requires a supported selling price source");
    }
    const SaleCatalogueLine sold = line(stockId, packagingUnitId);
    const std::optional<std::string>& centralId = sold.centralProductId();
    std::vector<PricingUnit> units;
    for (const std::shared_ptr<const Json>& record : unitsOf(centralId, sold.pharmacyProductId())) {
        const Json& unit = *record;
        // A central unit must carry no pharmacy field at all, and a local one must name both this
        // product and this pharmacy. Units of a mixed or foreign scope are skipped silently and so
        // can't supply the box factor.
        const bool rightScope =
            centralId ? memberIs(unit, "product_id", *centralId) && absentOrNull(unit, "pharmacy_product_id") &&
                            absentOrNull(unit, "local_pharmacy_id")
                      : memberIs(unit, "pharmacy_product_id", sold.pharmacyProductId()) &&
                            memberIs(unit, "local_pharmacy_id", scope_.pharmacyId()) && absentOrNull(unit, "product_id");
        const bool codedBox = memberIs(unit, "unit_code", "BOX");
        const bool baseUnit = memberIsTrue(unit, "is_base_unit");
        // Only a unit that could be the box has its factor read.
        if (rightScope && (codedBox || baseUnit)) {
            units.push_back({codedBox, baseUnit, Quantity(stringField(unit, "base_unit_factor"))});
        }
    }
    const Quantity boxFactor = boxFactorOf(units);
    // A box price from the caller goes before the line's own. For PRINTED_PRICE both are replaced
    // below by the batch's printed price, and a batch without one ends as unavailable instead of
    // falling back.
    std::optional<Money> price = boxPrice ? boxPrice : sold.boxSellingPrice();
    if (source == "PRINTED_PRICE") {
        const Json batch = *batchOfStock(stockId);
        const Json pharmacy = *one("identity.pharmacies", scope_.pharmacyId());
        const Json* currency = findMember(batch, "currency_code");
        const Json* own = findMember(pharmacy, "currency_code");
        // The printed price is used without conversion, so the batch must state the pharmacy's own
        // currency; a missing code on either side is refused too.
        if (currency == nullptr || own == nullptr || WireJson::canonical(*currency) != WireJson::canonical(*own)) {
            throw StateError("Printed price has foreign currency");
        }
        const auto printed = nullableString(batch, "official_printed_price");
        price = printed ? std::optional(Money(*printed)) : std::nullopt;
    }
    // Zero is a valid price here; only a missing or negative one is refused.
    if (!price || price->units().sign() < 0) {
        throw StateError("Authoritative selling price unavailable");
    }
    return unitPriceFromBox(*price, sold.conversionFactor(), boxFactor);
}

// Collects the old price of each change to this lot applied strictly after the instant. With
// changes 5 to 6 before the instant, then 6 to 7 and 7 to 8 after it, the result is 6 and 7. A
// change at the instant itself is left out, and equal prices merge in the set.
std::set<BigInteger> SaleCatalogueSnapshot::earlierBoxPrices(const std::string& stockId,
                                                             const ProtocolInstant& instant) const {
    std::set<BigInteger> prices;
    const std::string lot = lowerAscii(stockId);
    for (const LotPriceChange& change : lotPriceChanges_) {
        if (change.oldPrice() && lowerAscii(change.branchBatchStockId()) == lot &&
            change.appliedAt().compareTo(instant) > 0) {
            prices.insert(change.oldPrice()->units());
        }
    }
    return prices;
}

}  // namespace tovera
