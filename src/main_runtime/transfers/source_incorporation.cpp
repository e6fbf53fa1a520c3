/*
 * Reports source effects that an installed checkpoint already lists. One serialized storage call
 * proves the checkpoint and finds or inserts the report row, the injected sender then passes the
 * request on, and a second storage call keeps the checked answer. No storage call spans the
 * sending, so the stored row is what carries the report across a lost answer. The session id and
 * scope fixed at construction are what checkpoints are proven against.
 */
#include "main_runtime/transfers/source_incorporation.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/installed_checkpoint.h"
#include "main_runtime/write/installed_rows.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/required_work.h"

namespace tovera {

namespace {

constexpr std::string_view kIncorporatedEffects = "sync.incorporated_source_effects";

}  // namespace

SourceEffectIncorporation::SourceEffectIncorporation(MainStorage& storage, std::string sessionId, IdMaker newId,
                                                     SourceReportSend send)
    : storage_(storage),
      scope_(storage.scope()),
      sessionId_(std::move(sessionId)),
      newId_(std::move(newId)),
      send_(std::move(send)) {}

// Equal keys join one run: work w1 with retry count 2, payload hash ab and manifest hash cd gives
// w1/2/ab/cd. A missing retry count leaves its place empty and is refused later, inside the run,
// by requireReportable.
QCoro::Task<bool> SourceEffectIncorporation::report(RemoteRequiredWork work, InstalledCheckpoint checkpoint) {
    const std::optional<int>& retry = work.retryCount();
    const std::string key = work.id() + "/" + (retry ? std::to_string(*retry) : std::string()) + "/" +
                            work.payloadHash() + "/" + checkpoint.manifest.hash();
    // Captures copies, so the start function does not depend on this coroutine's own parameters.
    JoinedRun<bool>::Start start = [this, work, checkpoint] { return reportNow(work, checkpoint); };
    // A new key gets an empty entry here. The map must keep its elements in place while a run is
    // suspended, which std::map does when other keys are added.
    QCoro::Task<bool> joined = running_[key].join(std::move(start));
    co_return co_await std::move(joined);
}

// Must run before prepare reads the retry count, which it dereferences without a further test.
void SourceEffectIncorporation::requireReportable(const RemoteRequiredWork& work) const {
    if (work.kind() != RequiredWorkKind::sourceEffect || !work.retryCount()) {
        throw StateError("Full source-effect recovery is required");
    }
    const Json object = syncObject(work.rawText());
    if (!memberIs(object, "pharmacy_id", scope_.pharmacyId()) || !memberIs(object, "branch_id", scope_.branchId())) {
        throw FormatException("Foreign source effect");
    }
}

// Named locals throughout: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<bool> SourceEffectIncorporation::reportNow(RemoteRequiredWork work, InstalledCheckpoint checkpoint) {
    auto preparation = [this, work, checkpoint](StorageTransaction& transaction) {
        return prepare(transaction.connection(), work, checkpoint);
    };
    std::optional<SourceReportRow> row = co_await storage_.serialized(std::move(preparation));
    // An empty row means there is nothing left to send: the work was already applied without a
    // report from here, or the stored report has its answer.
    if (!row) co_return false;
    QCoro::Task<bool> sending = send(std::move(work), std::move(*row));
    co_return co_await std::move(sending);
}

// Runs in the caller's transaction, so the proof of the checkpoint and the insertion of the report
// that cites it stand or fall together. An existing row takes precedence over the work's state: a
// report stored without an answer is returned for sending even if the work now reads APPLIED.
std::optional<SourceReportRow> SourceEffectIncorporation::prepare(SqliteConnection& db, const RemoteRequiredWork& work,
                                                                  const InstalledCheckpoint& checkpoint) const {
    requireReportable(work);
    const CheckpointManifest& manifest = checkpoint.manifest;
    const ProtocolInstant installedAt =
        verify(db, manifest.checkpointId(), manifest.hash(), work.id(), work.payloadHash());
    // The caller's checkpoint value must carry the same time text as the stored installation,
    // because that time goes into the request as applied_at.
    if (installedAt.text() != checkpoint.installedAt.text()) {
        throw StateError("Installation timestamp differs from durable evidence");
    }
    const SourceReportRows rows = SourceReportRows::incorporated();
    const int attempt = *work.retryCount();
    // Session and attempt are part of the lookup, so a raised retry count or a new session starts
    // a report of its own with a new id.
    std::optional<SourceReportRow> row = rows.find(db, work.id(), sessionId_, attempt);
    if (!row) {
        if (work.state() == "APPLIED") return std::nullopt;
        if (work.state() != "PENDING") throw StateError("Failed source effect requires explicit retry");
        Json request{{"id", newId_()},
                     {"payload_hash", work.payloadHash()},
                     {"expected_retry_count", attempt},
                     {"kind", "INCORPORATED"},
                     {"applied_at", installedAt.text()},
                     {"checkpoint_id", manifest.checkpointId()},
                     {"checkpoint_hash", manifest.hash()}};
        return rows.insert(db, work.id(), sessionId_, attempt, std::move(request));
    }
    // A stored report is bound to the payload it was made for; the same effect and attempt with
    // another payload hash is a conflict, not a resend.
    if (!memberIs(row->request, "payload_hash", work.payloadHash())) throw RequestIntentConflict();
    // The stored request may cite another checkpoint than the one passed in, so the checkpoint it
    // names is proven on its own before the request goes out again.
    verify(db, stringField(row->request, "checkpoint_id"), stringField(row->request, "checkpoint_hash"), work.id(),
           work.payloadHash());
    if (row->rawResponse) return std::nullopt;
    return row;
}

// The answer is checked before it is stored. If sending or the check throws, the row keeps no
// response, and the next prepare for the same session and attempt returns it again.
QCoro::Task<bool> SourceEffectIncorporation::send(RemoteRequiredWork work, SourceReportRow row) {
    QCoro::Task<RemoteRequiredWork> sending = send_(work.id(), row.request);
    const RemoteRequiredWork answer = co_await std::move(sending);
    requireSourceReportResult(answer, work, row.request, sessionId_,
                              "Source incorporation response is not the original report result");
    auto record = [reportId = row.reportId, raw = answer.rawText()](StorageTransaction& transaction) {
        SourceReportRows::incorporated().storeResponse(transaction.connection(), reportId, raw);
    };
    co_await storage_.serialized(std::move(record));
    co_return true;
}

// Works from the stored installation, not from the caller's copy of the checkpoint. The manifest
// must match in hash, session, pharmacy, branch and terminal, and the installation may not precede
// the capture, though equal times pass.
ProtocolInstant SourceEffectIncorporation::verify(SqliteConnection& db, const std::string& checkpointId,
                                                  const std::string& checkpointHash, const std::string& effectId,
                                                  const std::string& payloadHash) const {
    const std::optional<InstalledCheckpoint> installation = checkpointInstallation(db, checkpointId);
    if (!installation) throw StateError("Actual installed checkpoint is required");
    const CheckpointManifest& manifest = installation->manifest;
    if (manifest.hash() != checkpointHash || manifest.sessionId() != sessionId_ ||
        manifest.pharmacyId() != scope_.pharmacyId() || manifest.branchId() != scope_.branchId() ||
        manifest.mainTerminalId() != scope_.terminalId() ||
        installation->installedAt.compareTo(manifest.capturedAt()) < 0) {
        throw FormatException("Foreign checkpoint incorporation proof");
    }
    const std::optional<Json> row = checkpointRow(db, checkpointId, kIncorporatedEffects, effectId);
    if (!row) throw StateError("Effect identity is absent from installed checkpoint");
    // Being listed by id is not enough: the payload hash must match too, or the checkpoint holds
    // the effect with other content.
    if (!memberIs(*row, "id", effectId) || !memberIs(*row, "payload_hash", payloadHash)) {
        throw FormatException("Effect incorporation hash differs");
    }
    return installation->installedAt;
}

}  // namespace tovera
