/*
 * Checks that the command of an INITIAL count agrees with itself and then books it as new stock.
 * Construction matches count lines, allocations and manifest lots against each other in exact
 * units and throws on the first difference, so an object that exists has passed these checks.
 * Committing compares the manifest with the stock already on this store, and writes only once no
 * item or lot conflicts. It then adds a stock effect and a document for each lot, and one
 * establishing record for each item, through the caller's transaction.
 */
#include "main_runtime/counts/count_initialization.h"

#include <map>
#include <set>
#include <unordered_set>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/installed_rows.h"
#include "main_runtime/write/main_transaction.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {
namespace {

constexpr std::string_view kLotDocumentKind = "COUNT_INITIALIZATION_LOT";

[[noreturn]] void refuse(const char* message) { throw FormatException(message); }

// Quantities are compared as whole units and not as text or floating point, so sums and equality
// are exact.
BigInteger quantityUnits(const Json& object, std::string_view key) {
    return Quantity(stringField(object, key)).units();
}

// A missing or non-text member counts as different instead of throwing, so checkLot() can report
// it with its own message.
bool sameQuantity(const Json& object, std::string_view key, const Quantity& value) {
    const std::string* text = textMember(object, key);
    return text != nullptr && Quantity(*text).units() == value.units();
}

// An empty value matches only a null member; a present one needs the same text exactly.
bool sameMember(const Json& object, std::string_view key, const std::optional<std::string>& value) {
    const Json& member = memberOrNull(object, key);
    if (!value) return member.is_null();
    return member.is_string() && member.get_ref<const std::string&>() == *value;
}

// row points into the command's own lines, so a CountLine must not outlive that JSON.
struct CountLine {
    std::string stockId;
    BigInteger counted;
    const Json* row;
};

// Lines by id, checked as an INITIAL count's lines must be.
std::map<std::string, CountLine> checkedLines(const Json& lines) {
    std::map<std::string, CountLine> byId;
    std::set<std::string> stocks;
    for (const Json& line : lines) {
        const std::string id = uuidField(line, "id");
        const std::string stockId = uuidField(line, "branch_batch_stock_id");
        // A stock may stand on one line only. The constructor adds lots up by stock and compares
        // the sum with a single line, which would fail with two lines sharing a stock.
        if (byId.contains(id) || !stocks.insert(stockId).second) refuse("Duplicate Count line/stock");
        const BigInteger expected = quantityUnits(line, "expected_base_quantity_snapshot");
        const BigInteger counted = quantityUnits(line, "counted_base_quantity");
        const BigInteger variance = quantityUnits(line, "variance_base_quantity");
        const char* status = counted > 0 ? "COUNTED_POSITIVE" : "COUNTED_ZERO";
        // A first count starts from nothing, so the variance must equal the counted quantity.
        // Expected 0, counted 12, variance 12 passes as COUNTED_POSITIVE; expected 3, counted 12,
        // variance 9 is refused although its sum is right.
        if (expected != 0 || counted < 0 || variance != counted || !memberIs(line, "line_status", status)) {
            refuse("INITIAL line has existing stock or wrong exact variance");
        }
        byId.emplace(id, CountLine{stockId, counted, &line});
    }
    return byId;
}

// Allocations by id, each a new lot coming in on its line's stock.
std::map<std::string, const Json*> checkedAllocations(const Json& allocations,
                                                      const std::map<std::string, CountLine>& lines) {
    std::map<std::string, const Json*> byId;
    std::set<std::string> movements;
    for (const Json& allocation : allocations) {
        const std::string id = uuidField(allocation, "id");
        const std::string lineId = uuidField(allocation, "stock_count_line_id");
        const auto line = lines.find(lineId);
        if (line == lines.end() || byId.contains(id)) refuse("INITIAL allocation differs from its original line");
        const std::string movementId = uuidField(allocation, "movement_id");
        // Movement ids must differ as well as allocation ids, because commit() books each lot
        // under its own movement. A quantity of zero is refused, so a line counted as zero has no
        // allocation.
        if (!movements.insert(movementId).second || !memberIs(allocation, "direction", "IN") ||
            !memberIsTrue(allocation, "is_new_lot") ||
            !memberIs(allocation, "branch_batch_stock_id", line->second.stockId) ||
            quantityUnits(allocation, "allocated_base_quantity") <= 0) {
            refuse("INITIAL allocation differs from its original line");
        }
        byId.emplace(id, &allocation);
    }
    return byId;
}

// The manifest repeats what the allocation says, and commit() writes from the manifest, so each
// repeated value must agree. Quantity and cost are compared in units, the other members as text.
void checkLot(const InitializationLot& lot, const Json& allocation, const CountLine& line) {
    const bool same = memberIs(allocation, "inventory_lot_id", lot.lotId()) &&
                      memberIs(allocation, "movement_id", lot.movementId()) &&
                      memberIs(allocation, "branch_batch_stock_id", lot.stockId()) &&
                      sameQuantity(allocation, "allocated_base_quantity", lot.quantity()) &&
                      Money(stringField(allocation, "unit_acquisition_cost")).units() == lot.cost().units() &&
                      sameMember(allocation, "effective_expiry_date", lot.expiry()) &&
                      memberIs(allocation, "expiry_precision", lot.precision()) &&
                      sameMember(allocation, "original_expiry_value", lot.originalExpiry());
    if (!same) refuse("INITIAL manifest lot differs from original allocation");
    // The selling price is compared only when the line carries one; otherwise the manifest's price
    // stands unchecked here.
    if (findMember(*line.row, "initialization_box_selling_price") != nullptr &&
        Money(stringField(*line.row, "initialization_box_selling_price")).units() != lot.price().units()) {
        refuse("INITIAL selling price differs from original line");
    }
}

// The import details are optional. When present, only their form is checked: a UUID, a known
// source kind and two SHA-256 hex texts. The hashes are not computed again.
void checkProvenance(const Json& command) {
    if (findMember(command, "initialization_import") == nullptr) return;
    const Json& provenance = objectField(command, "initialization_import");
    uuidField(provenance, "import_id");
    const std::string* stored = textMember(provenance, "source_content_hash");
    const std::string* normalized = textMember(provenance, "normalized_input_hash");
    const auto isHash = [](const std::string* text) { return text != nullptr && isSha256Hex(*text); };
    if (!isOneOf(findMember(provenance, "source_kind"), {"CSV", "MANUAL"}) || !isHash(stored) || !isHash(normalized)) {
        refuse("Invalid original initialization import provenance");
    }
}

std::vector<InitializationLot> lotsOf(const InitializationManifest& manifest) {
    std::vector<InitializationLot> lots;
    for (const InitializationItem& item : manifest.items()) lots.insert(lots.end(), item.lots().begin(), item.lots().end());
    return lots;
}

}  // namespace

// The manifest is read from command_ and the lots from manifest_, so the members must be declared
// in that order, whatever the order written here.
CountInitialization::CountInitialization(Json command)
    : command_(std::move(command)),
      manifest_(objectField(command_, "initialization_manifest")),
      lots_(lotsOf(manifest_)) {
    const Json& allocations = listField(command_, "allocations");
    const Json& lines = listField(command_, "lines");
    // Checked before the maps are built, so an oversized command is refused early.
    if (allocations.size() > kAllocationLimit) refuse("Count exceeds application effect limit");
    const std::map<std::string, CountLine> linesById = checkedLines(lines);
    const std::map<std::string, const Json*> allocationsById = checkedAllocations(allocations, linesById);

    std::set<std::string> named;
    std::map<std::string, BigInteger> totals;
    for (const InitializationLot& lot : lots_) {
        const auto allocation = allocationsById.find(lot.sourceLineId());
        // Inserting into named also catches two manifest lots that point to the same allocation.
        if (allocation == allocationsById.end() || !named.insert(lot.sourceLineId()).second) {
            refuse("INITIAL manifest lot differs from original allocation");
        }
        const CountLine& line = linesById.at(stringField(*allocation->second, "stock_count_line_id"));
        checkLot(lot, *allocation->second, line);
        totals[lot.stockId()] += lot.quantity().units();
    }
    // Each named id was found among the allocations and was named once, so equal sizes mean that
    // none is left out. Three allocations with two lots stop here.
    if (named.size() != allocationsById.size()) refuse("INITIAL manifest omits original allocations");
    for (const auto& [id, line] : linesById) {
        const auto total = totals.find(line.stockId);
        // A stock without lots counts as zero. Counted 10 with lots of 6 and 4 passes, counted 0
        // without lots passes, and counted 5 without lots is refused.
        if (line.counted != (total == totals.end() ? BigInteger(0) : total->second)) {
            refuse("INITIAL original allocation total differs");
        }
    }
    checkProvenance(command_);
}

// Applies the count within the caller's transaction. The first pass over the manifest only reads
// and may throw StateError; the second writes. Keeping them apart means a conflict in the last
// item is found before the first item is booked.
void CountInitialization::commit(const MainTransaction& transaction, const MainStoreScope& scope,
                                 std::string_view appliedAt, std::string_view commandId) const {
    SqliteConnection& db = transaction.connection();
    const StorageTransaction& storage = transaction.storage();
    std::unordered_set<std::string> established;
    for (const Json& row : installedRows(db, "inventory.item_initializations")) {
        if (const std::string* product = textMember(row, "pharmacy_product_id")) established.insert(*product);
    }
    // Holds pointers into checkpointLots below, which must stay unchanged and in scope while they
    // are used.
    std::multimap<std::string, const Json*> checkpointLotsByStock;
    const std::vector<Json> checkpointLots = installedRows(db, "inventory.inventory_lots");
    for (const Json& lot : checkpointLots) {
        if (const std::string* stock = textMember(lot, "branch_batch_stock_id")) checkpointLotsByStock.emplace(*stock, &lot);
    }

    for (const InitializationItem& item : manifest_.items()) {
        if (established.contains(item.productId())) throw StateError("Item already established in installed checkpoint");
        for (const InitializationLot& lot : item.lots()) {
            // Asked for the lot's own id too, since local stock may exist for a lot that the
            // installed checkpoint does not list.
            if (storage.workingQuantity(lot.lotId()).units() != 0) throw StateError("INITIAL lot already has local stock");
            const auto [first, last] = checkpointLotsByStock.equal_range(lot.stockId());
            for (auto at = first; at != last; ++at) {
                // Other lots of the same stock matter as well: a first count expects nothing on
                // hand, so any checkpoint lot of that stock with a quantity other than zero stops
                // it.
                if (storage.workingQuantity(uuidField(*at->second, "id")).units() != 0) {
                    throw StateError("INITIAL batch already has local stock");
                }
            }
        }
    }

    const std::string countId = stringField(command_, "count_id");
    for (const InitializationItem& item : manifest_.items()) {
        for (const InitializationLot& lot : item.lots()) {
            transaction.addStockEffect(lot.quantity(), lot.movementId(), lot.lotId());
            Json document = Json::object();
            document["pharmacy_id"] = scope.pharmacyId();
            document["branch_id"] = scope.branchId();
            document["command_id"] = commandId;
            document["count_id"] = countId;
            document["pharmacy_product_id"] = item.productId();
            // Kept in a named variable because items() refers to the JSON it is called on, which
            // must live through the loop.
            const Json own = lot.toJson();
            // Copied last, so a member of the lot replaces one of the same name set above.
            for (const auto& [key, value] : own.items()) document[key] = value;
            transaction.putDocument(kLotDocumentKind, lot.lotId(), WireJson::javascript(document));
        }
        Json established = Json::object();
        established["pharmacy_id"] = scope.pharmacyId();
        established["branch_id"] = scope.branchId();
        established["count_id"] = countId;
        established["business_date"] = memberOrNull(command_, "business_date");
        established["source_kind"] = "INITIAL_COUNT";
        established["applied_at"] = appliedAt;
        established["item"] = item.toJson();
        // Without import details the member is left out, not stored as null. The business date
        // above is stored as null when it is missing.
        if (const Json& provenance = memberOrNull(command_, "initialization_import"); !provenance.is_null()) {
            established["initialization_import"] = provenance;
        }
        // One record per item, written after its lots. Later counts are refused by the check at
        // the top once the product appears among the installed initializations.
        transaction.establishItem(commandId, item.productId(), WireJson::javascript(established));
    }
}

}  // namespace tovera
