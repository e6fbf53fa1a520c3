#pragma once

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "support/fake_branch_service.h"
#include "support/fake_cloud.h"
#include "support/fake_count_service.h"
#include "support/fake_main_waste_service.h"
#include "support/fake_receiving_service.h"
#include "support/fake_return_service.h"
#include "support/fake_shift_count_service.h"
#include "support/fake_supplier_service.h"
#include "support/seeded_main_database.h"

namespace tovera::local {

// The price of a paid return as the service makes it: from the order the Main
// uploaded (its approved lines) less what the returns of it the service
// applied already took back. An order the service never received has no
// price, and the preparation is refused.
class UploadedSaleQuotes {
public:
    UploadedSaleQuotes(const test::FakeBranchService& branch, const test::FakeReturnService& returns)
        : branch_(branch), returns_(returns) {}
    Json operator()(const Json& intent) const;

private:
    const test::FakeBranchService& branch_;
    const test::FakeReturnService& returns_;
};

// The service's side of the Main's day beyond the sale, all with the Main's
// bearer token: the paid-return preparations, the shift counts, the suppliers
// the Main adds, the Counts it starts, the transfers on their way to it and
// the Waste it applies. What the Main uploads of them is judged and echoed
// on the branch's feed as the service does. `seed` is what the Main installs:
// the service holds its stocks before any receipt.
class LocalMainWork {
public:
    // After the Full Sync service, which answers the Count start this one follows.
    LocalMainWork(test::FakeCloud& cloud, test::FakeBranchService& branch, const MainStoreScope& scope,
                  const std::string& sessionId, const test::SeededMainDatabase& seed);
    LocalMainWork(const LocalMainWork&) = delete;
    LocalMainWork& operator=(const LocalMainWork&) = delete;

    test::FakeReturnService& returns() { return returns_; }
    test::FakeShiftCountService& shiftCounts() { return shiftCounts_; }
    test::FakeReceivingService& receiving() { return receiving_; }
    test::FakeMainWasteService& waste() { return waste_; }
    test::FakeCountService& counts() { return counts_; }
    const UploadedSaleQuotes& quotes() const { return quotes_; }
    // The changes the service appends to the branch's feed as it applies an upload of the Main.
    std::vector<Json> changes(const OperationEnvelope& envelope);
    // Told each upload the service applied, as its echo is made.
    void followApplied(std::function<void(const OperationEnvelope&)> follower) { applied_ = std::move(follower); }

private:
    test::FakeBranchService& branch_;
    test::FakeReturnService returns_;
    UploadedSaleQuotes quotes_;
    test::FakeShiftCountService shiftCounts_;
    test::FakeSupplierService suppliers_;
    test::FakeReceivingService receiving_;
    test::FakeMainWasteService waste_;
    test::FakeCountService counts_;
    std::function<void(const OperationEnvelope&)> applied_;
};

// The Main's Count calls go past the back office, which serves the user accounts' Count routes under the same
// paths and would refuse the Main's bearer, to the Main's Count service below it; a decision on a count is the
// back office's, which refuses the Main's bearer. Made once the back office is.
class MainCountCalls {
public:
    // `mainWork` answers the calls below the back office.
    MainCountCalls(test::FakeCloud& cloud, test::FakeCloud::Handler mainWork);
    // Gives the cloud back the handler it had before.
    ~MainCountCalls();
    MainCountCalls(const MainCountCalls&) = delete;
    MainCountCalls& operator=(const MainCountCalls&) = delete;

private:
    test::FakeCloud& cloud_;
    test::FakeCloud::Handler above_;
};

}  // namespace tovera::local
