#pragma once

#include <string_view>

#include "protocol/core/json.h"

namespace tovera {

class CheckpointManifest;
class CheckpointSchemas;
class MainStoreScope;

// The datasets a checkpoint of this Main may carry and the check each row
// gets when its page is staged. Three datasets have readers of their own; the
// credit and loyalty datasets are read whole by their snapshots and travel only
// beside the manifest's matching block.
class CheckpointDatasets {
public:
    CheckpointDatasets() = delete;

    static bool isCredit(std::string_view dataset);
    static bool isLoyalty(std::string_view dataset);
    // catalog.product_names, pos.management_payouts, inventory.lot_discounts.
    static bool hasOwnReader(std::string_view dataset);

    // UnsupportedCheckpointDataset unless every declared page's dataset is accepted.
    static void requireAccepted(const CheckpointManifest& manifest, const CheckpointSchemas& schemas);

    // The row check of the dataset; none for the credit and loyalty datasets.
    static void checkStagedRow(std::string_view dataset, const Json& row, const CheckpointSchemas& schemas,
                               const MainStoreScope& scope);
};

}  // namespace tovera
