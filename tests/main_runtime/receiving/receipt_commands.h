#pragma once

#include <string>

#include "main_runtime/receiving/purchase_receipt_service.h"
#include "main_runtime/receiving/receipt_samples.h"
#include "main_runtime/receiving/transfer_receipt_authority.h"
#include "main_runtime/receiving/transfer_receipt_service.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/receiving/purchase_receipt.h"
#include "protocol/receiving/transfer_receipt.h"
#include "support/seeded_main_database.h"

// Numbered purchase and transfer receipts on a seeded Main, as a crash test's
// child commits them and its parent retries them: receipt n has its own
// request, lot and movement identities.
namespace tovera::test::receipt_commands {

inline const std::string kSupplier = countedId(0x61, 1);
inline const std::string kOpening = countedId(0x4, 1);
inline const MainSaleContext kReceiving("MAIN_DEVICE/" + countedId(0x1, 1) + "/" + countedId(0x2, 1),
                                        sample::kTerminalId, "2025-03-01", kOpening, "2025-03-01",
                                        ProtocolInstant::parse("2025-03-01T10:00:00Z"));

// The seed with what receiving needs: a numbered central batch and an active supplier.
inline SeededMainDatabase receivingSeed() {
    SeededMainDatabase seed;
    seed.change([](SaleCatalogueRecords& records) {
        records.record("catalog.manufacturing_batches", kCentralBatch)["batch_number"] = "LOT-1";
    });
    seed.with("inventory.suppliers", {{"id", kSupplier}, {"pharmacy_id", sample::kPharmacyId}, {"status", "ACTIVE"}});
    return seed;
}

inline std::string purchaseRequest(unsigned long long n) { return countedId(0x3, 2 * n); }
inline std::string transferRequest(unsigned long long n) { return countedId(0x3, 2 * n + 1); }

// Two boxes into the central stock.
inline PurchaseReceiptPayload purchase(unsigned n) {
    return PurchaseReceiptPayload(
        receipt_samples::purchasePayload(n, {receipt_samples::purchaseLine(n, {})}, kSupplier, kOpening), "4");
}

// A transfer whose central allocation outlasts every receipt of the test.
inline Json openTransfer() {
    Json detail = receipt_samples::dispatchedTransfer(SeededMainDatabase::scope());
    detail["allocations"][0]["base_unit_quantity"] = detail["allocations"][0]["remaining_quantity"] = "1000000.000000";
    return detail;
}

// One tablet of the transfer.
inline TransferReceiptPayload transfer(unsigned n) {
    const Json line = receipt_samples::transferLine(n, openTransfer(), receipt_samples::kCentralAllocation, "1");
    return TransferReceiptPayload(receipt_samples::transferPayload(n, {line}, kOpening), "2");
}

// The services without the runtime's time and lease checks, which the crash test is not about.
inline MainPurchaseReceiptService purchases(MainStorage& storage, IdMaker ids) {
    return MainPurchaseReceiptService(storage, std::move(ids), [](const auto&, const auto&, const auto&) {});
}

inline MainTransferReceiptService transfers(MainStorage& storage, IdMaker ids) {
    const MainStoreScope& scope = storage.scope();
    const TransferReadEvidence evidence{
        StockTransferDetail(openTransfer(), receipt_samples::kTransfer, scope.pharmacyId(), scope.branchId()), {}};
    return MainTransferReceiptService(
        storage, std::move(ids),
        [&storage, evidence](const StorageTransaction& transaction, const TransferReceiptPayload& payload,
                             const MainSaleContext& context) {
            return MainTransferReceiptAuthority(storage).verify(transaction, payload, context, evidence);
        });
}

}  // namespace tovera::test::receipt_commands
