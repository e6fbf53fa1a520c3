#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

// How one product's stock is tracked, read from the installed catalogue.
struct StockSettings {
    bool hasBatchNumbers = true;
    bool hasExpiry = true;
    // The product's one batch flagged no_batch_number, where its stock without
    // a batch number is held; none when the product has no such batch.
    std::optional<std::string> noBatchId;

    // A dataset's rows by its name, in dataset order.
    using DatasetRecords = std::function<std::vector<Json>(std::string_view dataset)>;

    // "CENTRAL" reads the central catalogue, any other scope the pharmacy's own
    // products. Throws StateError unless exactly one product row matches and at
    // most one of its batches is flagged no_batch_number. Nothing is cached.
    static StockSettings of(std::string_view catalogScope, std::string_view productId,
                            const DatasetRecords& records);
    // The same over rows the caller already holds: the scope's product rows and the batches.
    static StockSettings of(std::string_view catalogScope, std::string_view productId,
                            const std::vector<const Json*>& products, const std::vector<const Json*>& batches);
};

}  // namespace tovera
