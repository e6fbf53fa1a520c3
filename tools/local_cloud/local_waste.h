#pragma once

#include <map>
#include <string>

#include "protocol/sync/operation_envelope.h"
#include "support/fake_branch_service.h"
#include "support/fake_main_waste_service.h"
#include "support/fake_waste_service.h"
#include "support/seeded_main_database.h"

namespace tovera::local {

// A Waste the user account confirms on the retail branch is the Main's to
// apply: the service asks the Main with a WASTE command on the Main's lot of
// the same batch and expiry, and once the Main's application is applied the
// Waste is confirmed in the user account with the movement the Main made.
// The lot the service then echoes holds what the branch's uploaded sales took
// from it before and its paid returns put back, as the Main's own stock does.
class LocalWaste {
public:
    LocalWaste(test::FakeWasteService& userWaste, test::FakeMainWasteService& mainWaste,
               const test::FakeBranchService& branch, const test::SeededMainDatabase& seed);
    LocalWaste(const LocalWaste&) = delete;
    LocalWaste& operator=(const LocalWaste&) = delete;

    // The Main's upload was applied.
    void applied(const OperationEnvelope& envelope);

private:
    void confirmed(const Json& waste, const std::string& commandId);

    test::FakeWasteService& userWaste_;
    test::FakeMainWasteService& mainWaste_;
    const test::FakeBranchService& branch_;
    const test::SeededMainDatabase& seed_;
    // The Waste each command asks the Main to apply, by command id.
    std::map<std::string, std::string> commands_;
};

}  // namespace tovera::local
