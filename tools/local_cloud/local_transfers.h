#pragma once

#include <map>
#include <optional>
#include <string>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/sync/operation_envelope.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/fake_receiving_service.h"
#include "support/fake_transfer_service.h"
#include "support/seeded_main_database.h"

namespace tovera::local {

// The stock transfers between the warehouse and the retail branch, one
// transfer as the user account and the branch's Main both meet it: the
// warehouse holds a lot of each batch the Main installs, an approval sets its
// stock aside, a transfer to the branch is on its way to the Main once it is
// dispatched, and what the Main receives of it is the transfer's receipt in
// the user account too. At the start one transfer from the warehouse is on
// its way, requested, approved and dispatched by the owner.
class LocalTransfers {
public:
    LocalTransfers(test::FakeCloud& cloud, test::FakeTransferService& transfers, test::FakeReceivingService& receiving,
                   const test::FakeHumanService& users, const test::SeededMainDatabase& seed, const MainStoreScope& main);
    LocalTransfers(const LocalTransfers&) = delete;
    LocalTransfers& operator=(const LocalTransfers&) = delete;

    // The Main's upload was applied: a transfer it received is received in the user account as well.
    void applied(const OperationEnvelope& envelope);
    // The request number of the transfer on its way at the start.
    static constexpr const char* kOnItsWay = "TR-0001";

private:
    // A lot the warehouse holds of one of the Main's batches.
    struct WarehouseLot {
        std::string lotId;
        std::string productId;
        std::string cost;
        std::string expiry;
        BigInteger left = 0;
    };

    std::optional<Json> allocate(const std::string& sourceBranchId, const Json& line);
    // The lot of the batch a request's line asks for, or of its product; end() when the warehouse has none.
    std::map<std::string, WarehouseLot>::iterator lotFor(const Json& line);
    // The warehouse holds what every line of one request asks.
    bool holdsAll(const Json& lines);
    void changed(const Json& row);
    void sendFirstTransfer(test::FakeCloud& cloud, const test::SeededMainDatabase& seed);

    test::FakeTransferService& transfers_;
    test::FakeReceivingService& receiving_;
    const test::FakeHumanService& users_;
    MainStoreScope main_;
    std::string warehouseId_;
    // By batch.
    std::map<std::string, WarehouseLot> lots_;
};

}  // namespace tovera::local
