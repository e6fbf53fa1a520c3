#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <string>

#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/write/branch_writer.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "protocol/receiving/purchase_receipt.h"

namespace tovera {

class MainBusinessDay;
class MainExecutionAuthority;
class MainSaleContext;
class MainTransaction;

// Checks, inside the receipt's write, that its context is the Main's own and
// that every instant of the receipt lies in the context's recorded day.
using ReceiptTimeCheck =
    std::function<void(const StorageTransaction&, const MainSaleContext&, const PurchaseReceiptPayload&)>;

// The runtime's check: the execution context, then each instant's recorded
// day ("Receipt source time differs from recorded opening").
ReceiptTimeCheck receiptTimeCheck(const MainExecutionAuthority& authority, const MainBusinessDay& days);

// Records one supplier invoice received on the Main as the local command
// "PURCHASE_RECEIPT": freezes its intent, then writes the provisional batch,
// stock and lot rows, the stock effects, the recall quarantine, the first
// items and the receipt document in one transaction of the write path.
class MainPurchaseReceiptService {
public:
    MainPurchaseReceiptService(MainStorage& storage, IdMaker newId, ReceiptTimeCheck timeCheck,
                               LeaseCheck leaseCheck = {});

    std::string actor(const MainSaleContext& context) const;
    static Json identityContext(const MainSaleContext& context);
    QCoro::Task<StoredLocalResult> receive(MainSaleContext context, PurchaseReceiptPayload payload,
                                           std::string requestId) const;

private:
    CommitProjection write(const MainTransaction& transaction, const PurchaseReceiptPayload& payload,
                           const MainSaleContext& context) const;

    MainStorage& storage_;
    IdMaker newId_;
    ReceiptTimeCheck timeCheck_;
    LeaseCheck leaseCheck_;
};

}  // namespace tovera
