#pragma once

#include <string>
#include <vector>

#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

// Purchase and transfer receipts of the seeded catalogue's two products, as
// the receiving screens prepare them; every instant is 2025-03-01T10:00:00Z.
namespace tovera::test::receipt_samples {

// One received purchase line: 2 boxes (40 tablets) of the central product into its stock by default.
struct PurchaseLine {
    std::string kind = "CENTRAL";
    std::string product = kCentralProduct;
    std::string batch = kCentralBatch;
    Json batchNumber = "LOT-1";
    std::string stock = kCentralStock;
    std::string unit = kBox;
    std::string quantity = "2";
    std::string base = "40";
    std::string factor = "20";
};
// One jar of the own product into its stock.
PurchaseLine ownJar();

// Line n at 2.5 a base unit, DAY expiry 2031-05-31, of schema "4".
Json purchaseLine(unsigned n, const PurchaseLine& line);
Json recallCompanion(unsigned n, const std::string& originRecall, const std::string& quantity);
// Receipt n ("INV-<n>") of these lines from the supplier, without a purchase order.
Json purchasePayload(unsigned n, const std::vector<Json>& lines, const std::string& supplierId,
                     const std::string& openingId);
// The manifest item that first establishes the own product from these purchase lines, 12.5 a jar.
Json ownManifest(const std::vector<Json>& lines, const std::string& total);

inline const std::string kTransfer = countedId(0x81, 1);
inline const std::string kCentralTransferLine = countedId(0x82, 1);
inline const std::string kOwnTransferLine = countedId(0x82, 2);
inline const std::string kCentralAllocation = countedId(0x83, 1);
inline const std::string kOwnAllocation = countedId(0x83, 2);

// An allocation of source lot `lot` at 1.5 a unit, nothing received yet.
Json transferAllocation(const std::string& id, const std::string& line, const std::string& batch, unsigned lot,
                        const std::string& quantity);
// The transfer dispatched to the scope's branch from another: 10 tablets of
// the central product and 3 jars of the own product, at row_version "5".
Json dispatchedTransfer(const MainStoreScope& scope);
// Receipt line n against one of the detail's allocations, into the seeded stock of its batch.
Json transferLine(unsigned n, const Json& detail, const std::string& allocationId, const std::string& quantity);
// Receipt n ("TR-<n>") of these lines.
Json transferPayload(unsigned n, const std::vector<Json>& lines, const std::string& openingId);

}  // namespace tovera::test::receipt_samples
