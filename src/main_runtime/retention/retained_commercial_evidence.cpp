/*
 * Answers what a return needs to know about a sale, whether or not the sale's document is still
 * stored. A stored sale is returned as it is. A pruned one is rebuilt from its proof, which names
 * two stored commands: one whose result holds the commercial part, and the closure whose result
 * holds the receipt and captured total. The rebuilt object counts only if its hash equals the one
 * the sweep wrote into the proof.
 */
#include "main_runtime/data/local_documents.h"
#include "main_runtime/retention/commercial_retention.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/stored_local_result.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

Json RetainedCommercialEvidence::saleEssentials(const std::string& orderId, const Json& status, const Json& version,
                                                const Json& approvalActor, const Json& approvalRequestId,
                                                const Json& commercial, const Json& receipt,
                                                const Json& capturedTotal) {
    // The sweep hashes this same object when it prunes a sale, so adding, dropping or renaming a
    // member here makes the proofs already stored fail the hash check in orderForReturn.
    return Json{{"order_id", orderId},
                {"status", status},
                {"version", version},
                {"approval_actor", approvalActor},
                {"approval_request_id", approvalRequestId},
                {"commercial", commercial},
                {"receipt", receipt},
                {"captured_total", capturedTotal}};
}

std::optional<Json> RetainedCommercialEvidence::orderForReturn(const StorageTransaction& transaction,
                                                               const std::string& orderId) {
    const LocalDocuments documents(transaction.connection());
    if (const auto sale = documents.one("MAIN_LOCAL_ORDER", orderId)) return syncObject(*sale);
    const auto proofText = documents.one("LOCAL_PRUNED_COMMERCIAL", "MAIN_LOCAL_ORDER/" + orderId);
    if (!proofText) return std::nullopt;
    const Json proof = syncObject(*proofText);
    const Json* recovery = findMember(proof, "order_recovery");
    // A sale pruned as DECLINED has a proof without a recovery, so it is answered like an order
    // that was never stored.
    if (recovery == nullptr || !recovery->is_object()) return std::nullopt;

    const auto commercial = transaction.recover(stringField(*recovery, "commercial_actor"),
                                                stringField(*recovery, "commercial_request"));
    const auto closing =
        transaction.recover(stringField(*recovery, "closure_actor"), stringField(*recovery, "closure_request"));
    // From here on a recovery exists, so a missing command is an error and not an empty answer.
    if (!commercial || !closing || closing->envelope().operation().operationType() != "ORDER_CLOSURE") {
        throw StateError("Pruned original sale evidence is incomplete");
    }
    const Json commercialResult = syncObject(commercial->resultJson());
    const Json closingResult = syncObject(closing->resultJson());
    // A pruned sale comes back with these eight members alone, while a stored one has its whole
    // document.
    Json sale =
        saleEssentials(orderId, memberOrNull(*recovery, "status"), memberOrNull(*recovery, "version"),
                       memberOrNull(*recovery, "approval_actor"), memberOrNull(*recovery, "approval_request_id"),
                       memberOrNull(commercialResult, "commercial"), memberOrNull(closingResult, "receipt"),
                       memberOrNull(closingResult, "captured_total"));
    if (!memberIs(commercialResult, "order_id", orderId) || !memberIs(closingResult, "order_id", orderId) ||
        !memberIs(proof, "recovery_hash", WireJson::canonicalHash(sale))) {
        throw StateError("Pruned original sale links differ");
    }
    return sale;
}

// The id is taken by value and copied into the job, so neither depends on the caller's string once
// the coroutine suspends.
QCoro::Task<std::optional<Json>> RetainedCommercialEvidence::orderForReturn(MainStorage& storage, std::string orderId) {
    auto job = [orderId](StorageTransaction& transaction) { return orderForReturn(transaction, orderId); };
    co_return co_await storage.read(std::move(job));
}

}  // namespace tovera
