/*
 * Answers a sale's questions about what one branch can sell, from the records of one installed
 * checkpoint. The central path is readLine: it walks from stock to batch to product, checks
 * pharmacy, branch and ancestry on the way, and yields a line stamped with this snapshot's scope
 * and checkpoint, which requireOwnView compares later. Lookups by id go through a small ring of
 * recent records, while finished lines and categories stay in lineReads_, which another snapshot
 * may take over. These caches are filled inside const methods without a lock, so two threads must
 * not read one snapshot at the same time.
 */
#include "main_runtime/sales/sale_catalogue.h"

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// A missing member and an explicit null count the same, so {} and {"product_id":null} both pass,
// while an empty string does not.
bool absentOrNull(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    return member == nullptr || member->is_null();
}

// The list is built in full before the call, so every check runs even when the first is false. A
// check must therefore not rely on an earlier one having held.
void requireAll(std::initializer_list<bool> checks, const char* message) {
    for (const bool check : checks) {
        if (!check) {
            throw FormatException(message);
        }
    }
}

// The category a product record gives its stocks: its own, else its local one.
std::optional<std::string> categoryOf(const Json& product) {
    // Only a missing or null "category" gives way to "local_category". A category that is present
    // but not text, such as a number, ends as none without trying the local one.
    const Json* value = findMember(product, "category");
    if (value == nullptr || value->is_null()) value = findMember(product, "local_category");
    if (value != nullptr && value->is_string()) return value->get<std::string>();
    return std::nullopt;
}

// A Quantity text of zero or more.
bool nonNegativeQuantity(const Json& object, std::string_view key) {
    return Quantity(stringField(object, key)).units().sign() >= 0;
}

}  // namespace

SaleCatalogueSnapshot::SaleCatalogueSnapshot(MainStoreScope scope, std::string checkpointId,
                                             RecordsByKind recordsByKind, const std::vector<Json>& initializationItems,
                                             std::vector<LotPriceChange> lotPriceChanges,
                                             std::map<std::string, std::string> lotDiscounts, bool medicinesAllowed)
    : SaleCatalogueSnapshot(std::move(scope), std::move(checkpointId),
                            SaleRecords(std::move(recordsByKind), initializationItems), std::move(lotPriceChanges),
                            std::move(lotDiscounts), medicinesAllowed) {}

// lotDiscounts must come keyed by lower-case stock id: the map is kept as given, and lotDiscount
// lowers the id it is asked for, so a key with capitals would never be found.
SaleCatalogueSnapshot::SaleCatalogueSnapshot(MainStoreScope scope, std::string checkpointId, SaleRecords records,
                                             std::vector<LotPriceChange> lotPriceChanges,
                                             std::map<std::string, std::string> lotDiscounts, bool medicinesAllowed)
    : scope_(std::move(scope)), checkpointId_(std::move(checkpointId)), records_(std::move(records)),
      lotPriceChanges_(std::move(lotPriceChanges)), lotDiscounts_(std::move(lotDiscounts)),
      medicinesAllowed_(medicinesAllowed) {}

std::vector<Json> SaleCatalogueSnapshot::records(std::string_view kind) const { return *records_.decoded(kind); }

std::shared_ptr<const std::vector<Json>> SaleCatalogueSnapshot::decodedRecords(std::string_view kind) const {
    return records_.decoded(kind);
}

// Looks in the ring of recent records before asking records_. The ring compares the id as spelled,
// so the same id in another case misses it, goes to records_ and may take a second slot. Only a
// sole match is remembered; none or several is looked up afresh each time.
std::shared_ptr<const Json> SaleCatalogueSnapshot::soleById(std::string_view kind, const std::string& id) const {
    for (const FoundRecord& recent : recentRecords_) {
        // Unused slots hold a null record, so the pointer is tested before the id and kind are
        // compared.
        if (recent.record && recent.id == id && recent.kind == kind) return recent.record;
    }
    std::vector<std::shared_ptr<const Json>> found = records_.sharedWhere(kind, RowMember::id, {id});
    // Two rows with the same id are treated like no row at all, so no caller can pick one of them
    // by accident.
    if (found.size() != 1) {
        return nullptr;
    }
    recentRecords_[nextRecentRecord_] = FoundRecord{std::string(kind), id, found.front()};
    // With 8 slots the index runs from 0 to 7 and back to 0, so the ninth record stored replaces
    // the first. A hit does not move a record to a later slot. Callers hold shared pointers, so a
    // record they still use outlives its slot.
    nextRecentRecord_ = (nextRecentRecord_ + 1) % recentRecords_.size();
    return std::move(found.front());
}

std::shared_ptr<const Json> SaleCatalogueSnapshot::one(std::string_view kind, const std::string& id) const {
    // The id itself is checked before the lookup, so the error below speaks only of how many
    // records were found.
    requireUuidId(id);
    std::shared_ptr<const Json> found = soleById(kind, id);
    if (!found) {
        throw StateError("Exactly one installed " + std::string(kind) + " record required");
    }
    return found;
}

// Gives none where one() would throw, and copies the record, so the caller's value does not depend
// on the ring.
std::optional<Json> SaleCatalogueSnapshot::recordById(const std::string& packagingUnitId) const {
    const std::shared_ptr<const Json> found = soleById("catalog.packaging_units", packagingUnitId);
    return found ? std::optional<Json>(*found) : std::nullopt;
}

std::vector<Json> SaleCatalogueSnapshot::recordsById(std::string_view kind, const std::vector<std::string>& ids) const {
    return recordsByMember(kind, RowMember::id, ids);
}

std::vector<Json> SaleCatalogueSnapshot::recordsByMember(std::string_view kind, RowMember member,
                                                         const std::vector<std::string>& values) const {
    return records_.decodedWhere(kind, member, values);
}

Json SaleCatalogueSnapshot::customer(const std::string& customerId) const {
    Json record = *one("pos.customers", customerId);
    // Ownership is tested before status, so a customer of another pharmacy is reported as foreign
    // whether active or not.
    if (!memberIs(record, "pharmacy_id", scope_.pharmacyId())) {
        throw FormatException("Foreign customer");
    }
    if (!memberIs(record, "status", "ACTIVE")) {
        throw StateError("Active actual customer required");
    }
    return record;
}

std::vector<std::shared_ptr<const Json>> SaleCatalogueSnapshot::adoptionsOf(const std::string& centralProductId) const {
    // Only the last central product asked is remembered, which suits reading several units of one
    // stock in a row. An empty answer is remembered too.
    if (lastAdoptions_ && lastAdoptions_->first == centralProductId) return lastAdoptions_->second;
    std::vector<std::shared_ptr<const Json>> adoptions;
    for (std::shared_ptr<const Json>& record :
         records_.sharedWhere("catalog.pharmacy_products", RowMember::productId, {centralProductId})) {
        // Records of other pharmacies or another catalog_scope are dropped here without an error;
        // readLine then insists that exactly one is left.
        if (memberIs(*record, "pharmacy_id", scope_.pharmacyId()) && memberIs(*record, "catalog_scope", "CENTRAL")) {
            adoptions.push_back(std::move(record));
        }
    }
    lastAdoptions_.emplace(centralProductId, adoptions);
    return adoptions;
}

SaleCatalogueLine SaleCatalogueSnapshot::line(const std::string& stockId, const std::string& packagingUnitId) const {
    // The key keeps both ids as spelled, unlike the category map, so the same pair in another case
    // is read again and gets its own entry. A read that throws is not remembered.
    std::pair<std::string, std::string> key{stockId, packagingUnitId};
    std::map<std::pair<std::string, std::string>, SaleCatalogueLine>& lines = lineReads_->lines;
    if (const auto found = lines.find(key); found != lines.end()) return found->second;
    SaleCatalogueLine read = readLine(stockId, packagingUnitId);
    // Enough for the lines of a sale; a whole view, which asks each line a few
    // times in a row, starts afresh past it.
    constexpr std::size_t kKeptLines = 256;
    // The whole map goes, not just one entry: with 256 lines held, the next new pair empties it
    // and is then stored alone. Lines are returned by value, so those handed out earlier are
    // unaffected.
    if (lines.size() >= kKeptLines) lines.clear();
    lines.emplace(std::move(key), read);
    return read;
}

// Builds a line from the stock, its batch, the product and the unit, and throws as soon as they
// contradict each other. Whether the product is initialized is only recorded as a flag here; a
// caller that needs it calls requireInitialized.
SaleCatalogueLine SaleCatalogueSnapshot::readLine(const std::string& stockId,
                                                  const std::string& packagingUnitId) const {
    const std::shared_ptr<const Json> stockRecord = one("inventory.branch_batch_stocks", stockId);
    const Json& stock = *stockRecord;
    if (!memberIs(stock, "pharmacy_id", scope_.pharmacyId()) || !memberIs(stock, "branch_id", scope_.branchId())) {
        throw FormatException("Foreign branch stock");
    }
    const std::shared_ptr<const Json> batchRecord =
        one("catalog.manufacturing_batches", uuidField(stock, "manufacturing_batch_id"));
    const Json& batch = *batchRecord;
    const std::shared_ptr<const Json> unitRecord = one("catalog.packaging_units", packagingUnitId);
    const Json& unit = *unitRecord;
    const std::string& pharmacy = scope_.pharmacyId();
    std::shared_ptr<const Json> productRecord;
    // A batch without "product_id" belongs to the pharmacy's own product, any other to a central
    // one. Each branch also demands that the other kind's members are null, so a record claiming
    // both origins is refused.
    if (absentOrNull(batch, "product_id")) {
        const std::string ownId = uuidField(batch, "pharmacy_product_id");
        productRecord = one("catalog.pharmacy_products", ownId);
        const Json& product = *productRecord;
        // Its stock's category is of the same records: a sale asks for it next.
        lineReads_->categories.try_emplace(lowerAscii(stockId), categoryOf(product));
        requireAll({memberIs(batch, "local_pharmacy_id", pharmacy), memberIs(batch, "catalog_scope", "PHARMACY"),
                    memberIs(product, "pharmacy_id", pharmacy), absentOrNull(product, "product_id"),
                    memberIs(product, "catalog_scope", "PHARMACY"), memberIs(unit, "pharmacy_product_id", ownId),
                    memberIs(unit, "local_pharmacy_id", pharmacy), absentOrNull(unit, "product_id"),
                    memberIs(unit, "catalog_scope", "PHARMACY")},
                   "Local product/batch/packaging ancestry differs");
    } else {
        const std::string centralId = uuidField(batch, "product_id");
        const std::shared_ptr<const Json> centralRecord = one("catalog.central_products", centralId);
        const Json& central = *centralRecord;
        // For an adopted product the category comes from the central record, not the adoption. It
        // is stored before the checks below, so it stays known even when the line is refused, and
        // try_emplace leaves an earlier answer in place.
        lineReads_->categories.try_emplace(lowerAscii(stockId), categoryOf(central));
        if (!memberIs(central, "status", "ACTIVE")) {
            throw StateError("Central product is not active");
        }
        const std::vector<std::shared_ptr<const Json>> adoptions = adoptionsOf(centralId);
        // None means the pharmacy has not adopted the product, and two would leave it open which
        // record the line stands for; both are refused.
        if (adoptions.size() != 1) {
            throw StateError("Exactly one actual adoption required");
        }
        productRecord = adoptions.front();
        // The unit is tied to the central product, not to the adoption, and neither unit nor batch
        // may name a local product or pharmacy.
        requireAll({memberIs(unit, "product_id", centralId), absentOrNull(unit, "pharmacy_product_id"),
                    absentOrNull(unit, "local_pharmacy_id"), absentOrNull(batch, "pharmacy_product_id"),
                    absentOrNull(batch, "local_pharmacy_id")},
                   "Central packaging/batch ancestry differs");
    }
    const Json& product = *productRecord;
    // Here product is the pharmacy's own record, so for a central product both this adoption and
    // the central record checked above must be ACTIVE.
    if (!memberIs(product, "status", "ACTIVE") || !memberIsTrue(unit, "is_sellable")) {
        throw StateError("Active product and sellable packaging required");
    }
    std::string unitCode = stringField(unit, "unit_code");
    if (isBlank(unitCode)) {
        throw FormatException("Packaging unit code required");
    }
    Quantity factor(stringField(unit, "base_unit_factor"));
    // Zero is refused along with negatives, which is what lets SaleCatalogueLine promise a
    // positive conversion factor.
    if (factor.units().sign() <= 0) {
        throw FormatException("Positive packaging factor required");
    }
    // A null box price stays none and is no error. A price of zero passes; only a negative one is
    // refused.
    const auto boxText = nullableString(stock, "box_selling_price");
    std::optional<Money> boxPrice = boxText ? std::optional(Money(*boxText)) : std::nullopt;
    if (boxPrice && boxPrice->units().sign() < 0) {
        throw FormatException("Negative branch box price");
    }
    std::string productId = uuidField(product, "id");
    const Json* displayName = findMember(unit, "display_name");
    std::optional<std::string> unitName;
    // The display name is optional: absent, not text or blank gives a line without a unit name,
    // and " Box " is kept as "Box".
    if (displayName != nullptr && displayName->is_string() && !isBlank(displayName->get_ref<const std::string&>())) {
        unitName = std::string(trimWhiteSpace(displayName->get_ref<const std::string&>()));
    }
    // Must be asked before the return below moves productId into the fields. Braced values are
    // evaluated left to right, so a call placed there would see an already moved string.
    const bool isInitialized = initialized(productId);
    std::optional<std::string> centralProductId = nullableString(product, "product_id");
    return SaleCatalogueLine({std::move(productId), checkpointId_, scope_.key(), std::move(unitCode),
                              std::move(productRecord), std::move(centralProductId), std::move(unitName),
                              std::move(factor), std::move(boxPrice), isInitialized});
}

void SaleCatalogueSnapshot::requireOwnView(const SaleCatalogueLine& line) const {
    // Compares the stamps, not the records, so a line read by another snapshot of the same scope
    // and checkpoint is accepted, while one from an earlier checkpoint is not.
    if (line.scopeKey() != scope_.key() || line.checkpointId() != checkpointId_) {
        throw FormatException("Foreign/stale catalogue view");
    }
}

void SaleCatalogueSnapshot::requireInitialized(const SaleCatalogueLine& line) const {
    // Comes first so that the initialized flag is trusted only on a line of this very view.
    requireOwnView(line);
    if (!line.initialized()) {
        throw StateError("Adoption/raw stock does not initialize an item");
    }
}

// Goes through all matching records instead of stopping at the first, so one foreign or malformed
// record fails the question even when another is good.
bool SaleCatalogueSnapshot::initializedByServer(const std::string& pharmacyProductId) const {
    bool found = false;
    for (const std::shared_ptr<const Json>& shared :
         records_.sharedWhere("inventory.item_initializations", RowMember::pharmacyProductId, {pharmacyProductId})) {
        const Json& record = *shared;
        if (!memberIs(record, "pharmacy_id", scope_.pharmacyId()) || !memberIs(record, "branch_id", scope_.branchId())) {
            throw FormatException("Foreign initialization witness");
        }
        // Called for its check alone; the value is not needed.
        uuidField(record, "application_id");
        if (!nonNegativeQuantity(record, "total_opening_quantity")) {
            throw FormatException("Invalid original initialization quantity");
        }
        found = true;
    }
    return found;
}

// Each retained item carries its original operation as text under "raw", and scope, product and
// opening quantity are checked inside that text. An opening quantity of zero still initializes the
// product.
bool SaleCatalogueSnapshot::initializedLocally(const std::string& pharmacyProductId) const {
    bool found = false;
    for (const Json& retained : records_.initializationItemsOf(pharmacyProductId)) {
        const Json raw = syncObject(stringField(retained, "raw"));
        const Json& item = objectField(raw, "item");
        const std::string opening = stringField(item, "total_opening_quantity");
        bool matches = memberIs(raw, "pharmacy_id", scope_.pharmacyId()) &&
                       memberIs(raw, "branch_id", scope_.branchId()) &&
                       memberIs(item, "pharmacy_product_id", pharmacyProductId);
        // An unreadable quantity is turned into the same failure as any other mismatch, instead of
        // escaping with its own message.
        try {
            matches = matches && Quantity(opening).units().sign() >= 0;
        } catch (const FormatException&) {
            matches = false;
        }
        if (!matches) {
            throw FormatException("Local initialization witness differs");
        }
        uuidField(retained, "operation_id");
        found = true;
    }
    return found;
}

bool SaleCatalogueSnapshot::initialized(const std::string& pharmacyProductId) const {
    if (lastInitialized_ && lastInitialized_->first == pharmacyProductId) return lastInitialized_->second;
    // Both sources are always asked, so a contradictory local item throws even when the server's
    // record would have been enough. The answer is remembered only after both have returned.
    const bool byServer = initializedByServer(pharmacyProductId);
    const bool locally = initializedLocally(pharmacyProductId);
    lastInitialized_.emplace(pharmacyProductId, byServer || locally);
    return byServer || locally;
}

std::shared_ptr<const Json> SaleCatalogueSnapshot::batchOfStock(const std::string& stockId) const {
    return one("catalog.manufacturing_batches", uuidField(*one("inventory.branch_batch_stocks", stockId),
                                                         "manufacturing_batch_id"));
}

std::shared_ptr<const Json> SaleCatalogueSnapshot::productOfBatch(const Json& batch) const {
    const Json* central = findMember(batch, "product_id");
    // Leads to the central record itself, not the pharmacy's adoption, so the category agrees with
    // the one readLine stores. Anything but text here takes the local path.
    if (central != nullptr && central->is_string()) {
        return one("catalog.central_products", central->get<std::string>());
    }
    return one("catalog.pharmacy_products", stringField(batch, "pharmacy_product_id"));
}

// Uses the answer left by readLine when there is one, and otherwise walks stock, batch and product
// without the checks a sale line has to pass.
std::optional<std::string> SaleCatalogueSnapshot::categoryOfStock(const std::string& stockId) const {
    const std::string key = lowerAscii(stockId);
    std::map<std::string, std::optional<std::string>>& categories = lineReads_->categories;
    const auto cached = categories.find(key);
    if (cached != categories.end()) {
        return cached->second;
    }
    std::optional<std::string> category;
    try {
        category = categoryOf(*productOfBatch(*batchOfStock(stockId)));
    } catch (const std::exception&) {
        // A stock whose records are missing or malformed has no category rather than an error.
        // That answer is cached like any other, so the failed walk is not repeated while these
        // reads are kept.
        category.reset();
    }
    return categories.emplace(key, category).first->second;
}

bool SaleCatalogueSnapshot::isMedicineStock(const std::string& stockId) const {
    const auto category = categoryOfStock(stockId);
    // An unknown category counts as medicine, so a stock that cannot be traced is treated like one
    // marked "MEDICINE".
    return !category || *category == "MEDICINE";
}

std::vector<std::shared_ptr<const Json>> SaleCatalogueSnapshot::unitsOfStock(const std::string& stockId) const {
    try {
        const std::shared_ptr<const Json> batchRecord = batchOfStock(stockId);
        const Json& batch = *batchRecord;
        const Json* central = findMember(batch, "product_id");
        if (central != nullptr && central->is_string()) {
            // Exactly one of the two ids is passed on, the central or the local one, following the
            // batch.
            return unitsOf(central->get<std::string>(), std::nullopt);
        }
        return unitsOf(std::nullopt, stringField(batch, "pharmacy_product_id"));
    } catch (const std::exception&) {
        // A caller cannot tell a stock without units from one whose batch could not be read; both
        // give an empty list.
        return {};
    }
}

std::optional<std::string> SaleCatalogueSnapshot::lotDiscount(const std::string& stockId) const {
    const auto found = lotDiscounts_.find(lowerAscii(stockId));
    return found == lotDiscounts_.end() ? std::nullopt : std::optional(found->second);
}

const ProductNames& SaleCatalogueSnapshot::productNames() const {
    if (!productNames_) {
        // Built on first use and kept. The functions passed in hold this snapshot's address, so
        // the names must not be used after it is gone. Central and pharmacy products are handed
        // over as functions, while the "catalog.product_names" records are fetched at once.
        productNames_ = ProductNames::lazy([this] { return decodedRecords("catalog.central_products"); },
                                           [this](const std::vector<std::string>& ids) {
                                               return recordsById("catalog.central_products", ids);
                                           },
                                           decodedRecords("catalog.product_names"),
                                           [this] { return decodedRecords("catalog.pharmacy_products"); });
    }
    return *productNames_;
}

}  // namespace tovera
