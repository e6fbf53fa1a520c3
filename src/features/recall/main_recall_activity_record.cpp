/*
 * Gathers what the Main's storage holds about each recall directive into records for display. Ids
 * come from two sources, the required work sent by the service and the locally stored boundary
 * intents, and are merged without duplicates. For each id the local result, receipt, manifest,
 * names and history are then joined into one record. It all happens in one read transaction, so
 * the parts of a record describe the same moment. Trouble with the catalogue costs just the names,
 * while an exception elsewhere fails the whole read.
 */
#include "features/recall/main_recall_activity_record.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/directives/directive_evidence.h"
#include "main_runtime/directives/recall_owner.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/write/required_work_store.h"
#include "main_runtime/write/sync_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"

namespace tovera {

namespace {

constexpr const char* kTag = "main_recall_activity";

// A boundary intent holds its directive identity as text, so that text is decoded first and the
// kind is then read from the "intent" object inside it.
bool boundaryIsRecall(const Json& intent) {
    const Json identity = syncObject(stringField(intent, "directive_identity"));
    return memberIs(objectField(identity, "intent"), "kind", "RECALL");
}

// The result's manifest, else the payload the service sent with the work.
std::optional<Json> manifestOf(const std::optional<StoredLocalResult>& result,
                               const std::optional<RemoteRequiredWork>& work) {
    if (result) {
        const Json stored = syncObject(result->resultJson());
        // A result without a manifest object doesn't end the search; the work's payload below is
        // still tried.
        if (const Json* manifest = givenMember(stored, "manifest"); manifest != nullptr && manifest->is_object()) {
            return *manifest;
        }
    }
    if (work) {
        const Json identity = syncObject(work->identityText());
        if (const Json* payload = givenMember(objectField(identity, "intent"), "payload");
            payload != nullptr && payload->is_object()) {
            return *payload;
        }
    }
    return std::nullopt;
}

// The directive's "requested_at", from the work's identity or else the boundary's.
std::optional<ProtocolInstant> requestedAtOf(const std::optional<RemoteRequiredWork>& work,
                                             const std::optional<Json>& boundary) {
    std::optional<std::string> identity;
    // The boundary is consulted only when there is no work at all: work whose identity lacks
    // "requested_at" gives no time, even if the boundary has one.
    if (work) identity = work->identityText();
    else if (boundary) identity = stringField(*boundary, "directive_identity");
    if (!identity) return std::nullopt;
    const std::optional<std::string> at = nullableString(objectField(syncObject(*identity), "intent"), "requested_at");
    if (!at) return std::nullopt;
    return ProtocolInstant::parse(*at);
}

// The members the evidence must hold in their types where it has them; another fails the read.
void requireShapes(const Json& manifest, const std::optional<Json>& boundary) {
    // The values are thrown away on purpose; the calls are made for their type checks. Removing
    // them as unused would let malformed evidence be listed as if it were in order.
    static_cast<void>(nullableString(manifest, "recall_id"));
    if (boundary) {
        static_cast<void>(stringField(syncObject(stringField(*boundary, "raw_request")), "drain_through_local_sequence"));
    }
}

// Every record in one read transaction, the owner's checks and the technical history included.
std::vector<MainRecallActivityRecord> readRecords(const StorageTransaction& transaction, MainStorage& storage,
                                                  const MainRecallDirectiveOwner& directives,
                                                  const MainRecallRecoveryActions& recovery) {
    // Candidates are collected first and joined afterwards, so a recall known from one source
    // alone still gets a record.
    SqliteConnection& db = transaction.connection();
    std::map<std::string, RemoteRequiredWork> works;
    std::vector<std::string> candidates;
    for (RemoteRequiredWork& item : RequiredWorkStore::allInTransaction(db, storage.scope())) {
        if (item.kind() != RequiredWorkKind::directive || item.operationType() != "RECALL") continue;
        // The id is copied before the item is moved into the map. If two items share an id, it is
        // listed once and the later item replaces the earlier one.
        const std::string id = item.id();
        if (!works.contains(id)) candidates.push_back(id);
        works.insert_or_assign(id, std::move(item));
    }
    const LocalDocuments documents(db);
    // Seeded with the ids from the work: with work for A and B and boundaries for B and C, the
    // candidates become A, B, C. Boundaries of other directive kinds get in here too and are
    // dropped in the loop below.
    std::set<std::string> known(candidates.begin(), candidates.end());
    for (LocalDocument& boundary : documents.newestFirst(kBoundaryIntentKind)) {
        if (known.insert(boundary.id).second) candidates.push_back(std::move(boundary.id));
    }
    std::unique_ptr<const SaleCatalogueSnapshot> catalogue;
    try {
        // On failure the pointer stays null, which recallNames answers with empty names, so the
        // recalls are still listed.
        catalogue.reset(new SaleCatalogueSnapshot(LocalSaleCatalogue(storage).snapshotInTransaction(transaction)));
    } catch (...) {
        logFailure(kTag, std::current_exception());
    }

    std::vector<MainRecallActivityRecord> read;
    for (const std::string& id : candidates) {
        std::optional<Json> boundary;
        if (const std::optional<std::string> text = documents.one(kBoundaryIntentKind, id)) {
            boundary = syncObject(*text);
            // A stored boundary has the last word on the kind: if it isn't a recall, the id is
            // skipped even when work named it one.
            if (!boundaryIsRecall(*boundary)) continue;
        }
        const auto found = works.find(id);
        std::optional<RemoteRequiredWork> work;
        if (found != works.end()) work = found->second;
        const std::optional<StoredLocalResult> result = transaction.recover(MainRecallDirectiveOwner::kActor, id);
        const std::optional<Json> manifest = manifestOf(result, work);
        std::optional<BundleReceipt> receipt;
        if (result) {
            receipt = SyncStore::receiptInTransaction(db, result->envelope().id());
            // The receipt is looked up by envelope id alone, so it is checked against the whole
            // envelope before its status is shown.
            if (receipt) receipt->requireMatches(result->envelope());
        }
        const Json noManifest = Json::object();
        // Without a manifest an empty object stands in, so the reads below find absent members
        // instead of needing a test each. The reference stays valid because both objects live to
        // the end of this pass.
        const Json& shown = manifest ? *manifest : noManifest;
        const RecallNames names = recallNames(catalogue.get(), textOrNone(shown, "manufacturing_batch_id").value_or(""));
        // This comes after the names but before the record is built, so evidence of the wrong type
        // adds no entry and ends the read.
        requireShapes(shown, boundary);
        std::optional<std::string> outcome;
        if (result) outcome = textOrNone(objectField(syncObject(result->resultJson()), "application"), "outcome");
        // The two fallback texts tell gaps apart: "NOT_REFRESHED" means there is no work from the
        // service for this id, "NOT_RECEIVED" that there is no receipt, which is also the case
        // when there is no local result. An id with a boundary alone shows both.
        MainRecallActivityRecord record{
            .id = id,
            .serverState = work ? work->state() : "NOT_REFRESHED",
            .syncState = receipt ? receipt->status() : "NOT_RECEIVED",
            .outcome = std::move(outcome),
            .acknowledged = documents.one(kAckResultKind, id).has_value(),
            .product = names.product,
            .productAr = names.productAr,
            .batch = names.batch,
            .reason = textOrNone(shown, "reason"),
            .noBatchNumber = names.none,
            .requestedAt = requestedAtOf(work, boundary),
        };
        // The check needs the work itself, so without it the field keeps its default.
        if (work) record.checkpointRecorded = directives.checkpointRecordedIn(transaction, *work);
        record.history = recovery.historyIn(transaction, id);
        read.push_back(std::move(record));
    }
    // The candidates follow two different source orders; sorting by id gives a steady list from
    // one load to the next. Ids are unique here, so no ties arise.
    std::sort(read.begin(), read.end(), [](const auto& left, const auto& right) { return left.id < right.id; });
    return read;
}

}  // namespace

// Finds the batch row by id, then the product names through that row. No catalogue, an empty id,
// an unknown batch or an exception gives the empty result, so a caller needs no handling of its
// own.
RecallNames recallNames(const SaleCatalogueSnapshot* catalogue, const std::string& manufacturingBatchId) {
    if (catalogue == nullptr || manufacturingBatchId.empty()) return {};
    try {
        const std::shared_ptr<const std::vector<Json>> rows = catalogue->decodedRecords("catalog.manufacturing_batches");
        // The rows are searched one by one, and a row whose id is missing or not a string is
        // passed over. Letter case is ignored, so "AB-1" finds "ab-1".
        const auto row = std::find_if(rows->begin(), rows->end(), [&](const Json& each) {
            const Json* id = givenMember(each, "id");
            return id != nullptr && id->is_string() && sameIdIgnoringCase(*id, manufacturingBatchId);
        });
        if (row == rows->end()) return {};
        std::optional<NamePair> names;
        // The pharmacy's own product id wins when the row has both; the central one is tried only
        // without it. The two go into different arguments of namesOf, so they must not be swapped.
        if (const std::optional<std::string> own = textOrNone(*row, "pharmacy_product_id")) {
            names = catalogue->productNames().namesOf(std::nullopt, own);
        } else if (const std::optional<std::string> central = textOrNone(*row, "product_id")) {
            names = catalogue->productNames().namesOf(central, std::nullopt);
        }
        RecallNames found{.none = memberIsTrue(*row, "no_batch_number")};
        // The flag outranks the text: a row marked "no_batch_number" that also holds "B7" gives no
        // batch and sets none. A row with neither leaves both unset, so a missing number can be
        // told from a declared absence.
        if (!found.none) found.batch = textOrNone(*row, "batch_number");
        if (names) {
            found.product = names->englishName();
            found.productAr = names->arabicName();
        }
        return found;
    } catch (...) {
        logFailure(kTag, std::current_exception());
        return {};
    }
}

QCoro::Task<std::vector<MainRecallActivityRecord>> readRecallActivity(MainStorage& storage,
                                                                      const MainRecallDirectiveOwner& directives,
                                                                      const MainRecallRecoveryActions& recovery) {
    // The job refers to the storage, the owner and the recovery actions without owning them, so
    // all three must live until the returned task has finished.
    auto job = [&storage, &directives, &recovery](StorageTransaction& transaction) {
        return readRecords(transaction, storage, directives, recovery);
    };
    co_return co_await storage.read(std::move(job));
}

}  // namespace tovera
