#pragma once

#include <string>
#include <vector>

#include "features/receiving/receiving_records.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"

namespace tovera::test {

inline const std::string kReceivingSupplier = countedId(0x61, 1);
inline const std::string kNewCentralBatchNumber = "LOT-9";

// Invoices of the seeded catalogue, for the receiving tests and their child process.
struct ReceivingDrafts {
    // 2 boxes of the central product at 30 a box, batch "LOT-1" expiring 2027-03.
    static ReceivingLineDraft boxes(const std::string& quantity = "2");
    // 3 jars of the own product at 4 a jar without batch number.
    static ReceivingLineDraft jars();
    static ReceivingDraft invoice(std::vector<ReceivingLineDraft> lines, const std::string& number = "INV-1");
};

}  // namespace tovera::test
