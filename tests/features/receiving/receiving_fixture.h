#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/receiving/main_receiving_backend.h"
#include "features/receiving/receiving_controller.h"
#include "features/receiving/receiving_drafts.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/sample_commands.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

// A signed-in Main of the seeded catalogue with one active supplier, the
// central batch numbered "LOT-1" and the own product's stock held in its one
// "no batch" batch; receipts are made through the Main's own backend.
class PurchaseReceivingTest : public SellingRuntimeTest, public ReceivingDrafts {
protected:
    void SetUp() override;

    static SeededMainDatabase receivingSeed();
    std::unique_ptr<ReceivingController> controller();
    // The raw payload of a prepared action as an object.
    static Json payloadOf(const ReceivingAction& action);
    std::vector<std::string> receiptsInOutbox();
    void holdFullSyncGate();
};

}  // namespace tovera::test
