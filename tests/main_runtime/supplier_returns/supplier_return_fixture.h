#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "main_runtime/receiving/receiving_fixture.h"
#include "main_runtime/supplier_returns/supplier_return_service.h"
#include "protocol/returns/supplier_return.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

inline const std::string kNileSupplier = countedId(0x71, 1);
inline const std::string kDeltaSupplier = countedId(0x71, 2);
// Of the central stock: 20 available from Nile, 5 in quarantine from Nile, 10 from Delta.
inline const std::string kNileLot = kEarlyLot;
inline const std::string kQuarantineLot = countedId(0x74, 1);
inline const std::string kDeltaLot = countedId(0x74, 2);
// Of the own stock, bought from no supplier.
inline const std::string kUnboughtLot = countedId(0x74, 3);

// A Main whose central stock (batch "CAL-7") was bought from two suppliers
// through the checkpoint's purchase receipts, and whose own stock came from
// none, with the supplier return service over it.
class SupplierReturnTest : public ReceivingTest {
protected:
    void SetUp() override;
    void shape(SaleCatalogueRecords& catalogue) override;

    std::vector<ReturnableBatch> search(const std::string& query = "",
                                        const std::optional<std::string>& supplierId = std::nullopt);
    // The Nile batch of the central stock, as searched now.
    ReturnableBatch nileBatch();
    ReturnUnit unit(const ReturnableBatch& batch, const std::string& name);
    SupplierReturnDraftLine line(const ReturnableBatch& batch, bool fromQuarantine, const std::string& unitName,
                                 const std::string& quantity);
    SupplierReturnDraft draft(std::vector<SupplierReturnDraftLine> lines, const std::string& notes = "");
    SupplierReturnRecord submit(const std::string& requestId, const SupplierReturnDraft& draft);
    std::int64_t outboxSize();

    std::unique_ptr<MainSupplierReturnService> service_;
    std::atomic<int> ids_ = 0;
};

}  // namespace tovera::test
