/*
 * Builds the list of expiry write-offs and supplier returns by joining two sources on the
 * directive id: the required work and the local application documents. Either source is enough for
 * a record, and work without a document is shown as still waiting or failed. load() runs readIn()
 * as one serialized storage transaction, so works, documents and catalogue belong to one state.
 * readIn() gathers the ids, derives kind, lines, result and status for each, and sorts the records
 * by time.
 */
#include "main_runtime/waste/write_off_log.h"

#include <algorithm>
#include <map>
#include <set>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/directives/directive_evidence.h"
#include "main_runtime/sales/fefo.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/write/required_work_store.h"
#include "main_runtime/write/sync_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

constexpr std::string_view kSupplierReturn = "SUPPLIER_RETURN";

bool writeOffKind(std::string_view kind) { return isOneOf(kind, {"EXPIRY_MANUAL", "EXPIRY_SWEEP", kSupplierReturn}); }

// The member when it is an object, else nullptr.
const Json* objectMember(const Json* object, std::string_view key) {
    if (object == nullptr) return nullptr;
    const Json* member = findMember(*object, key);
    return member != nullptr && member->is_object() ? member : nullptr;
}

// Accepts nullptr, so callers can ask an absent application or intent without testing for it
// first.
std::optional<std::string> textOf(const Json* object, std::string_view key) {
    return object == nullptr ? std::nullopt : textOrNone(*object, key);
}

// The directive's kind: the application document's, else the work's.
std::string kindOf(const Json* doc, const RemoteRequiredWork* work, const Json* intent) {
    if (doc != nullptr && !isAbsentOrNull(*doc, "kind")) return stringField(*doc, "kind");
    if (work != nullptr) return work->operationType();
    if (intent != nullptr) return stringField(*intent, "kind");
    throw FormatException("Expected string kind");
}

// The manifest that was applied wins over the payload that was requested. With neither, the
// exception ends the whole read, not just this record.
Json manifestOf(const Json* doc, const Json* intent) {
    if (doc != nullptr && !isAbsentOrNull(*doc, "manifest")) return objectField(*doc, "manifest");
    if (intent != nullptr) return objectField(*intent, "payload");
    throw FormatException("Expected object manifest");
}

}  // namespace

QCoro::Task<std::vector<WriteOffRecord>> WriteOffLog::load() const {
    // The lambda captures the storage pointer and not this, so the queued work does not depend on
    // the log object staying alive. The storage itself must outlive the task.
    MainStorage* storage = &storage_;
    return storage_.serialized([storage](StorageTransaction& transaction) { return readIn(*storage, transaction); });
}

std::vector<WriteOffRecord> WriteOffLog::readIn(MainStorage& storage, const StorageTransaction& transaction) {
    SqliteConnection& db = transaction.connection();
    const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
    const MainStoreScope& scope = storage.scope();

    std::vector<std::string> ids;
    std::map<std::string, RemoteRequiredWork> works;
    for (RemoteRequiredWork& item : RequiredWorkStore::allInTransaction(db, scope)) {
        if (item.kind() != RequiredWorkKind::directive || !writeOffKind(item.operationType())) continue;
        // The id is copied out before item is moved into the map. A repeated id replaces the work
        // but keeps its first place in ids.
        const std::string id = item.id();
        if (works.insert_or_assign(id, std::move(item)).second) ids.push_back(id);
    }
    std::map<std::string, Json> docs;
    std::set<std::string> listedDocs;
    const LocalDocuments documents(db);
    for (const std::string_view kind : {"MAIN_EXPIRY_LOCAL_APPLICATION", "MAIN_SUPPLIER_RETURN_LOCAL_APPLICATION"}) {
        // Turned round to oldest first, so that insert_or_assign leaves the newest document for an
        // id in place.
        std::vector<LocalDocument> found = documents.newestFirst(kind);
        std::reverse(found.begin(), found.end());
        for (const LocalDocument& document : found) {
            docs.insert_or_assign(document.id, syncObject(document.rawJson));
            // An id that came with a work is already listed. listedDocs keeps several documents
            // with one id from giving several records.
            if (!works.contains(document.id) && listedDocs.insert(document.id).second) {
                ids.push_back(document.id);
            }
        }
    }

    std::vector<WriteOffRecord> records;
    records.reserve(ids.size());
    for (const std::string& id : ids) {
        const auto workAt = works.find(id);
        const RemoteRequiredWork* work = workAt == works.end() ? nullptr : &workAt->second;
        std::optional<Json> stored;
        // intent points into stored, so stored has to live as long as intent is used in this pass.
        if (work != nullptr) stored = syncObject(work->rawText());
        const Json* intent = objectMember(stored ? &*stored : nullptr, "intent");
        const auto docAt = docs.find(id);
        const Json* doc = docAt == docs.end() ? nullptr : &docAt->second;

        std::string kind = kindOf(doc, work, intent);
        const Json manifest = manifestOf(doc, intent);
        const Json* application = doc == nullptr ? nullptr : lenientNullableObject(*doc, "application");
        // The time of application is preferred, then the time of the request; with neither, the
        // record has no time.
        std::optional<std::string> at = textOf(application, "applied_at");
        if (!at) at = textOf(intent, "requested_at");
        // Lines and result are worked out before the record is built, because kind is moved into
        // it there.
        std::vector<WriteOffLine> shownLines = lines(snapshot, kind, manifest, application);
        std::optional<std::string> shownResult = result(kind, application);
        records.emplace_back(WriteOffRecord::Fields{.kind = std::move(kind),
                                                    .lines = std::move(shownLines),
                                                    .result = std::move(shownResult),
                                                    .status = status(transaction, id, work, application),
                                                    .at = std::move(at),
                                                    .returnNumber = textOrNone(manifest, "return_number"),
                                                    .available = available(application)});
    }
    // Records without a time come first, then the newest to the oldest. Times are compared as
    // text, which follows time order when they share one format. Ties keep the order of
    // collection, works before documents.
    std::stable_sort(records.begin(), records.end(), [](const WriteOffRecord& a, const WriteOffRecord& b) {
        if (a.at().has_value() != b.at().has_value()) return !a.at().has_value();
        return compareUtf16(b.at().value_or(""), a.at().value_or("")) < 0;
    });
    return records;
}

// A supplier return gives one line for each manifest line, showing the requested quantities
// whether or not it was applied. The expiry kinds give a single line, with the quantity taken from
// the recorded effects if there are any.
std::vector<WriteOffLine> WriteOffLog::lines(const SaleCatalogueSnapshot& snapshot, const std::string& kind,
                                             const Json& manifest, const Json* application) {
    std::vector<WriteOffLine> found;
    if (kind == kSupplierReturn) {
        for (const Json& element : objectListField(manifest, "lines")) {
            found.push_back(line(snapshot, stringField(element, "inventory_lot_id"),
                                 stringField(element, "base_unit_quantity")));
        }
        return found;
    }
    const Json* effects = application == nullptr ? nullptr : lenientNullableList(*application, "effects");
    std::string quantity;
    // Without effects, the manifest's quantity is shown, or zero if it states none.
    if (effects == nullptr || effects->empty()) {
        quantity = textOrNone(manifest, "base_unit_quantity").value_or("0.000000");
    } else {
        // One write-off may have several effects; 1.5 and 2 add up to 3.5. The sum is made in
        // whole units, so no rounding enters.
        BigInteger total = 0;
        for (const Json& effect : *effects) {
            const std::string text = stringField(requireObject(effect, "object effect"), "base_unit_quantity");
            total += ExactDecimal::parseUnits(text, Quantity::kScale, 20);
        }
        quantity = quantityFromQuanta(total).toWire();
    }
    found.push_back(line(snapshot, stringField(manifest, "inventory_lot_id"), std::move(quantity)));
    return found;
}

// A lot that is not in the snapshot still gives a line with its quantity, but without an expiry
// date. noExpiry is set only when the lot itself says NONE, which keeps an unknown date apart from
// goods that have none.
WriteOffLine WriteOffLog::line(const SaleCatalogueSnapshot& snapshot, const std::string& lotId, std::string quantity) {
    const std::optional<Json> lot = find(snapshot, "inventory.inventory_lots", lotId);
    NamePair names = medicine(snapshot, lot);
    std::optional<std::string> expiry = lot ? textOrNone(*lot, "effective_expiry_date") : std::nullopt;
    const bool noExpiry = lot && memberIs(*lot, "expiry_precision", "NONE");
    return WriteOffLine(names.englishName(), std::move(quantity), names.arabicName(), std::move(expiry), noExpiry);
}

// No application means no result yet. For a return, any outcome but APPLIED is shown as a
// quarantine shortage, while the expiry kinds also know NO_STOCK_EFFECT before falling back to a
// stock shortage.
std::optional<std::string> WriteOffLog::result(const std::string& kind, const Json* application) {
    if (application == nullptr) return std::nullopt;
    const bool applied = memberIs(*application, "outcome", "APPLIED");
    if (kind == kSupplierReturn) return applied ? "RETURNED" : "NOT_ENOUGH_IN_QUARANTINE";
    if (applied) return "WRITTEN_OFF";
    if (memberIs(*application, "outcome", "NO_STOCK_EFFECT")) return "NOTHING_TO_WRITE_OFF";
    return "NOT_ENOUGH_STOCK";
}

// The order of the tests sets the precedence. FAILED work needs attention even if an application
// exists, and without an application nothing further is looked up.
std::string WriteOffLog::status(const StorageTransaction& transaction, const std::string& id,
                                const RemoteRequiredWork* work, const Json* application) {
    if (work != nullptr && work->state() == "FAILED") return "NEEDS_ATTENTION";
    if (application == nullptr) return "WAITING_FOR_SYNC";
    SqliteConnection& db = transaction.connection();
    // Either sign is enough, so a document whose work is no longer listed can still be shown as
    // confirmed.
    if ((work != nullptr && work->state() == "ACKNOWLEDGED") || LocalDocuments(db).one(kAckResultKind, id)) {
        return "CONFIRMED";
    }
    // The receipt is filed under the envelope's id, not the directive's, so the stored result is
    // needed to get from one to the other. If either is missing, the record is still waiting to be
    // sent.
    const std::optional<StoredLocalResult> stored = transaction.recover("MAIN_RETAIL_DIRECTIVE", id);
    if (stored && SyncStore::receiptInTransaction(db, stored->envelope().id())) return "SENT";
    return "WAITING_TO_SEND";
}

// The two members are tried in turn, and a record whose application document has neither shows no
// available quantity.
std::optional<std::string> WriteOffLog::available(const Json* application) {
    const Json* document = objectMember(application, "document");
    if (std::optional<std::string> quantity = textOf(document, "available_quantity")) return quantity;
    return textOf(document, "available_quarantine_quantity");
}

std::optional<Json> WriteOffLog::find(const SaleCatalogueSnapshot& snapshot, std::string_view kind,
                                      const std::string& id) {
    // The id lookup ignores case; the exact match among its rows is the first of the kind.
    for (Json& row : snapshot.recordsById(kind, {id})) {
        if (memberIs(row, "id", id)) return std::move(row);
    }
    return std::nullopt;
}

// A missing row or a missing id ends the walk with nullopt, so links can be chained without a test
// between them.
std::optional<Json> WriteOffLog::linked(const SaleCatalogueSnapshot& snapshot, std::string_view kind,
                                        const std::optional<Json>& from, std::string_view member) {
    if (!from) return std::nullopt;
    const std::string* id = textMember(*from, member);
    if (id == nullptr) return std::nullopt;
    return find(snapshot, kind, *id);
}

// Walks from the lot to its stock, batch and pharmacy product, and asks for names with whichever
// ids were found on the way.
NamePair WriteOffLog::medicine(const SaleCatalogueSnapshot& snapshot, const std::optional<Json>& lot) {
    const std::optional<Json> stock = linked(snapshot, "inventory.branch_batch_stocks", lot, "branch_batch_stock_id");
    const std::optional<Json> batch = linked(snapshot, "catalog.manufacturing_batches", stock, "manufacturing_batch_id");
    const std::optional<Json> product = linked(snapshot, "catalog.pharmacy_products", batch, "pharmacy_product_id");
    std::optional<std::string> centralId;
    if (product) centralId = textOrNone(*product, "product_id");
    // A batch can carry a product_id of its own, which still leads to a name when no pharmacy
    // product was reached or that product has none.
    if (!centralId && batch) centralId = textOrNone(*batch, "product_id");
    const std::optional<std::string> productId = product ? textOrNone(*product, "id") : std::nullopt;
    std::optional<NamePair> names = snapshot.productNames().namesOf(centralId, productId);
    // An empty English name stands for a medicine that could not be named, so the line is still
    // shown.
    if (!names) return NamePair("", std::nullopt);
    return std::move(*names);
}

// Takes the same walk as medicine() but stops at the batch. A broken link and a batch without a
// number both give nullopt.
std::optional<std::string> WriteOffLog::batchNumberOf(const SaleCatalogueSnapshot& snapshot,
                                                      const std::optional<Json>& lot) {
    const std::optional<Json> stock = linked(snapshot, "inventory.branch_batch_stocks", lot, "branch_batch_stock_id");
    const std::optional<Json> batch = linked(snapshot, "catalog.manufacturing_batches", stock, "manufacturing_batch_id");
    if (!batch) return std::nullopt;
    return textOrNone(*batch, "batch_number");
}

}  // namespace tovera
