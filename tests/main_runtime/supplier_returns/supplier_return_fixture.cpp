/*
 * Seeds a Main database with stock from two suppliers and one lot from none, then puts the
 * supplier return service over it. shape() writes the catalogue side: suppliers, lots, and the
 * receipts that tie one to the other. SetUp() writes matching stock baselines before it builds the
 * service. The remaining helpers block on the service's tasks and build on each other: a search
 * gives a batch, the batch gives a unit, and both go into a line, a draft and a submit.
 */
#include "main_runtime/supplier_returns/supplier_return_fixture.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// The physical quantity includes the quarantined part: 5 physical with 5 in quarantine leaves 0
// available.
Json lotOf(const std::string& id, const std::string& stock, const std::string& expiry, const std::string& physical,
           const std::string& quarantine, const std::string& cost) {
    Json lot = SeededMainDatabase::lot(id, stock, expiry, physical);
    lot["quarantine_projection"] = quarantine;
    lot["unit_acquisition_cost"] = cost;
    return lot;
}

}  // namespace

void SupplierReturnTest::shape(SaleCatalogueRecords& catalogue) {
    catalogue.record("catalog.manufacturing_batches", kCentralBatch)["batch_number"] = "CAL-7";
    // Delta has no display name, so tests can see the legal name "Delta Drugs" shown in its place.
    catalogue.kinds["inventory.suppliers"] = {
        {{"id", kNileSupplier}, {"display_name", "Nile Pharma"}, {"legal_name", "Nile Pharma SAE"}},
        {{"id", kDeltaSupplier}, {"display_name", nullptr}, {"legal_name", "Delta Drugs"}}};
    // kNileLot is not built here: it is the base fixture's kEarlyLot under another name.
    catalogue.kinds["inventory.inventory_lots"] = {
        lotOf(kQuarantineLot, kCentralStock, "2026-06-30", "5.000000", "5.000000", "2.0000"),
        lotOf(kDeltaLot, kCentralStock, "2027-01-31", "10.000000", "0.000000", "1.0000"),
        lotOf(kUnboughtLot, kOwnStock, "2026-12-31", "7.000000", "0.000000", "3.0000")};
    const std::string nileReceipt = countedId(0x72, 1);
    const std::string deltaReceipt = countedId(0x72, 2);
    catalogue.kinds["inventory.purchase_receipts"] = {{{"id", nileReceipt}, {"supplier_id", kNileSupplier}},
                                                      {{"id", deltaReceipt}, {"supplier_id", kDeltaSupplier}}};
    // A lot reaches its supplier through its receipt line and that line's receipt. kUnboughtLot
    // has no line, so a supplier return cannot find it.
    catalogue.kinds["inventory.purchase_receipt_lines"] = {
        {{"id", countedId(0x73, 1)}, {"purchase_receipt_id", nileReceipt}, {"inventory_lot_id", kNileLot}},
        {{"id", countedId(0x73, 2)}, {"purchase_receipt_id", nileReceipt}, {"inventory_lot_id", kQuarantineLot}},
        {{"id", countedId(0x73, 3)}, {"purchase_receipt_id", deltaReceipt}, {"inventory_lot_id", kDeltaLot}}};
}

void SupplierReturnTest::SetUp() {
    ReceivingTest::SetUp();
    inJob([](StorageTransaction& transaction) {
        // These quantities repeat the physical quantities of the lots above; change both together.
        auto baseline = transaction.connection().prepare("INSERT OR REPLACE INTO stock_baselines(lot_id,quantity) VALUES(?,?)");
        for (const auto& [lot, quantity] : {std::pair{kNileLot, "20.000000"}, std::pair{kQuarantineLot, "5.000000"},
                                            std::pair{kDeltaLot, "10.000000"}, std::pair{kUnboughtLot, "7.000000"}}) {
            baseline.bindText(1, lot).bindText(2, quantity).run();
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            baseline.reset();
        }
    });
    // Ids count up from ids_, so each generated id differs within a test. The context is read
    // again in its own transaction at each call.
    service_ = std::make_unique<MainSupplierReturnService>(
        *storage_, [this] { return countedId(0x99, ++ids_); },
        [this] {
            return storage_->read([this](StorageTransaction& transaction) {
                return executions_->contextInTransaction(transaction.connection());
            });
        },
        *executions_);
}

std::vector<ReturnableBatch> SupplierReturnTest::search(const std::string& query,
                                                        const std::optional<std::string>& supplierId) {
    return runTask(service_->search(query, supplierId));
}

// Both Nile lots share one stock and so one batch; at() throws if the search finds nothing.
ReturnableBatch SupplierReturnTest::nileBatch() { return search("", kNileSupplier).at(0); }

// An unknown name throws, so a misspelt unit fails the test at once.
ReturnUnit SupplierReturnTest::unit(const ReturnableBatch& batch, const std::string& name) {
    for (const ReturnUnit& unit : runTask(service_->units(batch))) {
        if (unit.name() == name) return unit;
    }
    throw std::out_of_range(name);
}

SupplierReturnDraftLine SupplierReturnTest::line(const ReturnableBatch& batch, bool fromQuarantine,
                                                 const std::string& unitName, const std::string& quantity) {
    return SupplierReturnDraftLine(batch, fromQuarantine, unit(batch, unitName), quantity);
}

// The supplier is fixed to Nile, whatever batch the lines come from.
SupplierReturnDraft SupplierReturnTest::draft(std::vector<SupplierReturnDraftLine> lines, const std::string& notes) {
    return SupplierReturnDraft(kNileSupplier, "Nile Pharma", std::move(lines), notes);
}

SupplierReturnRecord SupplierReturnTest::submit(const std::string& requestId, const SupplierReturnDraft& draft) {
    return runTask(service_->submit(requestId, draft));
}

std::int64_t SupplierReturnTest::outboxSize() { return count("SELECT COUNT(*) FROM local_outbox"); }

}  // namespace tovera::test
