/*
 * Turns a receipt payload into one committed local command. receive() freezes the request as an
 * intent and passes write() along as the body to run in the commit's transaction. write() compares
 * payload and context, asks the authority step for its plans, checks these against the payload
 * again, and then writes lots, first-time products and the result document. The plans are decided
 * on the same transaction's storage that the writes go to, so the evidence and the rows belong
 * together.
 */
#include "main_runtime/receiving/transfer_receipt_service.h"

#include <set>

#include "main_runtime/receiving/inbound_writes.h"
#include "main_runtime/receiving/receipt_intents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/main_sale_context.h"
#include "main_runtime/write/main_transaction.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

// Keeps the payload's line order, so entries at the same index in the result's three id arrays
// belong to the same line.
Json idsOf(const TransferReceiptPayload& payload, const std::string& (TransferReceiptLine::*id)() const) {
    Json ids = Json::array();
    for (const TransferReceiptLine& line : payload.lines()) ids.push_back((line.*id)());
    return ids;
}

}  // namespace

MainTransferReceiptService::MainTransferReceiptService(MainStorage& storage, IdMaker newId,
                                                       TransferAuthorityStep authority, LeaseCheck leaseCheck)
    : storage_(storage),
      newId_(std::move(newId)),
      authority_(std::move(authority)),
      leaseCheck_(std::move(leaseCheck)) {}

// receiveTransfer() looks up an earlier result under this same text, so changing its form would
// keep results stored before from being found.
std::string MainTransferReceiptService::actor(const MainSaleContext& context) const {
    return "MAIN_TRANSFER_RECEIPT/" + storage_.scope().key() + "/" + context.actor();
}

QCoro::Task<StoredLocalResult> MainTransferReceiptService::receive(MainSaleContext context,
                                                                   TransferReceiptPayload payload,
                                                                   std::string requestId) const {
    const ReceiptIntent intent{actor(context), requestId, payload.schemaVersion(), payload.storedText(),
                               receiptContextText(context)};
    // The body owns copies of payload and context, but it holds the service by pointer, so the
    // service has to outlive the awaited commit.
    auto body = [this, payload, context](const MainTransaction& transaction) {
        return write(transaction, payload, context);
    };
    StoredLocalResult result = co_await commitReceiptIntent(storage_, leaseCheck_, newId_, intent, "TRANSFER_RECEIPT",
                                                            std::move(body));
    co_return result;
}

CommitProjection MainTransferReceiptService::write(const MainTransaction& transaction,
                                                   const TransferReceiptPayload& payload,
                                                   const MainSaleContext& context) const {
    // Calling an empty std::function would throw std::bad_function_call; this gives the caller a
    // meaningful error before anything is written.
    if (!authority_) throw UnsupportedError("Transfer production authority is not configured");
    const MainStoreScope& scope = storage_.scope();
    // The payload must have been made for this very context. Confirmation time is compared in
    // microseconds rather than as text, so a difference of a single microsecond is refused.
    if (!sameIdText(context.terminalId(), scope.terminalId()) || payload.businessDate() != context.businessDate() ||
        payload.openingId() != context.openingId() ||
        payload.confirmedAt().microseconds() != context.at().microseconds()) {
        throw StateError("Owned Main transfer execution context required");
    }
    const std::vector<TransferInboundPlan> plans = authority_(transaction.storage(), payload, context);
    std::set<std::string> planned;
    for (const TransferInboundPlan& plan : plans) planned.insert(plan.line.id());
    // Equal sizes alone would let a repeated plan hide a missing one. For lines A and B, plans A
    // and A match in number, but the set holds one id, so they are refused.
    if (plans.size() != payload.lines().size() || planned.size() != plans.size()) {
        throw StateError("Exact authorized transfer plans required");
    }
    Json established = Json::array();
    std::set<std::string> establishedIds;
    for (const TransferInboundPlan& plan : plans) {
        const TransferReceiptLine& line = plan.line;
        // Matching the full stored text, not just the id, refuses a plan whose line has the right
        // id but another quantity or cost. With the distinct ids checked above, this ties each
        // plan to a line of its own.
        const bool ofPayload = std::any_of(payload.lines().begin(), payload.lines().end(), [&](const auto& sent) {
            return sent.storedText() == line.storedText();
        });
        if (!ofPayload || !memberIs(plan.batch, "id", line.batchId()) || !memberIs(plan.stock, "id", line.stockId()) ||
            !memberIs(plan.stock, "pharmacy_id", scope.pharmacyId()) ||
            !memberIs(plan.stock, "branch_id", scope.branchId()) ||
            !memberIs(plan.stock, "manufacturing_batch_id", line.batchId())) {
            throw StateError("Authorized transfer metadata differs");
        }
        const Json lineJson = line.toJson();
        const InboundLine inbound{lineJson, line.batchId(), line.stockId(), line.lotId(),
                                  line.destinationInId(), line.precision(), line.quantity(), line.cost(),
                                  line.lotReceivedAt()};
        writeInboundLine(transaction, inbound, plan.batch, plan.stock);
        // Two lots of one new product may both carry its item. The first insert succeeds and
        // establishes the product; the second returns false and is skipped, so the product is
        // established and listed once.
        if (plan.item && establishedIds.insert(plan.item->productId()).second) {
            const Json item = establishmentRecord(scope, payload.id(), payload.businessDate(), "TRANSFER_RECEIPT",
                                                  payload.confirmedAt().text(), *plan.item);
            transaction.establishTransferItem(item, plan.item->productId(), payload.id());
            established.push_back(plan.item->productId());
        }
    }
    Json result{{"receipt_id", payload.id()},
                {"stock_transfer_id", payload.transferId()},
                {"receipt_number", payload.number()},
                {"operation_id", transaction.operationId()},
                {"schema_version", payload.schemaVersion()},
                {"lot_ids", idsOf(payload, &TransferReceiptLine::lotId)},
                {"source_out_movement_ids", idsOf(payload, &TransferReceiptLine::sourceOutId)},
                {"destination_in_movement_ids", idsOf(payload, &TransferReceiptLine::destinationInId)}};
    // When no product was new, established is passed as an empty array, not null.
    return CommitProjection{payload.toJson(),
                            keepReceiptResult(transaction, "MAIN_LOCAL_TRANSFER_RECEIPT", payload.id(),
                                              std::move(result), std::move(established), payload.storedText(),
                                              payload.confirmedAt().text())};
}

}  // namespace tovera
