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
// stock is looked up once, and only for what is asked of it.
class LotMedicine {
public:
    explicit LotMedicine(const SaleCatalogueSnapshot& snapshot) : snapshot_(snapshot) {}

    // The lot row may be absent (null), or name no stock.
    const NamePair& names(const Json* lotRow);
    const std::optional<std::string>& batch(const Json* lotRow);

private:
    template <typename Value>
    struct ByStock {
        std::unordered_map<std::string, Value> known;
        std::optional<Value> unstocked;
    };
    template <typename Value, typename Make>
    static const Value& of(ByStock<Value>& cache, const Json* lotRow, Make make);

    const SaleCatalogueSnapshot& snapshot_;
    ByStock<NamePair> names_;
    ByStock<std::optional<std::string>> batches_;
};

}  // namespace tovera
