#pragma once

#include <cstdint>
#include <string>

#include "protocol/core/json.h"

namespace tovera::test {
class FakeBranchService;
class SeededMainDatabase;
}  // namespace tovera::test

namespace tovera::local {

// The branch's lot discounts as the service keeps them: each change reaches the Main on the branch's feed, and
// every later setup installs the lot's discount as it stands then.
class LocalLotDiscounts {
public:
    LocalLotDiscounts(test::FakeBranchService& branch, test::SeededMainDatabase& installed)
        : branch_(branch), installed_(installed) {}

    // The lot now sells `percent` off, a percent text or null for none; answers the feed revision that carries it.
    std::int64_t change(const std::string& stockId, const Json& percent);

private:
    test::FakeBranchService& branch_;
    test::SeededMainDatabase& installed_;
    unsigned changes_ = 0;
};

}  // namespace tovera::local
