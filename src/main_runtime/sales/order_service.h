#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sales/commercial_order.h"
#include "main_runtime/sales/fefo.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/sales/payment_capture.h"
#include "main_runtime/sales/payment_execution.h"
#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/write/branch_writer.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "protocol/sales/call_center_order.h"

namespace tovera {

class MainStorage;
class StorageTransaction;

// A call-centre shortage rejection was asked for while the stock now covers
// every line; the request goes back for a later pass.
class CallCenterStockNowAvailable final : public ToveraFailure {
public:
    CallCenterStockNowAvailable() : ToveraFailure("CallCenterStockNowAvailable") {}
    const char* typeName() const noexcept override { return "CallCenterStockNowAvailable"; }
};

// A call-centre shortage rejection waits until every earlier upload is applied.
class UnsettledCallCenterPredecessor final : public ToveraFailure {
public:
    UnsettledCallCenterPredecessor() : ToveraFailure("UnsettledCallCenterPredecessor") {}
    const char* typeName() const noexcept override { return "UnsettledCallCenterPredecessor"; }
};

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

    // Call-centre requests, decided at most once each on this Main. The
    // attempt id, when given, is the request id of the decision command.
    QCoro::Task<StoredLocalResult> approveRequested(std::optional<std::string> attemptId, CommercialOrder order,
                                                    MainSaleContext context, CallCenterOrderView view);
    // Only when the stock view is settled and a fresh allocation really fails.
    QCoro::Task<StoredLocalResult> rejectRequestedShortage(std::optional<std::string> attemptId,
                                                           CommercialOrder order, MainSaleContext context,
                                                           CallCenterOrderView view);
    QCoro::Task<std::optional<StoredLocalResult>> recoverRequestedApproval(std::optional<std::string> attemptId,
                                                                           CommercialOrder order,
                                                                           MainSaleContext context,
                                                                           CallCenterOrderView view);
    // The recorded approval or rejection of the request.
    QCoro::Task<std::optional<StoredLocalResult>> recoverRequestedDecision(std::optional<std::string> attemptId,
                                                                           CommercialOrder order,
                                                                           MainSaleContext context,
                                                                           CallCenterOrderView view);
    // Refuses a request whose order exists or was attempted, before it is priced again.
    void requireUndecidedRequestInTransaction(const StorageTransaction& transaction,
                                              const CallCenterOrderView& view) const;

private:
    // Allocations one approval may make.
    static constexpr std::size_t kAllocationLimit = 10000;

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
                                          const std::string& orderId, const std::string& requestId,
                                          const std::optional<std::string>& callCenterRequestId = std::nullopt) const;
    // The stock's lots with their physical quantity as this transaction sees
    // it, or as `physical` says for the lots it names.
    std::vector<FefoLot> workingLots(const StorageTransaction& transaction, const SaleLotRows& rows,
                                     const std::string& stockId,
                                     const std::map<std::string, Quantity>& physical = {}) const;
    QCoro::Task<StoredLocalResult> recordApprovedRecovery(CommercialOrder order, MainSaleContext context,
                                                          std::string expectedVersion, MainCommitIntent intent,
                                                          std::string approvalActor,
                                                          std::string approvalRequestId);

    // The one routine of capture and closeOrder, told apart by the request's closing flag.
    QCoro::Task<StoredLocalResult> paymentEvent(PaymentEventRequest request, std::string requestId);
    // Read before a closing's command, outside the writer queue.
    QCoro::Task<ClosureLoyaltyInputs> closureLoyaltyInputs(std::string orderId);

    std::string rejectionActorKey(const MainSaleContext& context) const;
    // Only the Main itself decides a complete, pending request of today whose
    // intent the priced order reproduces.
    void requireRequested(const CallCenterOrderView& view, const CommercialOrder& order,
                          const MainSaleContext& context) const;
    // Whether the request's order exists or a command was attempted for it or the request.
    bool hasOrderEvent(const StorageTransaction& transaction, const CallCenterOrderView& view) const;
    // Whether a fresh allocation of every line, carrying each line's take into the next, falls short.
    bool stockFallsShort(const StorageTransaction& transaction, const CommercialOrder& order,
                         const MainSaleContext& context) const;

    MainStorage& storage_;
    IdMaker newId_;
    MainSaleLots saleLots_;
    SaleVerifier verifySale_;
    LeaseCheck verifyLease_;
    PaymentEventPorts payments_{};
};

}  // namespace tovera
