/*
 * Turns an approved count's allocations into signed stock effects and lot documents. Construction
 * reads the payload alone: lines and allocations must agree in ids, directions and quantities.
 * commit then holds it against the stock in two passes, lines first and allocations second, and
 * writes in a third loop, so a refusal in either pass leaves no effect behind. The checks of the
 * payload throw FormatException through refuse, those against the stock throw StateError, and
 * onLine adds the line's stock to both, so that a caller can tell which line failed.
 */
#include "main_runtime/counts/count_adjustment.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/sales/fefo.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/working_quantities.h"
#include "main_runtime/write/main_transaction.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/counts/count_lot_changes.h"
#include "protocol/counts/count_requests.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {
namespace {

constexpr std::string_view kLotDocumentKind = "COUNT_ALLOCATION_LOT";

[[noreturn]] void refuse(const char* message) { throw FormatException(message); }

// Runs the checks of the line of `stockId`; what they refuse names the line.
template <typename Checks>
void onLine(const std::string& stockId, Checks checks) {
    // The replacement still derives from the type caught, so handlers of FormatException or
    // StateError keep working. Other exceptions pass through without a stock.
    try {
        checks();
    } catch (const FormatException& refused) {
        throw CountLineRefusal<FormatException>(stockId, refused.message());
    } catch (const StateError& refused) {
        throw CountLineRefusal<StateError>(stockId, refused.message());
    }
}

BigInteger quantityOf(const Json& object, std::string_view key) { return Quantity(stringField(object, key)).units(); }

// The two id sets are shared by the lines of one payload, so an id used twice is refused even when
// the uses stand on different lines. The direction follows the sign of the variance: counted 7
// against expected 10 gives -3 and demands OUT, while 0 or more demands IN.
void checkAllocation(const Json& allocation, const std::string& stockId, const BigInteger& variance,
                     std::set<std::string>& ids, std::set<std::string>& movements) {
    const std::string id = uuidField(allocation, "id");
    const std::string movementId = uuidField(allocation, "movement_id");
    const std::string stock = uuidField(allocation, "branch_batch_stock_id");
    const char* direction = variance < 0 ? "OUT" : "IN";
    const Json& newLot = memberOrNull(allocation, "is_new_lot");
    // The boolean test has to come before get, which fails on a member of another type. A lot that
    // the count itself creates has nothing to take out, so it cannot go with a negative variance.
    if (!ids.insert(id).second || !movements.insert(movementId).second || stock != stockId ||
        !memberIs(allocation, "direction", direction) || !newLot.is_boolean() ||
        (newLot.get<bool>() && variance < 0)) {
        refuse("Count allocation lineage/direction differs");
    }
    uuidField(allocation, "inventory_lot_id");
    // The quantity has to be above 0, as its sign comes from the direction; a cost of 0 is
    // accepted.
    if (quantityOf(allocation, "allocated_base_quantity") <= 0 ||
        Money(stringField(allocation, "unit_acquisition_cost")).units() < 0) {
        refuse("Invalid Count allocation amount/cost");
    }
    countLotExpiryDate(allocation);
}

// The current replica rows of one kind, each a JSON object.
std::vector<Json> rowsOf(SqliteConnection& db, const std::string& kind) {
    std::vector<Json> rows;
    for (const ReplicaRow& row : currentRows(db, std::vector<std::string>{kind})) rows.push_back(syncObject(row.rawJson));
    return rows;
}

// The result points into `rows`, which has to outlive it and keep its elements where they are.
std::vector<const Json*> matching(const std::vector<Json>& rows, const std::function<bool(const Json&)>& keep) {
    std::vector<const Json*> found;
    for (const Json& row : rows) {
        if (keep(row)) found.push_back(&row);
    }
    return found;
}

const Json& onlyOne(const std::vector<const Json*>& rows, const char* message) {
    // No match and several matches are refused alike, since neither tells which row is meant.
    if (rows.size() != 1) throw StateError(message);
    return *rows.front();
}

bool sameExpiry(const Json& lot, const Json& allocation) {
    for (const std::string_view key : {"effective_expiry_date", "expiry_precision", "original_expiry_value"}) {
        // Compared as written JSON, so null on both sides agrees while null against a text
        // differs.
        if (WireJson::javascript(memberOrNull(lot, key)) != WireJson::javascript(memberOrNull(allocation, key))) {
            return false;
        }
    }
    return true;
}

using LotsByMember = std::unordered_multimap<std::string, const Json*>;

// The lots whose working quantity the checks read, so that one reading serves
// them all: every lot of the counted stocks and every allocated lot. Ids that
// are not text are left out; the checks refuse them before asking.
std::vector<std::string> checkedLotIds(const Json& payload, const LotsByMember& lotsByStock) {
    // An id may appear twice, once through its stock and once through an allocation. A new lot
    // with no row yet can come in through its allocation alone.
    std::vector<std::string> ids;
    for (const Json& line : payload.at("lines")) {
        const std::string* stockId = textMember(line, "branch_batch_stock_id");
        if (stockId == nullptr) continue;
        const auto [first, last] = lotsByStock.equal_range(*stockId);
        for (auto at = first; at != last; ++at) {
            if (const std::string* id = textMember(*at->second, "id")) ids.push_back(*id);
        }
    }
    for (const Json& allocation : payload.at("allocations")) {
        if (const std::string* id = textMember(allocation, "inventory_lot_id")) ids.push_back(*id);
    }
    return ids;
}

// The lot document of each allocation: the count's own members, then the
// allocation's. The count's part is written once; an allocation whose keys
// could reorder or replace it is written whole.
class LotDocumentText {
public:
    explicit LotDocumentText(Json head) : head_(std::move(head)) {}

    std::string of(const Json& allocation) {
        if (!headText_) {
            // Without its closing brace the head stays open for the allocation's members, and the
            // text is kept for the next call.
            headText_ = WireJson::javascript(head_);
            headText_->pop_back();
        }
        if (!followsHead(allocation)) {
            // Set member by member, so a value of the allocation replaces the head's value under
            // the same key.
            Json document = head_;
            for (const auto& [key, value] : allocation.items()) document[key] = value;
            return WireJson::javascript(document);
        }
        std::string members = WireJson::javascript(allocation);
        // The comma takes the place of the opening brace: a head {"a":1} and an allocation
        // {"id":"x"} join as {"a":1,"id":"x"}.
        members.front() = ',';
        return *headText_ + members;
    }

private:
    // Written after the head as it stands: no key of the head, and none that
    // JavaScript order would put first as an array index.
    bool followsHead(const Json& allocation) const {
        // An empty object would turn from {} into ,} and spoil the joined text, so it is written
        // whole.
        if (!allocation.is_object() || allocation.empty()) return false;
        for (const auto& [key, value] : allocation.items()) {
            // Wider than array indexes need: a key such as 1a is no index but is sent the slower
            // way as well, which still yields a complete document.
            if (key.empty() || (key.front() >= '0' && key.front() <= '9') || head_.contains(key)) return false;
        }
        return true;
    }

    Json head_;
    std::optional<std::string> headText_;
};

}  // namespace

// Groups the allocations by line id first, so that a line is checked against its own without a
// search through the whole array. An object that exists has therefore passed every check below,
// and commit can read `lines` and `allocations` without testing for them.
CountAdjustment::CountAdjustment(Json payload) : payload_(std::move(payload)) {
    const Json* lines = findMember(payload_, "lines");
    const Json* allocations = findMember(payload_, "allocations");
    if (lines == nullptr || !lines->is_array() || allocations == nullptr || !allocations->is_array() ||
        allocations->size() > kAllocationLimit) {
        refuse("Invalid Count adjustment arrays");
    }
    // Each line's allocations, in payload order.
    std::unordered_map<std::string, std::vector<const Json*>> allocationsOfLine;
    for (const Json& allocation : *allocations) {
        // An allocation without a text line id is left out here and caught by the orphan test at
        // the end.
        if (const std::string* lineId = textMember(allocation, "stock_count_line_id")) {
            allocationsOfLine[*lineId].push_back(&allocation);
        }
    }
    std::set<std::string> lineIds;
    std::set<std::string> stockIds;
    std::set<std::string> allocationIds;
    std::set<std::string> movementIds;
    for (const Json& line : *lines) {
        const std::string id = uuidField(line, "id");
        if (!lineIds.insert(id).second) refuse("Duplicate Count adjustment line");
        // Read before onLine, as the stock id is what names the refusal; a bad or repeated id is
        // thus refused without naming a line.
        const std::string stockId = uuidField(line, "branch_batch_stock_id");
        if (!stockIds.insert(stockId).second) refuse("Duplicate Count adjustment line");
        onLine(stockId, [&] {
            const BigInteger expected = quantityOf(line, "expected_base_quantity_snapshot");
            const BigInteger counted = quantityOf(line, "counted_base_quantity");
            const BigInteger variance = quantityOf(line, "variance_base_quantity");
            const char* status = counted == 0 ? "COUNTED_ZERO" : "COUNTED_POSITIVE";
            // Expected 10 and counted 7 need a variance of -3 and COUNTED_POSITIVE; expected 10
            // and counted 0 need -10 and COUNTED_ZERO.
            if (expected < 0 || counted < 0 || counted - expected != variance ||
                !memberIs(line, "line_status", status)) {
                refuse("Count target and exact variance differ");
            }
            // A line without allocations gets an empty list here, and countLotChangesOff decides
            // whether that fits its figures.
            const std::vector<const Json*>& changes = allocationsOfLine[id];
            for (const Json* allocation : changes) {
                checkAllocation(*allocation, stockId, variance, allocationIds, movementIds);
            }
            if (countLotChangesOff(expected, counted, changes)) refuse("Count allocations do not replace exact target");
        });
    }
    // An id enters the set when its allocation is reached through a line, and a repeated one has
    // been refused on the way. So 5 allocations with 4 ids mean that one of them belongs to no
    // line of this count.
    if (allocationIds.size() != allocations->size()) refuse("Count has orphan allocations");
}

void CountAdjustment::commit(const MainTransaction& transaction, MainStorage& main, std::string_view commandId) const {
    SqliteConnection& db = transaction.connection();
    const StorageTransaction& storage = transaction.storage();
    const MainStoreScope& scope = main.scope();
    const MainSaleLots saleLots(main);
    // These vectors have to stay unchanged to the end of the method: the maps and the rows picked
    // below are pointers and references into them.
    const std::vector<Json> stocks = rowsOf(db, "inventory.branch_batch_stocks");
    const std::vector<Json> lots = rowsOf(db, "inventory.inventory_lots");
    const std::vector<Json> batches = rowsOf(db, "catalog.manufacturing_batches");
    const std::vector<Json> products = rowsOf(db, "catalog.pharmacy_products");
    const std::vector<Json> initializations = rowsOf(db, "inventory.item_initializations");
    LotsByMember lotsByStock;
    // A multimap, so that two rows with one lot id both stay visible and can be refused, instead
    // of one hiding the other.
    LotsByMember lotsById;
    for (const Json& lot : lots) {
        if (const std::string* stock = textMember(lot, "branch_batch_stock_id")) lotsByStock.emplace(*stock, &lot);
        if (const std::string* id = textMember(lot, "id")) lotsById.emplace(*id, &lot);
    }
    const WorkingQuantities working(storage, checkedLotIds(payload_, lotsByStock));
    const std::string& pharmacyId = scope.pharmacyId();
    const std::string& branchId = scope.branchId();

    for (const Json& line : payload_.at("lines")) {
        const std::string stockId = stringField(line, "branch_batch_stock_id");
        onLine(stockId, [&] {
            const Json& stock = onlyOne(matching(stocks, [&](const Json& row) { return memberIs(row, "id", stockId); }),
                                        "Count stock ancestor is unavailable");
            // A stock of another pharmacy or branch gets the same message as a missing one.
            if (!memberIs(stock, "pharmacy_id", pharmacyId) || !memberIs(stock, "branch_id", branchId)) {
                throw StateError("Count stock ancestor is unavailable");
            }
            const std::string batchId = stringField(stock, "manufacturing_batch_id");
            const Json& batch = onlyOne(matching(batches, [&](const Json& row) { return memberIs(row, "id", batchId); }),
                                        "Count stock ancestor is unavailable");
            std::string productId;
            // A batch of the pharmacy's own names its pharmacy product directly. Other batches
            // name a product that has to lead to exactly one product row of this pharmacy, because
            // initializations are looked up by pharmacy product.
            if (memberIs(batch, "catalog_scope", "PHARMACY")) {
                if (!memberIs(batch, "local_pharmacy_id", pharmacyId)) {
                    throw StateError("Count item requires existing initialization evidence");
                }
                productId = stringField(batch, "pharmacy_product_id");
            } else {
                const std::string centralId = stringField(batch, "product_id");
                productId = stringField(onlyOne(matching(products,
                                                         [&](const Json& row) {
                                                             return memberIs(row, "product_id", centralId) &&
                                                                    memberIs(row, "pharmacy_id", pharmacyId);
                                                         }),
                                                "Count item requires existing initialization evidence"),
                                        "id");
            }
            const bool initialized = !matching(initializations, [&](const Json& row) {
                                           return memberIs(row, "pharmacy_product_id", productId) &&
                                                  memberIs(row, "pharmacy_id", pharmacyId) &&
                                                  memberIs(row, "branch_id", branchId);
                                       }).empty();
            if (!initialized) throw StateError("Count item requires existing initialization evidence");
            // Summed over the stock's lots: 6 and 4 on hand match a snapshot of 10, while 1 unit
            // sold since leaves 9 and refuses the count. A stock without lots sums to 0 and
            // matches a snapshot of 0.
            BigInteger onHand = 0;
            const auto [first, last] = lotsByStock.equal_range(stockId);
            for (auto at = first; at != last; ++at) onHand += working.of(uuidField(*at->second, "id")).units();
            if (onHand != quantityOf(line, "expected_base_quantity_snapshot")) {
                throw StateError("Local Count snapshot changed");
            }
        });
    }

    std::map<std::string, BigInteger> outByLot;
    // Nothing is written before every check, so each stock's lots are read once.
    std::map<std::string, std::vector<FefoLot>> lotsOfStock;
    // References to values of a std::map survive later insertions, so a list returned here stays
    // usable while further stocks are read.
    const auto saleLotsOf = [&](const std::string& stockId) -> const std::vector<FefoLot>& {
        auto found = lotsOfStock.find(stockId);
        if (found != lotsOfStock.end()) return found->second;
        std::vector<FefoLot> read = saleLots.loadFrom(storage, saleLots.rows(storage, {stockId}), stockId);
        return lotsOfStock.emplace(stockId, std::move(read)).first->second;
    };
    for (const Json& allocation : payload_.at("allocations")) {
        onLine(stringField(allocation, "branch_batch_stock_id"), [&] {
            const std::string lotId = uuidField(allocation, "inventory_lot_id");
            const BigInteger onHand = working.of(lotId).units();
            // A new lot is not compared with a lot row; the one test is that its id carries no
            // stock yet.
            if (memberIsTrue(allocation, "is_new_lot")) {
                if (onHand != 0) throw StateError("New Count lot already has stock");
                return;
            }
            const auto [first, last] = lotsById.equal_range(lotId);
            if (std::distance(first, last) != 1) throw StateError("Count lot provenance changed");
            const Json& lot = *first->second;
            const std::string* cost = textMember(lot, "unit_acquisition_cost");
            // The lot has to agree with the allocation on stock, expiry and cost. Costs are
            // compared in units, so the spelling of the amount does not matter.
            if (!memberIs(lot, "branch_batch_stock_id", stringField(allocation, "branch_batch_stock_id")) ||
                !sameExpiry(lot, allocation) || cost == nullptr ||
                Money(*cost).units() != Money(stringField(allocation, "unit_acquisition_cost")).units()) {
                throw StateError("Count lot provenance changed");
            }
            if (memberIs(allocation, "direction", "OUT")) {
                // Added up before the comparison, so allocations that share a lot are judged
                // together. With 10 on hand, 3 on hold and 1 in quarantine, 6 are available:
                // taking 4 passes, and 3 more make 7 and are refused.
                BigInteger& out = outByLot[lotId];
                out += quantityOf(allocation, "allocated_base_quantity");
                // Held and quarantined as the hold owner sees them: the local effects
                // not yet in the checkpoint count too, so a count never takes held stock.
                const std::string stockId = stringField(allocation, "branch_batch_stock_id");
                const std::vector<FefoLot>& stockLots = saleLotsOf(stockId);
                const auto current = std::find_if(stockLots.begin(), stockLots.end(),
                                                  [&](const FefoLot& candidate) { return candidate.lotId() == lotId; });
                // The lot has a current row, yet the sale reader may not list it; without its hold
                // and quarantine figures the deduction cannot be judged.
                if (current == stockLots.end()) throw StateError("Count lot provenance changed");
                const BigInteger available = onHand - current->onHold().units() - current->quarantine().units();
                if (out > available) throw StateError("Count deduction exceeds currently available stock");
            }
        });
    }

    // Both passes have ended without a refusal, and the writes start below.
    LotDocumentText documents(Json{{"pharmacy_id", pharmacyId},
                                   {"branch_id", branchId},
                                   {"count_id", stringField(payload_, "count_id")},
                                   {"command_id", commandId}});
    for (const Json& allocation : payload_.at("allocations")) {
        // An OUT of 3 becomes -3 and an IN of 3 stays 3. It cannot be 0, as construction refused
        // such quantities.
        BigInteger delta = quantityOf(allocation, "allocated_base_quantity");
        if (memberIs(allocation, "direction", "OUT")) delta = -delta;
        const std::string movementId = uuidField(allocation, "movement_id");
        const std::string lotId = uuidField(allocation, "inventory_lot_id");
        transaction.addStockEffect(Quantity::fromUnits(delta), movementId, lotId);
        transaction.putDocument(kLotDocumentKind, lotId, documents.of(allocation));
    }
}

}  // namespace tovera
