#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "main_runtime/catalogue/product_names.h"
#include "main_runtime/sales/lot_price_changes.h"
#include "main_runtime/sales/sale_records.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

// One sellable pair of a branch stock and a packaging unit.
class SaleCatalogueLine {
public:
    struct Fields {
        std::string pharmacyProductId;
        std::string checkpointId;
        std::string scopeKey;
        std::string saleUnitCode;
        std::shared_ptr<const Json> product;
        // The product record's "product_id": the central product of an adoption, none for an own product.
        std::optional<std::string> centralProductId;
        std::optional<std::string> unitName;
        Quantity conversionFactor;
        std::optional<Money> boxSellingPrice;
        bool initialized;
    };
    explicit SaleCatalogueLine(Fields fields) : fields_(std::move(fields)) {}

    const std::string& pharmacyProductId() const noexcept { return fields_.pharmacyProductId; }
    const std::string& checkpointId() const noexcept { return fields_.checkpointId; }
    const std::string& scopeKey() const noexcept { return fields_.scopeKey; }
    // As stored, untrimmed.
    const std::string& saleUnitCode() const noexcept { return fields_.saleUnitCode; }
    // The pharmacy product record.
    const Json& product() const noexcept { return *fields_.product; }
    const std::optional<std::string>& centralProductId() const noexcept { return fields_.centralProductId; }
    const std::optional<std::string>& unitName() const noexcept { return fields_.unitName; }
    // Base units in one sale unit, always positive.
    const Quantity& conversionFactor() const noexcept { return fields_.conversionFactor; }
    const std::optional<Money>& boxSellingPrice() const noexcept { return fields_.boxSellingPrice; }
    bool initialized() const noexcept { return fields_.initialized; }

private:
    Fields fields_;
};

// The tax rules in force for one line at one instant, in application order.
class ResolvedTaxRules {
public:
    ResolvedTaxRules(std::string checkpointId, std::string evaluatedAt, std::vector<std::string> rules)
        : checkpointId_(std::move(checkpointId)), evaluatedAt_(std::move(evaluatedAt)), rules_(std::move(rules)) {}

    const std::string& checkpointId() const noexcept { return checkpointId_; }
    // canonicalTaxInstant of the instant resolved for.
    const std::string& evaluatedAt() const noexcept { return evaluatedAt_; }
    // The effective rule objects as JSON texts.
    const std::vector<std::string>& rules() const noexcept { return rules_; }

private:
    std::string checkpointId_;
    std::string evaluatedAt_;
    std::vector<std::string> rules_;
};

// What a snapshot has read of its lines: each line, its stock's category and
// its selling prices by source, stock, unit and given box price. Kept apart
// from the snapshot, so that a later one showing the very same records can
// take it on.
struct SaleLineReads {
    using PriceKey = std::tuple<std::string, std::string, std::string, std::optional<BigInteger>>;
    // By lower-case stock id.
    std::map<std::string, std::optional<std::string>> categories;
    // By stock and unit id, a few hundred at most.
    std::map<std::pair<std::string, std::string>, SaleCatalogueLine> lines;
    // A sale asks each line's price when quoting it and again when verifying it.
    std::map<PriceKey, Money> prices;
};

// The Main's read-only view of what it sells from, for one transaction: the
// installed checkpoint's records as JSON texts, decoded on demand, with the
// local initializations, lot price changes and lot discounts since.
class SaleCatalogueSnapshot {
public:
    using RecordsByKind = SaleRecords::RecordsByKind;

    // Every record held.
    SaleCatalogueSnapshot(MainStoreScope scope, std::string checkpointId, RecordsByKind recordsByKind,
                          const std::vector<Json>& initializationItems, std::vector<LotPriceChange> lotPriceChanges,
                          std::map<std::string, std::string> lotDiscounts, bool medicinesAllowed);
    SaleCatalogueSnapshot(MainStoreScope scope, std::string checkpointId, SaleRecords records,
                          std::vector<LotPriceChange> lotPriceChanges, std::map<std::string, std::string> lotDiscounts,
                          bool medicinesAllowed);
    // Its caches refer to the snapshot itself.
    SaleCatalogueSnapshot(const SaleCatalogueSnapshot&) = delete;
    SaleCatalogueSnapshot& operator=(const SaleCatalogueSnapshot&) = delete;

    const MainStoreScope& scope() const noexcept { return scope_; }
    const std::string& checkpointId() const noexcept { return checkpointId_; }
    // The loyalty programme's medicines switch, carried for the callers.
    bool medicinesAllowed() const noexcept { return medicinesAllowed_; }

    // Every record of the kind, as a copy of decodedRecords.
    std::vector<Json> records(std::string_view kind) const;
    // Every record of the kind decoded, shared: the installed ones are kept
    // beside the connection while they cannot have moved.
    std::shared_ptr<const std::vector<Json>> decodedRecords(std::string_view kind) const;
    // The one packaging unit of the id (any case); none for none or several.
    std::optional<Json> recordById(const std::string& packagingUnitId) const;
    // The records of the kind whose id is among the ids, ignoring case.
    std::vector<Json> recordsById(std::string_view kind, const std::vector<std::string>& ids) const;
    // The records of the kind whose member is text equal to one of the values, in the kind's order.
    std::vector<Json> recordsByMember(std::string_view kind, RowMember member,
                                      const std::vector<std::string>& values) const;
    // The Main's own records of the kind laid over the installed rows, as texts.
    const std::vector<std::string>& laidOverRecords(std::string_view kind) const { return records_.laidOver(kind); }
    // The lot price changes laid over the installed stocks.
    const std::vector<LotPriceChange>& lotPriceChanges() const noexcept { return lotPriceChanges_; }
    // The active customer of this pharmacy.
    Json customer(const std::string& customerId) const;

    // Read once per stock and unit while a few hundred are kept.
    SaleCatalogueLine line(const std::string& stockId, const std::string& packagingUnitId) const;
    void requireInitialized(const SaleCatalogueLine& line) const;
    bool initialized(const std::string& pharmacyProductId) const;
    ResolvedTaxRules taxRules(const SaleCatalogueLine& line, const ProtocolInstant& instant) const;

    std::optional<std::string> categoryOfStock(const std::string& stockId) const;
    bool isMedicineStock(const std::string& stockId) const;
    // Shared with the snapshot's records.
    std::vector<std::shared_ptr<const Json>> unitsOfStock(const std::string& stockId) const;

    // The price of one packaging unit from the box price of the source
    // ("BRANCH_PRICE" or "PRINTED_PRICE"), or from `boxPrice` when given.
    Money sellingPrice(std::string_view source, const std::string& stockId, const std::string& packagingUnitId,
                       const std::optional<Money>& boxPrice = std::nullopt) const;
    // The current lot discount percent of the lot.
    std::optional<std::string> lotDiscount(const std::string& stockId) const;
    // The box prices the lot had before the changes applied after the instant.
    std::set<BigInteger> earlierBoxPrices(const std::string& stockId, const ProtocolInstant& instant) const;

    const ProductNames& productNames() const;

    // What it has read of its lines so far, and goes on adding to.
    const std::shared_ptr<SaleLineReads>& lineReads() const noexcept { return lineReads_; }
    // Goes on from what an earlier snapshot read of its lines, in place of its
    // own: only for a caller that knows no record those reads come from has
    // changed since.
    void takeLineReads(std::shared_ptr<SaleLineReads> reads) { lineReads_ = std::move(reads); }

private:
    // The one record of the id (any case), or none for none or several.
    std::shared_ptr<const Json> soleById(std::string_view kind, const std::string& id) const;
    // "Exactly one installed <kind> record required" unless exactly one.
    std::shared_ptr<const Json> one(std::string_view kind, const std::string& id) const;
    std::vector<std::shared_ptr<const Json>> adoptionsOf(const std::string& centralProductId) const;
    std::vector<std::shared_ptr<const Json>> unitsOf(const std::optional<std::string>& centralId,
                                                     const std::optional<std::string>& localId) const;
    SaleCatalogueLine readLine(const std::string& stockId, const std::string& packagingUnitId) const;
    void requireOwnView(const SaleCatalogueLine& line) const;
    Money priceOf(std::string_view source, const std::string& stockId, const std::string& packagingUnitId,
                  const std::optional<Money>& boxPrice) const;
    bool initializedByServer(const std::string& pharmacyProductId) const;
    bool initializedLocally(const std::string& pharmacyProductId) const;
    std::shared_ptr<const Json> productOfBatch(const Json& batch) const;
    std::shared_ptr<const Json> batchOfStock(const std::string& stockId) const;

    MainStoreScope scope_;
    std::string checkpointId_;
    SaleRecords records_;
    std::vector<LotPriceChange> lotPriceChanges_;
    std::map<std::string, std::string> lotDiscounts_;
    bool medicinesAllowed_;

    // Filled as lines are asked, though the snapshot is const to its readers.
    std::shared_ptr<SaleLineReads> lineReads_ = std::make_shared<SaleLineReads>();
    mutable std::optional<ProductNames> productNames_;

    // The last records found by id, and the last adoptions and initialization
    // asked: the units of one stock read the same ancestry, and every price the
    // same pharmacy, one after another.
    struct FoundRecord {
        std::string kind;
        std::string id;
        std::shared_ptr<const Json> record;
    };
    mutable std::array<FoundRecord, 8> recentRecords_;
    mutable std::size_t nextRecentRecord_ = 0;
    mutable std::optional<std::pair<std::string, std::vector<std::shared_ptr<const Json>>>> lastAdoptions_;
    mutable std::optional<std::pair<std::string, bool>> lastInitialized_;
};

}  // namespace tovera
