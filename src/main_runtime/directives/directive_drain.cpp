/*
 * Freezes the sequence up to which the Main's work must be applied before a directive runs, gets
 * that boundary accepted by the service, and lets further recalls share it. `prepare` goes from
 * the local result and the service's state to `freeze`, which writes the intent and the terminal's
 * slot, and then to `accept`, which stores the answer. `prepareSharedDrainNow` prepares the first
 * work as anchor and calls `authorizeShared` for the open recalls behind it. Requests are stored
 * before they are sent, so a repeated call finds and checks the same ids instead of making new
 * ones. `drained` proves from outbox and receipts that the work up to the boundary was applied.
 */
#include <algorithm>
#include <limits>
#include <map>
#include <string>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/directives/directive_evidence.h"
#include "main_runtime/directives/recall_owner.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/sync_store.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/wire_json.h"
#include "protocol/directives/directive_fields.h"
#include "protocol/sync/bundle_receipt.h"

// The boundary B of a directive, its record with the service, the proof that
// the Main's work through B was applied, and the shared drain of further recalls.
namespace tovera {
namespace {

// In any other state, `prepare` and `authorizeShared` demand an explicit retry first.
bool isSentOrPending(const RetailDirectiveRecovery& recovery) {
    return recovery.state() == "PENDING" || recovery.state() == "SENT";
}

// The envelopes the last range read restored, by their exact stored bytes.
struct RestoredRange {
    // Keyed by the full bytes and not by sequence or id, so a hit is an envelope restored from
    // identical content.
    std::map<std::string, OperationEnvelope, std::less<>> byBytes;
};

// Only the rows in the range are restored: the outbox keeps every envelope the Main ever wrote, and the
// stored sequence column is the envelope's own (the outbox is immutable). The boundary, the drain proof
// and the commit read the same range again and again; bytes restored by the last read are not parsed
// and hashed again.
std::vector<OperationEnvelope> envelopesBetween(const StorageTransaction& transaction, std::int64_t after,
                                                std::int64_t through) {
    SqliteConnection& db = transaction.connection();
    // The range excludes `after` and includes `through`: 5 and 8 select 6, 7 and 8. The cast makes
    // the comparison numeric; as text, "10" would sort before "9".
    auto rows = db.prepare(
        "SELECT envelope FROM local_outbox WHERE CAST(local_sequence AS INTEGER)>? "
        "AND CAST(local_sequence AS INTEGER)<=?");
    rows.bindInt64(1, after).bindInt64(2, through);
    RestoredRange& last = db.attached<RestoredRange>();
    RestoredRange current;
    std::vector<OperationEnvelope> found;
    while (rows.step()) {
        std::string bytes = rows.blob(0);
        const auto kept = last.byBytes.find(bytes);
        OperationEnvelope envelope =
            kept != last.byBytes.end() ? kept->second : OperationEnvelope::restore(bytes);
        // The lookup above needs `bytes`, so they are moved only now, and the envelope is copied
        // here before it is moved into `found`.
        current.byBytes.emplace(std::move(bytes), envelope);
        const std::int64_t sequence = envelope.localSequence().value();
        // The envelope's own sequence decides as well. A row dropped here shortens the result, and
        // the size checks in `freeze` and `drained` then fail.
        if (sequence > after && sequence <= through) found.push_back(std::move(envelope));
    }
    // The query sets no order, so ascending sequence is established here.
    std::sort(found.begin(), found.end(), [](const OperationEnvelope& left, const OperationEnvelope& right) {
        return left.localSequence().value() < right.localSequence().value();
    });
    // Replacing the old entries keeps the cache to one range instead of letting it grow with the
    // outbox. It happens after the loop, so a failed restore leaves the previous entries in place.
    last = std::move(current);
    return found;
}

std::string runOf(const DirectiveBoundaryRequest& request) {
    return stringField(request.toJson(), "full_sync_run_id");
}

}  // namespace

// Does nothing once a local result exists. Otherwise a pending failure is settled first, then the
// service's state is checked, and only then is a boundary frozen and accepted. The parameters are
// taken by value because references could dangle while the coroutine is suspended.
QCoro::Task<void> MainRecallDirectiveOwner::prepare(RemoteRequiredWork work, FullSyncTechnicalPermit permit) {
    const std::optional<StoredLocalResult> local = co_await preparedNow(work);
    if (local) co_return;
    if (MainRecallRecoveryActions* recovery = recoveryOf(work)) {
        const bool pending = co_await recovery->recoverPendingFailure(work);
        if (pending) throw RecallRecoveryPending();
    }
    RetailDirectiveRecovery recovery = co_await current(work);
    // The service knows an application that this Main has no result for. Going on would freeze a
    // second boundary for work already applied, so it stops here.
    if (recovery.application()) {
        throw StateError("Remote Recall application lacks its retained local result; verified baseline recovery required");
    }
    if (!isSentOrPending(recovery)) throw StateError("Recall must be explicitly retried before execution");
    const std::optional<std::string> intent = co_await LocalDocuments::read(storage_, std::string(kBoundaryIntentKind), work.id());
    // A changed attempt matters only before the first boundary, because a stored intent already
    // fixes the attempt it was made for. If the work says 1 and the service 2, this throws without
    // an intent and continues with one. A work without a retry count compares unequal too.
    if (recovery.attempt() != work.retryCount() && !intent) {
        throw StateError("Recall delivery attempt changed; refresh discovery before freezing its first boundary");
    }
    Json frozen = co_await preparation(work, permit);
    co_await accept(std::move(work), std::move(frozen), std::move(recovery));
}

// The ids and the time are made before the job and captured by value. If `freeze` finds a stored
// intent, they are discarded.
QCoro::Task<Json> MainRecallDirectiveOwner::preparation(RemoteRequiredWork work, FullSyncTechnicalPermit permit) {
    const std::string boundaryId = newId_();
    const std::string operationId = newId_();
    const ProtocolInstant now = clock_->now();
    auto job = [this, work, permit, boundaryId, operationId, now](StorageTransaction& transaction) {
        return freeze(transaction, work, permit, boundaryId, operationId, now);
    };
    co_return co_await storage_.serialized(std::move(job));
}

// Runs inside a serialized job. It either returns the stored intent unchanged or checks the work
// since the pause and writes a new intent together with the terminal's slot.
Json MainRecallDirectiveOwner::freeze(const StorageTransaction& transaction, const RemoteRequiredWork& work,
                                      const FullSyncTechnicalPermit& permit, const std::string& boundaryId,
                                      const std::string& operationId, const ProtocolInstant& now) const {
    const FullSyncEntry entry = admit(transaction, permit, now);
    SqliteConnection& db = transaction.connection();
    LocalDocuments documents(db);
    if (const std::optional<std::string> stored = documents.one(kBoundaryIntentKind, work.id())) {
        const Json intent = syncObject(*stored);
        const DirectiveBoundaryRequest request(syncObject(stringField(intent, "raw_request")));
        // A stored intent may come from an earlier attempt of the same run, but not from a later
        // one: stored 1 under a permit for 2 is accepted, stored 3 is a conflict.
        if (!memberIs(intent, "directive_identity", work.identityText()) ||
            !memberIs(intent, "session_id", sessionId_) || runOf(request) != permit.fullSyncRunId ||
            attemptField(intent, "full_sync_retry_count") > permit.fullSyncRetryCount) {
            throw RequestIntentConflict();
        }
        return intent;
    }
    // The slot is keyed by terminal, so a boundary that still occupies it blocks another
    // directive. This has to follow the return above, or a directive would be blocked by its own
    // slot on a repeated call.
    if (documents.one(kSequenceSlotKind, storage_.scope().terminalId())) throw BranchBusinessBlocked();
    const std::optional<ProtocolInt64> last = transaction.lastSequence();
    if (!last) throw MissingEstablishedBoundary();
    // The boundary is the last sequence as this transaction sees it, so it is read in the same job
    // that stores it.
    const std::int64_t boundary = last->value();
    if (!entry.run || !entry.run->pauseSequence()) throw BranchBusinessBlocked();
    const std::int64_t pause = entry.run->pauseSequence()->value();
    if (boundary < pause) throw StateError("Directive boundary precedes its pause");
    const std::vector<OperationEnvelope> generated =
        envelopesBetween(transaction, pause, std::numeric_limits<std::int64_t>::max());
    // Compares the number of envelopes with the distance: a pause at 10 and a boundary at 13 need
    // three, for 11, 12 and 13. A lower count means a gap.
    if (static_cast<std::int64_t>(generated.size()) != boundary - pause) {
        throw StateError("Directive prefix is not contiguous");
    }
    for (const OperationEnvelope& envelope : generated) {
        // After the pause, directive applications are the one kind of work accepted here; anything
        // else calls for a new attempt with a later pause.
        if (envelope.operation().operationType() != "RETAIL_DIRECTIVE_APPLICATION") {
            throw FullSyncNewAttemptRequired("Generated non-directive work requires a new supported pause");
        }
        const std::optional<BundleReceipt> receipt = SyncStore::receiptInTransaction(db, envelope.id());
        bool applied = receipt && receipt->isApplied();
        // A receipt that does not match its envelope is turned into "not applied", so it ends in
        // the same error as a missing receipt.
        try {
            if (applied) receipt->requireMatches(envelope);
        } catch (const FormatException&) {
            applied = false;
        }
        if (!applied) throw StateError("Previous directive is not APPLIED");
        const Json payload = envelope.payload();
        if (!payload.is_object()) throw FormatException("Expected object payload");
        const std::string directiveId = stringField(payload, "directive_id");
        // Each earlier application must lead back to a boundary intent of its own directive, made
        // in this same run. Otherwise its origin is unknown and the sequence cannot be extended.
        const std::optional<std::string> other = documents.one(kBoundaryIntentKind, directiveId);
        if (!other) throw StateError("Foreign generated directive boundary");
        const Json otherRequest = syncObject(stringField(syncObject(*other), "raw_request"));
        if (!memberIs(otherRequest, "full_sync_run_id", permit.fullSyncRunId)) {
            throw StateError("Foreign generated directive boundary");
        }
    }
    // The boundary, the application and the directive are told apart by id alone, so the three
    // must differ.
    if (!isLowerUuidText(boundaryId) || !isLowerUuidText(operationId) || boundaryId == operationId ||
        boundaryId == work.id() || operationId == work.id()) {
        throw StateError("Distinct directive boundary/application IDs required");
    }
    // Two different counters are in play: expected_retry_count is the directive's delivery count,
    // 0 if the work has none, while the intent below stores the Full Sync attempt.
    const DirectiveBoundaryRequest request(Json{{"id", boundaryId},
                                                {"directive_id", work.id()},
                                                {"payload_hash", work.payloadHash()},
                                                {"expected_retry_count", work.retryCount().value_or(0)},
                                                {"full_sync_run_id", permit.fullSyncRunId},
                                                {"drain_through_local_sequence", last->toWire()},
                                                {"captured_at", now.text()}});
    // The request is kept as text beside operation_id, so a repeated call returns this pair of ids
    // and not the newly made ones.
    const Json intent{{"directive_identity", work.identityText()},
                      {"raw_request", request.storedText()},
                      {"operation_id", operationId},
                      {"session_id", sessionId_},
                      {"full_sync_retry_count", permit.fullSyncRetryCount}};
    // Both documents are put in the same job. The intent makes a repeat for this directive return
    // early, and the slot holds off other directives on this terminal.
    put(db, kBoundaryIntentKind, work.id(), WireJson::javascript(intent));
    put(db, kSequenceSlotKind, storage_.scope().terminalId(),
        WireJson::javascript(Json{{"directive_id", work.id()},
                                  {"boundary_id", boundaryId},
                                  {"drain_through_local_sequence", last->toWire()},
                                  {"full_sync_run_id", permit.fullSyncRunId},
                                  {"session_id", sessionId_}}));
    return intent;
}

void MainRecallDirectiveOwner::requireRecoveredBoundary(const RecoveredDirectiveBoundary& boundary,
                                                        const DirectiveBoundaryRequest& request, int retryCount) const {
    if (!sameRequest(boundary.request(), request) || boundary.sessionId() != sessionId_ ||
        boundary.fullSyncRetryCount() != retryCount) {
        throw RequestIntentConflict();
    }
}

// Ends with a verified answer stored for the boundary. A stored answer is checked again and kept,
// a boundary the service already reports is adopted, and otherwise the request is posted.
QCoro::Task<void> MainRecallDirectiveOwner::accept(RemoteRequiredWork work, Json intent,
                                                   RetailDirectiveRecovery recovery) {
    const DirectiveBoundaryRequest request(syncObject(stringField(intent, "raw_request")));
    const int retryCount = attemptField(intent, "full_sync_retry_count");
    const std::optional<std::string> stored =
        co_await LocalDocuments::read(storage_, std::string(kBoundaryAcceptedKind), work.id());
    if (stored) {
        const Json accepted = syncObject(*stored);
        const std::string raw = stringField(accepted, "raw_response");
        // The source decides how the stored text is read, since a posted receipt and a recovered
        // boundary have different forms. The objects built here are dropped at once; constructing
        // them is the check.
        if (memberIs(accepted, "source", "POST")) {
            DirectiveBoundaryReceipt(raw, retryCount, request, storage_.scope(), sessionId_);
        } else {
            requireRecoveredBoundary(RecoveredDirectiveBoundary(syncObject(raw)), request, retryCount);
        }
        co_return;
    }
    std::string source = "RECOVERY";
    std::string raw;
    // The service already holds this boundary, so posting is skipped once it proves to be the same
    // request, session and attempt.
    if (recovery.boundary()) {
        requireRecoveredBoundary(*recovery.boundary(), request, retryCount);
        raw = recovery.boundary()->storedText();
    } else {
        const DirectiveBoundaryReceipt answer = co_await calls_.recordBoundary(request, retryCount);
        // Builds the receipt again from the text about to be stored, so that what is saved is
        // known to pass the check a later call makes on it.
        DirectiveBoundaryReceipt(answer.storedText(), retryCount, request, storage_.scope(), sessionId_);
        source = "POST";
        raw = answer.storedText();
    }
    auto write = [id = work.id(), text = WireJson::javascript(Json{{"source", source}, {"raw_response", raw}})](
                     StorageTransaction& transaction) { put(transaction.connection(), kBoundaryAcceptedKind, id, text); };
    co_await storage_.serialized(std::move(write));
}

bool MainRecallDirectiveOwner::sameRequest(const DirectiveBoundaryRequest& first,
                                           const DirectiveBoundaryRequest& second) {
    // Canonical text is compared, so two requests are equal by content even if they were written
    // out differently.
    return WireJson::canonical(first.toJson()) == WireJson::canonical(second.toJson());
}

// Requires an applied, matching receipt for each envelope after the installed checkpoint up to the
// boundary. With 7 incorporated and a boundary of 10, these are 8, 9 and 10. If both are equal,
// the prefix is empty and the proof holds at once.
void MainRecallDirectiveOwner::drained(const StorageTransaction& transaction, const DirectiveBoundaryRequest& request) {
    SqliteConnection& db = transaction.connection();
    const std::int64_t incorporated = mainMetadata(db).incorporated;
    const std::int64_t boundary = request.sequence().value();
    if (incorporated > boundary) throw StateError("Uncommitted boundary is behind installed stock");
    const std::vector<OperationEnvelope> prefix = envelopesBetween(transaction, incorporated, boundary);
    if (static_cast<std::int64_t>(prefix.size()) != boundary - incorporated) {
        throw StateError("Original prefix through B is not locally proven");
    }
    for (const OperationEnvelope& envelope : prefix) {
        const std::optional<BundleReceipt> receipt = SyncStore::receiptInTransaction(db, envelope.id());
        // Unlike in `freeze`, a receipt that does not match raises its own exception here instead
        // of counting as not applied.
        if (!receipt || !receipt->isApplied()) throw StateError("Drain original work through B before Recall");
        receipt->requireMatches(envelope);
    }
}

// The first work is the anchor, so the order of `works` decides whose boundary is shared.
QCoro::Task<void> MainRecallDirectiveOwner::prepareSharedDrainNow(std::vector<RemoteRequiredWork> works,
                                                                  FullSyncTechnicalPermit permit) {
    if (works.empty()) co_return;
    const RemoteRequiredWork first = works.front();
    co_await prepare(first, permit);
    const std::optional<StoredLocalResult> local = co_await preparedNow(first);
    // Sharing applies to a recall that is prepared but not yet applied. With a local result its
    // boundary has served its purpose, and other operation types have nothing to share.
    if (local || first.operationType() != "RECALL") co_return;
    auto readIntent = [id = first.id()](StorageTransaction& transaction) {
        return boundaryIntent(transaction.connection(), id);
    };
    const Json intent = co_await storage_.read(std::move(readIntent));
    const DirectiveBoundaryRequest request(syncObject(stringField(intent, "raw_request")));
    // Read anew, because `prepare` may just have recorded the boundary with the service.
    RetailDirectiveRecovery anchorState = co_await current(first);
    co_await lineage(std::move(anchorState), request);

    std::vector<RemoteRequiredWork> others;
    // Starts at 1 because the anchor is at 0. Works that are applied, acknowledged or cancelled
    // need no drain.
    for (std::size_t index = 1; index < works.size(); ++index) {
        const RemoteRequiredWork& other = works[index];
        const bool final = other.state() == "APPLIED" || other.state() == "ACKNOWLEDGED" || other.state() == "CANCELLED";
        if (other.kind() == RequiredWorkKind::directive && other.operationType() == "RECALL" && !final) {
            others.push_back(other);
        }
    }
    // Each recall will take one sequence after the boundary, and the extra 1 is the anchor's: a
    // boundary of 100 with two others needs room up to 103. BigInteger keeps the sum from
    // overflowing near the 64-bit limit that it is tested against.
    const BigInteger needed = BigInteger(request.sequence().value()) + others.size() + 1;
    if (needed > BigInteger(std::numeric_limits<std::int64_t>::max())) {
        throw UnsupportedError("Established Main sequence has no room for all pending Recall applications");
    }
    // Handled one after another; an exception stops the rest, and a later call checks again those
    // already stored.
    for (const RemoteRequiredWork& other : others) co_await authorizeShared(other, first, request, permit);
}

// Lets another recall rely on the anchor's boundary. It stores the request, verifies it, obtains
// the service's answer or takes over the one held there, and stores that too.
QCoro::Task<void> MainRecallDirectiveOwner::authorizeShared(RemoteRequiredWork other, RemoteRequiredWork anchor,
                                                            DirectiveBoundaryRequest request,
                                                            FullSyncTechnicalPermit permit) {
    manifest(other);
    const std::optional<StoredLocalResult> local = co_await preparedNow(other);
    if (local) co_return;
    RetailDirectiveRecovery recovery = co_await current(other);
    if (recovery.application()) {
        throw StateError("Shared-drain root lacks retained local application; verified recovery required");
    }
    if (!isSentOrPending(recovery)) throw StateError("Additional Recall must be explicitly retried before old drain");

    // This recall already has a boundary of its own, so it needs no authorization. The boundary
    // must still agree with the local intent on request, session and attempt, which shows that it
    // came from this Main.
    if (recovery.boundary()) {
        auto readOwn = [id = other.id()](StorageTransaction& transaction) {
            return LocalDocuments(transaction.connection()).one(kBoundaryIntentKind, id);
        };
        const std::optional<std::string> own = co_await storage_.read(std::move(readOwn));
        if (!own) throw StateError("Original additional-root boundary provenance unavailable");
        const Json intent = syncObject(*own);
        const DirectiveBoundaryRequest ownRequest(syncObject(stringField(intent, "raw_request")));
        const int retryCount = attemptField(intent, "full_sync_retry_count");
        const RecoveredDirectiveBoundary& held = *recovery.boundary();
        if (!memberIs(intent, "directive_identity", other.identityText()) ||
            !memberIs(intent, "session_id", sessionId_) || runOf(ownRequest) != permit.fullSyncRunId ||
            !sameRequest(held.request(), ownRequest) || held.sessionId() != sessionId_ ||
            retryCount > permit.fullSyncRetryCount || retryCount != held.fullSyncRetryCount()) {
            throw RequestIntentConflict();
        }
        co_await lineage(std::move(recovery), ownRequest);
        co_return;
    }

    std::optional<std::string> stored = co_await LocalDocuments::read(storage_, std::string(kDrainIntentKind), other.id());
    // An authorization without the local request behind it cannot be traced to this Main, so it is
    // refused rather than copied.
    if (!stored && recovery.drainAuthorization()) {
        throw StateError("Retained local shared-drain request required; do not adopt unknown server authorization");
    }
    if (!stored) {
        const std::string requestId = newId_();
        const ProtocolInstant now = clock_->now();
        // Takes the service's current attempt, not the count in the work, which may be from an
        // earlier discovery.
        const int attempt = recovery.attempt();
        auto write = [this, other, anchor, request, permit, requestId, now, attempt](StorageTransaction& transaction) {
            admit(transaction, permit, now);
            SqliteConnection& db = transaction.connection();
            // Another call may have stored a request since the read above. Returning that one
            // keeps a single request id per recall.
            if (auto appeared = LocalDocuments(db).one(kDrainIntentKind, other.id())) return *appeared;
            const DirectiveDrainAuthorizationRequest drain(Json{{"id", requestId},
                                                                {"directive_id", other.id()},
                                                                {"payload_hash", other.payloadHash()},
                                                                {"expected_retry_count", attempt},
                                                                {"boundary_id", request.id()}});
            // The anchor's whole request is embedded, so that `sharedRequest` can later compare it
            // with the anchor's own stored intent.
            const std::string text = WireJson::javascript(Json{{"directive_identity", other.identityText()},
                                                               {"session_id", sessionId_},
                                                               {"full_sync_run_id", permit.fullSyncRunId},
                                                               {"full_sync_retry_count", permit.fullSyncRetryCount},
                                                               {"anchor_directive_id", anchor.id()},
                                                               {"anchor_identity", anchor.identityText()},
                                                               {"anchor_boundary_request", request.toJson()},
                                                               {"raw_request", drain.storedText()},
                                                               {"recorded_at", now.text()}});
            put(db, kDrainIntentKind, other.id(), text);
            return text;
        };
        stored = co_await storage_.serialized(std::move(write));
    }
    // Runs for a newly written request as well as a stored one, so both reach the service through
    // the same checks.
    auto verify = [this, other, permit, text = *stored](StorageTransaction& transaction) {
        return sharedRequest(transaction.connection(), other, syncObject(text), permit);
    };
    const DirectiveDrainAuthorizationRequest shared = co_await storage_.read(std::move(verify));
    co_await lineageFrom(recovery, shared.expectedRetryCount(), shared.payloadHash());
    const std::optional<DirectiveDrainAuthorizationRequest>& held = recovery.drainAuthorization();
    // An authorization held by the service must answer exactly this request; building the receipt
    // throws if it does not.
    if (held) DirectiveDrainAuthorizationReceipt(held->storedText(), shared);

    const std::optional<std::string> accepted =
        co_await LocalDocuments::read(storage_, std::string(kDrainAcceptedKind), other.id());
    // A locally stored answer counts only while the service still shows the authorization. If it
    // does not, the request is kept and not posted again.
    if (accepted) {
        DirectiveDrainAuthorizationReceipt(*accepted, shared);
        if (held) co_return;
        throw StateError("Original shared-drain server evidence unavailable; retain the request for supported recovery");
    }
    std::string answer;
    if (held) {
        answer = held->storedText();
    } else {
        const DirectiveDrainAuthorizationReceipt posted = co_await calls_.authorizeDrain(shared);
        answer = posted.storedText();
    }
    // Checked before it is stored, because later calls read this text back and apply the same
    // check.
    DirectiveDrainAuthorizationReceipt(answer, shared);
    auto write = [id = other.id(), answer](StorageTransaction& transaction) {
        put(transaction.connection(), kDrainAcceptedKind, id, answer);
    };
    co_await storage_.serialized(std::move(write));
}

// Checks three records against each other: the drain intent, the anchor request embedded in it,
// and the anchor's own stored intent. A missing anchor intent has its own error, while any
// disagreement is an intent conflict.
DirectiveDrainAuthorizationRequest MainRecallDirectiveOwner::sharedRequest(SqliteConnection& db,
                                                                           const RemoteRequiredWork& other,
                                                                           const Json& intent,
                                                                           const FullSyncTechnicalPermit& permit) const {
    const DirectiveDrainAuthorizationRequest request(syncObject(stringField(intent, "raw_request")));
    // Here the anchor request is a nested object, whereas raw_request is text that must be parsed
    // first.
    const DirectiveBoundaryRequest anchorRequest(objectField(intent, "anchor_boundary_request"));
    const std::string anchorId = directiveUuid(intent, "anchor_directive_id");
    const std::optional<std::string> anchorText = LocalDocuments(db).one(kBoundaryIntentKind, anchorId);
    if (!anchorText) throw StateError("Original shared-drain anchor provenance unavailable");
    const Json anchorIntent = syncObject(*anchorText);
    const DirectiveBoundaryRequest anchorStored(syncObject(stringField(anchorIntent, "raw_request")));
    const int retryCount = attemptField(intent, "full_sync_retry_count");
    // The intent may stem from an earlier attempt of this run, but its boundary id must be that of
    // the anchor request, and that request must equal the one the anchor froze. An authorization
    // can therefore not be moved to another anchor or run.
    const bool same = memberIs(intent, "directive_identity", other.identityText()) &&
                      memberIs(intent, "session_id", sessionId_) &&
                      memberIs(intent, "full_sync_run_id", permit.fullSyncRunId) &&
                      retryCount <= permit.fullSyncRetryCount && request.directiveId() == other.id() &&
                      request.payloadHash() == other.payloadHash() && anchorRequest.directiveId() == anchorId &&
                      runOf(anchorRequest) == permit.fullSyncRunId && request.boundaryId() == anchorRequest.id() &&
                      sameRequest(anchorStored, anchorRequest) && memberIs(anchorIntent, "session_id", sessionId_) &&
                      memberOrNull(intent, "anchor_identity") == memberOrNull(anchorIntent, "directive_identity");
    if (!same) throw RequestIntentConflict();
    return request;
}

}  // namespace tovera
