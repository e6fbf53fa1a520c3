/*
 * Settles the cancellation of a Waste by comparing it with the original command, deciding from
 * local evidence whether that command ran here, and obtaining a receipt for the decision. Decision
 * and receipt are stored under the cancellation command's id, so a call that broke off can be
 * repeated: it reuses what is stored and goes on from there. The fence is stored under the
 * original's id, where the command owner looks before it takes stock.
 */
#include "main_runtime/waste/waste_cancellation.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/waste/waste_command_rules.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// Rebuilds the request from the stored decision rather than from the current arguments, so a
// repeated call asks with the same hashes and the same outcome.
WasteCancellationReceiptRequest requestOf(const Json& decision) {
    const Json& request = objectField(decision, "receipt_request");
    return WasteCancellationReceiptRequest(stringField(request, "operation_id"), stringField(request, "payload_hash"),
                                           stringField(request, "original_payload_hash"),
                                           stringField(request, "outcome"));
}

}  // namespace

// Keeps a reference to `rules`, which must outlive this object.
WasteCancellationSettlement::WasteCancellationSettlement(const WasteCommandRules& rules, Calls calls)
    : rules_(rules), calls_(std::move(calls)) {}

// A cancellation manifest is the original's plus four keys of its own. With those removed, both
// must give the same canonical JSON, so a cancellation that names another `inventory_lot_id`, for
// example, is refused.
void WasteCancellationSettlement::requireSameEvidence(const WasteCommandManifest& manifest,
                                                      const RemoteRequiredWork& original) const {
    const WasteCommandManifest originalManifest = rules_.manifest(original);
    Json cancelled = manifest.toJson();
    // Read before the loop below, which erases this key.
    const std::string originalHash = stringField(cancelled, "original_payload_hash");
    for (const char* key : {"action", "cancellation_id", "original_operation_id", "original_payload_hash"}) {
        cancelled.erase(key);
    }
    // The original must itself be a version 1 command, so a cancellation cannot be cancelled, and
    // it must already be CANCELLED in the work item fetched.
    const bool same = original.payloadVersion() == 1 && original.state() == "CANCELLED" &&
                      original.payloadHash() == originalHash && originalManifest.payloadVersion() == 1 &&
                      sameIdText(originalManifest.wasteId(), manifest.wasteId()) &&
                      WireJson::canonical(cancelled) == WireJson::canonical(originalManifest.toJson());
    if (!same) throw StateError("Waste cancellation changes original execution evidence");
}

QCoro::Task<Json> WasteCancellationSettlement::reconcile(RemoteRequiredWork work, WasteCommandManifest manifest,
                                                         WasteOperation waste,
                                                         std::optional<FullSyncTechnicalPermit> permit) const {
    const Json payload = manifest.toJson();
    // Fetched before the transaction, because the job run there is a plain function and cannot
    // await.
    const RemoteRequiredWork original = co_await calls_.commandById(stringField(payload, "original_operation_id"));
    requireSameEvidence(manifest, original);
    auto deciding = [this, work, manifest, waste, original, permit](StorageTransaction& transaction) {
        return decide(transaction, work, manifest, waste, original, permit);
    };
    const Json decision = co_await rules_.storage().serialized(std::move(deciding));
    const WasteCancellationReceiptRequest request = requestOf(decision);
    const std::string cancellationId = stringField(payload, "cancellation_id");
    const std::string terminalId = rules_.scope().terminalId();
    const std::optional<std::string> stored =
        co_await LocalDocuments::read(rules_.storage(), kReceiptKind, work.id());
    if (stored) {
        // The receipt object is built and dropped at once: what counts here is whether its
        // constructor throws for these ids and this request. A stored receipt saves a second call
        // to the service.
        WasteCancellationReceipt(syncObject(*stored), cancellationId, terminalId, request);
    } else {
        const WasteCancellationReceipt answer = co_await calls_.receipt(waste.id(), cancellationId, request);
        WasteCancellationReceipt(answer.toJson(), cancellationId, terminalId, request);
        // Kept only after the answer has passed the same construction. If the process stops before
        // this write, the next call sends the same request again.
        auto keep = [id = work.id(), text = answer.storedText()](StorageTransaction& transaction) {
            LocalDocuments(transaction.connection()).addIfMissing(kReceiptKind, id, text);
        };
        co_await rules_.storage().serialized(std::move(keep));
    }
    // "VOIDED" needs no upload, since there is no original operation. For "EXECUTED", a failure
    // here leaves decision and receipt stored, and the next call comes straight back to this step.
    if (request.outcome() == "EXECUTED") {
        co_await calls_.drain();
        const bool applied = co_await calls_.applied(stringField(decision, "original_operation_id"));
        if (!applied) throw StateError("Original committed Waste must be APPLIED before cancellation settlement");
    }
    co_return decision;
}

std::string WasteCancellationSettlement::outcome(const StorageTransaction& transaction,
                                                 const RemoteRequiredWork& original, const WasteOperation& waste,
                                                 std::optional<std::string>& originalOperationId) const {
    const std::optional<StoredLocalResult> committed = rules_.preparedIn(transaction, original);
    if (!committed) {
        // No stored result is not yet proof that the original never ran. An outbox envelope that
        // names the command, in whatever letter case, contradicts it, so the settlement stops
        // instead of choosing "VOIDED".
        for (const OperationEnvelope& envelope : transaction.outbox()) {
            if (envelope.operation().operationType() != "MAIN_COMMAND_APPLICATION") continue;
            if (!envelope.payload().is_object()) throw FormatException("Expected object payload");
            const std::string* commandId = textMember(envelope.payload(), "command_id");
            if (commandId != nullptr && lowerAscii(*commandId) == lowerAscii(original.id())) {
                throw StateError("Unknown original Waste execution cannot become VOIDED");
            }
        }
        // The Waste itself must agree as well: still PENDING and without a movement.
        if (waste.status() != "PENDING" || waste.movementId()) throw StateError("Unproven original Waste outcome");
        return "VOIDED";
    }
    // A confirmed Waste must carry the movement this Main wrote: exactly one local effect, with
    // the same movement id. A Waste in another status has no confirmation to compare and skips
    // this.
    if (waste.status() == "CONFIRMED") {
        const Json application = objectField(syncObject(committed->resultJson()), "application");
        const Json& effects = objectListField(application, "effects");
        const bool same = effects.size() == 1 && waste.movementId() &&
                          memberIsSameId(effects.front(), "movement_id", *waste.movementId());
        if (!same) throw StateError("Confirmed Waste differs from original local movement");
    }
    // Set for "EXECUTED" alone; for "VOIDED" it stays empty and the decision stores null.
    originalOperationId = committed->envelope().id();
    return "EXECUTED";
}

Json WasteCancellationSettlement::decide(const StorageTransaction& transaction, const RemoteRequiredWork& work,
                                         const WasteCommandManifest& manifest, const WasteOperation& waste,
                                         const RemoteRequiredWork& original,
                                         const std::optional<FullSyncTechnicalPermit>& permit) const {
    SqliteConnection& db = transaction.connection();
    rules_.admit(db, permit, rules_.now());
    const LocalDocuments documents(db);
    // A stored decision is returned without working out the outcome again, so it cannot switch
    // between "VOIDED" and "EXECUTED" later. It must belong to the same two command identities,
    // otherwise the call is a conflict.
    if (const std::optional<std::string> stored = documents.one(kDecisionKind, work.id())) {
        Json decision = syncObject(*stored);
        if (!memberIs(decision, "command_identity", work.identityText()) ||
            !memberIs(decision, "original_identity", original.identityText())) {
            throw RequestIntentConflict();
        }
        return decision;
    }
    std::optional<std::string> originalOperationId;
    const std::string settled = outcome(transaction, original, waste, originalOperationId);
    const Json payload = manifest.toJson();
    const WasteCancellationReceiptRequest request(work.id(), work.payloadHash(),
                                                  stringField(payload, "original_payload_hash"), settled);
    const Json decision{{"command_identity", work.identityText()},
                        {"original_identity", original.identityText()},
                        {"original_command", original.rawText()},
                        {"receipt_request", request.toJson()},
                        {"original_operation_id", textOrNull(originalOperationId)},
                        {"cancellation_id", stringField(payload, "cancellation_id")}};
    documents.add(kDecisionKind, work.id(), WireJson::javascript(decision));
    // One original takes one cancellation: a fence already held by this command is accepted, one
    // held by another command fails.
    if (const std::optional<std::string> held = documents.one(kFenceKind, original.id())) {
        if (!memberIs(syncObject(*held), "cancellation_command_id", work.id())) {
            throw StateError("Original Waste has another cancellation fence");
        }
    } else {
        const Json fence{{"cancellation_command_id", work.id()}, {"original_identity", original.identityText()}};
        documents.add(kFenceKind, original.id(), WireJson::javascript(fence));
    }
    return decision;
}

}  // namespace tovera
