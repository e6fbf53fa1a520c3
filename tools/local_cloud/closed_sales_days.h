#pragma once

#include <functional>
#include <set>
#include <string>

#include "support/fake_branch_service.h"
#include "support/seeded_back_office.h"

namespace tovera::local {

// The counter's sales the Main uploaded, posted to the back office's books as
// the service posts them: when the branch's business day closes, each order
// closed on that day (its approved lines, its payments) is one sales day's
// entry. A day is posted once, when it closes.
class ClosedSalesDays {
public:
    // `productOf` names the product of a branch batch stock.
    ClosedSalesDays(const test::FakeBranchService& branch, test::SeededBackOffice& office,
                    std::function<std::string(const std::string&)> productOf);

    // The branch opened the business day `opened`: the days before it are closed and posted.
    void closeBefore(const std::string& opened);

private:
    const test::FakeBranchService& branch_;
    test::SeededBackOffice& office_;
    std::function<std::string(const std::string&)> productOf_;
    std::set<std::string> posted_;
};

}  // namespace tovera::local
