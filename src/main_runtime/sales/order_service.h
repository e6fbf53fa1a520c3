#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/branch_writer.h"
#include "main_runtime/main_sale_context.h"
#include "main_runtime/sales/commercial_order.h"
#include "main_runtime/sales/fefo.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/sales/payment_capture.h"
#include "main_runtime/sales/payment_execution.h"
#include "main_runtime/storage/stored_local_result.h"
#include "protocol/core/json.h"

namespace tovera {

class MainStorage;
class StorageTransaction;

// The admission of a sale command inside its write transaction; throws to refuse.
using SaleVerifier =
    std::function<void(const StorageTransaction&, const MainSaleContext&, const CommercialOrder&)>;

struct ClosureLoyaltyInputs;
struct PaymentEventRequest;

// The life of a counter order from open to closure: each step is one local
// command through the branch writer, recorded under the order actor key, with
// its operation id fixed in a queue job of its own before the commit.
class MainOrderService {
public:
    using IdMaker = std::function<std::string()>;

    MainOrderService(MainStorage& storage, IdMaker newId, SaleVerifier verifySale, LeaseCheck verifyLease);
    MainOrderService(MainStorage& storage, IdMaker newId, SaleVerifier verifySale, LeaseCheck verifyLease,
                     PaymentEventPorts payments);

    QCoro::Task<StoredLocalResult> open(CommercialOrder order, MainSaleContext context, std::string requestId);
    // Replaces the commercial content of an OPEN order.
    QCoro::Task<StoredLocalResult> edit(CommercialOrder order, MainSaleContext context, std::string expectedVersion,
                                        std::string requestId);
    // Declines an OPEN order with its stored commercial content.
    QCoro::Task<StoredLocalResult> decline(MainSaleContext context, std::string expectedVersion, std::string orderId,
                                           std::string requestId);
    // Allocates the order's lines first-expiry-first-out and approves it; a
    // request made after another approval of the same version is bound to it.
    QCoro::Task<StoredLocalResult> approve(MainSaleContext context, std::string expectedVersion, std::string orderId,
                                           std::string requestId);
    // Records one to a hundred new captures of an approved order.
    QCoro::Task<StoredLocalResult> capture(MainSaleContext context, std::string expectedVersion, std::string orderId,
                                           std::optional<std::string> paymentPolicyChangeId,
                                           std::string paymentPolicyVersion, std::vector<PaymentCapture> captures,
                                           std::string requestId);
    // Closes a paid order with its loyalty block and receipt.
    QCoro::Task<StoredLocalResult> closeOrder(MainSaleContext context, std::string expectedVersion,
                                              std::string orderId, std::optional<std::string> paymentPolicyChangeId,
                                              std::string paymentPolicyVersion, std::string requestId);

private:
    std::string actorKey(const MainSaleContext& context) const;
    // Fixes the request's operation id, in a write job before the commit's.
    QCoro::Task<std::string> prepare(std::string actor, std::string requestId, std::string operationType,
                                     Json identity);
    // The stored result of the request, checked against the context.
    QCoro::Task<std::optional<StoredLocalResult>> replay(std::string actor, std::string requestId,
                                                         MainSaleContext context);
    void admit(const StorageTransaction& transaction, const MainSaleContext& context,
               const CommercialOrder& order) const;
    QCoro::Task<StoredLocalResult> changeState(CommercialOrder order, MainSaleContext context,
                                               std::string expectedVersion, std::string requestId,
                                               std::string status);
    CommitProjection approveInTransaction(const MainTransaction& transaction, const std::string& actor,
                                          const CommercialOrder& order, const MainSaleContext& context,
                                          const Json& document, const std::string& expectedVersion,
                                          const std::string& orderId, const std::string& requestId) const;
    // The stock's lots with their physical quantity as this transaction sees it.
    std::vector<FefoLot> workingLots(const StorageTransaction& transaction, const SaleLotRows& rows,
                                     const std::string& stockId) const;
    QCoro::Task<StoredLocalResult> recordApprovedRecovery(CommercialOrder order, MainSaleContext context,
                                                          std::string expectedVersion, MainCommitIntent intent,
                                                          std::string approvalActor,
                                                          std::string approvalRequestId);

    // The one routine of capture and closeOrder, told apart by the request's closing flag.
    QCoro::Task<StoredLocalResult> paymentEvent(PaymentEventRequest request, std::string requestId);
    // Read before a closing's command, outside the writer queue.
    QCoro::Task<ClosureLoyaltyInputs> closureLoyaltyInputs(std::string orderId);

    MainStorage& storage_;
    IdMaker newId_;
    MainSaleLots saleLots_;
    SaleVerifier verifySale_;
    LeaseCheck verifyLease_;
    PaymentEventPorts payments_{};
};

}  // namespace tovera
