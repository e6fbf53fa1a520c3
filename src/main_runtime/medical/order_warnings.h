#pragma once

#include <string>
#include <vector>

#include "protocol/medical/interaction_warning.h"

namespace tovera {

class SaleCatalogueSnapshot;
class StorageTransaction;

// An order's interaction warnings and whether part of the medical data they
// need is missing.
struct OrderWarnings {
    std::vector<InteractionWarning> warnings;
    bool needMedicalData = false;
};

// The warnings of the medicines behind the order's branch stocks, inside the
// caller's read transaction; none when not enabled. Only reads.
OrderWarnings orderWarnings(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot, bool enabled,
                            const std::vector<std::string>& stockIds);

}  // namespace tovera
