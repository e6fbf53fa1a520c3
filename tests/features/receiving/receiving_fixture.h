#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/receiving/main_receiving_backend.h"
#include "features/receiving/receiving_controller.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/sample_commands.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

inline const std::string kReceivingSupplier = countedId(0x61, 1);
inline const std::string kNewCentralBatchNumber = "LOT-9";

// A signed-in Main of the seeded catalogue with one active supplier, the
// central batch numbered "LOT-1" and the own product's stock held in its one
// "no batch" batch; receipts are made through the Main's own backend.
class PurchaseReceivingTest : public SellingRuntimeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static SeededMainDatabase receivingSeed();
    std::unique_ptr<ReceivingController> controller();
    // 2 boxes of the central product at 30 a box, batch "LOT-1" expiring 2027-03.
    static ReceivingLineDraft boxes(const std::string& quantity = "2");
    // 3 jars of the own product at 4 a jar without batch number.
    static ReceivingLineDraft jars();
    static ReceivingDraft invoice(std::vector<ReceivingLineDraft> lines, const std::string& number = "INV-1");

    // The raw payload of a prepared action as an object.
    static Json payloadOf(const ReceivingAction& action);
    std::vector<std::string> receiptsInOutbox();
    void holdFullSyncGate();

    MainRuntime* runtime_ = nullptr;
};

}  // namespace tovera::test
