#pragma once

#include <optional>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/receiving/initialization_manifest.h"
#include "protocol/receiving/purchase_receipt.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class MainSaleContext;
class MainStorage;
class StorageTransaction;

// What one purchase receipt line stands on: its batch row and its stock row
// (existing or new) and, for a product first stocked here, its manifest item.
struct ReceiptLinePlan {
    PurchaseReceiptLine line;
    // The line's object, decoded once for the check and the write.
    Json json;
    Json batch;
    Json stock;
    std::optional<InitializationItem> item;
};

// Decides whether a supplier invoice may be received into this Main's branch
// and plans each line's rows, against the sale catalogue, the Main's earlier
// receipts and the purchase order's cap. Writes nothing.
class MainReceiptAuthority {
public:
    explicit MainReceiptAuthority(MainStorage& storage);

    // Inside the caller's write transaction; throws the first failed rule.
    std::vector<ReceiptLinePlan> verify(const StorageTransaction& transaction, const PurchaseReceiptPayload& payload,
                                        const MainSaleContext& context) const;

private:
    MainStorage& storage_;
    MainStoreScope scope_;
};

}  // namespace tovera
