/*
 * Carries directive work through checks and stored preparations, so that a repeat finds the ids,
 * baseline and result the first pass kept. The acting entry points each wait for a queue turn
 * before they start; the other steps here take none themselves. Work is parsed and checked by
 * manifest(), which remembers the last one. On top of that, day() settles the business day or an
 * initial baseline, seedIds() stores effect ids once admit() lets the run through, and lineage()
 * ties a raised attempt count to saved reports. Conflicts, closed gates and missing evidence end
 * in exceptions, not in partial answers.
 */
#include "main_runtime/directives/recall_owner.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/directives/directive_evidence.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/business_day.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/wire_json.h"
#include "protocol/directives/directive_fields.h"

namespace tovera {
namespace {

// The day control's recorded business day.
Json recordedDay(const BranchDayControl& control) {
    return Json{{"business_date", control.businessDate()},
                {"business_day_opening_id", textOrNull(control.businessDayOpeningId())}};
}

// Filled in one transaction, so the day control and the run's entry that day() chooses its path by
// belong to the same state of the store.
struct DayReading {
    std::optional<BranchDayControl> control;
    std::optional<FullSyncEntry> entry;
    std::optional<std::string> baseline;
};

// The id maker is passed in from outside, so its output is checked before it is stored; an id that
// is not lower-case UUID text throws here.
std::string freshEffectId(const IdMaker& newId) {
    std::string id = newId();
    if (!isLowerUuidText(id)) throw FormatException("Canonical directive id required");
    return id;
}

}  // namespace

MainRecallDirectiveOwner::MainRecallDirectiveOwner(Services services)
    : storage_(services.storage),
      authority_(services.authority),
      days_(services.days),
      sessionId_(std::move(services.sessionId)),
      newId_(std::move(services.newId)),
      clock_(std::move(services.clock)),
      recovery_(services.recovery),
      calls_(std::move(services.calls)) {}

QCoro::Task<StoredLocalResult> MainRecallDirectiveOwner::apply(RemoteRequiredWork work,
                                                               FullSyncTechnicalPermit permit) {
    // The turn is a named local, so it lives until the awaited work has finished; as a temporary
    // it would end with this statement and the work would run without it.
    OwnerQueue::Turn turn = co_await queue_.next();
    co_return co_await applyNow(std::move(work), std::move(permit));
}

QCoro::Task<void> MainRecallDirectiveOwner::prepareSharedDrain(std::vector<RemoteRequiredWork> works,
                                                               FullSyncTechnicalPermit permit) {
    OwnerQueue::Turn turn = co_await queue_.next();
    co_await prepareSharedDrainNow(std::move(works), std::move(permit));
}

QCoro::Task<void> MainRecallDirectiveOwner::recoverTechnical(std::string directiveId) {
    OwnerQueue::Turn turn = co_await queue_.next();
    co_await recovery_.recoverSaved(std::move(directiveId));
}

// Work of another kind can pass manifest() and still stop here: a SUPPLIER_RETURN has no recovery
// actions, so it ends in UnsupportedError.
QCoro::Task<DirectiveDeliveryRecord> MainRecallDirectiveOwner::retryTechnical(RemoteRequiredWork work) {
    OwnerQueue::Turn turn = co_await queue_.next();
    // Called for its checks alone; malformed work throws before any recovery action is looked up.
    manifest(work);
    MainRecallRecoveryActions* recovery = recoveryOf(work);
    if (recovery == nullptr) throw UnsupportedError("Main Recall technical recovery unavailable");
    co_return co_await recovery->retry(std::move(work));
}

const DirectiveKindRules& MainRecallDirectiveOwner::rulesFor(const std::string& kind) const {
    const DirectiveKindRules* rules = directiveRulesFor(kind);
    if (rules == nullptr) throw UnsupportedError("Directive owner required");
    return *rules;
}

// Parses and checks the work, keeping the last success in checked_. The kind is looked up first,
// so work that is not a directive throws even when its text is the remembered one.
RetailDirectiveRecovery MainRecallDirectiveOwner::manifest(const RemoteRequiredWork& work) const {
    const DirectiveKindRules& rules = rulesOfWork(work);
    // Identical bytes need no second parse. With the same identity but other bytes, the text is
    // parsed again and only the kind's own checks are skipped.
    if (checked_ && checked_->rawText == work.rawText()) return checked_->recovery;
    // The kind's checks read only the intent and the directive id, which the identity holds whole.
    const bool validated = checked_ && checked_->identityText == work.identityText();
    RetailDirectiveRecovery recovery = checkedDirective(work, rules, !validated);
    // Set only after checkedDirective() returns, so work that fails leaves the earlier entry in
    // place and is checked in full when it comes again.
    checked_ = CheckedManifest{work.rawText(), work.identityText(), recovery};
    return recovery;
}

const DirectiveKindRules& MainRecallDirectiveOwner::rulesOfWork(const RemoteRequiredWork& work) const {
    if (work.kind() != RequiredWorkKind::directive) throw UnsupportedError("Directive owner required");
    return rulesFor(work.operationType());
}

// The rules were chosen by the work's operation type, while the nested text states its own kind;
// the two must agree before the rules may judge the text.
RetailDirectiveRecovery MainRecallDirectiveOwner::checkedDirective(const RemoteRequiredWork& work,
                                                                   const DirectiveKindRules& rules, bool validate) const {
    RetailDirectiveRecovery recovery(nestedDirectiveText(work.rawText()), storage_.scope());
    if (recovery.kind() != rules.kind()) throw FormatException("Directive kind differs from its owner");
    if (validate) rules.validate(recovery);
    return recovery;
}

// Reads the directive again and returns that reading, not the caller's copy. Identities are
// compared instead of raw texts, so the same directive may have moved on since, but another one
// under this id throws.
QCoro::Task<RetailDirectiveRecovery> MainRecallDirectiveOwner::current(RemoteRequiredWork work) {
    RetailDirectiveRecovery recovery = co_await calls_.read(work.id());
    const RemoteRequiredWork read = RemoteRequiredWork::directive(recovery.storedText(), storage_.scope(), true);
    manifest(read);
    if (read.identityText() != work.identityText()) throw RequestIntentConflict();
    co_return recovery;
}

// Takes no queue turn, unlike apply(), as it only looks up a stored result.
QCoro::Task<std::optional<StoredLocalResult>> MainRecallDirectiveOwner::prepared(RemoteRequiredWork work) {
    co_return co_await preparedNow(std::move(work));
}

QCoro::Task<std::optional<StoredLocalResult>> MainRecallDirectiveOwner::preparedNow(RemoteRequiredWork work) {
    manifest(work);
    // The work is captured by value, so the job holds its own copy while it waits for storage.
    auto read = [this, work](StorageTransaction& transaction) { return preparedIn(transaction, work); };
    co_return co_await storage_.read(std::move(read));
}

// Empty means nothing is stored for this id yet. A result stored under the id for a different
// directive identity is a conflict and is never returned as this work's own.
std::optional<StoredLocalResult> MainRecallDirectiveOwner::preparedIn(const StorageTransaction& transaction,
                                                                      const RemoteRequiredWork& work) const {
    std::optional<StoredLocalResult> result = transaction.recover(kActor, work.id());
    if (result && !memberIs(syncObject(result->resultJson()), "directive_identity", work.identityText())) {
        throw RequestIntentConflict();
    }
    return result;
}

// Writes a document once. The same text again changes nothing, so a repeated step is harmless;
// different text throws and the stored one stays. The comparison is by bytes, so callers must
// serialize equal content the same way.
void MainRecallDirectiveOwner::put(SqliteConnection& db, std::string_view kind, const std::string& id,
                                   const std::string& text) {
    LocalDocuments documents(db);
    const std::optional<std::string> stored = documents.one(kind, id);
    if (!stored) {
        documents.add(kind, id, text);
    } else if (*stored != text) {
        throw RequestIntentConflict();
    }
}

// Decides whether this run may write now. Call it inside the transaction that does the writing, so
// that no gate or day can change between the decision and the write.
FullSyncEntry MainRecallDirectiveOwner::admit(const StorageTransaction& transaction,
                                              const FullSyncTechnicalPermit& permit, const ProtocolInstant& at) const {
    SqliteConnection& db = transaction.connection();
    std::optional<FullSyncEntry> entry = FullSyncStore::entryInTransaction(db, permit.fullSyncRunId);
    // The instant may equal the clock's present reading but not lie after it, and the permit must
    // come from this session.
    if (!entry || permit.sessionId != sessionId_ || at.compareTo(clock_->now()) > 0) throw BranchBusinessBlocked();
    // The gates first: another activity's gate blocks before its own state is read.
    const bool bootstrap = entry->context.reason() == FullSyncReason::bootstrap;
    // Counted, not just noted, so that a missing gate and a doubled one both fail the test after
    // the loop.
    int leases = 0;
    int fullSyncs = 0;
    for (const BusinessGate& gate : businessGates(db)) {
        if (gate.name == "LEASE" && gate.owner == sessionId_) {
            ++leases;
        } else if (gate.name == "FULL_SYNC" && gate.owner == permit.fullSyncRunId) {
            ++fullSyncs;
        } else if (!(bootstrap && gate.name == "BOOTSTRAP")) {
            // Reached also by a LEASE of another session or a FULL_SYNC of another run. For
            // example, own LEASE, own FULL_SYNC and BOOTSTRAP pass in a bootstrap run, but the
            // same three block a run with any other reason.
            throw BranchBusinessBlocked();
        }
    }
    if (leases != 1 || fullSyncs != 1) throw BranchBusinessBlocked();
    // A day that is not open blocks before the context check reads its interval.
    const std::optional<BranchDayControl> control = days_.latestControl(db);
    // No control at all passes this line; the context check below is then told that the day is
    // initial.
    if (control && control->state() != "OPEN") throw BranchBusinessBlocked();
    // Initial: no business day was ever opened.
    authority_.verifyRetailDirectiveContext(db, permit, at, !control || !control->businessDayOpeningId());
    return std::move(*entry);
}

// Returns the day the directive is recorded under. Outside bootstrap a day must have been opened,
// or the work is blocked. In bootstrap the order is: an opened day, then a baseline already stored
// for this work, then a new baseline.
QCoro::Task<Json> MainRecallDirectiveOwner::day(RemoteRequiredWork work, FullSyncTechnicalPermit permit) {
    const std::string runId = permit.fullSyncRunId;
    auto readDay = [this, runId, id = work.id()](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        return DayReading{days_.latestControl(db), FullSyncStore::entryInTransaction(db, runId),
                          LocalDocuments(db).one(kInitialBaselineKind, id)};
    };
    const DayReading reading = co_await storage_.read(std::move(readDay));
    const bool bootstrap = reading.entry && reading.entry->context.reason() == FullSyncReason::bootstrap;
    // Read once, so the day's execution and the baseline's chronology are judged against the same
    // instant.
    const ProtocolInstant now = clock_->now();
    auto execution = [this, now](StorageTransaction& transaction) {
        return recordedDay(days_.execution(transaction.connection(), now).control);
    };
    if (reading.control && reading.control->businessDayOpeningId() && !bootstrap) {
        co_return co_await storage_.read(std::move(execution));
    }
    if (!bootstrap) throw BranchBusinessBlocked();

    // This await lies between two transactions, so the check below reads the control and the
    // stored baseline afresh instead of trusting the earlier reading.
    const InstalledCheckpoint fresh = co_await calls_.freshCheckpoint(permit);
    auto check = [this, fresh, permit, now, id = work.id()](StorageTransaction& transaction) -> std::optional<Json> {
        SqliteConnection& db = transaction.connection();
        const CheckpointManifest& manifest = fresh.manifest;
        const MainMetadataRow metadata = mainMetadata(db);
        const MainStoreScope& scope = storage_.scope();
        // The checkpoint must belong to this store, session, run and retry, and be the one the
        // metadata names. Its server sequence may not pass the last known one: 42 against a last
        // of 42 passes, against 41 it fails, and an unset last fails too.
        const bool scoped = manifest.pharmacyId() == scope.pharmacyId() && manifest.branchId() == scope.branchId() &&
                            manifest.mainTerminalId() == scope.terminalId() && manifest.sessionId() == sessionId_ &&
                            manifest.runId() == permit.fullSyncRunId &&
                            manifest.retryCount() == permit.fullSyncRetryCount &&
                            fresh.installedAt.compareTo(manifest.capturedAt()) >= 0 &&
                            metadata.checkpointId == manifest.checkpointId() &&
                            metadata.incorporated == manifest.incorporatedThroughSequence().value() &&
                            metadata.last && manifest.serverSequence().value() <= *metadata.last;
        if (!scoped) throw StateError("Initial baseline scope/run/chronology differs");
        const std::optional<InstalledCheckpoint> installed = checkpointInstallation(db, manifest.checkpointId());
        // The stored installation must match by hash and by the exact text of its instant, so
        // another spelling of the same moment is refused.
        if (!installed || installed->manifest.hash() != manifest.hash() ||
            installed->installedAt.text() != fresh.installedAt.text()) {
            throw StateError("Actual verified checkpoint installation required");
        }
        const std::optional<BranchDayControl> control = days_.latestControl(db);
        if (control && control->businessDayOpeningId()) {
            return std::optional<Json>(recordedDay(days_.execution(db, now).control));
        }
        if (control && control->state() != "OPEN") throw BranchBusinessBlocked();
        const std::optional<std::string> stored = LocalDocuments(db).one(kInitialBaselineKind, id);
        // Empty tells the caller that nothing is decided yet and a new baseline has to be made.
        if (!stored) return std::optional<Json>();
        // Reusing the stored baseline keeps its installation_id the same when the work is
        // repeated.
        return std::optional<Json>(storedBaseline(db, syncObject(*stored), permit, now));
    };
    const std::optional<Json> decided = co_await storage_.read(std::move(check));
    if (decided) co_return *decided;

    const std::string installationId = newId_();
    if (!isUuidText(installationId)) throw FormatException("Canonical directive installation_id required");
    // Both day members are null because no day was opened; the checkpoint's id and hash stand as
    // the reference instead.
    const Json baseline{{"business_date", nullptr},
                        {"business_day_opening_id", nullptr},
                        {"initial_baseline",
                         Json{{"checkpoint_id", fresh.manifest.checkpointId()},
                              {"checkpoint_hash", fresh.manifest.hash()},
                              {"installation_id", installationId},
                              {"installed_at", fresh.installedAt.text()}}}};
    // This is a later transaction than the check. Since installation_id is new, a baseline stored
    // in between would differ, and put() throws instead of replacing it.
    auto write = [id = work.id(), text = WireJson::javascript(baseline)](StorageTransaction& transaction) {
        put(transaction.connection(), kInitialBaselineKind, id, text);
    };
    co_await storage_.serialized(std::move(write));
    co_return baseline;
}

// Tests a stored baseline against the installation of the checkpoint it names, not against the
// fresh one. The run must match but the retry count is not compared, so a baseline from retry 0
// still serves retry 1 of that run.
Json MainRecallDirectiveOwner::storedBaseline(SqliteConnection& db, const Json& stored,
                                              const FullSyncTechnicalPermit& permit, const ProtocolInstant& now) const {
    const Json& baseline = objectField(stored, "initial_baseline");
    const std::string checkpointId = directiveUuid(baseline, "checkpoint_id");
    const std::optional<InstalledCheckpoint> witness = checkpointInstallation(db, checkpointId);
    if (!witness) throw StateError("Original initial baseline witness unavailable");
    const CheckpointManifest& manifest = witness->manifest;
    const MainStoreScope& scope = storage_.scope();
    const bool same = memberIs(baseline, "checkpoint_hash", manifest.hash()) &&
                      manifest.pharmacyId() == scope.pharmacyId() && manifest.branchId() == scope.branchId() &&
                      manifest.mainTerminalId() == scope.terminalId() && manifest.sessionId() == sessionId_ &&
                      manifest.runId() == permit.fullSyncRunId &&
                      memberIs(baseline, "installed_at", witness->installedAt.text()) &&
                      witness->installedAt.compareTo(now) <= 0;
    if (!same) throw StateError("Original initial baseline witness differs");
    return stored;
}

// Stores a line_id and movement_id pair for each effect of the directive. Pairs already stored are
// kept, so a repeat works with the same ids.
QCoro::Task<void> MainRecallDirectiveOwner::seedIds(RemoteRequiredWork work, Json manifestPayload,
                                                    FullSyncTechnicalPermit permit) {
    const ProtocolInstant now = clock_->now();
    const DirectiveKindRules& rules = rulesFor(work.operationType());
    auto job = [this, &rules, work, manifestPayload, permit, now](StorageTransaction& transaction) {
        admit(transaction, permit, now);
        SqliteConnection& db = transaction.connection();
        const Json intent = boundaryIntent(db, work.id());
        const DirectiveBoundaryRequest request(syncObject(stringField(intent, "raw_request")));
        const std::string operationId = stringField(intent, "operation_id");
        std::vector<std::string> keys;
        // A supplier return with two lines gives the keys header, line/0 and line/1. These go by
        // position, so the order of lines must stay the same between passes; the other kinds use
        // the id of each lot acted on.
        if (rules.kind() == "SUPPLIER_RETURN") {
            keys.push_back("header");
            for (std::size_t index = 0; index < manifestPayload.at("lines").size(); ++index) {
                keys.push_back("line/" + std::to_string(index));
            }
        } else {
            for (const FefoLot& lot : rules.lots(DirectiveStore{storage_, transaction}, manifestPayload).acted) {
                keys.push_back(lot.lotId());
            }
        }
        LocalDocuments documents(db);
        std::map<std::string, std::string> retained = retainedEffectIds(db, work.id());
        for (const std::string& key : keys) {
            // Only gaps are filled: with header stored and two lines to come, two pairs are made.
            if (retained.contains(key)) continue;
            const std::string lineId = freshEffectId(newId_);
            const std::string movementId = freshEffectId(newId_);
            for (const std::string& taken : {movementId, work.id(), request.id(), operationId}) {
                if (lineId == taken) throw StateError("Distinct directive effect IDs required");
            }
            // The line id is left out here because the loop above has already compared the two.
            for (const std::string& taken : {work.id(), request.id(), operationId}) {
                if (movementId == taken) throw StateError("Distinct directive effect IDs required");
            }
            const std::string text = WireJson::javascript(Json{{"line_id", lineId}, {"movement_id", movementId}});
            documents.add(kEffectIdsKind, work.id() + "/" + key, text);
            // Recorded at once, so a key that occurs twice in the list gets one pair and no second
            // insert.
            retained.emplace(key, text);
        }
    };
    co_await storage_.serialized(std::move(job));
}

QCoro::Task<void> MainRecallDirectiveOwner::lineage(RetailDirectiveRecovery recovery,
                                                    DirectiveBoundaryRequest request) {
    co_await lineageFrom(std::move(recovery), request.expectedRetryCount(), request.payloadHash());
}

// Proves that each step from the expected retry count up to the present attempt left one FAILURE
// and one RETRY report for this payload in this session.
QCoro::Task<void> MainRecallDirectiveOwner::lineageFrom(RetailDirectiveRecovery recovery, int expectedRetryCount,
                                                        std::string payloadHash) {
    const int attempt = recovery.attempt();
    if (attempt < expectedRetryCount) throw RequestIntentConflict();
    // Nothing was retried, so no reports are fetched or required.
    if (attempt == expectedRetryCount) co_return;
    const std::vector<DirectiveReport> reports = co_await calls_.reports(recovery.id());
    // Each step needs two reports. Going from 2 to 5 takes three steps, so five reports, with 5 /
    // 2 = 2, are too few and throw before the search. The difference is positive here, so the cast
    // keeps its value.
    if (static_cast<std::size_t>(attempt - expectedRetryCount) > reports.size() / 2) {
        throw StateError("Retained UNKNOWN/retry lineage is incomplete");
    }
    // The present attempt itself is not included: from 2 to 4, counts 2 and 3 are checked.
    for (int count = expectedRetryCount; count < attempt; ++count) {
        for (const char* action : {"FAILURE", "RETRY"}) {
            int found = 0;
            for (const DirectiveReport& report : reports) {
                const Json object = report.toJson();
                const Json* request = findMember(object, "request");
                if (jsonInt64Member(object, "retry_count") == std::optional<std::int64_t>(count) &&
                    memberIs(object, "action", action) && memberIs(object, "session_id", sessionId_) &&
                    request != nullptr && request->is_object() && memberIs(*request, "payload_hash", payloadHash)) {
                    ++found;
                }
            }
            // A duplicate is refused just like a missing report, since either leaves the step
            // without one clear record.
            if (found != 1) throw StateError("Retained UNKNOWN/retry lineage required");
        }
    }
}

// Null for any kind but RECALL; callers must test the pointer before using it.
MainRecallRecoveryActions* MainRecallDirectiveOwner::recoveryOf(const RemoteRequiredWork& work) const {
    return work.operationType() == "RECALL" ? &recovery_ : nullptr;
}

}  // namespace tovera
