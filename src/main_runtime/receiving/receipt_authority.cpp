/*
 * Decides whether a purchase receipt may be written and returns one plan a line with the batch,
 * stock and first-item data the writer needs. verify checks the context and instants, takes one
 * catalogue snapshot in the caller's transaction and leads a ReceiptVerification through supplier,
 * identity, line, manifest and order checks. Lines are planned in receipt order, because each
 * leaves batch and stock pairings that later ones must agree with. The manifest check has to
 * follow planning, since it counts the first items found there. A broken rule throws StateError,
 * so no partial list of plans is returned.
 */
#include "main_runtime/receiving/receipt_authority.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "main_runtime/catalogue/stock_settings.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/receiving/inbound_checks.h"
#include "main_runtime/receiving/receipt_intents.h"
#include "main_runtime/receiving/receipt_times.h"
#include "main_runtime/sales/indexed_catalogue_rows.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

constexpr std::string_view kBatches = "catalog.manufacturing_batches";
constexpr std::string_view kStocks = "inventory.branch_batch_stocks";
constexpr std::string_view kLots = "inventory.inventory_lots";

BigInteger quantityUnits(const Json& object, std::string_view key) {
    return Quantity(stringField(object, key)).units();
}

// A member that is not text, null included, gives none; this lets a batch row without a number
// compare equal to a line without one.
std::optional<std::string> optionalText(const Json& object, std::string_view key) {
    const std::string* text = textMember(object, key);
    return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

// The snapshot's rows a verification names, found through the catalogue's
// indexes and each asked once: after a receipt the Main's own batches and
// stocks lie over the installed ones, and whole kinds would be copied and
// filed again for every receipt.
class RowCache {
public:
    using Rows = std::vector<const Json*>;

    // Only a reference to the snapshot is kept, so the snapshot must outlive the cache.
    explicit RowCache(const SaleCatalogueSnapshot& snapshot) : snapshot_(snapshot), indexed_(snapshot) {}

    // Every row of a small kind, decoded once per verification.
    const std::vector<Json>& rows(std::string_view kind) const {
        auto found = rows_.find(kind);
        // The map keeps the shared pointer, so the returned reference stays valid for as long as
        // the cache lives, even when other kinds are added later.
        if (found == rows_.end()) found = rows_.emplace(std::string(kind), snapshot_.decodedRecords(kind)).first;
        return *found->second;
    }

    // The rows of the kind whose member is the text `value`.
    const Rows& where(std::string_view kind, RowMember member, const std::string& value) const {
        return indexed_.with(kind, member, value);
    }

    void prefetch(std::string_view kind, RowMember member, const std::vector<std::string>& values) const {
        indexed_.prefetch(kind, member, values);
    }

    const Json& one(std::string_view kind, const std::string& id) const {
        const Rows& found = where(kind, RowMember::id, id);
        // Several rows with one id fail just like none, so a caller can use the result without a
        // check of its own and an ambiguous row is not settled by taking the first.
        if (found.size() != 1) throw StateError(required(kind));
        return *found.front();
    }

    static std::string required(std::string_view kind) {
        return "One authoritative " + std::string(kind) + " record required";
    }

private:
    const SaleCatalogueSnapshot& snapshot_;
    IndexedCatalogueRows indexed_;
    // Filled on first use by the const rows(), hence mutable; std::less<> lets find take a
    // string_view without building a string.
    mutable std::map<std::string, std::shared_ptr<const std::vector<Json>>, std::less<>> rows_;
};

// The line's product as the catalogue rows name it: for "PHARMACY" the
// pharmacy's own product, for "CENTRAL" a central one.
struct LineProduct {
    bool own;
    // Both ids are references, so a LineProduct must not outlive the line and the scope it was
    // made from.
    const std::string& id;
    const std::string& pharmacyId;

    // The member of a batch or packaging unit row that holds the product's id.
    RowMember member() const { return own ? RowMember::pharmacyProductId : RowMember::productId; }

    // A batch or packaging unit row of this product.
    bool owns(const Json& row) const {
        // An own product's row must leave product_id empty and name this pharmacy, and a central
        // product's row must leave both pharmacy members empty. A row that fills product_id and
        // pharmacy_product_id together therefore belongs to neither kind.
        if (own) {
            return isAbsentOrNull(row, "product_id") && memberIs(row, "pharmacy_product_id", id) &&
                   memberIs(row, "local_pharmacy_id", pharmacyId);
        }
        return memberIs(row, "product_id", id) && isAbsentOrNull(row, "pharmacy_product_id") &&
               isAbsentOrNull(row, "local_pharmacy_id");
    }
};

// One verification: the cache, and what earlier lines of the receipt settled.
class ReceiptVerification {
public:
    ReceiptVerification(SqliteConnection& db, const MainStoreScope& scope, const SaleCatalogueSnapshot& snapshot,
                        const PurchaseReceiptPayload& payload)
        : db_(db), scope_(scope), snapshot_(snapshot), cache_(snapshot), payload_(payload) {}

    void requireSupplier() const {
        const Json& supplier = cache_.one("inventory.suppliers", payload_.supplierId());
        if (!memberIs(supplier, "pharmacy_id", scope_.pharmacyId()) || !memberIs(supplier, "status", "ACTIVE")) {
            throw StateError("Active same-pharmacy supplier required");
        }
    }

    void requireNewIdentity() const {
        // Receipts recorded on this Main are searched before the installed ones, and the id of
        // every local document before any number. A receipt entered twice with the same id and
        // number is thus reported as a known identity, whichever document comes first.
        const std::vector<Json> documents = localReceipts();
        for (const Json& document : documents) {
            if (memberIs(document, "receipt_id", payload_.id())) throw StateError("Receipt identity already exists");
        }
        for (const Json& document : documents) {
            if (memberIs(document, "receipt_number", payload_.number())) {
                throw StateError("Receipt number already has an original owner");
            }
        }
        for (const Json& receipt : cache_.rows("inventory.purchase_receipts")) {
            if (memberIs(receipt, "id", payload_.id()) || memberIs(receipt, "receipt_number", payload_.number())) {
                throw StateError("Installed receipt identity/number already exists");
            }
        }
    }

    // The rows the lines' plans look up, found in one query a lookup instead of one a line.
    void prefetchLines() const {
        // Each pair of kind and member gathers the values of all lines: three central lines fill
        // seven lists of three values and cause seven prefetch calls. This only saves queries,
        // since suppliers, order lines and the stocks of a product's other batches are looked up
        // later without being listed here. The string_view keys point to literals and constants,
        // so they stay valid.
        std::map<std::pair<std::string_view, RowMember>, std::vector<std::string>> asked;
        for (const PurchaseReceiptLine& line : payload_.lines()) {
            const LineProduct product{line.kind() == "PHARMACY", line.productId(), scope_.pharmacyId()};
            asked[{"catalog.pharmacy_products", product.own ? RowMember::id : RowMember::productId}].push_back(
                line.productId());
            if (!product.own) asked[{"catalog.central_products", RowMember::id}].push_back(line.productId());
            asked[{"catalog.packaging_units", RowMember::id}].push_back(line.unitId());
            asked[{kBatches, product.member()}].push_back(line.productId());
            asked[{kBatches, RowMember::id}].push_back(line.batchId());
            asked[{kStocks, RowMember::batchId}].push_back(line.batchId());
            asked[{kStocks, RowMember::id}].push_back(line.stockId());
        }
        for (const auto& [lookup, values] : asked) cache_.prefetch(lookup.first, lookup.second, values);
    }

    // Not const, because stockOf, catalogueHoldsLot and establishment remember what they found.
    // Call it once for each line, in receipt order, and before requireManifestCovered and
    // requireOrder.
    ReceiptLinePlan plan(const PurchaseReceiptLine& line) {
        const LineProduct product{line.kind() == "PHARMACY", line.productId(), scope_.pharmacyId()};
        const std::string pharmacyProductId = adoption(line, product);
        if (!product.own && !memberIs(cache_.one("catalog.central_products", line.productId()), "status", "ACTIVE")) {
            throw StateError("Active central catalogue item required");
        }
        const Json& unit = cache_.one("catalog.packaging_units", line.unitId());
        const std::string* factor = textMember(unit, "base_unit_factor");
        // The factor is compared as exact units, not as text, and a unit row whose factor is not
        // text is refused as well.
        if (!product.owns(unit) || factor == nullptr || Quantity(*factor).units() != line.factor().units()) {
            throw StateError("Receipt packaging ancestry/conversion differs");
        }
        const Json batch = batchOf(line, product);
        // The settings read only the product's own rows, which the indexes give.
        const StockSettings settings = StockSettings::of(
            line.kind(), line.productId(),
            cache_.where(line.kind() == "CENTRAL" ? "catalog.central_products" : "catalog.pharmacy_products",
                         RowMember::id, line.productId()),
            cache_.where(kBatches, product.member(), line.productId()));
        // A batch that batchOf builds for a new id has no "no_batch_number" member, so a line
        // without a number passes only for a batch row that already exists and has that member
        // true.
        if (!line.batchNumber() && !memberIsTrue(batch, "no_batch_number")) {
            throw StateError("Stock without a batch number needs the server batch");
        }
        if (!line.batchNumber() && settings.hasBatchNumbers) {
            throw StateError("This product has batch numbers, so its stock needs a batch number");
        }
        if (!line.expiry() && settings.hasExpiry) {
            throw StateError("This product expires, so its stock needs an expiry date");
        }
        if (line.batchNumber()) {
            // Only the product's own batches can collide, and those the index gives.
            for (const Json* other : cache_.where(kBatches, product.member(), line.productId())) {
                // The line's own batch id is passed over, so receiving again into a known batch
                // works; the same number of the same product under another id is refused.
                if (memberIs(*other, "batch_number", *line.batchNumber()) && product.owns(*other) &&
                    !memberIs(*other, "id", line.batchId())) {
                    throw StateError("Batch identity collision; no replacement UUID allowed");
                }
            }
        }
        // Null means the snapshot has no stock row for this batch. The call also records the batch
        // and stock pairing for later lines, so it is needed even for a new stock.
        const Json* existingStock = stockOf(line);
        if (catalogueHoldsLot(line.lotId()) || isProvisionalLot(db_, line.lotId())) {
            throw StateError("Every receipt requires a new supplied lot identity");
        }

        std::optional<InitializationItem> item = establishment(line, product, pharmacyProductId);
        // A line price is accepted only when it opens a new stock row of a product established
        // earlier. A first item takes its price from the manifest instead, and an existing stock
        // row keeps the price it has.
        if (line.boxPrice() && (item || existingStock != nullptr)) {
            throw StateError("A receipt line price is only for a new batch");
        }
        Json stock = existingStock != nullptr ? *existingStock : newStock(line);
        if (item) {
            const auto& lots = item->lots();
            // establishment has already refused an item with no lot for this line, so the search
            // finds one and the result can be used without comparing it with the end.
            const auto priced = std::find_if(lots.begin(), lots.end(), [&](const InitializationLot& lot) {
                return lot.sourceLineId() == line.id();
            });
            // newStock left this price null, as a first item cannot come with a line price; for a
            // stock row that exists already, the manifest price replaces the copied one.
            stock["box_selling_price"] = priced->price().toWire();
        }
        Json json = line.toJson();
        // findMember points into json, so json may be moved into the plan only after this check.
        if (!recallCompanionKept(cache_.rows("inventory.batch_recalls"), line.batchId(), scope_.pharmacyId(),
                                 findMember(json, "recall_companion"))) {
            throw StateError("Original active Recall root/companion required");
        }
        return ReceiptLinePlan{line, std::move(json), batch, std::move(stock), std::move(item)};
    }

    void requireManifestCovered() const {
        // Without a manifest the count is 0, so no line may have established anything. Each first
        // product has found exactly one manifest item and the set holds it once, so equal counts
        // mean that no item is left over: two items against lines that first establish only
        // product A give 2 and 1, and the receipt is refused.
        const std::size_t items = payload_.initialization() ? payload_.initialization()->items().size() : 0;
        if (items != firstItems_.size()) throw StateError("Initialization manifest must cover exactly first items");
    }

    void requireOrder(const std::vector<ReceiptLinePlan>& plans) const {
        // The caller must have seen that the payload names an order, as the optional is
        // dereferenced without a test.
        const std::string& orderId = *payload_.poId();
        const Json& order = cache_.one("inventory.purchase_orders", orderId);
        if (!memberIs(order, "pharmacy_id", scope_.pharmacyId()) ||
            !memberIs(order, "receiving_branch_id", scope_.branchId()) ||
            !memberIs(order, "supplier_id", payload_.supplierId()) ||
            !isOneOf(findMember(order, "status"), {"APPROVED", "SENT", "PARTIALLY_RECEIVED"})) {
            throw StateError("Confirmed eligible scoped purchase order required");
        }
        // Quantities are summed by order line before the cap is tested, because several receipt
        // lines, say of different batches, may deliver the same order line and each alone could
        // stay under the cap.
        std::vector<std::pair<const Json*, BigInteger>> received;
        for (const ReceiptLinePlan& plan : plans) {
            const PurchaseReceiptLine& line = plan.line;
            // Once a receipt names an order, each of its lines must name an order line, since
            // poLineId is dereferenced here.
            const Json& orderLine = cache_.one("inventory.purchase_order_lines", *line.poLineId());
            const LineProduct product{line.kind() == "PHARMACY", line.productId(), scope_.pharmacyId()};
            const bool sameProduct = product.own ? isAbsentOrNull(orderLine, "product_id") &&
                                                       memberIs(orderLine, "pharmacy_product_id", line.productId()) &&
                                                       memberIs(orderLine, "local_pharmacy_id", scope_.pharmacyId())
                                                 : memberIs(orderLine, "product_id", line.productId()) &&
                                                       isAbsentOrNull(orderLine, "pharmacy_product_id");
            if (!memberIs(orderLine, "purchase_order_id", orderId) ||
                !memberIs(orderLine, "packaging_unit_id", line.unitId()) || !sameProduct) {
                throw StateError("PO source line product/packaging differs");
            }
            // Order lines are told apart by address, which relies on the cache giving the same row
            // object each time an id is asked for.
            const auto summed = std::find_if(received.begin(), received.end(),
                                             [&](const auto& entry) { return entry.first == &orderLine; });
            if (summed == received.end()) {
                received.emplace_back(&orderLine, line.baseQuantity().units());
            } else {
                summed->second += line.baseQuantity().units();
            }
        }
        const std::vector<Json> pending = committedReceiptPayloads(db_);
        for (const auto& [orderLine, units] : received) {
            // The total is the row's received projection, plus this receipt, plus what the
            // committed payloads below hold for the same order line. With 100 ordered, 40
            // projected and 30 in those payloads, a receipt of 30 makes exactly 100 and passes,
            // while 31 makes 101 and is refused.
            BigInteger total = quantityUnits(*orderLine, "received_base_quantity_projection") + units;
            const std::string lineId = stringField(*orderLine, "id");
            for (const Json& earlier : pending) {
                if (!memberIs(objectField(earlier, "receipt"), "purchase_order_id", orderId)) continue;
                const Json* lines = findMember(earlier, "lines");
                // A payload without an array of lines adds nothing to the total.
                if (lines == nullptr || !lines->is_array()) continue;
                for (const Json& entry : *lines) {
                    if (memberIs(entry, "purchase_order_line_id", lineId)) {
                        total += quantityUnits(entry, "received_base_quantity");
                    }
                }
            }
            if (total > quantityUnits(*orderLine, "ordered_base_quantity")) {
                throw StateError("Receipt exceeds cumulative confirmed/pending PO cap");
            }
        }
    }

private:
    std::vector<Json> localReceipts() const {
        std::vector<Json> documents;
        for (const std::string& text : LocalDocuments(db_).allOf("MAIN_LOCAL_RECEIPT")) documents.push_back(syncObject(text));
        return documents;
    }

    // The pharmacy product id through which this pharmacy carries the line's product.
    std::string adoption(const PurchaseReceiptLine& line, const LineProduct& product) const {
        const Json* adopted = nullptr;
        int found = 0;
        // An own product is its pharmacy row, found by id; a central product is reached through
        // the pharmacy row that points to it.
        const RowMember member = product.own ? RowMember::id : RowMember::productId;
        for (const Json* candidate : cache_.where("catalog.pharmacy_products", member, line.productId())) {
            const Json& row = *candidate;
            if (!memberIs(row, "pharmacy_id", scope_.pharmacyId())) continue;
            const bool matches = product.own ? memberIs(row, "id", line.productId()) &&
                                                   isAbsentOrNull(row, "product_id") &&
                                                   memberIs(row, "catalog_scope", "PHARMACY")
                                             : memberIs(row, "product_id", line.productId()) &&
                                                   memberIs(row, "catalog_scope", "CENTRAL");
            // Rows are counted whatever their status, so an active and an inactive match together
            // are refused instead of the active one being picked.
            if (matches) adopted = &row, ++found;
        }
        // With no match the count test ends the condition first, so the null pointer is not
        // dereferenced.
        if (found != 1 || !memberIs(*adopted, "status", "ACTIVE")) {
            throw StateError("One active actual adoption/local product required");
        }
        return stringField(*adopted, "id");
    }

    // The catalogue's lots are asked for once for all the receipt's lines; ids match ignoring case.
    bool catalogueHoldsLot(const std::string& lotId) {
        if (!catalogueLots_) {
            std::vector<std::string> ids;
            for (const PurchaseReceiptLine& line : payload_.lines()) ids.push_back(line.lotId());
            // Created before the rows are read, so an answer without any lot is remembered too and
            // later lines do not ask again.
            catalogueLots_.emplace();
            for (const Json& lot : snapshot_.recordsById(kLots, ids)) {
                if (const std::string* id = textMember(lot, "id")) catalogueLots_->insert(lowerAscii(*id));
            }
        }
        return catalogueLots_->contains(lowerAscii(lotId));
    }

    Json batchOf(const PurchaseReceiptLine& line, const LineProduct& product) const {
        const RowCache::Rows& rows = cache_.where(kBatches, RowMember::id, line.batchId());
        if (rows.size() > 1) throw StateError(RowCache::required(kBatches));
        if (rows.empty()) {
            // A new batch fills either the central or the pharmacy side and leaves the other null,
            // the shape LineProduct::owns asks of a stored row.
            return Json{{"id", line.batchId()},
                        {"product_id", product.own ? Json(nullptr) : Json(line.productId())},
                        {"pharmacy_product_id", product.own ? Json(line.productId()) : Json(nullptr)},
                        {"local_pharmacy_id", product.own ? Json(scope_.pharmacyId()) : Json(nullptr)},
                        {"catalog_scope", line.kind()},
                        {"batch_number", line.batchNumber() ? Json(*line.batchNumber()) : Json(nullptr)},
                        {"status", "ACTIVE"},
                        {"created_source", "SCAN"}};
        }
        const Json& batch = *rows.front();
        // For a known batch the row decides: its product must be the line's, and its number must
        // match exactly, where none equals only none.
        if (!product.owns(batch) || optionalText(batch, "batch_number") != line.batchNumber()) {
            throw StateError("Original batch identity/number differs");
        }
        return batch;
    }

    // The batch's one stock row at this branch, none for a new one.
    const Json* stockOf(const PurchaseReceiptLine& line) {
        const RowCache::Rows& stocks = cache_.where(kStocks, RowMember::batchId, line.batchId());
        const RowCache::Rows& withId = cache_.where(kStocks, RowMember::id, line.stockId());
        // The lookup by batch cannot show that the line's stock id is in use for a different
        // batch, so the rows with that id are examined as well.
        const bool stockOfOtherBatch = std::any_of(withId.begin(), withId.end(), [&](const Json* stock) {
            return !memberIs(*stock, "manufacturing_batch_id", line.batchId());
        });
        // A batch keeps one stock id and a stock id keeps one batch, among the catalogue rows and
        // among the lines of this receipt. After a line with batch B1 and stock S1, a line with B1
        // and S2 fails the first test, one with B2 and S1 fails the second, and B1 with S1 again
        // passes.
        const auto earlierStock = stockOfBatch_.find(line.batchId());
        if (stocks.size() > 1 ||
            (stocks.size() == 1 && (!memberIs(*stocks.front(), "id", line.stockId()) ||
                                    !memberIs(*stocks.front(), "pharmacy_id", scope_.pharmacyId()) ||
                                    !memberIs(*stocks.front(), "branch_id", scope_.branchId()))) ||
            (earlierStock != stockOfBatch_.end() && earlierStock->second != line.stockId())) {
            throw StateError("Batch stock identity or branch differs");
        }
        const auto earlierBatch = batchOfStock_.find(line.stockId());
        if (stockOfOtherBatch || (earlierBatch != batchOfStock_.end() && earlierBatch->second != line.batchId())) {
            throw StateError("Stock UUID already belongs to another batch");
        }
        stockOfBatch_[line.batchId()] = line.stockId();
        batchOfStock_[line.stockId()] = line.batchId();
        // The rows come from the snapshot, so a stock that an earlier line of this receipt opens
        // still gives null here.
        return stocks.empty() ? nullptr : stocks.front();
    }

    // The manifest item that first establishes the product here, none when it is established already.
    std::optional<InitializationItem> establishment(const PurchaseReceiptLine& line, const LineProduct& product,
                                                    const std::string& pharmacyProductId) {
        std::vector<const InitializationItem*> items;
        if (payload_.initialization()) {
            for (const InitializationItem& item : payload_.initialization()->items()) {
                if (item.productId() == pharmacyProductId) items.push_back(&item);
            }
        }
        // An established product must have no manifest item, and one not yet established must have
        // exactly one; the item is matched by the pharmacy product id, for central products too.
        if (snapshot_.initialized(pharmacyProductId)) {
            if (!items.empty()) throw StateError("Already initialized receipt cannot re-establish the item");
            return std::nullopt;
        }
        // Receipts of schema versions other than 4, 5 and 6 cannot establish a product, even with
        // a matching item.
        if (!isOneOf(payload_.schemaVersion(), {"4", "5", "6"}) || items.size() != 1) {
            throw StateError("First purchase stock requires exact schema4 initialization");
        }
        firstItems_.insert(pharmacyProductId);
        const InitializationItem& item = *items.front();
        const auto& lots = item.lots();
        // Every line of a first product needs its own lot in the item, not only the first line;
        // plan later reads the line's price from that lot.
        if (item.catalogScope() != line.kind() ||
            std::none_of(lots.begin(), lots.end(),
                         [&](const InitializationLot& lot) { return lot.sourceLineId() == line.id(); })) {
            throw StateError("First receipt initialization ancestry differs");
        }
        for (const Json* batch : cache_.where(kBatches, product.member(), line.productId())) {
            // The index matches a single member, so rows that also fill the other side's members
            // are left out here.
            if (!product.owns(*batch)) continue;
            for (const Json* stock : cache_.where(kStocks, RowMember::batchId, stringField(*batch, "id"))) {
                // A product to be established must have no trace of earlier stock: one non-zero
                // projection is enough to refuse, and so is any lot row, even when all projections
                // are zero again.
                if (nonZeroProjection(*stock) ||
                    !cache_.where(kLots, RowMember::stockId, stringField(*stock, "id")).empty()) {
                    throw StateError("First initialization cannot replace raw stock/history");
                }
            }
        }
        return item;
    }

    // The projections start at zero because the received amount is written to the lot row and as a
    // stock effect, not into this row.
    Json newStock(const PurchaseReceiptLine& line) const {
        return Json{{"id", line.stockId()},
                    {"pharmacy_id", scope_.pharmacyId()},
                    {"branch_id", scope_.branchId()},
                    {"manufacturing_batch_id", line.batchId()},
                    {"box_selling_price", line.boxPrice() ? Json(line.boxPrice()->toWire()) : Json(nullptr)},
                    {"physical_on_hand_projection", "0.000000"},
                    {"on_hold_projection", "0.000000"},
                    {"quarantine_projection", "0.000000"}};
    }

    SqliteConnection& db_;
    const MainStoreScope& scope_;
    const SaleCatalogueSnapshot& snapshot_;
    RowCache cache_;
    const PurchaseReceiptPayload& payload_;
    // The pairings settled by earlier lines, kept in both directions: the first map finds a second
    // stock for a batch, the second finds a second batch for a stock.
    std::map<std::string, std::string> stockOfBatch_;
    std::map<std::string, std::string> batchOfStock_;
    // The products this receipt establishes here.
    std::set<std::string> firstItems_;
    std::optional<std::set<std::string>> catalogueLots_;
};

}  // namespace

MainReceiptAuthority::MainReceiptAuthority(MainStorage& storage) : storage_(storage), scope_(storage.scope()) {}

std::vector<ReceiptLinePlan> MainReceiptAuthority::verify(const StorageTransaction& transaction,
                                                          const PurchaseReceiptPayload& payload,
                                                          const MainSaleContext& context) const {
    // The confirmation must fall on the context's exact microsecond, not merely on the same
    // business day.
    if (!sameIdText(context.terminalId(), scope_.terminalId()) || payload.businessDate() != context.businessDate() ||
        payload.openingId() != context.openingId() ||
        payload.confirmedAt().microseconds() != context.at().microseconds()) {
        throw StateError("Main receipt requires the current owned execution context");
    }
    for (const ProtocolInstant& instant : receiptInstants(payload)) {
        // An instant equal to the context's is accepted; one microsecond later is refused. This
        // comes before the snapshot, so such a receipt fails without any catalogue read.
        if (instant.microseconds() > context.at().microseconds()) {
            throw StateError("Future receipt evidence is not allowed");
        }
    }
    // Taken inside the caller's transaction and declared before the verification, which keeps
    // references to it and must be destroyed first.
    const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage_).snapshotInTransaction(transaction);
    ReceiptVerification verification(transaction.connection(), scope_, snapshot, payload);
    verification.requireSupplier();
    verification.requireNewIdentity();
    verification.prefetchLines();
    std::vector<ReceiptLinePlan> plans;
    plans.reserve(payload.lines().size());
    for (const PurchaseReceiptLine& line : payload.lines()) plans.push_back(verification.plan(line));
    verification.requireManifestCovered();
    // Needs the finished plans, because the order cap is tested on the quantities of all lines
    // together; a receipt without an order skips it.
    if (payload.poId()) verification.requireOrder(plans);
    return plans;
}

}  // namespace tovera
