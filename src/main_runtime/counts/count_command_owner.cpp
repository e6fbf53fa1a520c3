/*
 * Applies the service's count commands on this Main and checks the echoes that the feed brings
 * back. apply waits for its turn, then commitNow checks the command, the local gate and the
 * count's authoritative state before one commit writes stock, documents and result together. When
 * a check names a failing line, refuse records the failure, reports it and stores the answer as a
 * receipt, which told looks for. The feed methods compare an echo with what that commit stored, so
 * they depend on the exact members written there.
 */
#include "main_runtime/counts/count_command_owner.h"

#include "main_runtime/counts/count_adjustment.h"
#include "main_runtime/counts/count_initialization.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/retention/journal_compaction.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/branch_writer.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/feed_transaction.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/required_work_store.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/business_days.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"

namespace tovera {
namespace {

constexpr std::string_view kApplicationKind = "COUNT_LOCAL_APPLICATION";
constexpr std::string_view kCountKind = "STOCK_COUNT";

void requireCountGate(SqliteConnection& db, const std::string& countId) {
    // A free gate is refused too, since an empty optional equals no count id.
    if (gateOwner(db, "COUNT") != std::optional<std::string>(countId)) {
        throw StateError("Count command is not the locally active exclusive Count");
    }
}

bool hasInitializationKey(const Json& payload) {
    return findMember(payload, "initialization_manifest") != nullptr ||
           findMember(payload, "initialization_import") != nullptr;
}

bool isEmptyList(const Json& payload, std::string_view key) {
    const Json* list = findMember(payload, key);
    // A missing member, or one that is not an array, does not count as empty, so a cancellation
    // has to carry both lists.
    return list != nullptr && list->is_array() && list->empty();
}

// The application a stored count result was written with; the echo must name
// that command and that operation.
Json originalApplication(const StorageTransaction& storage, const std::string& commandId,
                         const std::string& operationId) {
    const auto stored = storage.recover(std::string(CountCommandOwner::kActorKey), commandId);
    // No stored result and a differing one are kept apart: the first means there is nothing here
    // to compare the echo with, the second is a conflict over the same command.
    if (!stored) throw UnsupportedFeedOwner("Unimplemented historical/non-Count command application");
    const Json application = stored->envelope().payload();
    if (stored->envelope().id() != operationId || !memberIs(application, "command_id", commandId) ||
        !application.contains("effects") || !application["effects"].is_array()) {
        throw RequestIntentConflict();
    }
    return application;
}

void requireUpsert(const BranchChange& change, std::string_view key, const char* message) {
    if (change.ownerKey() != key || change.operation() != "UPSERT") throw FormatException(message);
}

void conflictUnless(bool same) {
    if (!same) throw RequestIntentConflict();
}

bool sameQuantity(const Json& left, std::string_view leftKey, const Json& right, std::string_view rightKey) {
    const std::string* a = textMember(left, leftKey);
    const std::string* b = textMember(right, rightKey);
    // Compared in units, not as text. A side that is missing or not text makes them unequal, even
    // when both are missing.
    return a != nullptr && b != nullptr && Quantity(*a).units() == Quantity(*b).units();
}

bool sameText(const Json& left, const Json& right, std::string_view key) {
    // Compares the members as written JSON, so it serves booleans such as is_new_lot as well, and
    // the boolean true differs from the text "true".
    return WireJson::javascript(memberOrNull(left, key)) == WireJson::javascript(memberOrNull(right, key));
}

// The echoed buckets of a lot or stock: none negative, and physical less hold
// and quarantine is what is available.
void checkBuckets(const Json& projection) {
    // Made up front so that an unreadable number and a sum that does not add up leave with one
    // message; the throw inside the try is caught and thrown again below.
    const FormatException invalid("Invalid Count projection buckets");
    try {
        const BigInteger physical = Quantity(stringField(projection, "physical_on_hand_projection")).units();
        const BigInteger hold = Quantity(stringField(projection, "on_hold_projection")).units();
        const BigInteger quarantine = Quantity(stringField(projection, "quarantine_projection")).units();
        const BigInteger available = Quantity(stringField(projection, "available_quantity")).units();
        // Read for its check alone; the value is dropped.
        int64Field(projection, "row_version", true);
        // Physical 10 with hold 2 and quarantine 1 needs exactly 7 available.
        if (physical < 0 || hold < 0 || quarantine < 0 || available < 0 || physical - hold - quarantine != available) {
            throw invalid;
        }
    } catch (const FormatException&) {
        throw invalid;
    }
}

std::vector<const Json*> allocationsWhere(const Json& payload, std::string_view key, const std::string& value) {
    std::vector<const Json*> found;
    for (const Json& allocation : payload.at("allocations")) {
        if (memberIs(allocation, key, value)) found.push_back(&allocation);
    }
    return found;
}

const Json& onlyAllocation(const Json& payload, std::string_view key, const std::string& value) {
    const std::vector<const Json*> found = allocationsWhere(payload, key, value);
    // No match is a conflict, and so is more than one.
    conflictUnless(found.size() == 1);
    return *found.front();
}

struct CountRequestRow {
    std::string commandId;
    std::string resultJson;
};

// A feed change carries the operation id as its correlation id, while stored results are recovered
// by command id. This row links the two and brings the result text along.
std::optional<CountRequestRow> requestOfOperation(SqliteConnection& db, const std::string& operationId) {
    auto row = db.prepare("SELECT request_id,result_json FROM local_requests WHERE actor_key=? AND operation_id=?");
    row.bindText(1, CountCommandOwner::kActorKey).bindText(2, operationId);
    if (!row.step()) return std::nullopt;
    return CountRequestRow{row.text(0), row.text(1)};
}

// Holds the echo of a movement against three sources: the allocation in the command's payload, the
// effect listed in the application, and the stock effect stored locally. A mismatch with one of
// them throws before applyInventoryFeed writes the projection.
void checkMovement(const BranchChange& change, const FeedTransaction& transaction, const Json& payload,
                   const Json& application, const MainStoreScope& scope, const std::string& countId) {
    const Json& p = change.payload();
    const Json& allocation = onlyAllocation(payload, "movement_id", change.entityId());
    const Json* effect = nullptr;
    for (const Json& candidate : application.at("effects")) {
        if (memberIs(candidate, "movement_id", change.entityId())) effect = &candidate;
    }
    conflictUnless(effect != nullptr);
    const bool in = memberIs(allocation, "direction", "IN");
    // The echo gives the amount without a sign while the stored delta has one, so an OUT of 3 is
    // compared as -3.
    BigInteger signedUnits = Quantity(stringField(p, "base_unit_quantity")).units();
    if (!in) signedUnits = -signedUnits;
    const std::string delta = Quantity::fromUnits(signedUnits).toWire();
    const std::string lotId = stringField(p, "inventory_lot_id");
    SqliteConnection& db = transaction.connection();
    auto row = db.prepare("SELECT operation_id,lot_id,delta FROM local_effects WHERE effect_id=?");
    row.bindText(1, change.entityId());
    if (row.step()) {
        conflictUnless(row.text(0) == change.correlationId() && row.text(1) == lotId &&
                       Quantity(row.text(2)).units() == signedUnits);
    } else {
        // The effect row can be gone after compaction. The proof left in its place then has to
        // match on delta, movement, lot and operation, and on the local sequence of the original
        // commit.
        const auto stored = requestOfOperation(db, change.correlationId());
        const auto original = transaction.storage().recover(std::string(CountCommandOwner::kActorKey),
                                                            stored ? stored->commandId : std::string());
        conflictUnless(original.has_value() &&
                       CompactedEffectProof::matches(db, delta, change.entityId(), lotId, change.correlationId(),
                                                     original->envelope().localSequence().toWire()));
    }
    // The direction fixes the buckets: an IN goes from OUTSIDE to PHYSICAL_ON_HAND, an OUT from
    // AVAILABLE to OUTSIDE.
    conflictUnless(memberIs(p, "pharmacy_id", scope.pharmacyId()) &&
                   memberIs(p, "inventory_lot_id", stringField(allocation, "inventory_lot_id")) &&
                   memberIs(p, "correlation_id", countId) && memberIs(p, "sync_bundle_id", change.correlationId()) &&
                   memberIs(p, "movement_type", in ? "COUNT_ADJUSTMENT_IN" : "COUNT_ADJUSTMENT_OUT") &&
                   memberIs(p, "from_bucket", in ? "OUTSIDE" : "AVAILABLE") &&
                   memberIs(p, "to_bucket", in ? "PHYSICAL_ON_HAND" : "OUTSIDE") &&
                   sameQuantity(p, "base_unit_quantity", allocation, "allocated_base_quantity"));
    const std::string* occurred = textMember(p, "occurred_at");
    const std::string* appliedAt = textMember(*effect, "occurred_at");
    // commitNow stamped the effect's time and the echo has to name the same instant. Comparing
    // parsed instants lets the two be spelled differently.
    conflictUnless(occurred != nullptr && appliedAt != nullptr &&
                   ProtocolInstant::parseResponse(*occurred).compareTo(ProtocolInstant::parse(*appliedAt)) == 0);
}

}  // namespace

CountCommandOwner::CountCommandOwner(MainStorage& storage, CountReader countDetail, FailureReport report,
                                     IdMaker newId, const MainClock& clock)
    : storage_(storage),
      countDetail_(std::move(countDetail)),
      report_(std::move(report)),
      newId_(std::move(newId)),
      clock_(clock) {}

// Checks a command from its own text and this Main's scope, without reading stock or the gate, and
// returns its payload. preparedWork and commitNow both start here, so a foreign or malformed
// command is refused before a stored result is looked up.
Json CountCommandOwner::manifest(const RemoteRequiredWork& item) const {
    const MainStoreScope& scope = storage_.scope();
    const FormatException foreign("Foreign Count command identity/manifest");
    if (item.kind() != RequiredWorkKind::command || item.operationType() != "COUNT") throw foreign;
    const Json command = syncObject(item.rawText());
    const Json* payloadMember = findMember(command, "payload");
    if (payloadMember == nullptr || !payloadMember->is_object()) throw foreign;
    const Json& payload = *payloadMember;
    // The payload stands inside the raw command and also as a text of its own. The two have to be
    // equal in canonical form, so that whichever is read tells the same count.
    if (!memberIs(command, "aggregate_type", "STOCK_COUNT") || !memberIs(command, "pharmacy_id", scope.pharmacyId()) ||
        !memberIs(command, "branch_id", scope.branchId()) || !memberIs(command, "terminal_id", scope.terminalId()) ||
        !memberIs(payload, "pharmacy_id", scope.pharmacyId()) || !memberIs(payload, "branch_id", scope.branchId()) ||
        !memberIs(payload, "count_id", lenientText(command, "aggregate_id")) || !item.payloadText() ||
        WireJson::canonical(parseJsonText(*item.payloadText())) != WireJson::canonical(payload)) {
        throw foreign;
    }
    uuidField(payload, "count_id");
    int64Field(payload, "count_row_version", true);
    calendarDate(stringField(payload, "business_date"));
    // Version and action choose the branch together: version 2 applies an initialization, version
    // 1 an adjustment or a cancellation. A version 1 command with an initialization member, or a
    // version 2 cancellation, fits no branch and is refused as unsupported.
    const bool apply = memberIs(payload, "action", "APPLY");
    if (item.payloadVersion() == 2 && apply) {
        const Json* lines = findMember(payload, "lines");
        const Json* allocations = findMember(payload, "allocations");
        if (lines == nullptr || !lines->is_array() || allocations == nullptr || !allocations->is_array()) {
            throw FormatException("Count arrays are required");
        }
        CountInitialization{payload};
    } else if (item.payloadVersion() == 1 && apply && !hasInitializationKey(payload)) {
        // Built and dropped again: the constructor throws on a bad payload, and commitNow builds
        // another one for the write.
        CountAdjustment{payload};
    } else if (item.payloadVersion() == 1 && memberIs(payload, "action", "CANCEL") && !hasInitializationKey(payload)) {
        // A cancellation moves no stock, so entries in these lists would be effects that nobody
        // applies.
        if (!isEmptyList(payload, "lines") || !isEmptyList(payload, "allocations")) {
            throw FormatException("Count cancellation must have empty original effects");
        }
    } else {
        throw UnsupportedError("Count adjustment/initialization application owner is not implemented");
    }
    return payload;
}

// True when this very command has been committed here, false when nothing is stored under its id.
// A stored result with another identity, version or hash means that the id was used for other
// content, which throws instead of counting as done.
QCoro::Task<bool> CountCommandOwner::preparedWork(RemoteRequiredWork item) {
    manifest(item);
    auto recovered = storage_.recover(std::string(kActorKey), item.id());
    const std::optional<StoredLocalResult> stored = co_await std::move(recovered);
    if (!stored) co_return false;
    const Json result = syncObject(stored->resultJson());
    const Json application = stored->envelope().payload();
    // The identity is read from the result and the rest from the envelope's payload, matching the
    // record and the application that commitNow puts in its CommitProjection.
    const bool same = memberIs(result, "command_identity", item.identityText()) &&
                      memberIs(application, "command_id", item.id()) &&
                      jsonInt64Member(application, "payload_version") == item.payloadVersion() &&
                      memberIs(application, "payload_hash", item.payloadHash());
    if (!same) throw RequestIntentConflict();
    co_return true;
}

// Answers whether the command is already settled here. The receipt of a refusal counts as much as
// a commit, and a command that is not in the list of required work gives false.
QCoro::Task<bool> CountCommandOwner::prepared(std::string commandId) {
    // Told it can never be applied, the command is settled here: nothing of it is ever written.
    if (co_await told(commandId)) co_return true;
    RequiredWorkStore work(storage_);
    auto listed = work.all();
    for (RemoteRequiredWork& item : co_await std::move(listed)) {
        if (item.kind() == RequiredWorkKind::command && item.id() == commandId) {
            co_return co_await preparedWork(std::move(item));
        }
    }
    co_return false;
}

// Drops the stored result; exceptions, CountNotApplied among them, still reach the caller.
QCoro::Task<void> CountCommandOwner::apply(RemoteRequiredWork item, FullSyncTechnicalPermit permit) {
    auto applying = applyCommand(std::move(item), std::move(permit));
    co_await std::move(applying);
}

QCoro::Task<std::optional<StoredLocalResult>> CountCommandOwner::applyCommand(RemoteRequiredWork item,
                                                                               FullSyncTechnicalPermit permit) {
    // The turn lives in the coroutine's frame until applyNow has finished, across its suspensions,
    // so that two commands do not interleave between their checks and their commits.
    const OwnerQueue::Turn turn = co_await queue_.next();
    co_return co_await applyNow(std::move(item), std::move(permit));
}

// Commits the command or settles it as refused. After a refusal an empty result means that the
// receipt was already stored; a refusal that refuse still has to report ends in the
// CountNotApplied it throws.
QCoro::Task<std::optional<StoredLocalResult>> CountCommandOwner::applyNow(RemoteRequiredWork item,
                                                                           FullSyncTechnicalPermit permit) {
    auto reading = LocalDocuments::read(storage_, kFailureKind, item.id());
    // A failure recorded earlier is told again with its recorded stock and reason. No second
    // commit is tried, even if the stock has changed in between.
    if (const std::optional<std::string> recorded = co_await std::move(reading)) {
        const Json failure = syncObject(*recorded);
        auto refusing = refuse(item, stringField(failure, "stock_id"), stringField(failure, "reason"));
        co_await std::move(refusing);
        co_return std::nullopt;
    }
    // Carries the fault out of the handler, because C++ does not allow co_await inside a catch
    // block.
    std::optional<std::pair<std::string, std::string>> fault;
    try {
        auto committing = commitNow(item, permit);
        co_return co_await std::move(committing);
    } catch (const CountLineFault& refused) {
        // Only the adjustment's own checks name a line: they hold against this Main's stock, so no retry passes them.
        fault.emplace(refused.stockId(), dynamic_cast<const std::exception&>(refused).what());
    }
    auto refusing = refuse(item, fault->first, fault->second);
    co_await std::move(refusing);
    co_return std::nullopt;
}

// A recorded failure alone does not count as told: the receipt is written after the service has
// answered.
QCoro::Task<bool> CountCommandOwner::told(std::string commandId) const {
    auto reading = LocalDocuments::read(storage_, kReceiptKind, commandId);
    const std::optional<std::string> receipt = co_await std::move(reading);
    co_return receipt.has_value();
}

// Settles a refusal in three steps: record the failure, report it, store the answer. The order
// matters, as a stop after the first step leaves the record from which applyNow repeats the
// report. It returns quietly when a receipt already exists; otherwise it ends by throwing, even
// after a delivered report.
QCoro::Task<void> CountCommandOwner::refuse(RemoteRequiredWork item, std::string stockId, std::string reason) {
    if (co_await told(item.id())) co_return;
    const Json command = syncObject(item.rawText());
    const Json& payload = memberOrNull(command, "payload");
    // Read leniently: a missing count id or date becomes an empty text, so that the refusal can
    // still be reported.
    const std::string countId = textOrNone(payload, "count_id").value_or("");
    const std::string businessDate = textOrNone(payload, "business_date").value_or("");
    // The report names the attempt it answers. Without a retry count this throws before anything
    // is recorded.
    if (!item.retryCount()) throw StateError("Count command needs its exact supported pending attempt");
    const MainCommandFailureRequest request(item.id(), item.payloadHash(), kFailureCode, reason, item.payloadVersion(),
                                            *item.retryCount());
    Json record = Json::object();
    record["command_identity"] = item.identityText();
    record["stock_id"] = stockId;
    record["reason"] = reason;
    record["request"] = request.toJson(storage_.scope().terminalId());
    const std::string recordText = WireJson::javascript(record);
    const std::string commandId = item.id();
    // Recorded before anyone is told, with the count's line as Main last read it.
    auto recording = storage_.serialized([commandId, countId, stockId, recordText](StorageTransaction& transaction) {
        const LocalDocuments documents(transaction.connection());
        documents.addIfMissing(kFailureKind, commandId, recordText);
        std::optional<CountNotApplied::Line> line;
        const std::optional<std::string> stored = documents.one(kCountKind, countId);
        const Json count = stored ? syncObject(*stored) : Json::object();
        const Json* lines = findMember(count, "lines");
        // With no stored count, or no lines in it, the refusal goes on without a position or
        // product name.
        if (lines == nullptr || !lines->is_array()) return line;
        int position = 0;
        for (const Json& each : *lines) {
            // Raised before the test, so positions start at 1 and lines of other stocks count too:
            // a match in the third line gives 3.
            ++position;
            if (!memberIsSameId(each, "branch_batch_stock_id", stockId)) continue;
            line.emplace(CountNotApplied::Line{position, textOrNone(each, "product_name"),
                                               textOrNone(each, "batch_number")});
            break;
        }
        return line;
    });
    const std::optional<CountNotApplied::Line> line = co_await std::move(recording);
    bool delivered = false;
    try {
        auto reporting = report_(request);
        const MainCommandFailureResult answer = co_await std::move(reporting);
        // Inside the same try as the report: if the answer cannot be stored, the refusal counts as
        // not delivered and stays open to be told again.
        auto keeping = storage_.serialized([commandId, text = answer.storedText()](StorageTransaction& transaction) {
            LocalDocuments(transaction.connection()).addIfMissing(kReceiptKind, commandId, text);
        });
        co_await std::move(keeping);
        delivered = true;
    } catch (...) {
        // Kept recorded: the next synchronization tells the service again.
        logFailure("count_command_owner", std::current_exception());
    }
    // Thrown with or without delivery, so the caller learns that the count was not applied and
    // whether the service knows it.
    throw CountNotApplied(businessDate, line, reason, delivered);
}

// Control goes from the command's own text to a result already stored, then to state, gate and
// expiry, then to the count as countDetail_ gives it, and last into the transaction. An exception
// before the writer is called leaves the store unchanged.
QCoro::Task<std::optional<StoredLocalResult>> CountCommandOwner::commitNow(RemoteRequiredWork item,
                                                                            FullSyncTechnicalPermit permit) {
    const Json payload = manifest(item);
    // Comes before state, gate and expiry, so repeating a committed command gives its stored
    // result even after the gate was freed or the time ran out.
    if (co_await preparedWork(item)) {
        auto recovered = storage_.recover(std::string(kActorKey), item.id());
        co_return co_await std::move(recovered);
    }
    // Acknowledged but without a result here: nothing is applied and the caller gets an empty
    // result.
    if (item.state() == "ACKNOWLEDGED") co_return std::nullopt;
    if (!isOneOf(item.state(), {"PENDING", "SENT"}) || !item.retryCount()) {
        throw StateError("Count command needs its exact supported pending attempt");
    }
    const std::string countId = stringField(payload, "count_id");
    // The gate can change hands while this coroutine waits for the count's details, so this early
    // test does not replace the one in the commit body.
    auto gate = [countId](StorageTransaction& transaction) { requireCountGate(transaction.connection(), countId); };
    co_await storage_.read(std::move(gate));
    const Json command = syncObject(item.rawText());
    // The instant of expiry is already too late, since an equal time is refused. A command without
    // expires_at has no limit.
    if (!isAbsentOrNull(command, "expires_at") &&
        clock_.now().compareTo(responseInstantField(command, "expires_at")) >= 0) {
        throw StateError("Count command expired");
    }

    auto read = countDetail_(countId);
    const StockCountReadback detail = co_await std::move(read);
    const bool apply = memberIs(payload, "action", "APPLY");
    // The count has to stand as the command tells it: waiting for the terminal for APPLY, already
    // cancelled for CANCEL, with the same row version and date. A command made for row version 5
    // is refused when the count is at 6.
    if (detail.id() != countId || detail.status() != (apply ? "PENDING_TERMINAL_APPLY" : "CANCELLED") ||
        !memberIs(payload, "count_row_version", detail.rowVersion().toWire()) ||
        !memberIs(payload, "business_date", detail.date())) {
        throw FormatException("Count command differs from authoritative decision");
    }
    if (item.payloadVersion() == 2 && detail.type() != "INITIAL") {
        throw FormatException("Only INITIAL can establish items");
    }
    const MainStoreScope scope = storage_.scope();
    const Json raw = detail.toJson();
    if (!memberIs(raw, "pharmacy_id", scope.pharmacyId()) || !memberIs(raw, "branch_id", scope.branchId()) ||
        !memberIs(raw, "terminal_id", scope.terminalId())) {
        throw FormatException("Foreign Count decision");
    }

    // One instant for the whole command. It goes into the application and into each effect, and
    // checkMovement later demands it from the echoed movement.
    const std::string appliedAt = clock_.now().text();
    Json effects = Json::array();
    if (apply) {
        // Keeps the payload's order, because applyApplicationFeed compares the echoed movement ids
        // as an ordered list. A cancellation leaves the list empty but present, as
        // originalApplication requires an array.
        for (const Json& allocation : payload.at("allocations")) {
            effects.push_back({{"movement_id", allocation.at("movement_id")}, {"occurred_at", appliedAt}});
        }
    }
    Json application = Json::object();
    application["command_id"] = item.id();
    application["payload_version"] = item.payloadVersion();
    application["payload_hash"] = item.payloadHash();
    application["expected_retry_count"] = *item.retryCount();
    application["applied_at"] = appliedAt;
    application["effects"] = std::move(effects);
    // Stored both as a document and as the request's result. applyInventoryFeed reads
    // command_identity, count_id and action back from it, and preparedWork the identity, so
    // renaming a member would break later echoes and repeats.
    Json record = Json::object();
    record["command_id"] = item.id();
    record["count_id"] = countId;
    record["action"] = payload.at("action");
    record["command_identity"] = item.identityText();
    record["application"] = application;
    record["local_state"] = "APPLIED_PENDING_UPLOAD";

    MainCommitIntent intent{item.id(), std::string(kActorKey), newId_(),
                            SupportedOperation::parse("MAIN_COMMAND_APPLICATION", "1"),
                            Json{{"command_identity", item.identityText()}, {"application", application}}};
    const int version = item.payloadVersion();
    const std::string commandId = item.id();
    const std::string detailText = detail.storedText();
    // Captures its values by copy, so that it does not hang on the locals of this coroutine.
    // Through `this` it still uses storage_, so the owner has to outlive the commit.
    CommitBody body = [=, this](const MainTransaction& transaction) {
        // Tested again in the writing transaction, where the answer holds together with the
        // writes.
        requireCountGate(transaction.connection(), countId);
        // Built anew from the payload, as the objects made in manifest were dropped. A
        // cancellation takes neither branch: it writes the two documents below and moves no stock.
        if (version == 2) {
            CountInitialization(payload).commit(transaction, scope, appliedAt, commandId);
        } else if (apply) {
            CountAdjustment(payload).commit(transaction, storage_, commandId);
        }
        transaction.putDocument(kApplicationKind, commandId, WireJson::javascript(record));
        // refuse reads this kind of document to find a failing line's position, product and batch.
        transaction.putDocument(kCountKind, countId, detailText);
        return CommitProjection{application, record};
    };
    BranchWriter writer(storage_);
    auto committing = writer.commit(std::move(intent), std::move(body), std::move(permit));
    co_return co_await std::move(committing);
}

// Accepts the echo of an application when it names the stored command and operation and lists the
// same movements, then keeps it as a projection under the application's id.
void CountCommandOwner::applyApplicationFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    requireUpsert(change, "MAIN_COMMAND_APPLICATION/1", "Unsupported command application feed");
    const Json& p = change.payload();
    const std::string commandId = uuidField(p, "command_id");
    const std::string applicationId = uuidField(p, "application_id");
    const Json application = originalApplication(transaction.storage(), commandId, applicationId);
    Json movements = Json::array();
    for (const Json& effect : application.at("effects")) movements.push_back(effect.at("movement_id"));
    const Json* echoed = findMember(p, "movement_ids");
    // Canonical form keeps the order of an array, so the ids have to come back in the order they
    // were applied. For a cancellation the echo needs an empty array, not a missing one.
    conflictUnless(change.entityId() == applicationId && change.correlationId() == applicationId &&
                   memberIs(p, "outcome", "APPLIED") && echoed != nullptr && echoed->is_array() &&
                   WireJson::canonical(*echoed) == WireJson::canonical(movements));
    const int retry = syncAttempt(memberOrNull(p, "applied_retry_count"));
    // A later attempt is accepted, an earlier one is not: with 2 expected, 2 and 3 pass and 1 is a
    // conflict.
    conflictUnless(retry >= jsonInt64Member(application, "expected_retry_count").value_or(0));
    transaction.putProjection(applicationId, "MAIN_COMMAND_APPLICATION", WireJson::javascript(p));
}

// Here the entity is the command and the correlation id is the application, whereas in
// applyApplicationFeed both are the application. The version and the hash tie the acknowledgement
// to the content that was applied, not just to the command's id.
void CountCommandOwner::applyTerminalFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    requireUpsert(change, "TERMINAL_APPLY_OPERATION/1", "Unsupported command terminal feed");
    const Json& p = change.payload();
    const std::string commandId = uuidField(p, "id");
    const std::string applicationId = uuidField(p, "application_id");
    const Json application = originalApplication(transaction.storage(), commandId, applicationId);
    conflictUnless(change.entityId() == commandId && change.correlationId() == applicationId &&
                   memberIs(p, "state", "ACKNOWLEDGED") &&
                   jsonInt64Member(p, "payload_version") == jsonInt64Member(application, "payload_version") &&
                   sameText(p, application, "payload_hash"));
    transaction.putProjection(commandId, "TERMINAL_APPLY_OPERATION", WireJson::javascript(p));
}

// Checks the echo of one inventory row against the command that caused it. The correlation id
// leads to the local request, whose stored identity holds the payload text, so the comparison
// rests on what was applied here and not on the feed's own word.
void CountCommandOwner::applyInventoryFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    const MainStoreScope& scope = storage_.scope();
    const Json& p = change.payload();
    const std::string& type = change.entityType();
    if (!isOneOf(type, {"STOCK_MOVEMENT", "INVENTORY_LOT", "BRANCH_BATCH_STOCK", "STOCK_COUNT_ALLOCATION"}) ||
        change.schemaVersion() != "1" || change.operation() != "UPSERT" || change.branchId() != scope.branchId() ||
        !memberIs(p, "id", change.entityId())) {
        throw FormatException("Unsupported Count inventory feed");
    }
    SqliteConnection& db = transaction.connection();
    const auto request = requestOfOperation(db, change.correlationId());
    // With no request under this operation there is nothing to compare, so it is reported as an
    // unsupported owner and not as a conflict.
    if (!request) throw UnsupportedFeedOwner("Inventory projection lacks original local Count application");
    const Json record = syncObject(request->resultJson);
    const Json identity = syncObject(stringField(record, "command_identity"));
    const Json payload = syncObject(stringField(identity, "payload_text"));
    const Json application = originalApplication(transaction.storage(), request->commandId, change.correlationId());
    const std::string countId = stringField(record, "count_id");
    // A cancellation moves no stock, so an inventory echo for one is a conflict.
    conflictUnless(memberIs(record, "action", "APPLY") && memberIs(payload, "count_id", countId));

    if (type == "STOCK_MOVEMENT") {
        checkMovement(change, transaction, payload, application, scope, countId);
    } else if (type == "INVENTORY_LOT") {
        const Json& allocation = onlyAllocation(payload, "inventory_lot_id", change.entityId());
        checkBuckets(p);
        // Stock, expiry and cost have to come back as allocated. The lot's quantities are not
        // compared with the allocation; checkBuckets tests that they fit each other.
        conflictUnless(sameText(p, allocation, "branch_batch_stock_id") &&
                       sameText(p, allocation, "effective_expiry_date") && sameText(p, allocation, "expiry_precision") &&
                       sameText(p, allocation, "original_expiry_value") &&
                       Money(stringField(p, "unit_acquisition_cost")).units() ==
                           Money(stringField(allocation, "unit_acquisition_cost")).units());
    } else if (type == "BRANCH_BATCH_STOCK") {
        // Several allocations can share one stock, so one match or more is enough here, unlike for
        // a lot or an allocation.
        conflictUnless(!allocationsWhere(payload, "branch_batch_stock_id", change.entityId()).empty());
        checkBuckets(p);
        conflictUnless(memberIs(p, "pharmacy_id", scope.pharmacyId()) && memberIs(p, "branch_id", scope.branchId()));
        if (findMember(payload, "initialization_manifest") != nullptr) {
            bool any = false;
            const Money price(stringField(p, "box_selling_price"));
            const CountInitialization initialization(payload);
            for (const InitializationLot& lot : initialization.lots()) {
                if (lot.stockId() != change.entityId()) continue;
                any = true;
                conflictUnless(memberIs(p, "manufacturing_batch_id", lot.batchId()) &&
                               lot.price().units() == price.units());
            }
            // Lots of other stocks are skipped, so a stock without a lot in the initialization
            // would pass the loop uncompared; this makes it a conflict.
            conflictUnless(any);
        }
    } else {
        // The type test at the top leaves STOCK_COUNT_ALLOCATION for this branch. The echoed row
        // has to repeat the allocation member by member, with its movement id under
        // adjustment_movement_id.
        const Json& allocation = onlyAllocation(payload, "id", change.entityId());
        conflictUnless(sameText(p, allocation, "inventory_lot_id") && sameText(p, allocation, "stock_count_line_id") &&
                       sameText(p, allocation, "branch_batch_stock_id") && sameText(p, allocation, "direction") &&
                       sameText(p, allocation, "is_new_lot") &&
                       memberIs(p, "adjustment_movement_id", stringField(allocation, "movement_id")) &&
                       sameQuantity(p, "allocated_base_quantity", allocation, "allocated_base_quantity") &&
                       memberIs(p, "pharmacy_id", scope.pharmacyId()) && memberIs(p, "branch_id", scope.branchId()));
    }
    // Reached after the checks of the row's type, each of which throws on a mismatch, so a refused
    // echo leaves no projection.
    transaction.putProjection(change.entityId(), type, WireJson::javascript(p));
}

}  // namespace tovera
