/*
 * Takes a purchase receipt from request to committed local result. receive builds a ReceiptIntent
 * and gives commitReceiptIntent a body that calls write. write runs the time check and
 * MainReceiptAuthority before its first row, so a throw from either leaves nothing written by it;
 * then it writes the lines, the establishment records and last the receipt document.
 */
#include "main_runtime/receiving/purchase_receipt_service.h"

#include <set>

#include "main_runtime/receiving/inbound_writes.h"
#include "main_runtime/receiving/receipt_authority.h"
#include "main_runtime/receiving/receipt_intents.h"
#include "main_runtime/receiving/receipt_times.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/main_sale_context.h"
#include "main_runtime/write/main_transaction.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

// receiptUuid reads a named member of an object, so a bare id is wrapped in one to go through the
// same function.
std::string lowerUuid(const std::string& id) { return receiptUuid(Json{{"id", id}}, "id"); }

}  // namespace

ReceiptTimeCheck receiptTimeCheck(const MainExecutionAuthority& authority, const MainBusinessDay& days) {
    // Both arguments are captured by reference, so the authority and the business day must outlive
    // the returned function.
    return [&authority, &days](const StorageTransaction& transaction, const MainSaleContext& context,
                               const PurchaseReceiptPayload& payload) {
        authority.verifyContext(transaction.connection(), context);
        requireRecordedOpening(transaction.connection(), days, context, receiptInstants(payload),
                               "Receipt source time differs from recorded opening");
    };
}

MainPurchaseReceiptService::MainPurchaseReceiptService(MainStorage& storage, IdMaker newId,
                                                       ReceiptTimeCheck timeCheck, LeaseCheck leaseCheck)
    : storage_(storage),
      newId_(std::move(newId)),
      timeCheck_(std::move(timeCheck)),
      leaseCheck_(std::move(leaseCheck)) {}

// The scope key is part of the text, so the same context actor under a different scope key counts
// as a different actor.
std::string MainPurchaseReceiptService::actor(const MainSaleContext& context) const {
    return "MAIN_RECEIPT/" + storage_.scope().key() + "/" + context.actor();
}

Json MainPurchaseReceiptService::identityContext(const MainSaleContext& context) {
    return receiptIdentityContext(context);
}

QCoro::Task<StoredLocalResult> MainPurchaseReceiptService::receive(MainSaleContext context,
                                                                   PurchaseReceiptPayload payload,
                                                                   std::string requestId) const {
    lowerUuid(requestId);
    const ReceiptIntent intent{actor(context), requestId, payload.schemaVersion(), payload.storedText(),
                               receiptContextText(context)};
    // Payload and context are captured by value, so the body has its own copies whenever it runs;
    // the service itself is captured by pointer and must stay alive until the task ends.
    auto body = [this, payload, context](const MainTransaction& transaction) {
        return write(transaction, payload, context);
    };
    const auto newId = [&made = newId_] { return lowerUuid(made()); };
    StoredLocalResult result =
        co_await commitReceiptIntent(storage_, leaseCheck_, newId, intent, "PURCHASE_RECEIPT", std::move(body));
    co_return result;
}

CommitProjection MainPurchaseReceiptService::write(const MainTransaction& transaction,
                                                   const PurchaseReceiptPayload& payload,
                                                   const MainSaleContext& context) const {
    timeCheck_(transaction.storage(), context, payload);
    const std::vector<ReceiptLinePlan> plans =
        MainReceiptAuthority(storage_).verify(transaction.storage(), payload, context);
    const MainStoreScope& scope = storage_.scope();
    Json lotIds = Json::array();
    Json movementIds = Json::array();
    Json established = Json::array();
    std::set<std::string> establishedIds;
    for (const ReceiptLinePlan& plan : plans) {
        const PurchaseReceiptLine& line = plan.line;
        // InboundLine holds references, so it is built and used within one pass of the loop while
        // the plan it points into is alive.
        const InboundLine inbound{plan.json, line.batchId(), line.stockId(), line.lotId(), line.movementId(),
                                  line.precision(), line.baseQuantity(), line.cost(), line.lotReceivedAt()};
        writeInboundLine(transaction, inbound, plan.batch, plan.stock);
        lotIds.push_back(line.lotId());
        movementIds.push_back(line.movementId());
        // The third companion id is its movement, so a line with a companion lists two movements,
        // the inbound one first and then the quarantine.
        if (!line.companionIds().empty()) movementIds.push_back(line.companionIds()[2]);
        // Several lines can carry the same first item, and insert reports true only for the first
        // of them. Lines of products A, A and B write two establishment records and list A and B
        // once each.
        if (plan.item && establishedIds.insert(plan.item->productId()).second) {
            const Json item = establishmentRecord(scope, payload.id(), payload.businessDate(), "PURCHASE_RECEIPT",
                                                  payload.confirmedAt().text(), *plan.item);
            transaction.establishPurchaseItem(item, plan.item->productId(), payload.id());
            established.push_back(plan.item->productId());
        }
    }
    Json result{{"receipt_id", payload.id()},
                {"receipt_number", payload.number()},
                {"operation_id", transaction.operationId()},
                {"schema_version", payload.schemaVersion()},
                {"business_date", payload.businessDate()},
                {"business_day_opening_id", payload.openingId()},
                {"lot_ids", lotIds},
                {"movement_ids", movementIds}};
    // Building this value also stores the receipt document, as keepReceiptResult writes it before
    // giving back the completed result; it therefore follows the rows of every line.
    return CommitProjection{payload.toJson(),
                            keepReceiptResult(transaction, "MAIN_LOCAL_RECEIPT", payload.id(), std::move(result),
                                              std::move(established), payload.storedText(),
                                              payload.confirmedAt().text())};
}

}  // namespace tovera
