/*
 * Lists, describes and receives the stock transfers sent to this Main's branch. The list merges
 * the catalogue snapshot with synced transfer documents and, when it can be reached, the cloud's
 * own list. Receiving goes in steps: inspect() describes one transfer and what blocks it,
 * prepare() turns a draft into a self-contained action with its ids already drawn, and receive()
 * hands that action to the runtime. Since the action carries its id, context and payload text,
 * committed() can later look up whether it has a stored result. Local reading and building happens
 * in jobs run inside a storage transaction.
 */
#include "features/transfers/main_transfer_receiving_backend.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "features/receiving/main_receiving_backend.h"
#include "main_runtime/catalogue/product_names.h"
#include "main_runtime/data/screen_states.h"
#include "main_runtime/data/transfer_records.h"
#include "main_runtime/receiving/receipt_intents.h"
#include "main_runtime/receiving/transfer_receipt_authority.h"
#include "main_runtime/receiving/transfer_receipt_service.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/sales/flat_rows.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/rows_by_text.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/json_text.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/receiving/transfer_receipt.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/transfers/transfer_unit.h"
#include "transport/main_cloud_client.h"

namespace tovera {

namespace {

constexpr const char* kLogTag = "main_transfer_receiving_backend";
// Goes into the payload and also into the action. receive() reads it back from the action, so a
// stored action is decoded under the version it was built with.
constexpr const char* kSchema = "3";
constexpr const char* kEmDash = "\u2014";

// Both overloads must accept the same statuses: the lists test whole rows with this one, while
// inspect() tests the detail's status text with the other.
bool receivable(const Json& row) { return isOneOf(findMember(row, "status"), {"IN_TRANSIT", "PARTIALLY_RECEIVED"}); }

bool receivable(const std::string& status) { return isOneOf(status, {"IN_TRANSIT", "PARTIALLY_RECEIVED"}); }

// Serves as the merge key in knownIncoming(). A row without an id still gets a key, so such rows
// collapse into one entry, which the later check for a text id leaves out.
std::string idText(const Json& row) {
    return jsonValueText(memberOrNull(row, "id"));
}

// The two overloads let single() walk a list of rows as well as an index result, which is a list
// of pointers to rows.
const Json& rowOf(const Json& row) { return row; }

const Json& rowOf(const Json* row) { return *row; }

// The one row the test accepts; the list's no-element / too-many-elements failure otherwise.
template <typename Rows, typename Test>
const Json& single(const Rows& rows, Test test) {
    const Json* found = nullptr;
    for (const auto& each : rows) {
        const Json& row = rowOf(each);
        if (!test(row)) continue;
        // The scan goes on after the first hit just to notice a second one, so an ambiguous id
        // fails instead of quietly taking whichever row comes first. The returned reference points
        // into the list, which has to outlive it.
        if (found != nullptr) throw StateError("Too many elements");
        found = &row;
    }
    if (found == nullptr) throw StateError("No element");
    return *found;
}

void sortByNumberDescending(std::vector<IncomingTransfer>& transfers) {
    // Numbers are compared as text, so "9" is listed before "10". Transfers with equal numbers
    // keep the order they were merged in.
    std::stable_sort(transfers.begin(), transfers.end(),
                     [](const IncomingTransfer& left, const IncomingTransfer& right) { return left.number > right.number; });
}

bool rowVersionAbove(const Json& document, const Json& row) {
    try {
        // Only a strictly higher version wins. With equal versions, or when either version cannot
        // be read, the answer is false and knownIncoming() keeps the row it already holds.
        return int64Field(document, "row_version").compareTo(int64Field(row, "row_version")) > 0;
    } catch (const FormatException&) {
        return false;
    }
}

// The catalogue kinds a transfer needs, shared as the snapshot keeps them decoded.
struct TransferCatalogue {
    // The snapshot is held by reference and must outlive this object. The decoded lists are shared
    // pointers, which keep the rows alive for the indexes built over them.
    TransferCatalogue(const SaleCatalogueSnapshot& snapshot, SqliteConnection& db)
        : snapshot(snapshot), initialized(MainReceivingBackend::initializedProducts(snapshot, db)),
          productRows(snapshot.decodedRecords("catalog.pharmacy_products")),
          batchRows(snapshot.decodedRecords("catalog.manufacturing_batches")),
          unitRows(snapshot.decodedRecords("catalog.packaging_units")),
          branchRows(snapshot.decodedRecords("identity.branches")) {}

    const MainStoreScope& scope() const { return snapshot.scope(); }

    // The pharmacy product the transfer line names.
    const Json& product(const Json& line) const {
        // The pharmacy's own key wins when a line carries both keys. A row found by that key must
        // have no central product_id, while a row found by the central key needs only the right
        // pharmacy. No match, or more than one, throws through single().
        const std::string* own = textMember(line, "pharmacy_product_id");
        const std::string* central = textMember(line, "product_id");
        if (own == nullptr && central == nullptr) throw StateError("No element");
        const std::vector<const Json*>& named =
            own != nullptr ? productsById.with(*own) : productsByCentral.with(*central);
        return single(named, [&](const Json& row) {
            if (!memberIs(row, "pharmacy_id", scope().pharmacyId())) return false;
            return own == nullptr || isAbsentOrNull(row, "product_id");
        });
    }

    // The number of the batch: "—" when the catalogue lacks it or its number, none without a number.
    std::optional<std::string> batchNumber(const std::string& batchId) const {
        // If an id occurs more than once, the first row answers. The dash marks a gap in the
        // catalogue, whereas a batch declared to have no number yields nullopt, which the callers
        // pass through textOrNull().
        const std::vector<const Json*>& found = batchesById.with(batchId);
        if (found.empty()) return kEmDash;
        if (memberIsTrue(*found.front(), "no_batch_number")) return std::nullopt;
        const std::string* number = textMember(*found.front(), "batch_number");
        return number != nullptr ? *number : kEmDash;
    }

    bool knowsBatch(const std::string& batchId) const { return !batchesById.with(batchId).empty(); }

    std::optional<TransferUnit> unitOf(const Json& line) const { return TransferUnit::of(line, unitsOf(line)); }

    // The unit rows the line's unit can be read from, in catalogue order: those of its packaging unit id,
    // and those of the product that unit's first row names, by either product key.
    Json unitsOf(const Json& line) const {
        std::vector<const Json*> rows;
        if (const std::string* unitId = textMember(line, "packaging_unit_id")) rows = unitsById.with(*unitId);
        if (!rows.empty()) {
            const Json& packaging = *rows.front();
            // Each index names the member it is built on, so the same key is read from the
            // packaging row and then looked up. A packaging row may carry either product key, and
            // rows found by both are gathered.
            for (const RowsByText* product : {&unitsByProduct, &unitsByOwnProduct}) {
                if (const std::string* productId = textMember(packaging, product->key())) {
                    const std::vector<const Json*>& same = product->with(*productId);
                    rows.insert(rows.end(), same.begin(), same.end());
                }
            }
        }
        // The rows lie in one list, so their addresses keep its order.
        std::sort(rows.begin(), rows.end());
        // The row found by its unit id is normally found again among its product's rows. If it
        // sits at position 5 and the product has rows 4, 5 and 6, the list 5, 4, 5, 6 becomes 4,
        // 5, 6. Sorting has to come first because unique drops only neighbouring repeats.
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        Json units = Json::array();
        for (const Json* row : rows) units.push_back(*row);
        return units;
    }

    // The branch's own name, else the name the detail carries under `key`.
    std::string branchName(const std::string& branchId, const Json& detail, std::string_view key) const {
        const Json* found = nullptr;
        int count = 0;
        for (const Json& row : branches) {
            if (memberIs(row, "id", branchId)) {
                found = &row;
                ++count;
            }
        }
        // The catalogue's name is trusted only when exactly one row has the id. With no row,
        // several rows or an empty name, the name carried by the transfer detail is used, and
        // failing that an empty string.
        if (count == 1) {
            const std::string* name = textMember(*found, "name");
            if (name != nullptr && !name->empty()) return *name;
        }
        const std::string* carried = textMember(detail, key);
        return carried != nullptr ? *carried : std::string();
    }

    const SaleCatalogueSnapshot& snapshot;
    // The products already stocked at this branch.
    std::set<std::string> initialized;
    // Members are initialized in the order they are declared, so each shared list must stay above
    // the indexes and the reference that dereference it. Moving an index above its list would read
    // a pointer that is not yet set.
    std::shared_ptr<const std::vector<Json>> productRows;
    std::shared_ptr<const std::vector<Json>> batchRows;
    const RowsByText productsById{*productRows, "id"};
    const RowsByText productsByCentral{*productRows, "product_id"};
    const RowsByText batchesById{*batchRows, "id"};
    std::shared_ptr<const std::vector<Json>> unitRows;
    const RowsByText unitsById{*unitRows, "id"};
    const RowsByText unitsByProduct{*unitRows, "product_id"};
    const RowsByText unitsByOwnProduct{*unitRows, "pharmacy_product_id"};
    std::shared_ptr<const std::vector<Json>> branchRows;
    const std::vector<Json>& branches = *branchRows;
};

const Json& lineOf(const StockTransferDetail& detail, const Json& allocation) {
    // An allocation that names no line matches nothing and so ends in the "No element" failure.
    const std::string* lineId = textMember(allocation, "transfer_line_id");
    return single(detail.lines(), [&](const Json& line) { return lineId != nullptr && memberIs(line, "id", *lineId); });
}

// The allocation's source batch, else the one the line asked for.
std::string batchIdOf(const Json& allocation, const Json& line) {
    const std::string* source = textMember(allocation, "manufacturing_batch_id");
    const std::string* requested = textMember(line, "requested_batch_id");
    // The two failures are of different types on purpose of the caller's handling: viewLine()
    // reports a missing batch as SOURCE_BATCH_UNAVAILABLE, but a contradiction between the two ids
    // as CATALOGUE_UNAVAILABLE.
    if (source == nullptr && requested == nullptr) throw UnsupportedError("SOURCE_BATCH_UNAVAILABLE");
    if (source != nullptr && requested != nullptr && !sameIdText(*source, *requested)) {
        throw StateError("Source batch contradicts requested batch");
    }
    const std::string id = source != nullptr ? *source : *requested;
    requireUuidId(id);
    return id;
}

// Adds the key at the end, also when the object held it already (an allocation carries its "batch" object).
void append(Json& object, const std::string& key, Json value) {
    // Assigning to a key that exists would leave it at its old place, so it is removed first.
    object.erase(key);
    object[key] = std::move(value);
}

void addUnitKeys(Json& object, const std::optional<TransferUnit>& unit) {
    if (!unit) return;
    // The object needs a name of its own because items() only refers to it; iterating over a
    // temporary would leave the loop with a dangling reference.
    const Json keys = unit->toJson();
    for (const auto& [key, value] : keys.items()) append(object, key, value);
}

// One allocation as the screen shows it, with what blocks receiving it.
Json viewLine(const TransferCatalogue& catalogue, const StockTransferDetail& detail, const Json& allocation) {
    // This lookup stands outside the try block, so an allocation whose line cannot be found fails
    // the whole view, while later catalogue problems only block the one row.
    const Json& line = lineOf(detail, allocation);
    std::optional<std::string> productId;
    std::string english;
    std::optional<std::string> arabic;
    std::optional<std::string> batchId;
    bool initialized = false;
    std::optional<std::string> code;
    // The values are filled in one by one, so whatever was found before a failure is still shown.
    // An inactive product, for example, keeps its id, name, batch and stocked flag and is blocked
    // with CATALOGUE_UNAVAILABLE, because its status is checked after they are set.
    try {
        const Json& product = catalogue.product(line);
        productId = stringField(product, "id");
        const ProductNames& names = catalogue.snapshot.productNames();
        const std::optional<std::string> named = names.english(product);
        if (!named) throw StateError("Product has no name");
        english = *named;
        arabic = names.arabic(product);
        batchId = batchIdOf(allocation, line);
        initialized = catalogue.initialized.contains(*productId);
        if (!memberIs(product, "status", "ACTIVE")) throw StateError("Inactive product");
        // A missing batch takes precedence over the expiry check. Month precision blocks only a
        // product not yet stocked here; for a stocked product the same allocation stays free of a
        // code.
        if (!catalogue.knowsBatch(*batchId)) {
            code = "BATCH_NOT_INSTALLED";
        } else if (!initialized && memberIs(allocation, "expiry_precision", "MONTH")) {
            code = "INITIAL_MONTH_UNSUPPORTED";
        }
    } catch (const UnsupportedError&) {
        // batchIdOf() throws this when neither the allocation nor the line names a batch. The
        // product's id and name are set by then, but the stocked flag has not been looked up and
        // stays false.
        code = "SOURCE_BATCH_UNAVAILABLE";
    } catch (const std::exception& failure) {
        logFailure(kLogTag, failure);
        code = "CATALOGUE_UNAVAILABLE";
    }
    Json shown = allocation;
    addUnitKeys(shown, catalogue.unitOf(line));
    append(shown, "name", english);
    if (arabic) append(shown, "name_ar", *arabic);
    // Replaces the "batch" object the allocation may carry with plain text, so the screen gets the
    // number, the dash or null in its place.
    append(shown, "batch", batchId ? textOrNull(catalogue.batchNumber(*batchId)) : Json(""));
    append(shown, "product_id", textOrNull(productId));
    append(shown, "initialized", initialized);
    append(shown, "blocked", textOrNull(code));
    return shown;
}

// Builds the TRANSFER_RECEIPT payload of a draft against the transfer as read now.
class ReceiptBuilder {
public:
    // The four arguments are kept by reference and must outlive the builder. One builder serves
    // one receipt: payload() collects the stock choices, new items and review rows as it goes, so
    // reviewRows() has something to give only after payload() has run.
    ReceiptBuilder(const TransferCatalogue& catalogue, const MainSaleContext& context,
                   const StockTransferDetail& detail, const IdMaker& newId)
        : catalogue_(catalogue), context_(context), detail_(detail), newId_(newId),
          stockRows_(catalogue.snapshot.decodedRecords("inventory.branch_batch_stocks")),
          recallRows_(catalogue.snapshot.decodedRecords("inventory.batch_recalls")) {}

    Json payload(const std::string& transferId, const TransferReceivingDraft& draft) {
        // The lines are built before anything else because receiptLine() also fills items_, which
        // decides below whether the payload needs a manifest. They follow the order of the draft's
        // portions.
        Json lines = Json::array();
        for (const auto& [allocationId, quantity] : draft.portions) lines.push_back(receiptLine(allocationId, quantity, draft));
        Json payload{{"stock_transfer_id", transferId},
                     {"business_date", context_.businessDate()},
                     {"business_day_opening_id", context_.openingId()},
                     {"receipt",
                      {{"id", newId_()},
                       {"receipt_number", draft.number},
                       {"received_at", context_.at().text()},
                       {"confirmed_at", context_.at().text()},
                       {"created_by_user_id", nullptr}}},
                     {"lines", std::move(lines)}};
        // The manifest is left out altogether when the receipt brings no product that is new to
        // this branch.
        if (!items_.empty()) {
            Json items = Json::array();
            // The lots are moved out of the items here, which is one more reason payload() can run
            // only once per builder. The total is summed as whole units and turned into wire text
            // only at this point.
            for (Item& item : items_) {
                items.push_back(Json{{"pharmacy_product_id", item.productId},
                                     {"catalog_scope", item.scope},
                                     {"total_opening_quantity", Quantity::fromUnits(item.total).toWire()},
                                     {"lots", std::move(item.lots)}});
            }
            payload["initialization_manifest"] = Json{{"items", std::move(items)}};
        }
        return payload;
    }

    Json reviewRows() const { return reviews_; }

private:
    // One product stocked here for the first time, with its lots gathered from however many
    // receipt lines bring it. The total is counted in Quantity units and must equal the sum of the
    // lots' opening quantities.
    struct Item {
        std::string productId;
        std::string scope;
        BigInteger total = 0;
        Json lots = Json::array();
    };

    // The destination stock of the batch: the one the branch holds, else one new stock for the whole receipt.
    const std::string& stockOf(const std::string& batchId) {
        // The first choice is remembered so that later allocations of the batch land in the same
        // stock. If two allocations bring a batch the branch does not hold, the first draws a new
        // stock id and the second gets that id back from the map.
        if (const auto chosen = stockByBatch_.find(batchId); chosen != stockByBatch_.end()) return chosen->second;
        const std::vector<const Json*>& held = stocksOfBatch_.with(batchId);
        // With several stocks of one batch there is no rule for choosing between them, so the
        // receipt fails rather than guess.
        if (held.size() > 1) throw StateError("Ambiguous destination stock");
        std::string id;
        if (!held.empty()) {
            id = stringField(*held.front(), "id");
            requireUuidId(id);
        } else {
            id = newId_();
            freshBatches_.insert(batchId);
        }
        return stockByBatch_.emplace(batchId, std::move(id)).first->second;
    }

    // The earliest active recall of the batch issued by a person, if any.
    const Json* humanRecallOf(const std::string& batchId) const {
        const Json* earliest = nullptr;
        for (const Json& row : recalls_) {
            if (!memberIs(row, "manufacturing_batch_id", batchId) ||
                !memberIs(row, "pharmacy_id", catalogue_.scope().pharmacyId()) || !memberIs(row, "status", "ACTIVE") ||
                !memberIs(row, "issuance_kind", "HUMAN")) {
                continue;
            }
            // On equal times the recall listed first stays. The time is read only once a second
            // matching recall has to be compared with the first.
            if (earliest == nullptr ||
                instantField(row, "effective_at").compareTo(instantField(*earliest, "effective_at")) < 0) {
                earliest = &row;
            }
        }
        return earliest;
    }

    Json receiptLine(const std::string& allocationId, const std::string& portion, const TransferReceivingDraft& draft) {
        // From here on the parsed quantity's wire text is used, so the receipt line, the recall
        // and the opening lot state the same amount in the same form, however the draft spelled
        // it.
        const Quantity quantity(portion);
        if (quantity.units() <= 0) throw StateError("Positive receipt portion required");
        const std::string received = quantity.toWire();
        const Json& allocation =
            single(detail_.allocations(), [&](const Json& row) { return memberIs(row, "id", allocationId); });
        const Json& line = lineOf(detail_, allocation);
        const std::string batchId = batchIdOf(allocation, line);
        const Json& product = catalogue_.product(line);
        const std::string productId = stringField(product, "id");
        // Must come before freshBatches_ is asked further down, because stockOf() is what enters a
        // batch there.
        const std::string stock = stockOf(batchId);
        const std::string at = context_.at().text();

        // The ids of the lot and of both movements are drawn now and kept in the payload, so
        // running the same action again sends the same ids. The outgoing and the incoming movement
        // have separate ids and share one correlation id. Cost and expiry are taken over from the
        // allocation as they stand.
        Json object{{"id", newId_()},
                    {"transfer_allocation_id", allocationId},
                    {"source_inventory_lot_id", memberOrNull(allocation, "source_inventory_lot_id")},
                    {"manufacturing_batch_id", batchId},
                    {"branch_batch_stock_id", stock},
                    {"inventory_lot_id", newId_()},
                    {"source_out_movement_id", newId_()},
                    {"destination_in_movement_id", newId_()},
                    {"movement_correlation_id", newId_()},
                    {"received_base_unit_quantity", received},
                    {"unit_cost_snapshot", memberOrNull(allocation, "unit_cost_snapshot")},
                    {"effective_expiry_date", memberOrNull(allocation, "effective_expiry_date")},
                    {"expiry_precision", memberOrNull(allocation, "expiry_precision")},
                    {"original_expiry_value", memberOrNull(allocation, "original_expiry_value")},
                    {"lot_received_at", at},
                    {"movement_occurred_at", at}};
        const Json* recall = humanRecallOf(batchId);
        // A recalled batch is still received, but the line carries a companion recall for the full
        // received quantity, linked to the recall it stems from. The review row marks the same
        // line as quarantined.
        if (recall != nullptr) {
            object["recall_companion"] = Json{{"recall_id", newId_()},        {"line_id", newId_()},
                                              {"movement_id", newId_()},      {"origin_recall_id", recall->at("id")},
                                              {"quantity", received},         {"occurred_at", at}};
        }

        // The review row is what a person checks before confirming. Its quantity, cost and expiry
        // are taken from the values just put into the payload, so the two cannot differ.
        Json review = Json::object();
        addUnitKeys(review, catalogue_.unitOf(line));
        const ProductNames& names = catalogue_.snapshot.productNames();
        const std::optional<std::string> english = names.english(product);
        // Here a product without a name stops the whole receipt, whereas viewLine() only blocks
        // its row.
        if (!english) throw StateError("Product has no name");
        review["name"] = *english;
        if (const std::optional<std::string> arabic = names.arabic(product)) review["name_ar"] = *arabic;
        review["batch"] = textOrNull(catalogue_.batchNumber(batchId));
        review["quantity"] = received;
        review["cost"] = object["unit_cost_snapshot"];
        review["expiry"] = object["original_expiry_value"];
        review["quarantined"] = recall != nullptr;

        // For a product already stocked here, only a stock created by this receipt gets a price:
        // the allocation's own, else the one already known for the product. Without either, the
        // member is left out. Goods joining an existing stock carry no price at all.
        if (catalogue_.initialized.contains(productId)) {
            if (freshBatches_.contains(batchId)) {
                const std::string* carried = textMember(allocation, "box_selling_price");
                const std::optional<std::string> price =
                    carried != nullptr ? std::optional<std::string>(*carried)
                                       : MainReceivingBackend::knownPrice(catalogue_.snapshot, product,
                                                                          catalogue_.scope().branchId());
                if (price) object["box_selling_price"] = Money(*price).toWire();
            }
        } else {
            const auto typed = std::find_if(draft.boxPrices.begin(), draft.boxPrices.end(),
                                            [&](const auto& entry) { return entry.first == productId; });
            // A product new to the branch has no price to fall back on, so the draft must hold
            // one. It is looked up by product, so two allocations of the same product share one
            // typed price.
            if (typed == draft.boxPrices.end()) throw StateError("First transfer requires explicit BOX price");
            const std::string price = Money(typed->second).toWire();
            // The scope follows from the product row: CENTRAL when it carries a central
            // product_id, else PHARMACY.
            Item& item = itemOf(productId, textMember(product, "product_id") != nullptr ? "CENTRAL" : "PHARMACY");
            // Portions of 10 and 5 of one new product end as a single item with two lots and a
            // total of 15.
            item.total += quantity.units();
            // The lot repeats the ids drawn for the line above, so the manifest and the receipt
            // line describe the same lot and the same incoming movement. Drawing new ids here
            // would break that link.
            item.lots.push_back(Json{{"source_line_id", object["id"]},
                                     {"branch_batch_stock_id", stock},
                                     {"manufacturing_batch_id", batchId},
                                     {"inventory_lot_id", object["inventory_lot_id"]},
                                     {"stock_movement_id", object["destination_in_movement_id"]},
                                     {"opening_quantity", received},
                                     {"unit_acquisition_cost", object["unit_cost_snapshot"]},
                                     {"box_selling_price", price},
                                     {"effective_expiry_date", object["effective_expiry_date"]},
                                     {"expiry_precision", object["expiry_precision"]},
                                     {"original_expiry_value", object["original_expiry_value"]}});
            review["box_price"] = price;
        }
        reviews_.push_back(std::move(review));
        return object;
    }

    Item& itemOf(const std::string& productId, const std::string& scope) {
        // Items keep the order in which their products first appear. The returned reference holds
        // only until the next new item is added, since the vector may then move its contents.
        for (Item& item : items_) {
            if (item.productId == productId) return item;
        }
        items_.push_back(Item{productId, scope});
        return items_.back();
    }

    const TransferCatalogue& catalogue_;
    const MainSaleContext& context_;
    const StockTransferDetail& detail_;
    const IdMaker& newId_;
    // As in TransferCatalogue, the shared lists must be declared before the index and the
    // reference that are built from them.
    std::shared_ptr<const std::vector<Json>> stockRows_;
    std::shared_ptr<const std::vector<Json>> recallRows_;
    const RowsByText stocksOfBatch_{*stockRows_, "manufacturing_batch_id"};
    const std::vector<Json>& recalls_ = *recallRows_;
    std::map<std::string, std::string> stockByBatch_;
    // Batches for which stockOf() drew a new stock id, as opposed to batches the branch already
    // holds.
    std::set<std::string> freshBatches_;
    std::vector<Item> items_;
    Json reviews_ = Json::array();
};

// The execution context kept in the action's object.
MainSaleContext contextOf(const Json& action) { return receiptContextOf(objectField(action, "context")); }

Json orderedObject(const OrderedTexts& texts) {
    Json object = Json::object();
    // Keeps the order of the pairs; should a key occur twice, the later value wins at the first
    // one's place.
    for (const auto& [key, value] : texts) object[key] = value;
    return object;
}

}  // namespace

MainTransferReceivingBackend::MainTransferReceivingBackend(MainRuntime& runtime, IdMaker newId)
    : runtime_(runtime), newId_(std::move(newId)) {}

std::string MainTransferReceivingBackend::key() const {
    // The store scope is part of the key, so the saved screens of two scopes stay apart. readUi()
    // and saveUi() both rely on it.
    return "TRANSFER_RECEIVING_UI/" + runtime_.services().storage().scope().key();
}

QCoro::Task<std::vector<IncomingTransfer>> MainTransferReceivingBackend::knownIncoming() {
    MainStorage& storage = runtime_.services().storage();
    auto job = [&storage](StorageTransaction& transaction) {
        const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        std::vector<Json> rows;
        std::map<std::string, std::size_t> index;
        for (Json& row : snapshot.records("inventory.stock_transfers")) {
            const std::string id = idText(row);
            // The index maps an id to a position in rows. Of several snapshot rows with the same
            // id the first is kept.
            if (index.emplace(id, rows.size()).second) rows.push_back(std::move(row));
        }
        for (const std::string& text : TransferRecords(transaction.connection()).syncedTransfers()) {
            Json document = syncObject(text);
            const auto [found, added] = index.emplace(idText(document), rows.size());
            if (added) {
                rows.push_back(std::move(document));
            } else if (rowVersionAbove(document, rows[found->second])) {
                rows[found->second] = std::move(document);
            }
        }
        const std::vector<Json> branches = snapshot.records("identity.branches");
        std::vector<IncomingTransfer> known;
        for (const Json& row : rows) {
            const std::string* id = textMember(row, "id");
            const std::string* number = textMember(row, "request_number");
            // The filter runs only after the merge. A newer document whose status is no longer
            // receivable thus removes the transfer, where filtering the snapshot first would let
            // its older row through.
            if (!memberIs(row, "destination_branch_id", storage.scope().branchId()) || !receivable(row) ||
                id == nullptr || number == nullptr) {
                continue;
            }
            const std::string* sourceId = textMember(row, "source_branch_id");
            const auto branch = std::find_if(branches.begin(), branches.end(), [&](const Json& candidate) {
                return sourceId != nullptr && memberIs(candidate, "id", *sourceId);
            });
            // An unknown source branch leaves the name empty and the transfer still listed;
            // incoming() may fill the name from the cloud's entry.
            const std::string* name = branch != branches.end() ? textMember(*branch, "name") : nullptr;
            known.push_back({*id, *number, name != nullptr ? *name : std::string()});
        }
        sortByNumberDescending(known);
        return known;
    };
    auto reading = storage.serialized(std::move(job));
    std::vector<IncomingTransfer> known = co_await std::move(reading);
    co_return known;
}

QCoro::Task<std::set<std::string>> MainTransferReceivingBackend::finishedHere(std::vector<std::string> ids) {
    // With nothing to ask about, the storage is not read at all.
    if (ids.empty()) co_return std::set<std::string>{};
    auto job = [ids = std::move(ids)](StorageTransaction& transaction) {
        std::set<std::string> finished;
        for (const std::string& text : TransferRecords(transaction.connection()).syncedTransfers()) {
            const Json document = syncObject(text);
            const std::string* id = textMember(document, "id");
            // An id counts as finished only if a synced document for it exists and shows a status
            // that cannot be received. An id without a document is not reported.
            if (id != nullptr && std::find(ids.begin(), ids.end(), *id) != ids.end() && !receivable(document)) {
                finished.insert(*id);
            }
        }
        return finished;
    };
    auto reading = runtime_.services().storage().read(std::move(job));
    std::set<std::string> finished = co_await std::move(reading);
    co_return finished;
}

QCoro::Task<IncomingTransfers> MainTransferReceivingBackend::incoming() {
    // The local list is read first, so there is something to return when the cloud cannot be
    // asked.
    QCoro::Task<std::vector<IncomingTransfer>> reading = knownIncoming();
    std::vector<IncomingTransfer> merged = co_await std::move(reading);
    std::vector<IncomingTransfer> listed;
    bool reached = true;
    try {
        MainServices& services = runtime_.services();
        QCoro::Task<std::vector<IncomingTransfer>> asking = services.client().incomingTransfers(services.login());
        listed = co_await std::move(asking);
    } catch (const std::exception& failure) {
        // A failure in the cloud request is logged and not passed on. The caller gets the local
        // list with the flag set to false and can tell it from a confirmed one.
        logFailure(kLogTag, failure);
        reached = false;
    }
    if (!reached) co_return IncomingTransfers{std::move(merged), false};

    std::map<std::string, std::size_t> index;
    // Positions are stored rather than pointers, because merged grows in the loop below and may
    // move its elements.
    for (std::size_t at = 0; at < merged.size(); ++at) index.emplace(merged[at].id, at);
    std::vector<std::string> unknown;
    for (IncomingTransfer& transfer : listed) {
        const auto found = index.find(transfer.id);
        if (found == index.end()) {
            unknown.push_back(transfer.id);
            // The position is noted before the entry is appended, when the size still equals the
            // new entry's place. A transfer the cloud lists twice then updates its first entry
            // instead of appearing twice.
            index.emplace(transfer.id, merged.size());
            merged.push_back(std::move(transfer));
            continue;
        }
        IncomingTransfer& known = merged[found->second];
        // The cloud's entry replaces the local one, but an empty source name must not wipe out a
        // name already known.
        if (transfer.source.empty()) transfer.source = known.source;
        known = std::move(transfer);
    }
    // Only ids missing from the local list need this check. If the cloud still lists a transfer
    // that a synced document here shows as received, knownIncoming() has left it out, so it
    // arrives as unknown and is removed again below.
    QCoro::Task<std::set<std::string>> finishing = finishedHere(std::move(unknown));
    const std::set<std::string> finished = co_await std::move(finishing);
    std::erase_if(merged, [&](const IncomingTransfer& transfer) { return finished.contains(transfer.id); });
    // Sorted once more because the cloud's additions were put at the end.
    sortByNumberDescending(merged);
    co_return IncomingTransfers{std::move(merged), true};
}

QCoro::Task<TransferReceivingView> MainTransferReceivingBackend::inspect(std::string transferId) {
    QCoro::Task<TransferReadEvidence> reading = runtime_.readTransferEvidence(transferId);
    // The evidence is read before the storage job starts, and the job refers to it without
    // copying. That holds because this coroutine keeps it alive until the job has been awaited.
    const TransferReadEvidence evidence = co_await std::move(reading);
    MainServices& services = runtime_.services();
    MainStorage& storage = services.storage();
    auto job = [&storage, &evidence, authority = services.execution()](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        const TransferCatalogue catalogue(snapshot, db);
        const StockTransferDetail& detail = evidence.detail;
        TransferReceivingView view;
        try {
            // Called only to see whether it fails; the context itself is dropped. A failure blocks
            // the view but does not stop it, so the transfer can still be looked at.
            authority.contextInTransaction(db);
        } catch (const std::exception& failure) {
            logFailure(kLogTag, failure);
            view.blocked = "MAIN_BLOCKED";
        }
        // Checked second so that it overrides MAIN_BLOCKED: a transfer meant for another branch,
        // or in another status, is reported as such even if the Main is blocked too.
        if (detail.destinationBranchId() != storage.scope().branchId() || !receivable(detail.status())) {
            view.blocked = "TRANSFER_NOT_RECEIVABLE";
        }
        for (const Json& allocation : detail.allocations()) view.lines.push_back(viewLine(catalogue, detail, allocation));
        // The number and the two branch names are read from the detail's JSON form; a missing
        // number becomes an empty string.
        const Json described = detail.toJson();
        view.id = detail.id();
        const std::string* number = textMember(described, "request_number");
        view.number = number != nullptr ? *number : std::string();
        view.source = catalogue.branchName(detail.sourceBranchId(), described, "source_branch_name");
        view.destination = catalogue.branchName(detail.destinationBranchId(), described, "destination_branch_name");
        view.status = detail.status();
        return view;
    };
    auto describing = storage.serialized(std::move(job));
    TransferReceivingView view = co_await std::move(describing);
    co_return view;
}

QCoro::Task<TransferReceiptAction> MainTransferReceivingBackend::prepare(std::string actionId,
                                                                         TransferReceivingView view,
                                                                         TransferReceivingDraft draft) {
    // A malformed action id is refused before anything is read.
    requireUuidId(actionId);
    QCoro::Task<TransferReadEvidence> reading = runtime_.readTransferEvidence(view.id);
    // The transfer is read again instead of relying on the view, which supplies only its id and
    // the texts for the review.
    const TransferReadEvidence evidence = co_await std::move(reading);
    MainServices& services = runtime_.services();
    MainStorage& storage = services.storage();
    auto job = [&storage, &evidence, &view, &draft, &actionId, authority = services.execution(),
                newId = newId_](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // Unlike in inspect(), a failure here ends the call. Context, catalogue and verification
        // share one transaction, so the receipt is checked against the same data it was built
        // from.
        const MainSaleContext context = authority.contextInTransaction(db);
        const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        const TransferCatalogue catalogue(snapshot, db);
        ReceiptBuilder builder(catalogue, context, evidence.detail, newId);
        const TransferReceiptPayload payload(builder.payload(view.id, draft), kSchema);
        // The result is not used, so a refusal has to arrive as an exception. It comes before the
        // action's text is written, and a refused draft therefore never becomes an action.
        MainTransferReceiptAuthority(storage).verify(transaction, payload, context, evidence);
        // Meant for display only: receive() reads the schema, payload, context and id and leaves
        // this part alone. The rows are complete because the payload has been built above.
        const Json review{{"number", draft.number},
                          {"transfer_number", view.number},
                          {"source", view.source},
                          {"destination", view.destination},
                          {"portions", orderedObject(draft.portions)},
                          {"box_prices", orderedObject(draft.boxPrices)},
                          {"allocations", builder.reviewRows()}};
        // The payload goes in as one text value inside the action's JSON, so it is carried along
        // as written rather than as nested members.
        return WireJson::javascript(Json{{"id", actionId},
                                         {"schema_version", kSchema},
                                         {"raw_payload", payload.storedText()},
                                         {"context", receiptIdentityContext(context)},
                                         {"review", review}});
    };
    auto building = storage.serialized(std::move(job));
    std::string text = co_await std::move(building);
    co_return TransferReceiptAction(std::move(text));
}

MainSaleContext MainTransferReceivingBackend::context(const TransferReceiptAction& action) {
    return contextOf(action.toJson());
}

QCoro::Task<std::string> MainTransferReceivingBackend::receive(TransferReceiptAction action) {
    const Json decoded = action.toJson();
    const std::string schema = stringField(decoded, "schema_version");
    // The payload is rebuilt from the action's text and its own schema version. Neither the draft
    // nor the catalogue is consulted here, so what was verified in prepare() is what gets sent.
    TransferReceiptPayload payload(syncObject(stringField(decoded, "raw_payload")), schema);
    QCoro::Task<StoredLocalResult> receiving =
        runtime_.receiveTransfer(contextOf(decoded), std::move(payload), stringField(decoded, "id"));
    const StoredLocalResult result = co_await std::move(receiving);
    std::string text = result.resultJson();
    co_return text;
}

QCoro::Task<std::vector<Json>> MainTransferReceivingBackend::receipts() {
    auto job = [](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        std::vector<Json> receipts;
        for (const std::string& text : TransferRecords(db).receiptsNewestFirst()) {
            // A receipt is a flat row with lists of ids; its raw payload is one text member.
            Json receipt = decodedRow(text);
            const std::string* operation = textMember(receipt, "operation_id");
            // A receipt without an operation id cannot be matched to its upload state, and it
            // fails the whole list instead of being skipped.
            if (operation == nullptr) throw FormatException("Expected string operation_id");
            // The upload state is read in the same transaction as the receipts, so both belong to
            // the same moment.
            std::string state = MainReceivingBackend::uploadState(db, *operation);
            // Transfers know no older service: every refusal is a refusal.
            if (state == "server_too_old") state = "rejected";
            receipt["sync_state"] = std::move(state);
            receipts.push_back(std::move(receipt));
        }
        return receipts;
    };
    auto reading = runtime_.services().storage().serialized(std::move(job));
    std::vector<Json> receipts = co_await std::move(reading);
    co_return receipts;
}

QCoro::Task<bool> MainTransferReceivingBackend::committed(TransferReceiptAction action) {
    MainStorage& storage = runtime_.services().storage();
    // The actor is worked out from the context stored in the action, not from the current one, so
    // the lookup uses the identity the action was prepared under.
    const std::string actor = MainTransferReceiptService(storage, newId_).actor(context(action));
    auto recovering = storage.recover(actor, action.id());
    const std::optional<StoredLocalResult> stored = co_await std::move(recovering);
    // True means that a result is stored for this action, which lets a caller who missed the
    // outcome of receive() find out whether it took effect.
    co_return stored.has_value();
}

QCoro::Task<std::optional<Json>> MainTransferReceivingBackend::readUi() {
    // The state passes through unread, here and in saveUi(), so this class puts no rule on its
    // shape.
    auto reading = ScreenStates(runtime_.services().storage()).read(key());
    std::optional<Json> state = co_await std::move(reading);
    co_return state;
}

QCoro::Task<void> MainTransferReceivingBackend::saveUi(Json state) {
    auto saving = ScreenStates(runtime_.services().storage()).save(key(), std::move(state));
    co_await std::move(saving);
}

}  // namespace tovera
