#pragma once

#include <functional>
#include <map>
#include <string>

#include "local_cloud/held_branch_sales.h"
#include "protocol/sync/operation_envelope.h"
#include "support/fake_main_waste_service.h"
#include "support/fake_waste_service.h"
#include "support/seeded_main_database.h"

namespace tovera::local {

// A Waste the user account confirms on the retail branch is the Main's to
// apply: the service asks the Main with a WASTE command on the Main's lot of
// the same batch and expiry, as the Main's uploads left it, and once the
// Main's application is applied the Waste is confirmed in the user account
// with the movement the Main made.
class LocalWaste {
public:
    // `held` reads the branch as the service holds it now, all the Main's uploads taken in.
    LocalWaste(test::FakeWasteService& userWaste, test::FakeMainWasteService& mainWaste,
               std::function<test::SeededMainDatabase()> held);
    LocalWaste(const LocalWaste&) = delete;
    LocalWaste& operator=(const LocalWaste&) = delete;

    // The Main's upload was applied.
    void applied(const OperationEnvelope& envelope);
    // What the Main's applied Waste commands wrote off.
    CommandMoves writeOffs() const;

private:
    void confirmed(const Json& waste, const std::string& commandId);

    test::FakeWasteService& userWaste_;
    test::FakeMainWasteService& mainWaste_;
    std::function<test::SeededMainDatabase()> held_;
    // The Waste each command asks the Main to apply, by command id.
    std::map<std::string, std::string> commands_;
};

}  // namespace tovera::local
