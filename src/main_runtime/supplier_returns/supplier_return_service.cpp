/*
 * Runs supplier returns from search to history on top of the branch's storage. Searches and unit
 * lookups each take a catalogue snapshot inside a read transaction. A submission obtains the sale
 * context, looks for an earlier result under the same actor and request id, and otherwise commits
 * through the branch writer, whose body rechecks the stock, adds the lot effects, draws the number
 * and stores the document. That document is what the history later reads back, joined by operation
 * id with the cloud's receipt to show how far the upload got.
 */
#include "main_runtime/supplier_returns/supplier_return_service.h"

#include <algorithm>
#include <map>
#include <set>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/supplier_returns/returnable_stock.h"
#include "main_runtime/supplier_returns/supplier_return_number.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/main_transaction.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// The numbering code reads documents of this same kind through its own literal, so the two must
// change together or new returns would no longer be counted.
constexpr const char* kDocumentKind = "MAIN_LOCAL_SUPPLIER_RETURN";

SupportedOperation supplierReturnOperation() { return SupportedOperation::parse("SUPPLIER_RETURN", "1"); }

// Blank notes become null in the stored return, while the retry intent keeps them exactly as
// typed.
Json notesOf(const SupplierReturnDraft& draft) {
    const std::string_view trimmed = trimWhiteSpace(draft.notes());
    if (trimmed.empty()) return nullptr;
    return std::string(trimmed);
}

// These names go into the uploaded lines, where the feed check compares them with the echo's
// from_bucket, and they also form part of the key that sums what is taken from a lot.
const char* bucketOf(bool fromQuarantine) { return fromQuarantine ? "QUARANTINE" : "AVAILABLE"; }

// Each lot's buckets as the commit finds them.
struct LotRoom {
    BigInteger available;
    BigInteger quarantine;
};

// A return with no receipt yet, or with a status other than these two, counts as pending.
std::string syncStateOf(const std::optional<std::string>& receiptStatus) {
    if (receiptStatus == "APPLIED") return "applied";
    if (receiptStatus == "REJECTED") return "refused";
    return "pending";
}

}  // namespace

MainSupplierReturnService::MainSupplierReturnService(MainStorage& storage, IdMaker newId, SaleContextOf saleContext,
                                                     const MainExecutionAuthority& authority)
    : storage_(storage),
      newId_(std::move(newId)),
      saleContext_(std::move(saleContext)),
      authority_(authority),
      saleLots_(storage) {}

// Scope and person are both part of the key, so a request id is recovered only for the same actor
// in the same store scope.
std::string MainSupplierReturnService::actor(const MainSaleContext& context) const {
    return "MAIN_SUPPLIER_RETURN/" + storage_.scope().key() + "/" + context.actor();
}

// The hash of this JSON is compared with the recorded one on a retry, so changing a key or the
// form of a value makes requests already stored conflict with their own retries. Lots and costs
// are left out, which lets a retry match even after the stock behind the batch has moved.
Json MainSupplierReturnService::intentOf(const SupplierReturnDraft& draft) {
    Json lines = Json::array();
    for (const SupplierReturnDraftLine& line : draft.lines()) {
        lines.push_back(Json{{"stock_id", line.batch().stockId()},
                             {"from_quarantine", line.fromQuarantine()},
                             {"unit_id", line.unit().id()},
                             {"quantity", line.quantity()}});
    }
    return Json{{"supplier_id", draft.supplierId()}, {"notes", draft.notes()}, {"lines", std::move(lines)}};
}

QCoro::Task<std::vector<ReturnableBatch>> MainSupplierReturnService::search(
    std::string query, std::optional<std::string> supplierId) const {
    // The lambda takes copies of query and supplier, so it doesn't depend on the coroutine's
    // parameters while the read is carried out.
    auto find = [this, query, supplierId](StorageTransaction& transaction) {
        const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage_).snapshotInTransaction(transaction);
        return ReturnableStock(transaction, snapshot, saleLots_).search(query, supplierId);
    };
    std::vector<ReturnableBatch> found = co_await storage_.read(std::move(find));
    co_return found;
}

QCoro::Task<std::vector<ReturnUnit>> MainSupplierReturnService::units(ReturnableBatch batch) const {
    auto read = [this, batch](StorageTransaction& transaction) {
        const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage_).snapshotInTransaction(transaction);
        return ReturnableStock::units(snapshot, batch);
    };
    std::vector<ReturnUnit> units = co_await storage_.read(std::move(read));
    co_return units;
}

QCoro::Task<SupplierReturnRecord> MainSupplierReturnService::submit(std::string requestId,
                                                                    SupplierReturnDraft draft) const {
    if (draft.lines().empty()) throw SupplierReturnRefused("Add at least one line.", "NO_LINES");
    QCoro::Task<MainSaleContext> making = saleContext_();
    // The context is needed before the recovery lookup, because the actor key is built from it.
    const MainSaleContext context = co_await std::move(making);
    MainCommitIntent intent{requestId, actor(context), newId_(), supplierReturnOperation(), intentOf(draft)};
    // A retry after a lost answer draws a new operation id; the recorded
    // return answers it when it asked the same under its own operation id.
    const std::optional<StoredLocalResult> stored = co_await storage_.recover(intent.actorKey, requestId);
    if (stored) {
        intent.operationId = stored->envelope().id();
        // The same request id with a different supplier, notes or lines is refused here instead of
        // being answered with the earlier return.
        if (intent.hash() != stored->intentHash()) throw RequestIntentConflict();
        // Both this path and the commit below decode the stored result JSON, so a retry gets its
        // answer from the same record as the first call.
        co_return SupplierReturnRecord::fromJson(syncObject(stored->resultJson()));
    }
    const std::string returnId = newId_();
    auto body = [this, draft, context, returnId](const MainTransaction& transaction) {
        return write(transaction, draft, context, returnId);
    };
    BranchWriter writer(storage_, authority_.leaseVerifier());
    const StoredLocalResult result = co_await writer.commit(std::move(intent), std::move(body));
    co_return SupplierReturnRecord::fromJson(syncObject(result.resultJson()));
}

// Runs inside the commit and trusts the draft for what was chosen, but not for what is still in
// stock. It loads the present room of every lot concerned, checks and books each piece against it,
// then draws the number and stores the document. The first JSON it returns is the operation's
// payload for upload, the second the result given to the caller.
CommitProjection MainSupplierReturnService::write(const MainTransaction& transaction,
                                                  const SupplierReturnDraft& draft, const MainSaleContext& context,
                                                  const std::string& returnId) const {
    const StorageTransaction& storage = transaction.storage();
    // The context was obtained before the transaction began, so it is verified again before
    // anything is read or written on its strength.
    authority_.verifyContext(transaction.connection(), context);

    std::map<std::string, LotRoom> rooms;
    std::set<std::string> stocks;
    for (const SupplierReturnDraftLine& line : draft.lines()) {
        const std::string& stockId = line.batch().stockId();
        // Several lines may draw on one stock, for example one from each bucket; its lots are
        // loaded just once.
        if (!stocks.insert(stockId).second) continue;
        const SaleLotRows rows = saleLots_.rows(storage, {stockId});
        for (const FefoLot& lot : saleLots_.loadFrom(storage, rows, stockId)) {
            rooms[lot.lotId()] = LotRoom{lot.available().units(), lot.quarantine().units()};
        }
    }

    // What this return has taken so far, by lot and bucket, summed across all lines.
    std::map<std::string, BigInteger> taken;
    Json applicationLines = Json::array();
    Json recordLines = Json::array();
    BigInteger totalCost = 0;
    for (const SupplierReturnDraftLine& line : draft.lines()) {
        const std::string& product = line.batch().productName();
        const bool fromQuarantine = line.fromQuarantine();
        // The pieces spread the line's quantity over lots as the search saw them. No answer or an
        // empty one means the chosen bucket can't cover the line.
        const std::optional<std::vector<LotPiece>> pieces = line.pieces();
        if (!pieces || pieces->empty()) {
            throw SupplierReturnRefused(
                "More than " + std::string(fromQuarantine ? "quarantine" : "available stock") + " holds for " + product + ".",
                "NOT_ENOUGH_STOCK");
        }
        for (const LotPiece& piece : *pieces) {
            const std::string& lotId = piece.lot.inventoryLotId();
            BigInteger& sum = taken[lotId + "/" + bucketOf(fromQuarantine)];
            sum += piece.quantity.units();
            const auto room = rooms.find(lotId);
            // A lot that is no longer found counts as holding nothing, so a piece of it with a
            // positive quantity is refused.
            const BigInteger held =
                room == rooms.end() ? BigInteger(0) : (fromQuarantine ? room->second.quarantine : room->second.available);
            // The running sum is compared, not the single piece. With 10 available in a lot, two
            // lines of 6 pass one by one, but the second brings the sum to 12 and is refused.
            if (sum > held) throw SupplierReturnRefused("Stock of " + product + " changed; search again.", "STOCK_CHANGED");
            // The same movement id goes to the stock effect and the uploaded line, which lets the
            // feed check match the echoed movement to this piece.
            const std::string movementId = newId_();
            transaction.addSupplierReturnEffect(fromQuarantine, movementId, lotId, piece.quantity);
            // One draft line yields an uploaded line for each lot it touches, but a single line in
            // the record shown to people.
            applicationLines.push_back(Json{{"id", newId_()},
                                            {"movement_id", movementId},
                                            {"inventory_lot_id", lotId},
                                            {"from_bucket", bucketOf(fromQuarantine)},
                                            {"base_unit_quantity", piece.quantity.toWire()},
                                            {"unit_cost_snapshot", piece.lot.unitCost().toWire()}});
        }
        const Money total = line.total();
        totalCost += total.units();
        recordLines.push_back(Json{{"product_name", product},
                                   {"batch_number", textOrNull(line.batch().batchNumber())},
                                   {"from", bucketOf(fromQuarantine)},
                                   {"quantity", std::string(trimWhiteSpace(line.quantity()))},
                                   {"unit_name", line.unit().name()},
                                   {"unit_cost", line.unitCost().toWire()},
                                   {"total", total.toWire()}});
    }

    const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage_).snapshotInTransaction(storage);
    // The number must be drawn before putDocument stores this return, and in the same transaction,
    // so that it counts the earlier returns and the next draw counts this one.
    const std::string number = nextSupplierReturnNumber(storage, snapshot, context.businessDate());
    const Json notes = notesOf(draft);
    // The feed check reads supplier_return_id, return_number, supplier_id and the lines back from
    // this payload by name, so renaming a key here makes later echoes fail to match.
    Json application{{"supplier_return_id", returnId},
                     {"supplier_id", draft.supplierId()},
                     {"return_number", number},
                     {"notes", notes},
                     {"originating_terminal_id", context.terminalId()},
                     {"occurred_at", context.at().text()},
                     {"business_date", context.businessDate()},
                     {"business_day_opening_id", context.openingId()},
                     {"lines", std::move(applicationLines)}};
    Json record{{"id", returnId},
                {"number", number},
                {"supplier_name", draft.supplierName()},
                {"at", context.at().text()},
                {"branch_name", nullptr},
                {"notes", notes},
                {"lines", std::move(recordLines)},
                {"total_cost", moneyText(totalCost)}};
    Json document = record;
    // Only the stored document carries the operation id, which the history needs to find the
    // cloud's receipt; the returned record goes without it.
    document["operation_id"] = transaction.operationId();
    transaction.putDocument(kDocumentKind, returnId, WireJson::javascript(document));
    return CommitProjection{std::move(application), std::move(record)};
}

QCoro::Task<std::vector<SupplierReturnRecord>> MainSupplierReturnService::history() const {
    auto read = [](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // One prepared statement serves all documents, so it has to be reset after each lookup
        // before the next id is bound.
        auto receipt = db.prepare("SELECT status FROM local_cloud_receipts WHERE operation_id=?");
        std::vector<SupplierReturnRecord> records;
        for (const std::string& text : LocalDocuments(db).allOf(kDocumentKind)) {
            const Json document = syncObject(text);
            // The status starts empty for each document, so a return without an operation id or
            // receipt shows as pending and doesn't inherit the state of the one before.
            std::optional<std::string> status;
            if (const std::string* operationId = textMember(document, "operation_id")) {
                receipt.bindText(1, *operationId);
                if (receipt.step()) status = receipt.text(0);
                receipt.reset();
            }
            records.push_back(SupplierReturnRecord::fromJson(document, syncStateOf(status)));
        }
        std::stable_sort(records.begin(), records.end(), [](const SupplierReturnRecord& left,
                                                            const SupplierReturnRecord& right) {
            // Times are compared as text, so newest first relies on them being written in one
            // sortable form. Equal times keep the order in which the documents were read.
            return compareUtf16(left.at(), right.at()) > 0;
        });
        return records;
    };
    std::vector<SupplierReturnRecord> records = co_await storage_.read(std::move(read));
    co_return records;
}

}  // namespace tovera
