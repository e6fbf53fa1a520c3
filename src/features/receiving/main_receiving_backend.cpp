/*
 * Turns a receiving draft into a self-contained action text, hands such an action to the receipt
 * service, and reads the lists that the receiving page shows. A draft becomes an action inside one
 * storage read: ReceiptBuilder resolves products, units, batches and stocks from the catalogue
 * snapshot and writes the new ids, the payload and the sale context into the text. Receiving, and
 * asking whether an action was committed, later work from that text and not from the catalogue.
 * The view's lists are kept per database connection and reused while the connection's stamp is
 * unchanged, but the blocked state is worked out anew on each read.
 */
#include "features/receiving/main_receiving_backend.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "features/receiving/receiving_catalogue_lists.h"
#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/catalogue/stock_settings.h"
#include "main_runtime/data/receiving_records.h"
#include "main_runtime/data/screen_states.h"
#include "main_runtime/receiving/purchase_receipt_service.h"
#include "main_runtime/receiving/receipt_intents.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/runtime/sync_progress.h"
#include "main_runtime/sales/fefo.h"
#include "main_runtime/sales/indexed_catalogue_rows.h"
#include "main_runtime/sales/installed_initializations.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/connection_stamp.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/main_sale_context.h"
#include "main_runtime/write/sync_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/receiving/lot_expiry.h"
#include "protocol/receiving/purchase_receipt.h"
#include "protocol/receiving/receipt_bonus.h"
#include "protocol/sync/bundle_receipt.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

namespace {

constexpr const char* kLogTag = "main_receiving_backend";
// Used to construct the payload and also written into the action. receive takes the version from
// the action, so a kept action is read under the version it was built with.
constexpr const char* kSchema = "6";

// The pointers point into `rows`, so the vector must outlive them and must not grow or shrink
// while they are in use.
std::vector<const Json*> pointersTo(const std::vector<Json>& rows) {
    std::vector<const Json*> pointers;
    pointers.reserve(rows.size());
    for (const Json& row : rows) pointers.push_back(&row);
    return pointers;
}

// Adds the upload state to each stored receipt as it is read; the state is not taken from the
// stored text. One receipt without a text operation_id throws and so fails the whole list.
std::vector<Json> viewReceipts(SqliteConnection& db) {
    std::vector<Json> receipts;
    for (const std::string& text : ReceivingRecords(db).receiptsNewestFirst()) {
        Json receipt = syncObject(text);
        const std::string* operation = textMember(receipt, "operation_id");
        if (operation == nullptr) throw FormatException("Expected string operation_id");
        receipt["sync_state"] = MainReceivingBackend::uploadState(db, *operation);
        receipts.push_back(std::move(receipt));
    }
    return receipts;
}

struct LineAmounts {
    std::string received;
    std::string base;
    std::string factor;
    std::string unitCost;
    std::string paid;
    std::string bonus;
    std::string paidUnitCost;
};

// Typed amounts pass through Quantity and Money first, so the line carries their toWire text and
// not what was typed. The order matters: the received quantity comes from bonus and paid, and the
// base quantity comes from that received quantity and the unit's factor.
LineAmounts lineAmounts(const ReceivingLineDraft& line, const std::string& factorText) {
    const Quantity factor(factorText);
    const Quantity paid(line.paidQuantity);
    const Quantity bonus(line.bonusQuantity);
    const Money cost(line.paidUnitCost);
    const std::string received = receiptReceivedQuantity(bonus.toWire(), paid.toWire());
    const Quantity base = Fefo::baseQuantity(received, factor.toWire());
    return {received,
            base.toWire(),
            factor.toWire(),
            receiptUnitCost(bonus.toWire(), factor.toWire(), paid.toWire(), cost.toWire()),
            paid.toWire(),
            bonus.toWire(),
            cost.toWire()};
}

// The batch and stock that the lines of one product and batch number share.
struct LotIdentity {
    std::string batch;
    std::string stock;
    // True when no stock row was found for the batch, which covers both a batch made by this
    // receipt and a known batch that has no stock row yet.
    bool fresh = false;
    // Filled only for a fresh stock, from the line that first created the identity. Later lines
    // with the same key reuse it and do not change it.
    std::optional<std::string> price;
};

// Builds one receipt from one draft. Identities and first-receipt items pile up across the lines,
// so a builder serves a single build call. It keeps references to the snapshot, context and id
// maker, which must outlive it.
class ReceiptBuilder {
public:
    ReceiptBuilder(const SaleCatalogueSnapshot& snapshot, SqliteConnection& db, const MainSaleContext& context,
                   const IdMaker& newId)
        : snapshot_(snapshot), context_(context), newId_(newId), rows_(snapshot),
          removed_(removedUnitIds(db, snapshot.scope())),
          setUp_(db, snapshot.scope()) {}

    std::string build(const std::string& actionId, const ReceivingDraft& draft) {
        prefetch(draft);
        Json lines = Json::array();
        // The lines must be built before the manifest below, because lineOf is what fills items_.
        for (const ReceivingLineDraft& line : draft.lines) lines.push_back(lineOf(line));
        Json receipt{{"id", newId_()},
                     {"receipt_number", draft.invoiceNumber},
                     {"supplier_id", draft.supplierId},
                     {"purchase_order_id", textOrNull(draft.purchaseOrderId)},
                     {"received_at", context_.at().text()},
                     {"confirmed_at", context_.at().text()}};
        // The two optional totals are left out of the receipt when not given, unlike
        // purchase_order_id, which is written as null.
        if (draft.invoiceTotal) receipt["invoice_total"] = Money(*draft.invoiceTotal).toWire();
        if (draft.cashPaid) receipt["cash_paid"] = Money(*draft.cashPaid).toWire();
        Json payload{{"business_date", context_.businessDate()},
                     {"business_day_opening_id", context_.openingId()},
                     {"receipt", std::move(receipt)},
                     {"lines", std::move(lines)}};
        // The manifest is present only when at least one line is for a product not yet set up. Its
        // lots are moved out here, which leaves the items unusable for a second build.
        if (!items_.empty()) {
            Json items = Json::array();
            for (Item& item : items_) {
                items.push_back(Json{{"pharmacy_product_id", item.productId},
                                     {"catalog_scope", item.scope},
                                     {"total_opening_quantity", Quantity::fromUnits(item.total).toWire()},
                                     {"lots", std::move(item.lots)}});
            }
            payload["initialization_manifest"] = Json{{"items", std::move(items)}};
        }
        // The stored text is taken from the constructed payload, not from the raw JSON, so a draft
        // that PurchaseReceiptPayload refuses yields no action at all.
        const PurchaseReceiptPayload checked(payload, kSchema);
        // The payload is kept as text inside the action, next to the context it was built under.
        // Both are needed later: receive parses the first and rebuilds the sale context from the
        // second.
        return WireJson::javascript(Json{{"id", actionId},
                                         {"schema_version", kSchema},
                                         {"raw_payload", checked.storedText()},
                                         {"context", MainPurchaseReceiptService::identityContext(context_)}});
    }

private:
    struct Item {
        std::string productId;
        std::string scope;
        // A sum in Quantity's whole units, so adding up lots needs no decimal text; it turns back
        // into wire text when the manifest is written.
        BigInteger total = 0;
        Json lots = Json::array();
    };

    // The rows the lines look up, found in one query a lookup instead of one a line.
    void prefetch(const ReceivingDraft& draft) {
        std::vector<std::string> productIds;
        std::vector<std::string> unitIds;
        for (const ReceivingLineDraft& line : draft.lines) {
            productIds.push_back(line.productId);
            unitIds.push_back(line.packagingUnitId);
        }
        // Products come first because their rows tell whether the batches must be looked up by
        // central product or by the pharmacy's own product.
        rows_.prefetch("catalog.pharmacy_products", RowMember::id, productIds);
        rows_.prefetch("catalog.packaging_units", RowMember::id, unitIds);
        std::vector<std::string> centralIds;
        std::vector<std::string> ownIds;
        for (const std::string& productId : productIds) {
            for (const Json* row : rows_.with("catalog.pharmacy_products", RowMember::id, productId)) {
                const std::string* centralId = textMember(*row, "product_id");
                // A product row with a product_id refers to a central product, and its batches
                // hang on that id. Without one, the pharmacy's own product id is the key. lineOf
                // makes the same choice, so the two must stay in step or the prefetched rows are
                // not the ones asked for.
                if (centralId != nullptr) centralIds.push_back(*centralId);
                else ownIds.push_back(productId);
            }
        }
        rows_.prefetch("catalog.central_products", RowMember::id, centralIds);
        rows_.prefetch("catalog.manufacturing_batches", RowMember::productId, centralIds);
        rows_.prefetch("catalog.manufacturing_batches", RowMember::pharmacyProductId, ownIds);
    }

    // Rows of other pharmacies are passed over, and exactly one must remain. Zero or two matches
    // both throw, so a line is never booked on a guessed product.
    const Json& productRow(const std::string& productId) {
        const Json* found = nullptr;
        int count = 0;
        for (const Json* row : rows_.with("catalog.pharmacy_products", RowMember::id, productId)) {
            if (memberIs(*row, "pharmacy_id", snapshot_.scope().pharmacyId())) {
                found = row;
                ++count;
            }
        }
        if (count != 1) throw StateError("One catalogue product required");
        return *found;
    }

    const Json& unitRow(const std::string& unitId) {
        const std::vector<const Json*>& found = rows_.with("catalog.packaging_units", RowMember::id, unitId);
        if (found.size() != 1) throw StateError("One packaging unit required");
        return *found.front();
    }

    // Returns no row or one row; two matches throw, since choosing one could put the stock on the
    // wrong batch. An empty result means the batch is new and identityFor gives it an id.
    std::vector<const Json*> matchingBatches(const ReceivingLineDraft& line, const StockSettings& settings,
                                             bool central, const std::string& referenceId) {
        constexpr const char* kBatches = "catalog.manufacturing_batches";
        if (!line.batchNumber) {
            // Dereferences noBatchId without a test. lineOf has already thrown when a line has no
            // batch number and the settings hold no such id, so that check must stay ahead of this
            // call.
            std::vector<const Json*> matching = rows_.with(kBatches, RowMember::id, *settings.noBatchId);
            if (matching.size() > 1) throw StateError("Ambiguous original batch identity");
            return matching;
        }
        const RowMember product = central ? RowMember::productId : RowMember::pharmacyProductId;
        std::vector<const Json*> matching;
        for (const Json* batch : rows_.with(kBatches, product, referenceId)) {
            // The batch number must match exactly as text. For a pharmacy's own product the batch
            // must also belong to this pharmacy; a batch of a central product is accepted without
            // that test.
            if (memberIs(*batch, "batch_number", *line.batchNumber) &&
                (central || memberIs(*batch, "local_pharmacy_id", snapshot_.scope().pharmacyId()))) {
                matching.push_back(batch);
            }
        }
        if (matching.size() > 1) throw StateError("Ambiguous original batch identity");
        return matching;
    }

    // The first line of a key settles the batch and stock ids and later lines get the same ones.
    // Without this, two lines for a new batch A1 would each make up a batch. The returned
    // reference stays valid while more identities are added, because a std::map does not move its
    // entries.
    LotIdentity& identityFor(const std::string& key, const std::vector<const Json*>& matching,
                             const ReceivingLineDraft& line) {
        if (const auto known = identities_.find(key); known != identities_.end()) return known->second;
        LotIdentity identity;
        // A new id has no stock rows, so a new batch falls through to the fresh branch below.
        identity.batch = matching.empty() ? newId_() : lenientText(*matching.front(), "id");
        const std::vector<const Json*>& stocks =
            rows_.with("inventory.branch_batch_stocks", RowMember::batchId, identity.batch);
        if (stocks.size() > 1) throw StateError("Ambiguous batch stock");
        if (!stocks.empty()) {
            identity.stock = lenientText(*stocks.front(), "id");
        } else {
            identity.stock = newId_();
            identity.fresh = true;
            // A price typed for a stock that already exists is not taken into the identity, so it
            // does not reach the line object either.
            if (line.boxSellingPrice) identity.price = Money(*line.boxSellingPrice).toWire();
        }
        return identities_.emplace(key, std::move(identity)).first->second;
    }

    // Resolves one line in order: product, unit, amounts, batch, expiry, then the shared identity.
    // A problem in any step throws and ends the whole build, so there is no receipt with some
    // lines missing.
    Json lineOf(const ReceivingLineDraft& line) {
        const Json& product = productRow(line.productId);
        const std::string* centralId = textMember(product, "product_id");
        const bool central = centralId != nullptr;
        const std::string scope = central ? "CENTRAL" : "PHARMACY";
        const std::string referenceId = central ? *centralId : line.productId;

        const Json& unit = unitRow(line.packagingUnitId);
        const std::string* factor = textMember(unit, "base_unit_factor");
        if (factor == nullptr) throw FormatException("Expected string base_unit_factor");
        const LineAmounts amounts = lineAmounts(line, *factor);
        // The unit's row can still be in the catalogue after its removal, so finding it in unitRow
        // is not enough.
        if (removed_.contains(line.packagingUnitId)) throw StateError("UNIT_REMOVED: receive in another unit");

        const StockSettings settings = StockSettings::of(
            scope, referenceId,
            rows_.with(central ? "catalog.central_products" : "catalog.pharmacy_products", RowMember::id, referenceId),
            rows_.with("catalog.manufacturing_batches", central ? RowMember::productId : RowMember::pharmacyProductId,
                       referenceId));
        // Guards the dereference in matchingBatches. A line without a batch number needs the
        // product's existing no-batch id; one is not made up here.
        if (!line.batchNumber && !settings.noBatchId) {
            throw StateError("This product has no batch numbers on Main yet; synchronize first");
        }
        const std::vector<const Json*> matching = matchingBatches(line, settings, central, referenceId);

        // A line without an expiry keeps the default LotExpiry, and its values still fill the
        // three expiry members. A typed expiry that cannot be read throws and is not treated as
        // absent.
        LotExpiry expiry;
        if (line.expiry) {
            const std::optional<LotExpiry> typed = LotExpiry::typed(*line.expiry);
            if (!typed) throw FormatException("The expiry " + *line.expiry + " is not a date");
            expiry = *typed;
        }

        // The "B:" prefix keeps a batch number apart from the mark for none. For central product
        // p1, a batch numbered "-" gives "CENTRAL|p1|B:-" while no batch gives "CENTRAL|p1|-", so
        // the two never share a stock.
        const std::string key = scope + "|" + referenceId + "|" + (line.batchNumber ? "B:" + *line.batchNumber : "-");
        const LotIdentity& identity = identityFor(key, matching, line);
        const bool setUp = setUp_.contains(line.productId);
        // Applies to products already set up. For the others the price is demanded further down,
        // whether or not the stock is fresh.
        if (setUp && identity.fresh && !identity.price) throw StateError("A new batch needs its BOX selling price");

        // The line, lot, movement and correlation ids are new for each line, even when two lines
        // share a batch and stock. Two lines for batch A1 therefore give two lots on one
        // branch_batch_stock_id.
        Json object{{"id", newId_()},
                    {"purchase_order_line_id", textOrNull(line.purchaseOrderLineId)},
                    {"product_ref", {{"kind", scope}, {"id", referenceId}}},
                    {"manufacturing_batch_id", identity.batch},
                    {"batch_number", textOrNull(line.batchNumber)},
                    {"branch_batch_stock_id", identity.stock},
                    {"packaging_unit_id", line.packagingUnitId},
                    {"received_quantity", amounts.received},
                    {"received_base_quantity", amounts.base},
                    {"conversion_factor_snapshot", amounts.factor},
                    {"unit_cost", amounts.unitCost},
                    {"effective_expiry_date", textOrNull(expiry.effectiveDate())},
                    {"expiry_precision", expiry.precision()},
                    {"original_expiry_value", textOrNull(expiry.originalValue())},
                    {"inventory_lot_id", newId_()},
                    {"receipt_in_movement_id", newId_()},
                    {"movement_correlation_id", newId_()},
                    {"lot_received_at", context_.at().text()},
                    {"movement_occurred_at", context_.at().text()}};
        // The line carries a price only when it opens a new stock of a set-up product. For a
        // product not yet set up, the price travels in the manifest lot instead.
        if (setUp && identity.fresh && identity.price) object["box_selling_price"] = *identity.price;
        object["paid_quantity"] = amounts.paid;
        object["bonus_quantity"] = amounts.bonus;
        object["paid_unit_cost"] = amounts.paidUnitCost;

        // The first receipt of a product also opens its stock, so its lots are listed in the
        // manifest. The ids and expiry are copied from the line object because both places must
        // name the same lot and movement.
        if (!setUp) {
            if (!line.boxSellingPrice) throw StateError("First receipt requires explicit shared BOX selling price");
            Item& item = itemOf(line.productId, scope);
            // Two lines of one product with base quantities 10 and 5 leave two lots and a total of
            // 15, which becomes total_opening_quantity.
            item.total += Quantity(amounts.base).units();
            item.lots.push_back(Json{{"source_line_id", object["id"]},
                                     {"branch_batch_stock_id", identity.stock},
                                     {"manufacturing_batch_id", identity.batch},
                                     {"inventory_lot_id", object["inventory_lot_id"]},
                                     {"stock_movement_id", object["receipt_in_movement_id"]},
                                     {"opening_quantity", amounts.base},
                                     {"unit_acquisition_cost", amounts.unitCost},
                                     {"box_selling_price", Money(*line.boxSellingPrice).toWire()},
                                     {"effective_expiry_date", object["effective_expiry_date"]},
                                     {"expiry_precision", object["expiry_precision"]},
                                     {"original_expiry_value", object["original_expiry_value"]}});
        }
        return object;
    }

    // Gives one item per product, in the order the products first appear. A later push_back can
    // move the items, so the reference must not be held across another call; lineOf is done with
    // it before the next line.
    Item& itemOf(const std::string& productId, const std::string& scope) {
        for (Item& item : items_) {
            if (item.productId == productId) return item;
        }
        items_.push_back(Item{productId, scope});
        return items_.back();
    }

    const SaleCatalogueSnapshot& snapshot_;
    const MainSaleContext& context_;
    const IdMaker& newId_;
    IndexedCatalogueRows rows_;
    std::set<std::string> removed_;
    SetUpProducts setUp_;
    std::map<std::string, LotIdentity> identities_;
    std::vector<Item> items_;
};

}  // namespace

MainReceivingBackend::MainReceivingBackend(MainRuntime& runtime, IdMaker newId)
    : runtime_(runtime), newId_(std::move(newId)) {}

// Contains the storage scope, so saved page state is kept apart for each scope. readUi and saveUi
// must both use it to find the same entry.
std::string MainReceivingBackend::key() const {
    return "RECEIVING_UI/" + runtime_.services().storage().scope().key();
}

// No answer and any status other than REJECTED or APPLIED both count as pending. A rejection for
// UNSUPPORTED_OPERATION is told apart from other rejections.
std::string MainReceivingBackend::syncState(const std::optional<BundleReceipt>& answer) {
    if (!answer) return "pending";
    if (answer->status() == "REJECTED") {
        return answer->errorCode() == "UNSUPPORTED_OPERATION" ? "server_too_old" : "rejected";
    }
    return answer->status() == "APPLIED" ? "applied" : "pending";
}

// Refines "applied" only. With local sequence 7 and incorporated sequence 9 the state is
// "incorporated"; with 9 and 7 it stays "applied". Rejected and pending operations skip the
// progress lookup.
std::string MainReceivingBackend::uploadState(SqliteConnection& db, const std::string& operationId) {
    std::string state = syncState(SyncStore::receiptInTransaction(db, operationId));
    if (state == "applied") {
        const std::optional<OperationSyncProgress> progress = SyncProgress::ofInTransaction(db, operationId);
        // An operation the outbox no longer holds was answered and taken in long ago.
        if (!progress || compareDecimals(progress->localSequence, progress->incorporatedSequence) <= 0) {
            state = "incorporated";
        }
    }
    return state;
}

// Either source is enough: the installed initializations or a set-up recorded on this computer.
// The local records are asked only when the first does not hold the product.
bool MainReceivingBackend::initialized(const SaleCatalogueSnapshot& snapshot, SqliteConnection& db,
                                       const std::string& pharmacyProductId) {
    return installedInitializedProducts(db, snapshot.scope())->contains(pharmacyProductId) ||
           ReceivingRecords(db).setUpHere(pharmacyProductId);
}

std::set<std::string> MainReceivingBackend::initializedProducts(const SaleCatalogueSnapshot& snapshot,
                                                                SqliteConnection& db) {
    return setUpProductIds(db, snapshot.scope());
}

std::optional<std::string> MainReceivingBackend::knownPrice(const SaleCatalogueSnapshot& snapshot,
                                                            const Json& productRow, const std::string& branchId) {
    // The decoded lists are held in locals because the pointers gathered below point into them
    // until the price is found.
    const auto batches = snapshot.decodedRecords("catalog.manufacturing_batches");
    const auto stocks = snapshot.decodedRecords("inventory.branch_batch_stocks");
    const std::string key = receivingProductKey(productRow);
    std::vector<const Json*> own;
    for (const Json& batch : *batches) {
        if (receivingBatchKey(batch) == key) own.push_back(&batch);
    }
    return knownBoxPriceOf(own, pointersTo(*stocks), branchId);
}

namespace {

// What a view lists from the database, read in one go, the catalogue's lists from `catalogue`.
ReceivingView readLists(const SaleCatalogueSnapshot& snapshot, SqliteConnection& db, const MainStoreScope& scope,
                        const ReceivingCatalogueLists& catalogue) {
    ReceivingView view;
    view.products = catalogue.products();
    view.receipts = viewReceipts(db);
    const auto suppliers = snapshot.decodedRecords("inventory.suppliers");
    for (const Json& supplier : *suppliers) {
        // Only active suppliers of this pharmacy are offered.
        if (memberIs(supplier, "pharmacy_id", scope.pharmacyId()) && memberIs(supplier, "status", "ACTIVE")) {
            view.suppliers.push_back(supplier);
        }
    }
    view.units = catalogue.units();
    const auto orders = snapshot.decodedRecords("inventory.purchase_orders");
    for (const Json& order : *orders) {
        const std::string* status = textMember(order, "status");
        // An order is listed only for this pharmacy and this receiving branch, and only in a state
        // that can still take goods. An order without a text status is left out.
        if (memberIs(order, "pharmacy_id", scope.pharmacyId()) &&
            memberIs(order, "receiving_branch_id", scope.branchId()) && status != nullptr &&
            isOneOf(*status, {"APPROVED", "SENT", "PARTIALLY_RECEIVED"})) {
            view.orders.push_back(order);
        }
    }
    // Handed over whole, without narrowing to the orders listed above, so a reader must match the
    // lines to an order itself.
    view.orderLines = snapshot.decodedRecords("inventory.purchase_order_lines");
    return view;
}

// The lists of the last view read on one connection, handed out again while
// nothing they are read from can have moved.
struct HeldReceivingLists {
    // Empty means the lists must not be reused, as before the first read or after one that failed
    // midway.
    std::optional<ConnectionStamp> stamp;
    ReceivingView lists;
    // What the catalogue's lists were read from, for the next read to build on.
    std::optional<ReceivingCatalogueLists> catalogue;
};

}  // namespace

// Runs as one serialized job, so the stamp, the snapshot and the lists belong to the same
// transaction.
QCoro::Task<ReceivingView> MainReceivingBackend::read() {
    MainServices& services = runtime_.services();
    MainStorage& storage = services.storage();
    auto job = [&storage, authority = services.execution()](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const MainStoreScope& scope = storage.scope();
        std::optional<std::string> blocked;
        // A failure to get the execution context does not stop the read. It is logged, and the
        // view still carries its lists together with the blocked code.
        try {
            authority.contextInTransaction(db);
        } catch (const std::exception&) {
            logFailure(kLogTag, std::current_exception());
            blocked = "MAIN_BLOCKED";
        }
        HeldReceivingLists& held = db.attached<HeldReceivingLists>();
        // Taken after the context call and before the lists are read, so it can be compared again
        // once they are complete.
        const ConnectionStamp stamp = ConnectionStamp::of(db);
        if (held.stamp != stamp) {
            // Cleared before rebuilding, so that if the snapshot or a list throws, the next read
            // starts over and does not hand out half-replaced lists.
            held.stamp.reset();
            const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
            // The previous catalogue lists are passed in as a base, so they must stay in place
            // until this object is built; the move that replaces them comes last.
            ReceivingCatalogueLists catalogue(snapshot, db, scope, held.catalogue ? &*held.catalogue : nullptr);
            held.lists = readLists(snapshot, db, scope, catalogue);
            held.catalogue = std::move(catalogue);
            // Kept only when the job wrote nothing before its lists were read.
            if (ConnectionStamp::of(db) == stamp) held.stamp = stamp;
        }
        // A copy, so the blocked code set on it does not stick to the held lists and show up in a
        // later read.
        ReceivingView view = held.lists;
        view.blocked = std::move(blocked);
        return view;
    };
    auto reading = storage.serialized(std::move(job));
    co_return co_await std::move(reading);
}

// Only reads storage; nothing is booked until receive. The new ids are fixed in the returned text,
// so handing over the same action again carries the same receipt, lot and movement ids.
QCoro::Task<ReceivingAction> MainReceivingBackend::prepare(std::string actionId, ReceivingDraft draft) {
    // Done first, so a bad action id fails before the context is awaited or the catalogue is read.
    receiptUuid(Json{{"id", actionId}}, "id");
    const MainSaleContext context = co_await runtime_.mainSaleContext();
    MainStorage& storage = runtime_.services().storage();
    auto job = [&storage, context, actionId, draft = std::move(draft), newId = newId_](StorageTransaction& transaction) {
        const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        // The builder borrows the local snapshot and ends with this statement. Only text leaves
        // the job, so nothing points into the transaction afterwards.
        return ReceiptBuilder(snapshot, transaction.connection(), context, newId).build(actionId, draft);
    };
    auto reading = storage.read(std::move(job));
    std::string text = co_await std::move(reading);
    co_return ReceivingAction(std::move(text));
}

// Comes from the action's own text, not from the runtime's present context, so an action keeps the
// business day and opening it was prepared under.
MainSaleContext MainReceivingBackend::context(const ReceivingAction& action) {
    return receiptContextOf(objectField(action.toJson(), "context"));
}

// Rebuilds payload and context from the action alone and does not look at the catalogue again. The
// action's id is passed along, and committed later uses that id to find the result.
QCoro::Task<std::string> MainReceivingBackend::receive(ReceivingAction action) {
    const Json decoded = action.toJson();
    const std::string schema = stringField(decoded, "schema_version");
    PurchaseReceiptPayload payload(parseJsonText(stringField(decoded, "raw_payload")), schema);
    MainSaleContext kept = context(action);
    auto receiving = runtime_.receipts().receive(std::move(kept), std::move(payload), stringField(decoded, "id"));
    const StoredLocalResult result = co_await std::move(receiving);
    co_return result.resultJson();
}

// Looks for a stored result under the actor derived from the action's context and the action's id.
// This tells whether the action went through when the answer of receive was lost.
QCoro::Task<bool> MainReceivingBackend::committed(ReceivingAction action) {
    const std::string actor = runtime_.receipts().actor(context(action));
    auto recovering = runtime_.services().storage().recover(actor, action.id());
    const std::optional<StoredLocalResult> stored = co_await std::move(recovering);
    co_return stored.has_value();
}

QCoro::Task<std::optional<Json>> MainReceivingBackend::readUi() {
    auto reading = ScreenStates(runtime_.services().storage()).read(key());
    co_return co_await std::move(reading);
}

QCoro::Task<void> MainReceivingBackend::saveUi(Json state) {
    auto saving = ScreenStates(runtime_.services().storage()).save(key(), std::move(state));
    co_await std::move(saving);
}

QCoro::Task<std::string> MainReceivingBackend::addSupplier(std::string supplierId, std::string name,
                                                           std::optional<std::string> phone) {
    auto adding = runtime_.addSupplier(std::move(supplierId), std::move(name), std::move(phone));
    co_return co_await std::move(adding);
}

}  // namespace tovera
