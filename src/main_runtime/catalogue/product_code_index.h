#pragma once

#include <map>
#include <string>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

// The barcodes of each product row of a sale catalogue snapshot: the
// pharmacy's own identifiers, those of the linked central product, and the
// local code, so scans can be matched against one list per row.
class ProductCodeIndex {
public:
    // Rows of "catalog.product_identifiers" (product_id, identifier_value) and
    // of "catalog.pharmacy_product_identifiers" (pharmacy_id,
    // pharmacy_product_id, identifier_value); only this pharmacy's rows count.
    // A row whose keys are not texts is a TypeError.
    ProductCodeIndex(const std::vector<Json>& centralIdentifiers, const std::string& pharmacyId,
                     const std::vector<Json>& pharmacyIdentifiers);

    // The distinct codes of a product row (id, optional product_id and
    // local_code): pharmacy identifiers, then central ones, then the local code.
    std::vector<std::string> of(const Json& row) const;

private:
    std::map<std::string, std::vector<std::string>> byPharmacyProduct_;
    std::map<std::string, std::vector<std::string>> byProduct_;
};

}  // namespace tovera
