/*
 * Commits one local command in one storage transaction. commit() checks the ids and actor key,
 * hashes the intent and hands a self-contained job to the storage's serialised queue. There the
 * job first looks for a stored answer, then applies the shift, directive slot and gate checks, and
 * only then takes a sequence and runs the owner's body. The envelope, the stored result and the
 * new last sequence are written together at the end, so a refusal thrown on the way comes before
 * all three writes. The committed signal follows only a fresh commit.
 */
#include "main_runtime/write/branch_writer.h"

#include <array>
#include <string_view>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/shift_close_gate.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/full_sync_run.h"

namespace tovera {

namespace {

// Refused while the last shift must be closed.
constexpr std::array kCounterTypes = {"ORDER_STATE",      "ORDER_APPROVAL",   "ORDER_PAYMENT",
                                      "ORDER_CLOSURE",    "CALL_CENTER_ORDER_REJECTION",
                                      "SALE_RETURN",      "PURCHASE_RECEIPT", "TRANSFER_RECEIPT",
                                      "SUPPLIER_RETURN",  "CUSTOMER_PAYMENT"};

bool isCounterType(std::string_view type) {
    for (const char* candidate : kCounterTypes) {
        if (type == candidate) return true;
    }
    return false;
}

// The types that go through the lease verifier while "LEASE" is the only gate.
bool takesLeaseVerifier(std::string_view type) { return isCounterType(type) || type == "SHIFT_COUNT"; }

// The slot reserving the next local sequence for one directive application.
struct DirectiveSlot {
    // Kept whole because boundary_id and drain_through_local_sequence are read from it later, not
    // copied into members of their own.
    Json object;
    std::string directiveId;
    std::string fullSyncRunId;
    std::string sessionId;
};

// The slot document is keyed by terminal, so a terminal has at most one reserved slot. No document
// means nothing is reserved and ordinary commands may go on.
std::optional<DirectiveSlot> slotOf(SqliteConnection& db, const std::string& terminalId) {
    const auto text = LocalDocuments(db).one("MAIN_DIRECTIVE_SEQUENCE_SLOT", terminalId);
    if (!text) return std::nullopt;
    Json object = syncObject(*text);
    DirectiveSlot slot{object, uuidField(object, "directive_id"), uuidField(object, "full_sync_run_id"),
                       uuidField(object, "session_id")};
    return slot;
}

// True only when both sides hold the member as text and the texts are equal. A member absent on
// both sides counts as different, so a payload that leaves out its directive_id cannot match the
// slot.
bool sameMember(const Json& left, const Json& right, std::string_view key) {
    const Json* a = findMember(left, key);
    const Json* b = findMember(right, key);
    return a && b && a->is_string() && b->is_string() && *a == *b;
}

// What one command's transaction does; runs on the storage's worker.
class CommandJob {
public:
    CommandJob(MainStoreScope scope, LeaseCheck leaseVerifier, LeaseCheck commandLeaseCheck, MainCommitIntent intent,
               std::string intentHash, CommitBody body, std::optional<FullSyncTechnicalPermit> permit)
        : scope_(std::move(scope)),
          leaseVerifier_(std::move(leaseVerifier)),
          commandLeaseCheck_(std::move(commandLeaseCheck)),
          intent_(std::move(intent)),
          intentHash_(std::move(intentHash)),
          body_(std::move(body)),
          permit_(std::move(permit)) {}

    struct Outcome {
        StoredLocalResult result;
        // False when the result was recovered from an earlier commit; commit() then fires no
        // signal.
        bool fresh;
    };

    // The order of steps matters: replay, shift, slot, gates, sequence, body, writes. Nothing
    // before write() inserts the command's own rows, and a throw at any step leaves through the
    // storage's transaction.
    Outcome operator()(StorageTransaction& transaction) const {
        // Replay comes before all the checks, so a command that has already committed still gets
        // its stored answer while a shift must be closed or a gate is held.
        if (auto stored = transaction.recover(intent_.actorKey, intent_.requestId)) {
            // The same actor and request id with another hash is a different command under a used
            // id. Returning the stored result would answer a question the caller did not ask.
            if (stored->intentHash() != intentHash_) throw RequestIntentConflict();
            return {std::move(*stored), false};
        }
        SqliteConnection& db = transaction.connection();
        const std::string& type = intent_.operation.operationType();
        if (isCounterType(type) && closeShiftRequired(db)) throw ShiftCloseRequired();
        const auto slot = slotOf(db, scope_.terminalId());
        // The slot binds both ways: while one is reserved only its own directive application may
        // take the next sequence, and without one a directive application is refused.
        if (slot) {
            requireSlotAdmits(*slot, transaction);
        } else if (type == "RETAIL_DIRECTIVE_APPLICATION") {
            throw BranchBusinessBlocked();
        }
        checkGates(transaction);
        const ProtocolInt64 sequence = nextSequence(transaction);

        // The body gets a capability that is valid only while it runs. It is expired on the normal
        // path and on the throwing path, so a copy or reference kept by the body is of no use
        // afterwards.
        MainTransaction capability(transaction, intent_.operation, sequence, intent_.operationId);
        CommitProjection projection;
        try {
            projection = body_(capability);
        } catch (...) {
            capability.expire();
            throw;
        }
        capability.expire();

        // The body's payload is known only now, so this check follows it. With a slot present, the
        // payload must name the same directive and boundary as the reservation, or the throw stops
        // the command before its envelope is written.
        if (slot && (!sameMember(projection.application, slot->object, "directive_id") ||
                     !sameMember(projection.application, slot->object, "boundary_id"))) {
            throw StateError("Directive payload differs from its original sequence slot");
        }
        return {write(db, sequence, std::move(projection)), true};
    }

private:
    static bool closeShiftRequired(SqliteConnection& db) {
        auto row = db.prepare("SELECT 1 FROM local_runtime_state WHERE state_key=?");
        row.bindText(1, kCloseShiftRequiredKey);
        return row.step();
    }

    // Admits one exact command: the directive actor, operation type and schema version 1, the
    // slot's directive id as request id, and a permit for the same run and session. Without a
    // permit the answer is a refusal.
    void requireSlotAdmits(const DirectiveSlot& slot, const StorageTransaction& transaction) const {
        const bool admitted = intent_.actorKey == "MAIN_RETAIL_DIRECTIVE" &&
                              intent_.operation.operationType() == "RETAIL_DIRECTIVE_APPLICATION" &&
                              intent_.operation.schemaVersion() == "1" && intent_.requestId == slot.directiveId &&
                              permit_ && permit_->fullSyncRunId == slot.fullSyncRunId &&
                              permit_->sessionId == slot.sessionId;
        if (!admitted) throw BranchBusinessBlocked();
        // The slot reserves the number right after drain_through_local_sequence. With a
        // drain-through of 41, the last sequence must still be 41, so that the application becomes
        // 42; if it is already 42, another command took the number and this throws.
        const ProtocolInt64 drainThrough = int64Field(slot.object, "drain_through_local_sequence");
        const auto last = transaction.lastSequence();
        if (!last || *last != drainThrough) throw StateError("Original directive sequence slot has moved");
    }

    // No gate lets everything pass. A lone LEASE gate can be answered by one of the two lease
    // checks, depending on the operation type; any other combination needs a technical permit.
    void checkGates(StorageTransaction& transaction) const {
        const std::vector<BusinessGate> gates = businessGates(transaction.connection());
        if (gates.empty()) return;
        const std::string& type = intent_.operation.operationType();
        const bool leaseOnly = gates.size() == 1 && gates.front().name == "LEASE";
        if (leaseOnly && leaseVerifier_ && takesLeaseVerifier(type)) {
            // The verifier refuses by throwing; a normal return lets the command go on.
            leaseVerifier_(transaction, gates.front().owner);
        } else if (leaseOnly && type == "MAIN_COMMAND_APPLICATION" && commandLeaseCheck_ && !permit_) {
            // A command application that carries a permit skips this check and is judged by the
            // permit below, even when LEASE is the only gate.
            commandLeaseCheck_(transaction, gates.front().owner);
        } else {
            // Also reached when LEASE stands alone but no check was supplied for the type. An
            // ordinary command has no permit and is therefore refused here.
            requireTechnicalPermit(transaction.connection());
        }
    }

    // Lets a command through closed gates only as part of the running Full Sync. Only two
    // operation types qualify, and the permit must match the stored run in id, retry count and
    // session.
    void requireTechnicalPermit(SqliteConnection& db) const {
        const std::string& type = intent_.operation.operationType();
        if (!permit_ || (type != "MAIN_COMMAND_APPLICATION" && type != "RETAIL_DIRECTIVE_APPLICATION")) {
            throw BranchBusinessBlocked();
        }
        // The join demands that the permit's run owns the FULL_SYNC gate at this moment. A run
        // that exists but has lost the gate yields no row and is refused.
        auto run = db.prepare(
            "SELECT r.context_json,r.attempt,r.stage,r.raw_run FROM local_full_sync_runs r "
            "JOIN local_business_gates g ON g.name='FULL_SYNC' AND g.owner=r.run_id WHERE r.run_id=?");
        run.bindText(1, permit_->fullSyncRunId);
        // The null test on raw_run must precede the decode below. The retry count ties the permit
        // to one attempt: a permit from attempt 1 fails once the row says 2.
        if (!run.step() || run.int64(1) != permit_->fullSyncRetryCount || run.text(2) != "APPLYING" || run.isNull(3)) {
            throw BranchBusinessBlocked();
        }
        if (FullSyncRun::decode(run.text(3)).state() != "RECONCILING") throw BranchBusinessBlocked();
        if (!memberIs(parseJsonText(run.text(0)), "session_id", permit_->sessionId)) throw BranchBusinessBlocked();
    }

    // Adds one in BigInteger, so the sum cannot overflow before it is parsed back: a last sequence
    // of 41 gives 42. Without an established last sequence there is nothing to count from, and
    // this throws instead of starting at a guess.
    static ProtocolInt64 nextSequence(const StorageTransaction& transaction) {
        const auto last = transaction.lastSequence();
        if (!last) throw MissingEstablishedBoundary();
        const BigInteger next = BigInteger(last->value()) + 1;
        return ProtocolInt64::parse(next.str(), true);
    }

    // Stores the three records of a commit, all under the same sequence and operation id. They
    // must stay in one transaction: an envelope without its request row would let a retry run the
    // body again.
    StoredLocalResult write(SqliteConnection& db, const ProtocolInt64& sequence, CommitProjection projection) const {
        // Text written by the body takes precedence and is stored unchanged; otherwise the result
        // is serialised here.
        std::string resultText = projection.resultText ? std::move(*projection.resultText)
                                                       : WireJson::javascript(projection.result);
        std::optional<std::string_view> applicationText;
        // The view points into resultText, so that string must not be moved or changed until the
        // envelope is built; it is moved out only in the return below. An offset past the end
        // makes substr throw, and a length that is too long is cut at the end.
        if (projection.resultText && projection.applicationInResult) {
            applicationText = std::string_view(resultText).substr(projection.applicationInResult->offset,
                                                                  projection.applicationInResult->length);
        }
        OperationEnvelope envelope =
            OperationEnvelope::create(intent_.operationId, scope_.pharmacyId(), scope_.branchId(),
                                      scope_.terminalId(), sequence, intent_.operation, projection.application,
                                      applicationText);
        db.prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES(?,?,?)")
            .bindText(1, intent_.operationId)
            .bindText(2, sequence.toWire())
            .bindBlob(3, envelope.wireBytes())
            .run();
        db.prepare(
              "INSERT INTO local_requests(actor_key,request_id,intent_hash,result_json,operation_id) "
              "VALUES(?,?,?,?,?)")
            .bindText(1, intent_.actorKey)
            .bindText(2, intent_.requestId)
            .bindText(3, intentHash_)
            .bindText(4, resultText)
            .bindText(5, intent_.operationId)
            .run();
        // Advances the counter only here, so a command refused earlier uses up no number and
        // leaves no gap.
        db.prepare("UPDATE main_metadata SET last_sequence=? WHERE id=1").bindText(1, sequence.toWire()).run();
        return StoredLocalResult(intent_.requestId, intentHash_, std::move(resultText), std::move(envelope));
    }

    MainStoreScope scope_;
    LeaseCheck leaseVerifier_;
    LeaseCheck commandLeaseCheck_;
    MainCommitIntent intent_;
    std::string intentHash_;
    CommitBody body_;
    std::optional<FullSyncTechnicalPermit> permit_;
};

}  // namespace

// The actor key and request id are left out because they are the lookup key of the stored result.
// The operation id is included, so a retry must repeat it too; a fresh one under the same request
// id ends as a conflict.
std::string MainCommitIntent::hash() const {
    Json object = Json::object();
    object["operationId"] = operationId;
    object["operation"] = operation.operationType();
    object["version"] = operation.schemaVersion();
    object["intent"] = intent;
    return WireJson::canonicalHash(object);
}

BranchWriter::BranchWriter(MainStorage& storage, LeaseCheck leaseVerifier, LeaseCheck commandLeaseCheck)
    : storage_(storage), leaseVerifier_(std::move(leaseVerifier)), commandLeaseCheck_(std::move(commandLeaseCheck)) {}

QCoro::Task<StoredLocalResult> BranchWriter::commit(MainCommitIntent intent, CommitBody body,
                                                    std::optional<FullSyncTechnicalPermit> technicalPermit) {
    // Malformed ids and an empty actor key are refused before anything is queued.
    requireUuidId(intent.requestId);
    requireUuidId(intent.operationId);
    if (intent.actorKey.empty()) throw FormatException("Authenticated actor key required");
    // Must be computed before the intent is moved into the job below.
    std::string intentHash = intent.hash();

    // Everything the job needs is copied into it; the writer may be gone by the time it runs.
    MainStorage& storage = storage_;
    CommandJob job(storage.scope(), leaseVerifier_, commandLeaseCheck_, std::move(intent), std::move(intentHash),
                   std::move(body), std::move(technicalPermit));
    CommandJob::Outcome outcome = co_await storage.serialized(std::move(job));
    // Goes through the local reference, not the member, because this coroutine resumes after the
    // wait and the writer may no longer exist. The storage itself must outlive the call.
    if (outcome.fresh) storage.publishCommitted();
    co_return std::move(outcome.result);
}

}  // namespace tovera
