/*
 * Takes a receipt request from the lookup of an earlier result to the commit. Without a stored
 * result, receiveTransfer() verifies the context, gathers evidence from the local store and the
 * cloud, and leaves it where the authority step can reach it. The step runs later, inside the
 * service's write transaction, so the network read is finished before that transaction needs it.
 */
#include "main_runtime/receiving/transfer_receiving.h"

#include <memory>
#include <optional>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/receiving/receipt_times.h"
#include "main_runtime/receiving/transfer_receipt_service.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/business_day.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

QCoro::Task<TransferReadEvidence> MainTransferReceiving::readTransferEvidence(std::string transferId) const {
    requireUuidId(transferId);
    auto applied = [transferId](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // The statement is prepared once and reused; SQLite requires the reset before a new value
        // can be bound after a step.
        auto receipt = db.prepare("SELECT 1 FROM local_cloud_receipts WHERE operation_id=? AND status='APPLIED'");
        std::set<std::string> ids;
        for (TransferReceiptUpload& upload : transferReceiptUploads(db, transferId)) {
            receipt.reset();
            receipt.bindText(1, upload.operation);
            if (receipt.step()) ids.insert(std::move(upload.operation));
        }
        return ids;
    };
    // The applied set is read before the fetch. A receipt applied in between is then missing from
    // the set, rather than being credited to a detail that may predate it.
    std::set<std::string> appliedOperations = co_await services_.storage.serialized(std::move(applied));
    StockTransferDetail detail = co_await services_.fetch(transferId);
    co_await keepTransferBatches(services_.storage, detail);
    co_return TransferReadEvidence{std::move(detail), std::move(appliedOperations)};
}

QCoro::Task<StoredLocalResult> MainTransferReceiving::receiveTransfer(MainSaleContext context,
                                                                      TransferReceiptPayload payload,
                                                                      std::string requestId) const {
    MainStorage& storage = services_.storage;
    // Shared by this coroutine and the step, because the step is moved into the service before the
    // evidence exists.
    auto evidence = std::make_shared<std::optional<TransferReadEvidence>>();
    const MainExecutionAuthority& authority = services_.authority;
    const MainBusinessDay& days = services_.days;
    TransferAuthorityStep step = [&storage, &authority, &days, evidence](const StorageTransaction& transaction,
                                                                         const TransferReceiptPayload& received,
                                                                         const MainSaleContext& taken) {
        SqliteConnection& db = transaction.connection();
        // Verified again although the context was checked before the fetch: local state may have
        // changed while the network call was pending.
        authority.verifyContext(db, taken);
        requireRecordedOpening(db, days, taken, receiptInstants(received),
                               "Transfer receipt time differs from recorded opening");
        // The evidence stays empty when an earlier result was found, so a step that runs in that
        // case stops here.
        if (!*evidence) throw StateError("Fresh transfer detail required");
        return MainTransferReceiptAuthority(storage).verify(transaction, received, taken, **evidence);
    };
    const MainTransferReceiptService service(storage, services_.newId, std::move(step), authority.leaseVerifier());
    std::optional<StoredLocalResult> stored = co_await storage.recover(service.actor(context), requestId);
    // A repeated request with a stored result needs no cloud read, but it still goes through
    // receive().
    if (!stored) {
        // Checking first lets an invalid context fail before the cloud is asked.
        auto verify = [&authority, context](StorageTransaction& transaction) {
            authority.verifyContext(transaction.connection(), context);
        };
        co_await storage.serialized(std::move(verify));
        *evidence = co_await readTransferEvidence(payload.transferId());
    }
    co_return co_await service.receive(std::move(context), std::move(payload), std::move(requestId));
}

QCoro::Task<void> keepTransferBatches(MainStorage& storage, StockTransferDetail detail) {
    std::vector<Json> batches;
    for (const Json& allocation : detail.allocations()) {
        const Json* batch = findMember(allocation, "batch");
        // Allocations without a batch object or a text id are skipped, not treated as errors. This
        // filter is also what lets the id be read as a string below without a type check.
        if (batch != nullptr && batch->is_object() && textMember(*batch, "id") != nullptr) batches.push_back(*batch);
    }
    if (batches.empty()) co_return;
    auto keep = [batches](StorageTransaction& transaction) {
        const LocalDocuments documents(transaction.connection());
        for (const Json& batch : batches) {
            documents.put("TRANSFER_BATCH", batch.at("id").get<std::string>(), WireJson::javascript(batch));
        }
    };
    co_await storage.serialized(std::move(keep));
}

}  // namespace tovera
