#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/core/json.h"

namespace tovera::test {

// The text of the shipped checkpoint dataset schemas, from the source tree.
inline std::string checkpointDatasetsAssetText() {
    std::ifstream file(TOVERA_CHECKPOINT_DATASETS_ASSET, std::ios::binary);
    if (!file) throw std::runtime_error("Checkpoint dataset asset missing: " TOVERA_CHECKPOINT_DATASETS_ASSET);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline Json checkpointDatasetsAsset() { return Json::parse(checkpointDatasetsAssetText()); }

// The page kinds whose rows have readers of their own and no schema.
inline const std::vector<std::string> kSchemaExemptKinds{
    "credit.customer_accounts", "credit.insurance_companies", "credit.market_prices", "credit.payment_methods",
    "loyalty.settings",         "loyalty.payment_methods",    "loyalty.customers",     "catalog.product_names",
    "pos.management_payouts",   "inventory.lot_discounts",
};

}  // namespace tovera::test
