#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <string>
#include <vector>

#include "main_runtime/receiving/transfer_receipt_authority.h"
#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/write/branch_writer.h"
#include "protocol/core/new_id.h"

namespace tovera {

class MainTransaction;

// The deciding step a receipt's write runs inside its own transaction.
using TransferAuthorityStep = std::function<std::vector<TransferInboundPlan>(
    const StorageTransaction&, const TransferReceiptPayload&, const MainSaleContext&)>;

// Records one receipt of an incoming transfer as the local command
// "TRANSFER_RECEIPT": freezes its intent, then writes the provisional batch,
// stock and lot rows, the stock effects, the recall quarantine, the first
// items and the receipt document in one transaction of the write path.
class MainTransferReceiptService {
public:
    // Without an authority step it answers `actor` only.
    MainTransferReceiptService(MainStorage& storage, IdMaker newId, TransferAuthorityStep authority = {},
                               LeaseCheck leaseCheck = {});

    std::string actor(const MainSaleContext& context) const;
    QCoro::Task<StoredLocalResult> receive(MainSaleContext context, TransferReceiptPayload payload,
                                           std::string requestId) const;

private:
    CommitProjection write(const MainTransaction& transaction, const TransferReceiptPayload& payload,
                           const MainSaleContext& context) const;

    MainStorage& storage_;
    IdMaker newId_;
    TransferAuthorityStep authority_;
    LeaseCheck leaseCheck_;
};

}  // namespace tovera
