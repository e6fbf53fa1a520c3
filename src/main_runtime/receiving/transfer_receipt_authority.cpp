/*
 * Decides whether a transfer receipt may enter this Main's stock and builds one inbound plan per
 * receipt line. The verify method first checks the transfer, the context and the age of the
 * evidence, then sums what earlier pending receipts have taken, then walks the lines against the
 * installed product, batch, stock, lot and recall rows. A refusal is thrown, so plans come back
 * only when the whole receipt passed. Quantities rebuilt from earlier receipts are held beside the
 * connection: transferReceiptUploads reads them, while pendingReceived fills and prunes them.
 */
#include "main_runtime/receiving/transfer_receipt_authority.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/receiving/echo_fields.h"
#include "main_runtime/receiving/inbound_checks.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/rows_by_text.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

constexpr std::string_view kStocks = "inventory.branch_batch_stocks";
constexpr std::string_view kLots = "inventory.inventory_lots";
constexpr std::string_view kBatches = "catalog.manufacturing_batches";
// The query in transferReceiptUploads spells this kind out as a literal, so the two must change
// together.
constexpr std::string_view kReceiptKind = "MAIN_LOCAL_TRANSFER_RECEIPT";

// The product a transfer line moves: own (pharmacy product id) or central.
struct TransferProduct {
    bool own;
    std::string id;
    // Both the flag and the id take part, so a pharmacy product and a central product with the
    // same id text stay different products.
    friend bool operator==(const TransferProduct&, const TransferProduct&) = default;
};

// The pharmacy product id wins when a line carries both ids; the central id is read only when the
// other is absent or null.
TransferProduct productOf(const Json& detailLine) {
    if (!isAbsentOrNull(detailLine, "pharmacy_product_id")) {
        return {true, stringField(detailLine, "pharmacy_product_id")};
    }
    return {false, stringField(detailLine, "product_id")};
}

// Compares canonical JSON text, so the order of keys inside a nested value does not matter.
bool sameMembers(const Json& left, const Json& right, std::initializer_list<std::string_view> keys) {
    return std::all_of(keys.begin(), keys.end(), [&](std::string_view key) {
        return WireJson::canonical(memberOrNull(left, key)) == WireJson::canonical(memberOrNull(right, key));
    });
}

// What each earlier receipt adds per allocation, kept beside the connection by
// operation: the same document text rebuilds the same payload, so each receipt
// is rebuilt once rather than at every later receipt's check and commit.
struct HeldReceiptQuantities {
    // The transfer id and text decide whether an entry may be reused. The text also backs the
    // string views in KeptOperations, so an entry must not be erased while such a map is in use.
    struct Receipt {
        std::string transferId;
        std::string text;
        // An allocation may appear more than once here; pendingReceived adds the entries up.
        std::vector<std::pair<std::string, BigInteger>> quantities;
    };
    std::map<std::string, Receipt> byOperation;
};

std::vector<std::pair<std::string, BigInteger>> receiptQuantities(const std::string& text,
                                                                  const std::string& transferId) {
    const Json document = syncObject(text);
    // A document of another transfer contributes nothing rather than failing.
    if (!memberIs(document, "stock_transfer_id", transferId)) return {};
    // The payload is kept as JSON text inside the JSON document, so it takes a second decode. It
    // is rebuilt under the schema version stored with it, not that of the receipt being verified.
    const Json raw = syncObject(stringField(document, "raw_payload"));
    const TransferReceiptPayload earlier(raw, stringField(document, "schema_version"));
    std::vector<std::pair<std::string, BigInteger>> quantities;
    for (const TransferReceiptLine& line : earlier.lines()) {
        quantities.emplace_back(line.allocationId(), line.quantity().units());
    }
    return quantities;
}

// The texts of the kept receipts of one transfer, each to the operation it is kept under.
using KeptOperations = std::map<std::string_view, std::string_view>;

// The operation the document names, as SQLite reads its operation_id: a document kept as it stands names the
// operation it is kept under.
std::optional<std::string> operationNamed(SqliteConnection& db, const KeptOperations& kept, const std::string& text) {
    if (const auto same = kept.find(text); same != kept.end()) return std::string(same->second);
    auto extracted = db.prepare("SELECT json_extract(?,'$.operation_id')");
    extracted.bindText(1, text);
    // A document without an operation_id extracts as SQL NULL and ends up with no name, which
    // makes the caller skip it.
    return extracted.step() ? extracted.optionalText(0) : std::nullopt;
}

// The quantities of this Main's receipts of the transfer that the detail does not reflect yet, per allocation.
std::map<std::string, BigInteger> pendingReceived(SqliteConnection& db, const std::string& transferId,
                                                  const std::set<std::string>& applied) {
    auto metadata = db.prepare("SELECT incorporated_sequence FROM main_metadata WHERE id=1");
    const ProtocolInt64 incorporated = ProtocolInt64::parse(metadata.step() ? metadata.text(0) : std::string("0"));
    // Gathered before the held map is touched: the views taken into the held texts end with this
    // call, so the erasures below cannot leave them dangling.
    std::vector<TransferReceiptUpload> uploads = transferReceiptUploads(db, transferId);
    auto& held = db.attached<HeldReceiptQuantities>().byOperation;
    std::set<std::string> walked;
    std::map<std::string, BigInteger> received;
    for (TransferReceiptUpload& upload : uploads) {
        // Receipts at or below the incorporated sequence are left out. With 7 incorporated,
        // sequence 7 is skipped and sequence 8 is counted.
        if (ProtocolInt64::parse(upload.sequence).compareTo(incorporated) <= 0) continue;
        const std::string& operation = upload.operation;
        // The transfer detail already reflects these operations, so counting them again would
        // charge the same goods twice against the remaining quantity.
        if (applied.contains(operation)) continue;
        auto receipt = held.find(operation);
        const bool keptAsItStands =
            receipt != held.end() && receipt->second.transferId == transferId && receipt->second.text == upload.text;
        if (!keptAsItStands) {
            // Forgotten first, so a document that fails to rebuild leaves nothing stale behind.
            if (receipt != held.end()) held.erase(receipt);
            auto quantities = receiptQuantities(upload.text, transferId);
            // Moving the text out leaves the operation reference valid, because it names a
            // different member of the upload.
            receipt = held.emplace(operation, HeldReceiptQuantities::Receipt{transferId, std::move(upload.text),
                                                                            std::move(quantities)}).first;
        }
        walked.insert(operation);
        // Quantities add up across lines and receipts: 3 units and then 2 units on one allocation
        // are held as 5.
        for (const auto& [allocation, units] : receipt->second.quantities) received[allocation] += units;
    }
    // Receipts of the transfer no longer pending are not kept.
    std::erase_if(held, [&](const auto& entry) {
        // Entries of other transfers stay, since this walk says nothing about whether they are
        // still pending.
        return entry.second.transferId == transferId && !walked.contains(entry.first);
    });
    return received;
}

// The per-receipt state the line checks carry forward.
struct ReceiptWalk {
    // The two maps hold the batch and stock pairing in both directions, so neither one batch with
    // two stocks nor one stock with two batches can pass within a receipt. The covered items are
    // the pharmacy product ids whose first stock this receipt establishes.
    std::map<std::string, std::string> stockOfBatch;
    std::map<std::string, std::string> batchOfStock;
    std::set<std::string> coveredItems;
};

}  // namespace

// Returns the transfer's receipt documents whose operation is present in the outbox, each with its
// text, operation id and local sequence. Documents that name no operation, or one not in the
// outbox, are dropped, and the query sets no order.
std::vector<TransferReceiptUpload> transferReceiptUploads(SqliteConnection& db, const std::string& transferId) {
    KeptOperations kept;
    // Bound by reference so that the views point into the held entries themselves; copies would
    // die at the end of each pass.
    for (const auto& [operation, receipt] : db.attached<HeldReceiptQuantities>().byOperation) {
        if (receipt.transferId == transferId) kept.emplace(receipt.text, operation);
    }
    // Only this transfer's receipts are read, through their index: the kind is written out as the index's own
    // condition is, or the index would not apply. The text match is rechecked on the decoded document.
    auto documents = db.prepare(
        "SELECT raw_json FROM local_documents "
        "WHERE kind='MAIN_LOCAL_TRANSFER_RECEIPT' AND json_extract(raw_json,'$.stock_transfer_id')=?");
    documents.bindText(1, transferId);
    auto outbox = db.prepare("SELECT operation_id,local_sequence FROM local_outbox WHERE operation_id=?");
    std::vector<TransferReceiptUpload> uploads;
    while (documents.step()) {
        std::string text = documents.text(0);
        const std::optional<std::string> named = operationNamed(db, kept, text);
        if (!named) continue;
        // The one prepared statement serves every document, and SQLite refuses new bindings on a
        // stepped statement until it is reset.
        outbox.reset();
        outbox.bindText(1, *named);
        // The text is moved only here, after operationNamed has finished reading it.
        if (outbox.step()) uploads.push_back({std::move(text), outbox.text(0), outbox.text(1)});
    }
    return uploads;
}

MainTransferReceiptAuthority::MainTransferReceiptAuthority(MainStorage& storage)
    : storage_(storage), scope_(storage.scope()) {}

// Checks run from the whole transfer down to single lines, and the first failure ends the call.
// The UnsupportedError thrown here covers three cases: no source batch is named, the batch
// metadata is not installed, or a first item has a MONTH expiry. The other refusals thrown
// directly here are StateErrors.
std::vector<TransferInboundPlan> MainTransferReceiptAuthority::verify(const StorageTransaction& transaction,
                                                                      const TransferReceiptPayload& payload,
                                                                      const MainSaleContext& context,
                                                                      const TransferReadEvidence& evidence) const {
    SqliteConnection& db = transaction.connection();
    const StockTransferDetail& detail = evidence.detail;
    const Json detailJson = detail.toJson();
    // The detail must be the payload's transfer, bound for this branch and pharmacy, dispatched
    // and still open to receiving.
    if (detail.id() != payload.transferId() || !sameIdText(detail.destinationBranchId(), scope_.branchId()) ||
        !memberIsSameId(detailJson, "pharmacy_id", scope_.pharmacyId()) ||
        !isOneOf(detail.status(), {"IN_TRANSIT", "PARTIALLY_RECEIVED"}) ||
        isAbsentOrNull(detailJson, "dispatched_at")) {
        throw StateError("Dispatched same-branch transfer authority required");
    }
    // The confirmation instant must equal the context's instant to the microsecond, so a payload
    // built under one context cannot be verified under another taken later.
    if (!sameIdText(context.terminalId(), scope_.terminalId()) || payload.businessDate() != context.businessDate() ||
        payload.openingId() != context.openingId() ||
        payload.confirmedAt().microseconds() != context.at().microseconds()) {
        throw StateError("Current Main transfer context differs");
    }
    const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage_).snapshotInTransaction(transaction);

    // Two sources can know a later version of the transfer: the installed record and the locally
    // projected document. Either one is enough to refuse.
    std::vector<Json> newer = snapshot.recordsById("inventory.stock_transfers", {detail.id()});
    if (const auto projected = LocalDocuments(db).one("STOCK_TRANSFER", detail.id())) {
        newer.push_back(syncObject(*projected));
    }
    for (const Json& row : newer) {
        // An equal version passes: a detail at row version 4 stands against a row at 4 and is
        // refused against a row at 5.
        if (int64Field(row, "row_version").compareTo(int64Field(detailJson, "row_version")) > 0) {
            throw StateError("Transfer detail is older than installed or feed evidence; refresh original authority");
        }
    }
    const std::map<std::string, BigInteger> received = pendingReceived(db, detail.id(), evidence.appliedOperations);
    if (LocalDocuments(db).one(kReceiptKind, payload.id())) throw StateError("Transfer receipt already exists");

    // Returns a reference into the detail held by the evidence, which outlives the loop. The
    // witness check below calls it again for the receipt's other lines.
    const auto detailLineOf = [&](const TransferReceiptLine& line) -> const Json& {
        const Json& allocation = soleWithId(detail.allocations(), line.allocationId(),
                                         "One original transfer allocation required");
        return soleWithId(detail.lines(), stringField(allocation, "transfer_line_id"),
                       "One original transfer line required");
    };
    // The row handles stay in locals for the whole call because the references, indexes and row
    // pointers below look into the rows they hold.
    const auto stockRows = snapshot.decodedRecords(kStocks);
    const auto productRecords = snapshot.decodedRecords("catalog.pharmacy_products");
    const std::vector<Json>& stocks = *stockRows;
    const std::vector<Json>& pharmacyProducts = *productRecords;
    const auto recallRows = snapshot.decodedRecords("inventory.batch_recalls");
    const std::vector<Json>& recalls = *recallRows;
    const RowsByText productsById(pharmacyProducts, "id");
    const RowsByText productsByCentral(pharmacyProducts, "product_id");
    const RowsByText stocksOfBatch(stocks, "manufacturing_batch_id");
    const RowsByText stocksById(stocks, "id");
    const std::optional<InitializationManifest>& manifest = payload.initialization();
    ReceiptWalk walk;
    std::vector<TransferInboundPlan> plans;

    for (const TransferReceiptLine& line : payload.lines()) {
        const Json lineJson = line.toJson();
        const Json& allocation = soleWithId(detail.allocations(), line.allocationId(),
                                         "One original transfer allocation required");
        const Json& detailLine = detailLineOf(line);

        const Json* allocatedBatch = givenMember(allocation, "manufacturing_batch_id");
        const Json* requestedBatch = givenMember(detailLine, "requested_batch_id");
        // The allocation's batch takes precedence, and the requested batch is used only when the
        // allocation names none. In that fallback the contradiction check below compares the value
        // with itself and passes.
        const Json* sourceBatch = allocatedBatch != nullptr ? allocatedBatch : requestedBatch;
        if (sourceBatch == nullptr) {
            throw UnsupportedError("Original source batch metadata unavailable; unrestricted receiving cannot guess a batch");
        }
        if (requestedBatch != nullptr && *requestedBatch != *sourceBatch) {
            throw StateError("Additive source batch contradicts original requested batch");
        }
        const std::string cost = stringField(allocation, "unit_cost_snapshot");
        const std::string remaining = stringField(allocation, "remaining_quantity");
        const auto earlier = received.find(line.allocationId());
        // Earlier pending receipts count against the same remainder. With 10 remaining and 6
        // pending, a line of 4 reaches 10 and passes, while a line of 5 reaches 11 and is refused.
        const BigInteger taken = (earlier == received.end() ? BigInteger(0) : earlier->second) + line.quantity().units();
        // Cost and quantity are compared as parsed units, whereas expiry fields are compared as
        // canonical JSON, including their precision and original value.
        if (!sourceBatch->is_string() || sourceBatch->get<std::string>() != line.batchId() ||
            !memberIs(allocation, "source_inventory_lot_id", line.sourceLotId()) ||
            Money(cost).units() != line.cost().units() ||
            !sameMembers(allocation, lineJson, {"effective_expiry_date", "expiry_precision", "original_expiry_value"}) ||
            taken > Quantity(remaining).units()) {
            throw StateError("Original transfer allocation/cost/expiry/remainder differs");
        }
        // The context's instant serves as now, not a clock reading; evidence stamped at exactly
        // that instant passes.
        const std::int64_t now = context.at().microseconds();
        if (line.lotReceivedAt().microseconds() > now || line.movementAt().microseconds() > now ||
            payload.receivedAt().microseconds() > now) {
            throw StateError("Future transfer evidence cannot execute");
        }

        const TransferProduct product = productOf(detailLine);
        std::vector<const Json*> productRows;
        // An own product is looked up by its row id, a central one by the product_id its pharmacy
        // row carries.
        for (const Json* row : (product.own ? productsById : productsByCentral).with(product.id)) {
            if (!memberIs(*row, "pharmacy_id", scope_.pharmacyId())) continue;
            // An own product's row must have no central product_id; a row linked to a central
            // product does not count as own.
            if (!product.own || isAbsentOrNull(*row, "product_id")) productRows.push_back(row);
        }
        if (productRows.size() != 1 || !memberIs(*productRows.front(), "status", "ACTIVE")) {
            throw StateError("One active actual transfer product required");
        }
        // This is the pharmacy row's id even for a central product. The manifest items and the
        // snapshot's initialized state are keyed by it, not by the central id.
        const std::string pharmacyProductId = stringField(*productRows.front(), "id");

        const std::vector<Json> batches = snapshot.recordsById(kBatches, {line.batchId()});
        if (batches.size() != 1) {
            throw UnsupportedError("Original batch metadata must be installed before transfer receiving");
        }
        const Json& batch = batches.front();
        // The batch must belong to exactly one side: an own batch names the pharmacy product and
        // pharmacy and no central product, a central batch names the product and no pharmacy
        // product.
        const bool ancestry = product.own ? memberIs(batch, "pharmacy_product_id", product.id) &&
                                                memberIs(batch, "local_pharmacy_id", scope_.pharmacyId()) &&
                                                isAbsentOrNull(batch, "product_id")
                                          : memberIs(batch, "product_id", product.id) &&
                                                isAbsentOrNull(batch, "pharmacy_product_id");
        if (!ancestry) throw StateError("Transfer batch product ancestry differs");

        const std::vector<const Json*>& batchStocks = stocksOfBatch.with(line.batchId());
        const auto earlierStock = walk.stockOfBatch.find(line.batchId());
        // At most one installed stock row may exist for the batch, and it must be the line's stock
        // in this branch and pharmacy. The lookup is by batch alone, so a row of another branch
        // also refuses. An earlier line of the same batch must have used the same stock id.
        if (batchStocks.size() > 1 ||
            (batchStocks.size() == 1 &&
             (!memberIs(*batchStocks.front(), "id", line.stockId()) ||
              !memberIs(*batchStocks.front(), "branch_id", scope_.branchId()) ||
              !memberIs(*batchStocks.front(), "pharmacy_id", scope_.pharmacyId()))) ||
            (earlierStock != walk.stockOfBatch.end() && earlierStock->second != line.stockId())) {
            throw StateError("Transfer destination stock identity differs");
        }
        const auto earlierBatch = walk.batchOfStock.find(line.stockId());
        const std::vector<const Json*>& stocksOfId = stocksById.with(line.stockId());
        // The reverse direction: an installed row with this stock id must already belong to the
        // line's batch.
        const bool stockOfOtherBatch = std::any_of(stocksOfId.begin(), stocksOfId.end(), [&](const Json* stock) {
            return !memberIs(*stock, "manufacturing_batch_id", line.batchId());
        });
        if (stockOfOtherBatch || (earlierBatch != walk.batchOfStock.end() && earlierBatch->second != line.batchId())) {
            throw StateError("Destination stock UUID already belongs to another batch");
        }
        // Recorded only after both directions passed, so a line is compared with the lines before
        // it and a repeated pair merely rewrites the same values.
        walk.stockOfBatch[line.batchId()] = line.stockId();
        walk.batchOfStock[line.stockId()] = line.batchId();

        if (!isNewLot(db, snapshot, line.lotId())) throw StateError("Transfer requires a new original destination lot");

        std::vector<const InitializationItem*> items;
        if (manifest) {
            for (const InitializationItem& item : manifest->items()) {
                if (item.productId() == pharmacyProductId) items.push_back(&item);
            }
        }
        const bool established = snapshot.initialized(pharmacyProductId);
        std::optional<InitializationItem> planItem;
        // A product with stock already established must have no manifest item, while a first-time
        // product needs exactly one, under schema "3".
        if (established) {
            if (!items.empty()) throw StateError("Initialized transfer item cannot be established again");
        } else {
            if (payload.schemaVersion() != "3" || items.size() != 1) {
                throw StateError("First transfer stock requires exact initialization manifest");
            }
            const InitializationItem& item = *items.front();
            const auto& lots = item.lots();
            // Besides the scope, at least one lot of the item must name this line as its source.
            // The price lookup further down relies on that to find a lot.
            if (item.catalogScope() != (product.own ? "PHARMACY" : "CENTRAL") ||
                std::none_of(lots.begin(), lots.end(),
                             [&](const InitializationLot& lot) { return lot.sourceLineId() == line.id(); })) {
                throw StateError("Transfer first-item ancestry differs");
            }
            // The lines named by the item's lots must equal the receipt's lines for this product.
            // With lines A and B, lots naming only A are refused, and so are lots naming A, B and
            // C.
            std::set<std::string> witnessed;
            for (const InitializationLot& lot : lots) witnessed.insert(lot.sourceLineId());
            std::set<std::string> productLines;
            for (const TransferReceiptLine& other : payload.lines()) {
                if (productOf(detailLineOf(other)) == product) productLines.insert(other.id());
            }
            if (witnessed != productLines) throw StateError("Transfer witness must cover exactly its product receipt lines");
            if (line.precision() == "MONTH") {
                throw UnsupportedError("First-item MONTH transfer expiry alignment remains unresolved");
            }
            // Establishing a product requires that it has no stock history under any of its
            // batches, not just the batch of this line. Stock rows with zero projections are
            // tolerated and their ids collected for the lot check.
            std::set<std::string> productStocks;
            const auto batchRows = snapshot.decodedRecords(kBatches);
            for (const Json& other : *batchRows) {
                const bool ofProduct = product.own ? memberIs(other, "pharmacy_product_id", product.id)
                                                   : memberIs(other, "product_id", product.id);
                if (!ofProduct) continue;
                for (const Json& stock : stocks) {
                    if (!memberIs(stock, "manufacturing_batch_id", stringField(other, "id"))) continue;
                    if (nonZeroProjection(stock)) {
                        throw StateError("Transfer initialization cannot replace existing raw stock/history");
                    }
                    productStocks.insert(stringField(stock, "id"));
                }
            }
            const auto lotRows = snapshot.decodedRecords(kLots);
            // Runs after the collection is complete. A single lot on one of those stocks refuses,
            // even though the stock's projections are zero.
            for (const Json& lot : *lotRows) {
                const std::string* stock = textMember(lot, "branch_batch_stock_id");
                if (stock != nullptr && productStocks.contains(*stock)) {
                    throw StateError("Transfer initialization cannot replace existing raw stock/history");
                }
            }
            // A set, so several lines of one product count as one covered item in the final
            // manifest comparison.
            walk.coveredItems.insert(pharmacyProductId);
            // Copied, because the plan takes ownership of its item while the manifest stays with
            // the payload.
            planItem = item;
        }

        const bool recallKept = recallCompanionKept(recalls, line.batchId(), scope_.pharmacyId(),
                                                    findMember(lineJson, "recall_companion"));
        if (!recallKept) throw StateError("Original active Recall root and exact companion required");

        // A line price is accepted only for an established product whose batch has no stock row
        // yet; a first item takes its price from the manifest lot instead.
        if (line.boxPrice() && (!established || !batchStocks.empty())) {
            throw StateError("A receipt line price is only for a new batch");
        }
        // Lines of one batch share one stock row, which holds one box price. They must therefore
        // all give the same price or all give none; one priced line beside an unpriced one is
        // refused.
        for (const TransferReceiptLine& other : payload.lines()) {
            if (other.batchId() != line.batchId()) continue;
            const bool same = other.boxPrice().has_value() == line.boxPrice().has_value() &&
                              (!line.boxPrice() || other.boxPrice()->units() == line.boxPrice()->units());
            if (!same) throw StateError("Lines of one new batch need one box selling price");
        }
        std::optional<Money> itemPrice;
        if (planItem) {
            // Exactly one lot may name the line, as two could carry different prices. The pointer
            // cannot be null after the loop, because the ancestry check above already found a lot
            // for this line.
            const InitializationLot* priced = nullptr;
            for (const InitializationLot& lot : planItem->lots()) {
                if (lot.sourceLineId() != line.id()) continue;
                if (priced != nullptr) throw StateError("Transfer first-item ancestry differs");
                priced = &lot;
            }
            itemPrice = priced->price();
        }
        // The plan carries the installed stock row when there is one. Otherwise a new row is
        // drafted with zero projections, so the receipt's own quantity is not part of it.
        Json stock;
        if (!batchStocks.empty()) {
            stock = *batchStocks.front();
        } else {
            // The manifest price comes first, then the line's price; with neither, the new stock
            // has a null box price.
            const std::optional<Money>& price = itemPrice ? itemPrice : line.boxPrice();
            stock = Json{{"id", line.stockId()},
                         {"pharmacy_id", scope_.pharmacyId()},
                         {"branch_id", scope_.branchId()},
                         {"manufacturing_batch_id", line.batchId()},
                         {"box_selling_price", price ? Json(price->toWire()) : Json(nullptr)},
                         {"physical_on_hand_projection", "0.000000"},
                         {"on_hold_projection", "0.000000"},
                         {"quarantine_projection", "0.000000"}};
        }
        // Matters for a first item whose batch already has an installed stock row with zero
        // projections: the manifest price replaces the one on that row. On a drafted row it writes
        // the same value again.
        if (itemPrice) stock["box_selling_price"] = itemPrice->toWire();
        plans.push_back({line, batch, std::move(stock), std::move(planItem)});
    }
    // Each covered product matched exactly one item, so equal counts mean no manifest item is left
    // without a line. Two items with one covered product are refused; no manifest and no first
    // items gives 0 against 0 and passes.
    const std::size_t manifestItems = manifest ? manifest->items().size() : 0;
    if (manifestItems != walk.coveredItems.size()) throw StateError("Transfer manifest must cover exactly first items");
    return plans;
}

}  // namespace tovera
