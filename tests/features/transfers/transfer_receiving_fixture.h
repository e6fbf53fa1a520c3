#pragma once

#include <memory>
#include <string>
#include <vector>

#include "features/transfers/main_transfer_receiving_backend.h"
#include "features/transfers/transfer_receiving_controller.h"
#include "main_runtime/receiving/receipt_samples.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "support/fake_branch_service.h"
#include "support/fake_receiving_service.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

inline const std::string kSourceBranchName = "Giza";
inline const std::string kNewOwnBatch = countedId(0x71, 1);
// The own product's second lot, of the same batch as receipt_samples::kOwnAllocation.
inline const std::string kSecondOwnAllocation = countedId(0x83, 3);
inline const std::string kTransferRecall = countedId(0x66, 2);

// A Main of the seeded catalogue, where the own product was never stocked,
// the central batch "LOT-1" stands under a recall issued by a person, and
// the source branch is known by name. The fake service has dispatched the
// transfer "TR-0100" to it: 10 tablets of the central product and 5 jars of
// the own product in two lots of the new batch "OWN-7", which only the
// source held. A stateful branch service applies each upload and echoes it.
class TransferReceivingTest : public SellingRuntimeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The fixture's seed; a test's fixture may change it.
    virtual SeededMainDatabase seed() const { return transferSeed(); }
    static SeededMainDatabase transferSeed();
    // The transfer as the service dispatched it.
    static Json dispatched();
    std::unique_ptr<MainTransferReceivingBackend> backend();
    std::unique_ptr<TransferReceivingController> controller(std::unique_ptr<MainTransferReceivingBackend> made = {});
    // 4 tablets, 3 + 1.5 jars at 12.5 a BOX.
    static TransferReceivingDraft draft(const std::string& number = "RCV-1");
    static Json payloadOf(const TransferReceiptAction& action);
    std::vector<std::string> receiptsInOutbox();
    // One routine pass: the outbox goes up and the echoes come back.
    void synchronize();
    // The cloud service stops answering the incoming list and the transfer detail.
    void unreachable();
    void putSyncedTransfer(const Json& row);

    MainRuntime* runtime_ = nullptr;
    std::unique_ptr<FakeBranchService> branch_;
    std::unique_ptr<FakeReceivingService> receiving_;
    int ids_ = 0;
};

}  // namespace tovera::test
