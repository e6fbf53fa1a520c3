#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main_runtime/transfers/transfer_receiving_records.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "transport/main_commerce_answers.h"

namespace tovera {

class MainRuntime;
class MainSaleContext;

// The transfers on their way here, and whether the cloud service answered for
// them: without it the list holds only what this Main already knew.
struct IncomingTransfers {
    std::vector<IncomingTransfer> transfers;
    bool serviceReached = true;
};

// The transfer receiving controller's way into the Main: the transfers on
// their way here, one transfer described line by line with what blocks it,
// the TRANSFER_RECEIPT command of schema "3" made from a draft, carrying it
// out and asking whether it committed, the local receipts with their upload
// state and the screen's durable state. Keeps no state of its own.
// The controller's operations are virtual so tests can fail one of them.
class MainTransferReceivingBackend {
public:
    explicit MainTransferReceivingBackend(MainRuntime& runtime, IdMaker newId = tovera::newId);
    virtual ~MainTransferReceivingBackend() = default;

    // The cloud list merged with the locally known one; the local list alone
    // when the cloud service cannot be read. Newest number first.
    virtual QCoro::Task<IncomingTransfers> incoming();
    virtual QCoro::Task<TransferReceivingView> inspect(std::string transferId);
    virtual QCoro::Task<TransferReceiptAction> prepare(std::string actionId, TransferReceivingView view,
                                                       TransferReceivingDraft draft);
    // The stored result JSON text of the committed receipt.
    virtual QCoro::Task<std::string> receive(TransferReceiptAction action);
    // Newest first, each with its "sync_state".
    virtual QCoro::Task<std::vector<Json>> receipts();
    virtual QCoro::Task<bool> committed(TransferReceiptAction action);
    virtual QCoro::Task<std::optional<Json>> readUi();
    virtual QCoro::Task<void> saveUi(Json state);

    // The execution context kept in the action.
    static MainSaleContext context(const TransferReceiptAction& action);
    std::string key() const;

private:
    QCoro::Task<std::vector<IncomingTransfer>> knownIncoming();
    QCoro::Task<std::set<std::string>> finishedHere(std::vector<std::string> ids);

    MainRuntime& runtime_;
    IdMaker newId_;
};

}  // namespace tovera
