#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "support/checkpoint_pages.h"

namespace tovera::test {

// The checkpoint of a new branch: the pharmacy, the branch and its Main, and
// products of the pharmacy's own, with no stock.
struct NewBranchCatalogue {
    static constexpr const char* kGauze = "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a0001";
    static constexpr const char* kGauzeBatch = "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a0002";
    static constexpr const char* kCotton = "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a0003";
    static constexpr const char* kPanadol = "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a0004";
    static constexpr const char* kBandage = "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a0005";
    static constexpr const char* kPanadolGtin = "06221234567891";

    // "Gauze" (no batch numbers, no expiry) is always there; "Cotton" beside it.
    bool extraProduct = false;
    // "Panadol" (batch numbers, expiry, a box of 20 tablets, GTIN kPanadolGtin) and
    // "Bandage" (no batch numbers, a box of 10 of no named base unit).
    bool boxedProducts = false;
    // The branch's open business day of 2025-03-05.
    bool recordedDay = false;
    // Further datasets, after the ones above; fields a row leaves out are served null.
    std::map<std::string, std::vector<Json>> more;
};

// The pages the service answers for the capture `pages` was made for, at the branch feed's `branchRevision`.
CheckpointPages newBranchCheckpoint(const MainStoreScope& scope, const CheckpointPages& pages,
                                    std::int64_t branchRevision, const NewBranchCatalogue& catalogue);

}  // namespace tovera::test
