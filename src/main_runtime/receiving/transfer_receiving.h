#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <string>

#include "main_runtime/receiving/transfer_receipt_authority.h"
#include "main_runtime/storage/stored_local_result.h"
#include "protocol/core/new_id.h"

namespace tovera {

class MainBusinessDay;
class MainExecutionAuthority;
class MainSaleContext;

// The transfer-receiving screen's entry: reads a dispatched transfer afresh
// and commits a receipt of it, wholly or in part.
class MainTransferReceiving {
public:
    using TransferFetch = std::function<QCoro::Task<StockTransferDetail>(std::string transferId)>;
    struct Services {
        MainStorage& storage;
        IdMaker newId;
        const MainExecutionAuthority& authority;
        const MainBusinessDay& days;
        TransferFetch fetch;
    };

    explicit MainTransferReceiving(Services services) : services_(std::move(services)) {}

    // The applied receipts are read before the detail: one the service applies
    // in between is then counted twice, which can only refuse a receipt.
    QCoro::Task<TransferReadEvidence> readTransferEvidence(std::string transferId) const;
    QCoro::Task<StoredLocalResult> receiveTransfer(MainSaleContext context, TransferReceiptPayload payload,
                                                   std::string requestId) const;

private:
    Services services_;
};

// Stores the batch objects the detail's allocations carry as "TRANSFER_BATCH"
// documents, so the sale catalogue knows batches only the source held; opens
// no transaction when there are none.
QCoro::Task<void> keepTransferBatches(MainStorage& storage, StockTransferDetail detail);

}  // namespace tovera
