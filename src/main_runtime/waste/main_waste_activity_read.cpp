/*
 * Builds the list of waste activity from three sources read in one transaction: required WASTE
 * commands, stored local requests and retained failures. readMainWasteActivity gathers their ids
 * without regard to letter case, then joins the command, stored result, receipt and failure
 * evidence of each id into one record. Names are added last, in bulk, through WasteNamesReader. A
 * failed name lookup is logged and leaves the names empty, whereas missing or invalid evidence
 * throws and ends the whole read.
 */
#include "main_runtime/waste/main_waste_activity_read.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/waste/waste_command_rules.h"
#include "main_runtime/waste/waste_failure_report.h"
#include "main_runtime/write/required_work_store.h"
#include "main_runtime/write/sync_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/sync/bundle_receipt.h"
#include "protocol/sync/command_failure.h"

namespace tovera {
namespace {

constexpr char kTag[] = "main_waste_activity";

// Identifiers in the order first met, each once whatever its letter case.
class GatheredIds {
public:
    // The spelling met first is the one kept. It becomes the record's requestId and the key for
    // transaction.recover.
    void add(const std::string& id) {
        if (seen_.insert(lowerAscii(id)).second) ids_.push_back(id);
    }
    const std::vector<std::string>& ids() const noexcept { return ids_; }

private:
    std::set<std::string> seen_;
    std::vector<std::string> ids_;
};

// A member that is present but not an object reads as absent, so callers need only a null check.
const Json* objectMember(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    return member != nullptr && member->is_object() ? member : nullptr;
}

// The retained failure of one attempt, verified, with the server's answer when stored.
struct RetainedFailure {
    MainCommandFailureRequest request;
    bool reported;
};

// Gives nothing for a command without a retry count or without a stored failure. A stored failure
// that does not fit the command throws instead of being passed over.
std::optional<RetainedFailure> retainedFailure(SqliteConnection& db, const RemoteRequiredWork& command,
                                               const std::string& terminalId) {
    if (!command.retryCount()) return std::nullopt;
    const std::string key = WasteCommandRules::failureKey(command);
    const LocalDocuments documents(db);
    const std::optional<std::string> stored = documents.one(WasteFailureReport::kFailureKind, key);
    if (!stored) return std::nullopt;
    std::optional<MainCommandFailureRequest> request =
        WasteFailureReport::retainedRequest(command, syncObject(*stored), terminalId);
    if (!request) throw FormatException("Invalid retained Waste failure evidence");
    const std::optional<std::string> answer = documents.one(WasteFailureReport::kReceiptKind, key);
    // Built only to check the answer against the request. The object itself is dropped, and the
    // presence of the answer becomes reported.
    if (answer) MainCommandFailureResult(syncObject(*answer), *request);
    return RetainedFailure{std::move(*request), answer.has_value()};
}

// The highest attempt of each command among the retained failures, the first read on a tie.
std::vector<RemoteRequiredWork> failedCommands(SqliteConnection& db, const MainStoreScope& scope) {
    // The order by id makes the result repeatable, since both the order of commands and the winner
    // of a tie depend on which row comes first.
    auto rows = db.prepare("SELECT raw_json FROM local_documents WHERE kind=? ORDER BY id");
    rows.bindText(1, WasteFailureReport::kFailureKind);
    std::vector<RemoteRequiredWork> kept;
    std::map<std::string, std::size_t> byId;
    while (rows.step()) {
        const Json failure = syncObject(rows.text(0));
        RemoteRequiredWork command = RemoteRequiredWork::command(stringField(failure, "command_raw"), scope, true);
        // The map holds each command's index in kept, and emplace leaves an earlier entry alone.
        // Attempts 1, 3 and 2 of one command end with attempt 3 in the place attempt 1 took.
        const auto [found, added] = byId.emplace(lowerAscii(command.id()), kept.size());
        if (added) {
            kept.push_back(std::move(command));
        } else if (*command.retryCount() > *kept[found->second].retryCount()) {
            kept[found->second] = std::move(command);
        }
    }
    return kept;
}

std::vector<std::string> storedRequests(SqliteConnection& db) {
    // The order is by request id, not by time, and it carries through to the returned list.
    auto rows = db.prepare("SELECT request_id FROM local_requests WHERE actor_key=? ORDER BY actor_key,request_id");
    rows.bindText(1, kWasteActor);
    std::vector<std::string> ids;
    while (rows.step()) ids.push_back(rows.text(0));
    return ids;
}

// The installed checkpoint and the highest local sequence it incorporates.
struct Incorporated {
    bool checkpoint = false;
    std::int64_t sequence = 0;
};

Incorporated incorporated(SqliteConnection& db) {
    auto row = db.prepare("SELECT checkpoint_id,incorporated_sequence FROM main_metadata WHERE id=1");
    if (!row.step()) throw StateError("Main metadata row required");
    // A null checkpoint_id means that no checkpoint is installed. The sequence is kept apart from
    // that flag, and readMainWasteActivity needs both.
    return Incorporated{!row.isNull(0), ProtocolInt64::parse(row.text(1)).value()};
}

// The result points into the map, so the map must outlive it and keep the entry. Keys are expected
// in lower case.
const RemoteRequiredWork* commandOf(const std::map<std::string, RemoteRequiredWork>& commands, const std::string& id) {
    const auto found = commands.find(lowerAscii(id));
    return found == commands.end() ? nullptr : &found->second;
}

}  // namespace

// Two bulk lookups replace a search per waste: first the stocks the wastes name, then the batches
// those stocks name. Null entries in wastes are allowed.
WasteNamesReader::WasteNamesReader(const SaleCatalogueSnapshot* snapshot, const std::vector<const Json*>& wastes)
    : snapshot_(snapshot) {
    if (snapshot_ == nullptr) return;
    try {
        std::vector<std::string> stockIds;
        for (const Json* waste : wastes) {
            const std::string* id = waste != nullptr ? textMember(*waste, "branch_batch_stock_id") : nullptr;
            if (id != nullptr) stockIds.push_back(*id);
        }
        std::vector<std::string> batchIds;
        for (Json& stock : snapshot_->recordsById("inventory.branch_batch_stocks", stockIds)) {
            const std::string* batchId = textMember(stock, "manufacturing_batch_id");
            // batchId points into stock, so its text is copied before stock is moved into the map
            // on the next line.
            if (batchId != nullptr) batchIds.push_back(*batchId);
            stocks_.emplace(lowerAscii(stringField(stock, "id")), std::move(stock));
        }
        for (Json& batch : snapshot_->recordsById("catalog.manufacturing_batches", batchIds)) {
            batches_.emplace(lowerAscii(stringField(batch, "id")), std::move(batch));
        }
    } catch (const std::exception& error) {
        logFailure(kTag, error);
        // Clearing the pointer makes every later call of of return empty names, so maps that were
        // only partly filled are not used.
        snapshot_ = nullptr;
    }
}

// Follows waste to stock to batch to product. A link missing before the batch gives empty names,
// while a batch without a known product still gives its batch number.
WasteNames WasteNamesReader::of(const Json* waste) const {
    if (snapshot_ == nullptr || waste == nullptr) return {};
    const std::string* stockId = textMember(*waste, "branch_batch_stock_id");
    if (stockId == nullptr) return {};
    const auto stock = stocks_.find(lowerAscii(*stockId));
    const std::string* batchId = stock != stocks_.end() ? textMember(stock->second, "manufacturing_batch_id") : nullptr;
    if (batchId == nullptr) return {};
    const auto found = batches_.find(lowerAscii(*batchId));
    if (found == batches_.end()) return {};
    const Json& batch = found->second;
    try {
        WasteNames names;
        // The flag outranks the text: a batch marked as having no number stays without one even if
        // batch_number is filled.
        if (!memberIsTrue(batch, "no_batch_number")) names.batch = textOrNone(batch, "batch_number");
        std::optional<NamePair> pair;
        // The pharmacy's own product is preferred, and the central product_id is used only when
        // there is none.
        if (const std::string* own = textMember(batch, "pharmacy_product_id")) {
            pair = snapshot_->productNames().namesOf(std::nullopt, *own);
        } else if (const std::string* central = textMember(batch, "product_id")) {
            pair = snapshot_->productNames().namesOf(*central, std::nullopt);
        }
        if (pair) {
            names.name = pair->englishName();
            names.nameAr = pair->arabicName();
        }
        return names;
    } catch (const std::exception& error) {
        logFailure(kTag, error);
        // A failure here costs only this waste its names, but it also drops a batch number already
        // read.
        return {};
    }
}

std::vector<MainWasteActivityRecord> readMainWasteActivity(MainStorage& storage,
                                                           const StorageTransaction& transaction) {
    SqliteConnection& db = transaction.connection();
    const MainStoreScope& scope = storage.scope();

    // Ids are gathered from required commands, then stored requests, then retained failures. One
    // found in several sources keeps its first place, which decides its position in the result.
    GatheredIds gathered;
    std::map<std::string, RemoteRequiredWork> required;
    for (RemoteRequiredWork& work : RequiredWorkStore::allInTransaction(db, scope)) {
        if (work.kind() != RequiredWorkKind::command || work.operationType() != "WASTE") continue;
        gathered.add(work.id());
        required.insert_or_assign(lowerAscii(work.id()), std::move(work));
    }
    for (const std::string& id : storedRequests(db)) gathered.add(id);
    std::map<std::string, RemoteRequiredWork> failed;
    for (RemoteRequiredWork& command : failedCommands(db, scope)) {
        gathered.add(command.id());
        failed.emplace(lowerAscii(command.id()), std::move(command));
    }

    const Incorporated installed = incorporated(db);
    std::unique_ptr<SaleCatalogueSnapshot> snapshot;
    // The catalogue serves names only, so its failure is logged and the null snapshot is passed
    // on, which WasteNamesReader accepts.
    try {
        snapshot.reset(new SaleCatalogueSnapshot(LocalSaleCatalogue(storage).snapshotInTransaction(transaction)));
    } catch (const std::exception& error) {
        logFailure(kTag, error);
    }

    std::vector<MainWasteActivityRecord> records;
    records.reserve(gathered.ids().size());
    // Each record's Waste data, named once every record is read.
    std::vector<std::optional<Json>> wastes;
    wastes.reserve(gathered.ids().size());
    for (const std::string& id : gathered.ids()) {
        const RemoteRequiredWork* remote = commandOf(required, id);
        // The required command wins over the copy kept with a failure. remoteState looks at the
        // required one alone, so an id known only from the other sources shows NOT_OBSERVED.
        const RemoteRequiredWork* command = remote != nullptr ? remote : commandOf(failed, id);
        const std::optional<StoredLocalResult> stored = transaction.recover(std::string(kWasteActor), id);
        // Past this check a missing stored result implies a command, which the failure branch
        // below relies on when it dereferences command.
        if (command == nullptr && !stored) throw StateError("Waste evidence required");

        MainWasteActivityRecord record{.requestId = id,
                                       .remoteState = remote != nullptr ? remote->state() : "NOT_OBSERVED",
                                       .receiptStatus = "NOT_RECEIVED"};
        const std::optional<Json> raw = command ? std::optional<Json>(syncObject(command->rawText())) : std::nullopt;
        std::optional<Json> result;
        const Json* application = nullptr;
        if (stored) {
            result = syncObject(stored->resultJson());
            // Points into result, which must therefore stay unchanged until applied_at has been
            // read below.
            application = objectMember(*result, "application");
            record.mainState = textOrNone(*result, "local_state");
            record.voidOutcome = textOrNone(*result, "cancellation_outcome");
            if (const std::optional<BundleReceipt> receipt =
                    SyncStore::receiptInTransaction(db, stored->envelope().id())) {
                // The receipt has to fit the stored envelope before its status is taken over.
                receipt->requireMatches(stored->envelope());
                record.receiptStatus = receipt->status();
                // All three conditions are needed. With a checkpoint that incorporates sequence
                // 15, an applied receipt at local sequence 12 or 15 counts as included, and one at
                // 16 does not.
                record.inCheckpoint = receipt->isApplied() && installed.checkpoint &&
                                      stored->envelope().localSequence().value() <= installed.sequence;
            }
        } else if (const std::optional<RetainedFailure> failure = retainedFailure(db, *command, scope.terminalId())) {
            // Retained failures are consulted only when no local result is stored, so a stored
            // result takes precedence over an earlier failed attempt.
            record.mainState = "VERIFIED_LOCAL_REJECTION";
            record.failureCode = failure->request.code();
            record.failureReported = failure->reported;
        }

        // The command's payload comes first and the stored manifest is the fallback. With neither,
        // quantity, reason, notes and names stay empty.
        const Json* waste = raw ? objectMember(*raw, "payload") : nullptr;
        if (waste == nullptr && result) waste = objectMember(*result, "manifest");
        if (waste != nullptr) {
            record.quantity = textOrNone(*waste, "base_unit_quantity");
            record.reasonCode = textOrNone(*waste, "reason_code");
            record.notes = textOrNone(*waste, "notes");
        }

        // The stored result's waste_id is preferred, then the command's aggregate_id. Neither the
        // id nor the hash is put in the record; they are required as evidence, and lacking either
        // ends the read.
        const std::optional<std::string> wasteId = result && textMember(*result, "waste_id")
                                                       ? textOrNone(*result, "waste_id")
                                                       : (raw ? textOrNone(*raw, "aggregate_id") : std::nullopt);
        const bool hashed = (application != nullptr && textMember(*application, "payload_hash") != nullptr) ||
                            (command != nullptr && !command->payloadHash().empty());
        if (!wasteId) throw StateError("Waste identifier required");
        if (!hashed) throw StateError("Waste payload hash required");

        // The time of local application is preferred. Without it, the command's creation time
        // stands in, and with no command the time may stay empty.
        if (application != nullptr) record.at = textOrNone(*application, "applied_at");
        if (!record.at && raw) record.at = textOrNone(*raw, "created_at");
        records.push_back(std::move(record));
        // Copied because waste points into raw or result, which end with this pass of the loop.
        wastes.push_back(waste != nullptr ? std::optional<Json>(*waste) : std::nullopt);
    }
    std::vector<const Json*> named;
    // Null entries are kept so that index n means the same waste in records and named. The
    // pointers refer into wastes, which must not grow from here on.
    for (const std::optional<Json>& waste : wastes) named.push_back(waste ? &*waste : nullptr);
    const WasteNamesReader names(snapshot.get(), named);
    for (std::size_t n = 0; n < records.size(); ++n) {
        WasteNames found = names.of(named[n]);
        records[n].name = std::move(found.name);
        records[n].nameAr = std::move(found.nameAr);
        records[n].batch = std::move(found.batch);
    }
    // Reversed only after naming, because the loop above pairs records and wastes by index.
    std::reverse(records.begin(), records.end());
    return records;
}

}  // namespace tovera
