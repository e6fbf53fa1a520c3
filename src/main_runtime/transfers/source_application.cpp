/*
 * Applies a source effect to the local store once and reports it to the service. A call verifies
 * the work item, reads what the store already holds, fetches the transfer only when no application
 * is recorded, and looks again inside the write transaction before inserting one. The report
 * request is stored before it is sent and its answer afterwards, so an interrupted call can be
 * repeated and goes on from what was stored. Evidence that contradicts the work item throws
 * instead of counting as absent.
 */
#include "main_runtime/transfers/source_application.h"

#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/installed_checkpoint.h"
#include "main_runtime/transfers/source_incorporation.h"
#include "main_runtime/write/installed_rows.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/required_work.h"
#include "protocol/sync/source_effect.h"
#include "protocol/transfers/stock_transfer.h"
#include "transport/main_cloud_client.h"

namespace tovera {

// Members initialize in declaration order: admission_ copies the session id before sessionId_
// moves it out of services. Declaring sessionId_ ahead of admission_ would hand the admission a
// moved-from string.
MainSourceEffectOwner::MainSourceEffectOwner(Services services)
    : storage_(services.storage),
      scope_(services.storage.scope()),
      clock_(std::move(services.clock)),
      admission_(services.storage, std::move(services.authority), services.sessionId),
      sessionId_(std::move(services.sessionId)),
      newId_(std::move(services.newId)),
      fetchTransfer_(std::move(services.fetchTransfer)),
      send_(std::move(services.send)),
      incorporation_(services.incorporation) {}

MainSourceEffectOwner::TransferFetch MainSourceEffectOwner::fetchWith(MainCloudClient& client, MainLoginResponse login) {
    // The client is captured by reference and must outlive every fetch; the login is a copy.
    return [&client, login](std::string transferId) { return client.stockTransfer(login, std::move(transferId)); };
}

SourceEffectPayload MainSourceEffectOwner::payload(const RemoteRequiredWork& work) const {
    const Json object = syncObject(work.rawText());
    // The scope is compared in the raw work text, so an item of another pharmacy or branch is
    // refused before its payload is looked at.
    if (work.kind() != RequiredWorkKind::sourceEffect || !memberIs(object, "pharmacy_id", scope_.pharmacyId()) ||
        !memberIs(object, "branch_id", scope_.branchId())) {
        throw FormatException("Original scoped source effect required");
    }
    SourceEffectPayload checked(objectField(object, "payload"));
    checked.requireHash(work.payloadHash());
    // The hash covers the payload only, so the ids repeated in the surrounding work item are
    // compared with it separately.
    if (checked.id() != work.id() || !memberIs(object, "transfer_id", checked.transferId()) ||
        !memberIs(object, "receipt_id", checked.receiptId())) {
        throw FormatException("Source effect header/provenance differs");
    }
    return checked;
}

QCoro::Task<bool> MainSourceEffectOwner::apply(RemoteRequiredWork work, FullSyncTechnicalPermit permit) {
    const std::optional<int>& retry = work.retryCount();
    // Everything that can change the outcome is part of the key: the same item with retry count 1
    // and then 2 gets two runs, while an identical call joins the first. A missing retry count
    // becomes null, distinct from 0.
    const std::string key = WireJson::canonical(Json::array({work.identityText(), retry ? Json(*retry) : Json(nullptr),
                                                             work.state(), permit.fullSyncRunId, permit.sessionId,
                                                             permit.fullSyncRetryCount}));
    JoinedRun<bool>::Start start = [this, work, permit] { return applyNow(work, permit); };
    // References into a std::map survive later insertions, so a run's entry stays in place while
    // other keys are added.
    QCoro::Task<bool> joined = running_[key].join(std::move(start));
    co_return co_await std::move(joined);
}

// Named locals throughout: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<bool> MainSourceEffectOwner::applyNow(RemoteRequiredWork work, FullSyncTechnicalPermit permit) {
    const SourceEffectPayload checked = payload(work);
    auto reading = [this, work, checked](StorageTransaction& transaction) {
        return evidence(transaction.connection(), work, checked);
    };
    // This first look only chooses the path. The fetch below is awaited between the two storage
    // jobs, so no transaction stays open while the service answers.
    const Evidence known = co_await storage_.read(std::move(reading));
    // Reported means that the request is stored, not that it was answered; reportApplied sends it
    // again if the response is missing. This is tested before the checkpoint, so a report begun as
    // APPLIED is finished as APPLIED.
    if (known.reported) {
        QCoro::Task<bool> reporting = reportApplied(work);
        co_return co_await std::move(reporting);
    }
    if (known.included) {
        if (work.state() == "APPLIED") co_return false;
        QCoro::Task<bool> reporting = incorporation_.report(work, *known.included);
        co_return co_await std::move(reporting);
    }
    // An item the service already counts as APPLIED must have left a trace here. Without one,
    // going on would record a second application of a finished effect.
    if (!known.original && work.state() == "APPLIED") {
        throw StateError("Finalized source effect lacks original local or installed checkpoint evidence");
    }
    std::optional<StockTransferDetail> transfer;
    if (!known.original) {
        QCoro::Task<StockTransferDetail> fetching = fetchTransfer_(checked.transferId());
        transfer.emplace(co_await std::move(fetching));
    }
    auto application = [this, work, permit, checked, transfer](StorageTransaction& transaction) {
        return record(transaction, work, permit, checked, transfer);
    };
    // A checkpoint comes back when the store holds the effect as incorporated. None means that an
    // application row exists, just written or found, and APPLIED is reported.
    const std::optional<InstalledCheckpoint> incorporating = co_await storage_.serialized(std::move(application));
    QCoro::Task<bool> reporting =
        incorporating ? incorporation_.report(work, *incorporating) : reportApplied(work);
    co_return co_await std::move(reporting);
}

MainSourceEffectOwner::Evidence MainSourceEffectOwner::evidence(SqliteConnection& db, const RemoteRequiredWork& work,
                                                                const SourceEffectPayload& payload) const {
    Evidence evidence{original(db, work), included(db, work, payload)};
    // The session test comes first, so an application from an earlier session leaves this false.
    // The retry count is read only after both earlier tests pass, and value() throws if the item
    // has none.
    evidence.reported = evidence.original && evidence.original->sessionId == sessionId_ &&
                        SourceReportRows::applied().find(db, work.id(), sessionId_, work.retryCount().value());
    return evidence;
}

std::optional<MainSourceEffectOwner::Application> MainSourceEffectOwner::original(SqliteConnection& db,
                                                                                  const RemoteRequiredWork& work) const {
    auto row = db.prepare(
        "SELECT identity_json,payload_hash,session_id,applied_at FROM local_source_effect_applications "
        "WHERE effect_id=?");
    row.bindText(1, work.id());
    if (!row.step()) return std::nullopt;
    // One effect id stands for one identity and hash; a stored row that differs is a conflict, not
    // a repeat.
    if (row.text(0) != work.identityText() || row.text(1) != work.payloadHash()) throw RequestIntentConflict();
    return Application{row.text(2), row.text(3)};
}

// No installed checkpoint, or one that does not list the effect, gives none. Once the effect is
// listed, any disagreement throws, because treating it as absent would let the effect be applied
// on top of a baseline that contains it.
std::optional<InstalledCheckpoint> MainSourceEffectOwner::included(SqliteConnection& db, const RemoteRequiredWork& work,
                                                                   const SourceEffectPayload& payload) const {
    std::optional<InstalledCheckpoint> installation = currentCheckpointInstallation(db);
    if (!installation) return std::nullopt;
    const std::optional<Json> row = installedRow(db, "sync.incorporated_source_effects", work.id());
    if (!row) return std::nullopt;
    const CheckpointManifest& manifest = installation->manifest;
    if (!memberIs(*row, "payload_hash", work.payloadHash()) || manifest.pharmacyId() != scope_.pharmacyId() ||
        manifest.branchId() != scope_.branchId() || manifest.mainTerminalId() != scope_.terminalId() ||
        manifest.sessionId() != sessionId_) {
        throw FormatException("Source checkpoint identity/hash/session differs");
    }
    const Json* listed = findMember(*row, "payload");
    // A row without an object payload is accepted on its hash alone.
    if (listed != nullptr && listed->is_object() &&
        WireJson::canonical(*listed) != WireJson::canonical(payload.toJson())) {
        throw FormatException("Source checkpoint payload differs");
    }
    const ProtocolInstant& installedAt = installation->installedAt;
    // Equal times pass. With capture at 10:00, the effect at 10:05 and installation at 10:03, the
    // first test passes and the second fails.
    if (installedAt.compareTo(manifest.capturedAt()) < 0 || installedAt.compareTo(payload.occurredAt()) < 0) {
        throw StateError("Source installation time precedes actual effect");
    }
    return installation;
}

std::optional<InstalledCheckpoint> MainSourceEffectOwner::record(const StorageTransaction& transaction,
                                                                 const RemoteRequiredWork& work,
                                                                 const FullSyncTechnicalPermit& permit,
                                                                 const SourceEffectPayload& payload,
                                                                 const std::optional<StockTransferDetail>& transfer) const {
    SqliteConnection& db = transaction.connection();
    // Read again because another job may have recorded the effect or installed a checkpoint since
    // the first look, for instance during the fetch.
    const Evidence current = evidence(db, work, payload);
    if (current.original || current.included) return current.included;

    // One clock reading serves both the admission and the stored row, so the time that was judged
    // is the time later reported.
    const ProtocolInstant appliedAt = clock_->now();
    const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage_).snapshotInTransaction(transaction);
    admission_.admit(db, snapshot, work, permit, payload, appliedAt);
    // Fetched whenever no application was recorded, and an application is never deleted.
    if (!transfer) throw StateError("Original dispatched source transfer evidence required");
    // Neither admit nor decide returns anything used here, so a refusal has to throw, which keeps
    // the insert from being reached. Both judge the same snapshot, taken in this transaction.
    admission_.decide(transaction, snapshot, *transfer, payload);
    // The row keeps the last sequence as its position among the local changes; without an
    // established one nothing is inserted.
    const std::optional<ProtocolInt64> last = transaction.lastSequence();
    if (!last) throw MissingEstablishedBoundary();

    // The same text goes into both delta columns: a physical delta of -3 is stored as -3 for stock
    // and -3 for the hold, so the two move together.
    const std::string delta = payload.physicalDelta().toWire();
    db.prepare(
          "INSERT INTO local_source_effect_applications(effect_id,identity_json,payload_hash,raw_payload,lot_id,"
          "physical_delta,hold_delta,session_id,applied_at,after_sequence) VALUES(?,?,?,?,?,?,?,?,?,?)")
        .bindText(1, work.id())
        .bindText(2, work.identityText())
        .bindText(3, work.payloadHash())
        .bindText(4, payload.storedText())
        .bindText(5, payload.lotId())
        .bindText(6, delta)
        .bindText(7, delta)
        .bindText(8, sessionId_)
        .bindText(9, appliedAt.text())
        .bindText(10, last->toWire())
        .run();
    return std::nullopt;
}

SourceReportRow MainSourceEffectOwner::appliedReport(SqliteConnection& db, const RemoteRequiredWork& work) const {
    const std::optional<Application> application = original(db, work);
    if (!application) throw StateError("Original local source application missing");
    // Reached when an earlier session applied the effect and no installed checkpoint includes it
    // yet; this session may not report that application as its own.
    if (application->sessionId != sessionId_) {
        throw StateError("Prior-session source effect requires verified baseline incorporation");
    }
    const SourceReportRows rows = SourceReportRows::applied();
    const int attempt = work.retryCount().value();
    // An existing row is returned whatever the item's state, so a repeated send carries the same
    // request id.
    if (std::optional<SourceReportRow> row = rows.find(db, work.id(), sessionId_, attempt)) return std::move(*row);
    // A new request may be made only for a PENDING item. In another state with no stored request,
    // this store cannot tell which report led there.
    if (work.state() != "PENDING") throw StateError("Original source report outcome needs authoritative recovery");
    // The time comes from the stored application, not the clock, so a report made after a delay
    // still gives the moment of applying.
    Json request{{"id", newId_()},
                 {"payload_hash", work.payloadHash()},
                 {"expected_retry_count", attempt},
                 {"kind", "APPLIED"},
                 {"applied_at", application->appliedAt}};
    return rows.insert(db, work.id(), sessionId_, attempt, std::move(request));
}

QCoro::Task<bool> MainSourceEffectOwner::reportApplied(RemoteRequiredWork work) {
    auto preparation = [this, work](StorageTransaction& transaction) {
        return appliedReport(transaction.connection(), work);
    };
    // The request is stored before it is sent; if the answer is lost, the next call finds the row
    // and repeats it.
    const SourceReportRow row = co_await storage_.serialized(std::move(preparation));
    if (row.rawResponse) co_return false;
    std::optional<RemoteRequiredWork> answer;
    // The service already shows the item as APPLIED, so the item itself serves as the missing
    // answer and nothing is sent.
    if (work.state() == "APPLIED") {
        answer = work;
    } else {
        QCoro::Task<RemoteRequiredWork> sending = send_(work.id(), row.request);
        answer.emplace(co_await std::move(sending));
    }
    // Checked before storing: a differing answer throws and leaves the row without a response, so
    // it is not taken for confirmed on the next call.
    requireSourceReportResult(*answer, work, row.request, sessionId_, "Source APPLIED result differs from original report");
    auto keep = [reportId = row.reportId, raw = answer->rawText()](StorageTransaction& transaction) {
        SourceReportRows::applied().storeResponse(transaction.connection(), reportId, raw);
    };
    co_await storage_.serialized(std::move(keep));
    co_return true;
}

}  // namespace tovera
