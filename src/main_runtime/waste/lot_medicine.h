#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "main_runtime/catalogue/product_names.h"
#include "protocol/core/json.h"

namespace tovera {

class SaleCatalogueSnapshot;

// The medicine names and batch number of lot rows, as WriteOffLog names them.
// They follow from a lot's stock alone and many lots share a stock, so each
// stock is looked up once.
class LotMedicine {
public:
    struct Named {
        NamePair names;
        std::optional<std::string> batch;
    };

    explicit LotMedicine(const SaleCatalogueSnapshot& snapshot) : snapshot_(snapshot) {}

    // The lot row may be absent (null), or name no stock.
    const Named& of(const Json* lotRow);

private:
    const SaleCatalogueSnapshot& snapshot_;
    std::unordered_map<std::string, Named> byStock_;
    std::optional<Named> unstocked_;
};

}  // namespace tovera
