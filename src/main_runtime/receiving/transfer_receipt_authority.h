#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/receiving/initialization_manifest.h"
#include "protocol/receiving/transfer_receipt.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/transfers/stock_transfer.h"

namespace tovera {

class MainSaleContext;
class MainStorage;
class SaleCatalogueSnapshot;
class SqliteConnection;
class StorageTransaction;

// The transfer as the cloud service described it a moment ago, with this
// Main's earlier receipts of it that the service has already applied.
struct TransferReadEvidence {
    StockTransferDetail detail;
    std::set<std::string> appliedOperations;
};

// What one receipt line stands on: its batch row, its destination stock row
// (existing or new) and, for a product first stocked here, its manifest item.
struct TransferInboundPlan {
    TransferReceiptLine line;
    Json batch;
    Json stock;
    std::optional<InitializationItem> item;
};

// One of this Main's receipt documents of a transfer with the outbox entry it names by its operation_id.
struct TransferReceiptUpload {
    std::string text;
    std::string operation;
    std::string sequence;
};

// The transfer's receipt documents, each with its upload as SQLite reads the member naming it; a document
// naming none of the outbox is left out. SQLite parses only a document the receipt checks have not kept as
// it stands.
std::vector<TransferReceiptUpload> transferReceiptUploads(SqliteConnection& db, const std::string& transferId);

// Decides on the Main's own evidence whether a receipt of a dispatched
// transfer is admissible: against the detail, the earlier local receipts, the
// sale catalogue and the execution context. Writes nothing.
class MainTransferReceiptAuthority {
public:
    explicit MainTransferReceiptAuthority(MainStorage& storage);

    // Inside the caller's write transaction; throws the first failed check.
    std::vector<TransferInboundPlan> verify(const StorageTransaction& transaction,
                                            const TransferReceiptPayload& payload, const MainSaleContext& context,
                                            const TransferReadEvidence& evidence) const;

private:
    MainStorage& storage_;
    MainStoreScope scope_;
};

}  // namespace tovera
