#pragma once

#include <string>

namespace tovera {

class SaleCatalogueSnapshot;
class StorageTransaction;

// The next number of a supplier return made on the business date (yyyy-MM-dd):
// "<branch code or MAIN>-SR-yyyyMMdd-" and one more than the largest counter
// of that prefix among the checkpoint's returns and the Main's own, at least
// four digits. Drawn inside the return's commit, so no two returns share one.
std::string nextSupplierReturnNumber(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot,
                                     const std::string& businessDate);

}  // namespace tovera
