/*
 * Decides whether a finished INITIAL count may be settled, and builds the proof stored for it.
 * restore() first reads which count holds the COUNT gate and which full sync run completed the
 * current checkpoint, then hands settleCount a callback that runs evidence(). evidence() reads the
 * installed rows again in the transaction it is given and compares them with the Main's own stored
 * command, from the count and day control to the opening, the receipt and the uploaded
 * application. Missing or ambiguous evidence raises StateError, facts that disagree raise
 * RequestIntentConflict, and rows of another pharmacy or branch raise FormatException.
 */
#include "main_runtime/counts/count_restoration.h"

#include <functional>
#include <map>
#include <set>

#include "main_runtime/counts/count_command_owner.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write/installed_rows.h"
#include "main_runtime/write/sync_store.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/business_days.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/counts/stock_count_readback.h"
#include "protocol/full_sync/full_sync_reports.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {
namespace {

// For evidence that is present but disagrees with the Main's own command. Callers join their
// comparisons with &&, so the exception does not tell which one failed.
void conflictUnless(bool same) {
    if (!same) throw RequestIntentConflict();
}

// A copy: the rows are often a temporary read of the checkpoint.
Json one(const std::vector<Json>& rows, const std::function<bool(const Json&)>& test) {
    // Points into the caller's rows only while the scan runs. The scan goes on after a match,
    // because a second match is as much an error as none.
    const Json* found = nullptr;
    for (const Json& row : rows) {
        if (!test(row)) continue;
        if (found != nullptr) throw StateError("Count restoration lacks unique incorporated evidence");
        found = &row;
    }
    if (found == nullptr) throw StateError("Count restoration lacks unique incorporated evidence");
    return *found;
}

// Takes and returns the row by value, so it can wrap the temporary that one() returns and the
// caller may bind the result to a const reference.
Json scoped(Json row, const MainStoreScope& scope) {
    if (!memberIs(row, "pharmacy_id", scope.pharmacyId()) || !memberIs(row, "branch_id", scope.branchId())) {
        throw FormatException("Foreign Count restoration evidence");
    }
    return row;
}

// Compares parsed instants, so two spellings of the same moment match. A missing text on either
// side counts as different, even when both are missing.
bool sameInstant(const Json& left, std::string_view leftKey, const Json& right, std::string_view rightKey) {
    const std::string* a = textMember(left, leftKey);
    const std::string* b = textMember(right, rightKey);
    return a != nullptr && b != nullptr &&
           ProtocolInstant::parseResponse(*a).compareTo(ProtocolInstant::parseResponse(*b)) == 0;
}

// Canonical text makes the comparison independent of how the two sides were written out.
bool sameCanonical(const Json& left, const Json& right) {
    return WireJson::canonical(left) == WireJson::canonical(right);
}

// Compares units rather than text: "5" and "5.000000" are the same quantity.
bool sameQuantity(const Json& left, std::string_view leftKey, const Json& right, std::string_view rightKey) {
    return Quantity(stringField(left, leftKey)).units() == Quantity(stringField(right, rightKey)).units();
}

// The Main's own record of the command that closed the count: application is the payload of its
// stored envelope, result the parsed result JSON, and commandId the request id it was stored
// under.
struct OwnCommand {
    std::string commandId;
    StoredLocalResult stored;
    Json application;
    Json result;
};

// The count id sits inside the result JSON, so the query can only narrow by actor key and each
// result is parsed to find it. No match and several matches both fail, since the proof must rest
// on a single command.
OwnCommand ownCommand(const StorageTransaction& transaction, const std::string& countId) {
    auto rows = transaction.connection().prepare("SELECT request_id,result_json FROM local_requests WHERE actor_key=?");
    rows.bindText(1, CountCommandOwner::kActorKey);
    std::vector<std::string> ids;
    while (rows.step()) {
        if (memberIs(syncObject(rows.text(1)), "count_id", countId)) ids.push_back(rows.text(0));
    }
    if (ids.size() != 1) throw StateError("Count restoration lacks one original local application");
    auto stored = transaction.recover(std::string(CountCommandOwner::kActorKey), ids.front());
    if (!stored) throw StateError("Count restoration lacks one original local application");
    // Both values are taken before *stored is moved into the returned struct; reading through
    // stored after the move would read a moved-from object.
    Json application = stored->envelope().payload();
    Json result = syncObject(stored->resultJson());
    return OwnCommand{ids.front(), std::move(*stored), std::move(application), std::move(result)};
}

// Holds the application row from the checkpoint against the local envelope: same terminal,
// command, version, payload hash, local sequence, payload and time of application, and a result
// naming the same movements.
void checkCloudApplication(const Json& row, const OwnCommand& own, const MainStoreScope& scope) {
    const OperationEnvelope& envelope = own.stored.envelope();
    const Json& payload = own.application;
    conflictUnless(memberIs(row, "main_terminal_id", scope.terminalId()) && memberIs(row, "command_id", own.commandId) &&
                   jsonInt64Member(row, "payload_version") == jsonInt64Member(payload, "payload_version") &&
                   memberIs(row, "command_payload_hash", stringField(payload, "payload_hash")) &&
                   memberIs(row, "local_sequence", envelope.localSequence().toWire()) &&
                   sameCanonical(memberOrNull(row, "payload"), payload) &&
                   sameInstant(row, "applied_at", payload, "applied_at"));
    // The row may have been applied on a later attempt than the payload expected, but not on an
    // earlier one: with an expected count of 2, a 3 passes and a 1 conflicts. A payload without
    // the number expects 0.
    const int retry = syncAttempt(memberOrNull(row, "applied_retry_count"));
    conflictUnless(retry >= jsonInt64Member(payload, "expected_retry_count").value_or(0));
    // Movement ids are gathered in effect order, and that order counts in the comparison below. A
    // payload with an empty effects list requires an empty movement_ids array, not a missing one.
    Json movements = Json::array();
    for (const Json& effect : payload.at("effects")) movements.push_back(effect.at("movement_id"));
    const Json& result = memberOrNull(row, "result");
    conflictUnless(result.is_object() && memberIs(result, "outcome", "APPLIED") &&
                   memberIs(result, "application_id", envelope.id()) && memberIs(result, "command_id", own.commandId) &&
                   sameCanonical(memberOrNull(result, "movement_ids"), movements));
}

// An item the Main itself wrote when it established a product; rawJson is parsed only where its
// content is compared.
struct LocalItem {
    std::string productId;
    std::string rawJson;
};

// With an operation id, only the items that operation wrote; without one, all items of the
// command, which is how checkAdjustment shows that there are none.
std::vector<LocalItem> localItems(SqliteConnection& db, const std::string& commandId,
                                  const std::optional<std::string>& operationId) {
    // The two statements differ in their number of placeholders, so the second bind below has to
    // follow the same condition.
    auto rows = db.prepare(operationId ? "SELECT pharmacy_product_id,raw_json FROM local_initialization_items WHERE "
                                         "command_id=? AND operation_id=?"
                                       : "SELECT pharmacy_product_id,raw_json FROM local_initialization_items WHERE "
                                         "command_id=?");
    rows.bindText(1, commandId);
    if (operationId) rows.bindText(2, *operationId);
    std::vector<LocalItem> items;
    while (rows.step()) items.push_back(LocalItem{rows.text(0), rows.text(1)});
    return items;
}

// For a version 2 payload. The opening stock is compared from three sides: the Main's local items,
// the manifest in the installed application row, and the installed item initializations. The
// application row is looked up by the count's own id.
void checkEstablishment(SqliteConnection& db, const OwnCommand& own, const std::string& countId,
                        const BranchDayControl& control, const MainStoreScope& scope) {
    const Json& application = one(installedRows(db, "inventory.initialization_applications"),
                                  [&](const Json& row) { return memberIs(row, "id", countId); });
    // Called for its check alone; the returned copy is dropped.
    scoped(application, scope);
    conflictUnless(memberIs(application, "status", "COMPLETED") && memberIs(application, "source_kind", "INITIAL_COUNT") &&
                   memberIs(application, "source_count_id", countId) &&
                   memberIs(application, "source_bundle_id", own.stored.envelope().id()) &&
                   memberIs(application, "main_terminal_id", scope.terminalId()) &&
                   memberIs(application, "execution_business_date", control.businessDate()) &&
                   sameCanonical(memberOrNull(application, "source_payload"), own.application));
    const std::vector<LocalItem> items = localItems(db, own.commandId, own.stored.envelope().id());
    const Json& manifest = memberOrNull(application, "establishment_manifest");
    // A manifest that is not an object becomes an empty object here, which the is_array test below
    // then rejects.
    const Json& manifestItems = manifest.is_object() ? memberOrNull(manifest, "items") : Json::object();
    // The loop below walks only the local items, so an extra item in the manifest would go
    // unnoticed without the size comparison.
    if (items.empty() || !manifestItems.is_array() || items.size() != manifestItems.size()) {
        throw StateError("Count establishment witness differs");
    }
    // Read once before the loop, as all local items search the same rows.
    const std::vector<Json> initializations = installedRows(db, "inventory.item_initializations");
    for (const LocalItem& local : items) {
        const Json stored = syncObject(local.rawJson);
        const Json& item = objectField(stored, "item");
        const auto ofProduct = [&](const Json& row) { return memberIs(row, "pharmacy_product_id", local.productId); };
        std::vector<Json> listed(manifestItems.begin(), manifestItems.end());
        const Json& manifestItem = one(listed, ofProduct);
        // The product alone is not enough: the row must also belong to this count's application.
        const Json& initialization = one(initializations, [&](const Json& row) {
            return ofProduct(row) && memberIs(row, "application_id", countId);
        });
        scoped(initialization, scope);
        conflictUnless(sameCanonical(item, manifestItem) &&
                       memberIs(item, "catalog_scope", lenientText(initialization, "catalog_scope")) &&
                       sameQuantity(item, "total_opening_quantity", initialization, "total_opening_quantity"));
    }
}

// For a version 1 payload, where the count corrects batch stocks. The installed on-hand projection
// must equal the counted quantity line by line, so a counted "12" matches "12.000000" and
// conflicts with "11".
void checkAdjustment(SqliteConnection& db, const OwnCommand& own, const MainStoreScope& scope) {
    // The result holds JSON text inside JSON text: command_identity is parsed first, and its
    // payload_text then gives the lines.
    const Json identity = syncObject(stringField(own.result, "command_identity"));
    const Json payload = syncObject(stringField(identity, "payload_text"));
    const std::vector<Json> stocks = installedRows(db, "inventory.branch_batch_stocks");
    for (const Json& line : listField(payload, "lines")) {
        const std::string stockId = stringField(line, "branch_batch_stock_id");
        const Json& stock = scoped(one(stocks, [&](const Json& row) { return memberIs(row, "id", stockId); }), scope);
        conflictUnless(sameQuantity(stock, "physical_on_hand_projection", line, "counted_base_quantity"));
    }
    // An adjustment must not have established products as well, under whatever operation id.
    conflictUnless(localItems(db, own.commandId, std::nullopt).empty());
}

// Runs inside the transaction it is handed and writes nothing. The checks go from the count to the
// open day, then to the opening it kept, and last to the command, as later checks use the control
// and opening id found earlier.
Json evidence(const StorageTransaction& transaction, const MainStoreScope& scope, const std::string& countId,
              const FullSyncCompletion& completion) {
    SqliteConnection& db = transaction.connection();
    const Json& countRow = one(installedRows(db, "inventory.stock_counts"),
                               [&](const Json& row) { return memberIs(row, "id", countId); });
    const StockCountReadback count(WireJson::javascript(countRow), scope.pharmacyId(), scope.branchId(),
                                   scope.terminalId());
    if (count.type() != "INITIAL" || !isOneOf(count.status(), {"CONFIRMED", "CANCELLED"}) ||
        textMember(countRow, "terminal_acknowledged_at") == nullptr) {
        throw StateError("Count lacks incorporated Main acknowledgement");
    }

    const Json& controlRow = one(installedRows(db, "inventory.branch_day_controls"),
                                 [&](const Json& row) { return memberIs(row, "branch_id", scope.branchId()); });
    const BranchDayControl control = BranchDayControl::fromJson(controlRow, scope.pharmacyId(), scope.branchId());
    // Must come before the dereferences of businessDayOpeningId and openedAt below, which rely on
    // a recorded opening.
    if (control.state() != "OPEN" || control.activeStockCountId() || !control.hasRecordedOpening()) {
        throw StateError("Count has not restored a recorded open day");
    }
    const std::string openingId = *control.businessDayOpeningId();

    const Json& started = scoped(one(installedRows(db, "inventory.branch_day_events"),
                                     [&](const Json& row) {
                                         return memberIs(row, "stock_count_id", countId) &&
                                                memberIs(row, "event_type", "COUNT_STARTED");
                                     }),
                                 scope);
    const Json& details = memberOrNull(started, "details");
    const Json& day = details.is_object() ? memberOrNull(details, "initialization_day") : Json::object();
    // The start event recorded which opening the count preserved. That opening must be the one the
    // control names now, and the event, the count and the control must share one business date.
    if (!day.is_object() || !memberIs(day, "preserved_opening_id", openingId) ||
        !memberIs(day, "execution_business_date", control.businessDate()) || count.date() != control.businessDate()) {
        throw StateError("Count opening differs from durable start evidence");
    }

    const Json& opening = scoped(one(installedRows(db, "inventory.business_day_openings"),
                                     [&](const Json& row) { return memberIs(row, "id", openingId); }),
                                 scope);
    const std::string* openedAt = textMember(opening, "opened_at");
    // The null test stands before the parse, so a missing opened_at ends in the exception below
    // instead of a null dereference.
    if (!memberIs(opening, "main_terminal_id", scope.terminalId()) ||
        !memberIs(opening, "business_date", control.businessDate()) || openedAt == nullptr ||
        ProtocolInstant::parseResponse(*openedAt).compareTo(*control.openedAt()) != 0) {
        throw FormatException("Foreign or changed recorded opening");
    }

    const OwnCommand own = ownCommand(transaction, countId);
    const OperationEnvelope& envelope = own.stored.envelope();
    // A confirmed count must have been closed by APPLY, a cancelled one by CANCEL.
    const std::string expectedAction = count.status() == "CONFIRMED" ? "APPLY" : "CANCEL";
    // The sequence test shows that the completed sync reaches this command: sequence 41 conflicts
    // with a completion that ends at 40.
    conflictUnless(envelope.operation().operationType() == "MAIN_COMMAND_APPLICATION" &&
                   envelope.localSequence().value() <= completion.lastCommittedLocalSequence().value() &&
                   memberIs(own.application, "command_id", own.commandId) &&
                   memberIs(own.result, "action", expectedAction) &&
                   sameInstant(countRow, "terminal_acknowledged_at", own.application, "applied_at"));

    const auto receipt = SyncStore::receiptInTransaction(db, envelope.id());
    if (!receipt || !receipt->isApplied()) throw StateError("Count application receipt is unconfirmed");
    receipt->requireMatches(envelope);

    checkCloudApplication(one(installedRows(db, "sync.main_command_applications"),
                              [&](const Json& row) { return memberIs(row, "id", envelope.id()); }),
                          own, scope);
    // Only an APPLY changes stock, so a cancelled count needs neither check.
    if (expectedAction == "APPLY") {
        const auto version = jsonInt64Member(own.application, "payload_version");
        if (version == 2) checkEstablishment(db, own, countId, control, scope);
        if (version == 1) checkAdjustment(db, own, scope);
    }

    // Whole rows are kept beside the ids, so the proof can be read without the checkpoint. The two
    // times are the same instant by now but keep their own spelling.
    Json proof = Json::object();
    proof["count_id"] = countId;
    proof["control_id"] = control.id();
    proof["opening_id"] = openingId;
    proof["business_date"] = control.businessDate();
    proof["command_id"] = own.commandId;
    proof["application_id"] = envelope.id();
    proof["original_applied_at"] = stringField(own.application, "applied_at");
    proof["terminal_acknowledged_at"] = stringField(countRow, "terminal_acknowledged_at");
    proof["count"] = countRow;
    proof["control"] = controlRow;
    proof["opening"] = opening;
    return proof;
}

// What the first read passes on to the settling step: the count that holds the gate and the run
// that completed the checkpoint.
struct Settling {
    std::string countId;
    std::string runId;
};

}  // namespace

// Storage and sync store are held by reference and used again after restore() resumes, so they and
// this object must outlive a running restore().
CountOpeningRestorer::CountOpeningRestorer(MainStorage& storage, const FullSyncStore& fullSyncs, std::string sessionId)
    : storage_(storage), fullSyncs_(fullSyncs), sessionId_(std::move(sessionId)) {}

QCoro::Task<std::optional<Json>> CountOpeningRestorer::restore() {
    // A cheap look before the full proof. An empty result means that there is nothing to settle
    // yet, while an ambiguous completion is an error.
    auto find = [](StorageTransaction& transaction) -> std::optional<Settling> {
        SqliteConnection& db = transaction.connection();
        const std::optional<std::string> countId = gateOwner(db, "COUNT");
        if (!countId) return std::nullopt;
        bool finished = false;
        for (const Json& row : installedRows(db, "inventory.stock_counts")) {
            finished = finished || (memberIs(row, "id", *countId) && memberIs(row, "count_type", "INITIAL") &&
                                    isOneOf(findMember(row, "status"), {"CONFIRMED", "CANCELLED"}));
        }
        bool open = false;
        for (const Json& row : installedRows(db, "inventory.branch_day_controls")) {
            open = open || (memberIs(row, "state", "OPEN") && isAbsentOrNull(row, "active_stock_count_id"));
        }
        if (!finished || !open) return std::nullopt;
        auto metadata = db.prepare("SELECT checkpoint_id FROM main_metadata WHERE id=1");
        if (!metadata.step() || metadata.isNull(0)) return std::nullopt;
        auto runs = db.prepare(
            "SELECT run_id FROM local_full_sync_attempts WHERE checkpoint_id=? AND complete_json IS NOT NULL");
        runs.bindText(1, metadata.text(0));
        std::vector<std::string> ids;
        while (runs.step()) ids.push_back(runs.text(0));
        // Exactly one completed run may stand behind the checkpoint, because its completion is
        // what evidence() measures the local sequence against.
        if (ids.size() != 1) throw StateError("Count restoration checkpoint has no unique completion");
        return Settling{*countId, ids.front()};
    };
    const std::optional<Settling> settling = co_await storage_.read(std::move(find));
    if (!settling) co_return std::nullopt;
    const MainStoreScope scope = storage_.scope();
    const std::string countId = settling->countId;
    // Captures copies, since the callback runs in a later transaction. It passes on no row from
    // the first read, so a change made in between is seen by evidence().
    CountRestoration restoration = [scope, countId](const StorageTransaction& transaction,
                                                    const FullSyncCompletion& completion) {
        return evidence(transaction, scope, countId, completion);
    };
    auto settle = fullSyncs_.settleCount(settling->runId, countId, sessionId_, std::move(restoration));
    co_return co_await std::move(settle);
}

}  // namespace tovera
