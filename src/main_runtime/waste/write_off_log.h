#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "main_runtime/catalogue/product_names.h"
#include "protocol/core/json.h"

namespace tovera {

class SaleCatalogueSnapshot;

// The write-off log's lot lookups, shared with the supplier-return search:
// what the catalogue says of an inventory lot's medicine and batch. A
// missing row anywhere on the way is "not found", never a failure.
class WriteOffLog {
public:
    // The first row of the kind whose id is exactly `id`, in stored order.
    static std::optional<Json> find(const SaleCatalogueSnapshot& snapshot, std::string_view kind,
                                    const std::string& id);
    // The names of the lot's product; the empty English name and no Arabic one when unknown.
    static NamePair medicine(const SaleCatalogueSnapshot& snapshot, const std::optional<Json>& lot);
    static std::optional<std::string> batchNumberOf(const SaleCatalogueSnapshot& snapshot,
                                                    const std::optional<Json>& lot);

private:
    // The row of the kind named by the member of `from`, when that is text.
    static std::optional<Json> linked(const SaleCatalogueSnapshot& snapshot, std::string_view kind,
                                      const std::optional<Json>& from, std::string_view member);
};

}  // namespace tovera
