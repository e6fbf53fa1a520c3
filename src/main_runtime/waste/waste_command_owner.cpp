/*
 * Turns a Waste command into one local commit: version 1 takes the quantity out of the lot,
 * version 2 records a settled cancellation and moves no stock. Applying first looks for an earlier
 * result or rejection, then checks the Waste, settles a cancellation if there is one, freezes the
 * attempt's ids and time, and commits through the branch writer. The frozen intent is stored
 * before the commit, so a repeated attempt uses the same ids. A stock refusal is captured as a
 * failure and ends without a result. Applying and preparing a cancellation both take a turn in one
 * queue, so they do not interleave.
 */
#include "main_runtime/waste/waste_command_owner.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/waste/waste_stock.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_transaction.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

// The later members are built from `services_` and `rules_`, so those must be declared first, in
// that order. They read `services_`, as the parameter has already been moved from.
MainWasteCommandOwner::MainWasteCommandOwner(Services services)
    : services_(std::move(services)),
      rules_({.storage = services_.storage,
              .authority = services_.authority,
              .clock = services_.clock,
              .sessionId = services_.sessionId}),
      failures_(rules_, services_.commandById, services_.reportFailure),
      cancellations_(rules_, services_.cancellation) {}

QCoro::Task<bool> MainWasteCommandOwner::prepared(RemoteRequiredWork work) const {
    const std::optional<StoredLocalResult> stored = co_await rules_.prepared(std::move(work));
    co_return stored.has_value();
}

// Fetches the Waste and checks it against the manifest in a read transaction. The commit repeats
// the check in its own transaction, since the local state can change in between.
QCoro::Task<WasteOperation> MainWasteCommandOwner::currentWaste(const WasteCommandManifest& manifest,
                                                                bool cancellation) const {
    const WasteOperation waste = co_await services_.waste(manifest.wasteId());
    auto verify = [this, manifest, waste, cancellation](StorageTransaction& transaction) {
        rules_.verifyDetail(transaction.connection(), manifest, waste, cancellation);
    };
    co_await services_.storage.read(std::move(verify));
    co_return waste;
}

// Settles a cancellation ahead of its application without committing the command. Other versions,
// commands with a stored result and work that is neither PENDING nor SENT are left alone without
// an error.
QCoro::Task<void> MainWasteCommandOwner::prepareCancellation(RemoteRequiredWork work,
                                                             std::optional<FullSyncTechnicalPermit> permit) {
    // The turn lives until the coroutine returns, so it spans the awaits below.
    const OwnerQueue::Turn turn = co_await queue_.next();
    const WasteCommandManifest commandManifest = rules_.manifest(work);
    if (commandManifest.payloadVersion() != 2) co_return;
    if (co_await prepared(work)) co_return;
    if (!isOneOf(work.state(), {"PENDING", "SENT"})) co_return;
    const WasteOperation waste = co_await currentWaste(commandManifest, true);
    co_await cancellations_.reconcile(work, commandManifest, waste, permit);
}

QCoro::Task<std::optional<StoredLocalResult>> MainWasteCommandOwner::apply(
    RemoteRequiredWork work, std::optional<FullSyncTechnicalPermit> permit) {
    const OwnerQueue::Turn turn = co_await queue_.next();
    co_return co_await applyNow(std::move(work), std::move(permit));
}

QCoro::Task<std::optional<StoredLocalResult>> MainWasteCommandOwner::applyNow(
    RemoteRequiredWork work, std::optional<FullSyncTechnicalPermit> permit) {
    MainStorage& storage = services_.storage;
    const WasteCommandManifest commandManifest = rules_.manifest(work);
    // Comes before the state checks, so a repeated call gets the stored result back even when the
    // work is already ACKNOWLEDGED.
    if (std::optional<StoredLocalResult> stored = co_await rules_.prepared(work)) co_return stored;
    if (co_await failures_.recover(work)) co_return std::nullopt;
    if (work.state() == "ACKNOWLEDGED") co_return std::nullopt;
    // The retry count is required because `freeze` stores the attempt under it and reads it
    // without a further check.
    if (!work.retryCount() || !isOneOf(work.state(), {"PENDING", "SENT"})) {
        throw StateError("Original pending Waste attempt required");
    }
    const bool cancellation = commandManifest.payloadVersion() == 2;
    const WasteOperation waste = co_await currentWaste(commandManifest, cancellation);
    std::optional<Json> decision;
    // Settled before anything is frozen or committed; if the settlement fails, no intent is
    // written for the cancellation.
    if (cancellation) decision = co_await cancellations_.reconcile(work, commandManifest, waste, permit);
    auto freezing = [this, work, commandManifest](StorageTransaction& transaction) {
        return freeze(transaction, work, commandManifest);
    };
    const Frozen frozen = co_await storage.serialized(std::move(freezing));
    MainCommitIntent intent{work.id(), std::string(kWasteActor), frozen.operationId,
                            SupportedOperation::parse("MAIN_COMMAND_APPLICATION", "1"),
                            Json{{"command_identity", work.identityText()}, {"application", frozen.application}}};
    auto body = [this, work, permit, commandManifest, waste, application = frozen.application,
                 decision](const MainTransaction& transaction) {
        return write(transaction, work, permit, commandManifest, waste, application, decision);
    };
    // Lets the commit go ahead only while the lease belongs to this session.
    auto leaseCheck = [session = services_.sessionId](StorageTransaction&, const std::string& owner) {
        if (owner != session) throw StateError("Foreign Waste Main lease");
    };
    // The refusal is copied out of the handler because C++ does not allow `co_await` inside a
    // catch block.
    std::optional<WasteStockRejection> rejection;
    try {
        BranchWriter writer(storage, {}, std::move(leaseCheck));
        co_return co_await writer.commit(std::move(intent), std::move(body), permit);
    } catch (const WasteStockRejection& refused) {
        rejection = refused;
    }
    // If nothing was recorded, whatever result is stored for the command is the answer. Otherwise
    // recovery is tried at once, and the caller gets no result whether or not it succeeds.
    const bool recorded = co_await failures_.capture(work, *rejection);
    if (!recorded) co_return co_await rules_.prepared(work);
    co_await failures_.recover(work);
    co_return std::nullopt;
}

// Fixes the operation id, movement id and time of an attempt once. If an attempt frozen at 10:00
// fails to commit, a repeat at 10:05 finds the intent and still carries the first ids and 10:00.
MainWasteCommandOwner::Frozen MainWasteCommandOwner::freeze(const StorageTransaction& transaction,
                                                            const RemoteRequiredWork& work,
                                                            const WasteCommandManifest& manifest) const {
    SqliteConnection& db = transaction.connection();
    if (const auto intent = WasteCommandRules::intentOf(db, work)) {
        return Frozen{intent->first, syncObject(intent->second)};
    }
    // Rows left by other attempts of the same command are fine as long as they carry the same
    // identity; a different one under this id is a conflict.
    auto others = db.prepare(
        "SELECT command_identity FROM local_main_command_intents WHERE actor_key=? AND lower(command_id)=?");
    others.bindText(1, kWasteActor).bindText(2, lowerAscii(work.id()));
    while (others.step()) {
        if (others.text(0) != work.identityText()) throw RequestIntentConflict();
    }
    const ProtocolInstant now = services_.clock->now();
    Frozen frozen{services_.newId(), Json()};
    Json effects = Json::array();
    // A cancellation keeps an empty effects list. An original gets one effect, whose `occurred_at`
    // equals `applied_at` because both come from the same clock reading.
    if (manifest.payloadVersion() == 1) {
        const std::string movementId = services_.newId();
        // The movement id must differ from the operation, command and Waste ids, ignoring letter
        // case.
        for (const std::string& taken : {frozen.operationId, work.id(), manifest.wasteId()}) {
            if (lowerAscii(movementId) == lowerAscii(taken)) throw StateError("Distinct Waste movement required");
        }
        effects.push_back(Json{{"movement_id", movementId}, {"occurred_at", now.text()}});
    }
    frozen.application = Json{{"command_id", work.id()},
                              {"payload_version", work.payloadVersion()},
                              {"payload_hash", work.payloadHash()},
                              {"expected_retry_count", *work.retryCount()},
                              {"applied_at", now.text()},
                              {"effects", effects}};
    db.prepare(
          "INSERT INTO local_main_command_intents(actor_key,command_id,retry_count,operation_id,command_identity,"
          "raw_application) VALUES(?,?,?,?,?,?)")
        .bindText(1, kWasteActor)
        .bindText(2, work.id())
        .bindInt64(3, *work.retryCount())
        .bindText(4, frozen.operationId)
        .bindText(5, work.identityText())
        .bindText(6, WireJson::javascript(frozen.application))
        .run();
    return frozen;
}

// Runs inside the commit's transaction and checks the attempt again, because rejections, fences
// and stock may have changed since `applyNow` looked.
CommitProjection MainWasteCommandOwner::write(const MainTransaction& transaction, const RemoteRequiredWork& work,
                                              const std::optional<FullSyncTechnicalPermit>& permit,
                                              const WasteCommandManifest& manifest, const WasteOperation& waste,
                                              const Json& application, const std::optional<Json>& decision) const {
    SqliteConnection& db = transaction.connection();
    if (WasteFailureReport::recorded(db, work)) throw StateError("This Waste attempt has a durable local rejection");
    fresh(db, work, permit, instantField(application, "applied_at"));
    rules_.verifyDetail(db, manifest, waste, decision.has_value());
    // The frozen application belongs to one retry count: one frozen for count 0 cannot be written
    // for work that now has count 1.
    if (attemptField(application, "expected_retry_count") != work.retryCount()) {
        throw StateError("Uncommitted Waste attempt changed");
    }
    const Json payload = manifest.toJson();
    // No decision means an original command. Reading the fence in the transaction that takes the
    // stock settles the race: a cancellation decided earlier stops the original here, while an
    // original committed earlier is found by the cancellation as "EXECUTED".
    if (!decision) {
        if (LocalDocuments(db).one(WasteCancellationSettlement::kFenceKind, work.id())) {
            throw StateError("Original Waste is fenced by cancellation");
        }
        requireWasteStock(transaction.storage(), services_.storage, rules_.scope(), manifest);
        // `front` relies on `freeze` having stored one effect for version 1.
        const Json& effect = objectListField(application, "effects").front();
        // Stock leaves as a negative effect: a Waste of 2 adds -2 to the lot.
        transaction.addStockEffect(negated(manifest.quantity()), stringField(effect, "movement_id"),
                                   lowerAscii(stringField(payload, "inventory_lot_id")));
    }
    Json result{{"command_id", work.id()},
                {"waste_id", manifest.wasteId()},
                {"command_identity", work.identityText()},
                {"manifest", payload},
                {"waste_snapshot", waste.toJson()},
                {"application", application},
                {"local_state", "APPLIED_PENDING_UPLOAD"}};
    // Marks the result as a cancellation's; an original's result has no such key.
    if (decision) result["cancellation_outcome"] = objectField(*decision, "receipt_request").at("outcome");
    transaction.putDocument("WASTE_COMMAND_LOCAL_APPLICATION", work.id(), WireJson::javascript(result));
    return CommitProjection{application, result};
}

// Checks that the attempt was live both when it was frozen and now, so an old intent cannot be
// committed after the work has expired.
void MainWasteCommandOwner::fresh(SqliteConnection& db, const RemoteRequiredWork& work,
                                  const std::optional<FullSyncTechnicalPermit>& permit,
                                  const ProtocolInstant& instant) const {
    rules_.admit(db, permit, instant);
    const Json raw = syncObject(work.rawText());
    const ProtocolInstant created = responseInstantField(raw, "created_at");
    const std::optional<ProtocolInstant> expires = optionalOf(raw, "expires_at", responseInstantField);
    const ProtocolInstant now = services_.clock->now();
    // The order must be created, frozen, now, expiry, with equality allowed except at the expiry.
    // Created 10:00, frozen 10:05 and expiring 10:10 passes at 10:07 and fails at 10:10. Work
    // without an expiry skips that part.
    const bool live = isOneOf(work.state(), {"PENDING", "SENT"}) && work.retryCount() &&
                      created.compareTo(instant) <= 0 && instant.compareTo(now) <= 0 &&
                      (!expires || (expires->compareTo(now) > 0 && expires->compareTo(instant) > 0));
    if (!live) throw StateError("Fresh Waste application requires its original live attempt");
}

}  // namespace tovera
