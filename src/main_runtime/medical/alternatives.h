#pragma once

#include <string>

#include "protocol/medical/alternatives_answer.h"

namespace tovera {

class MainSaleLots;
class SaleCatalogueSnapshot;
class StorageTransaction;

// The medicines this branch can sell today instead of the asked one (its id in
// lower case), ranked in three groups, inside the caller's read transaction.
// Other branches are left out. UnknownAlternativesProduct for no central product.
AlternativesAnswer findAlternatives(const StorageTransaction& transaction, const MainSaleLots& saleLots,
                                    const SaleCatalogueSnapshot& snapshot, const std::string& today,
                                    const std::string& askedId);

}  // namespace tovera
