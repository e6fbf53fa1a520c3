#pragma once

#include <string>

#include "protocol/medical/product_medical.h"

namespace tovera {

class SaleCatalogueSnapshot;
class StorageTransaction;

// A product's medical card from the catalogue and the downloaded knowledge,
// inside the caller's read transaction; the id in any case.
// UnknownMedicalProduct for neither a central nor an own product.
ProductMedical findProductMedical(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot,
                                  const std::string& productId);

}  // namespace tovera
