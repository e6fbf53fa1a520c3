#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "main_runtime/catalogue/current_rows.h"
#include "protocol/core/json.h"

namespace tovera {

class SaleCatalogueSnapshot;

// The catalogue rows one job names, found through the catalogue's indexes
// instead of by filing whole kinds of tens of thousands of rows, each asked
// once per job. The rows stay where they are while the object lives.
class IndexedCatalogueRows {
public:
    explicit IndexedCatalogueRows(const SaleCatalogueSnapshot& snapshot) : snapshot_(snapshot) {}

    // The rows of the kind whose member is exactly the text, in catalogue order.
    const std::vector<const Json*>& with(std::string_view kind, RowMember member, const std::string& text) const;
    // Finds the rows of many texts in one query, for the lookups a job is about to make.
    void prefetch(std::string_view kind, RowMember member, const std::vector<std::string>& texts) const;

private:
    using Key = std::tuple<std::string, RowMember, std::string>;
    struct Found {
        std::vector<Json> rows;
        std::vector<const Json*> pointers;
    };

    const std::vector<const Json*>& kept(Key key, std::vector<Json> rows) const;

    const SaleCatalogueSnapshot& snapshot_;
    mutable std::map<Key, Found> found_;
};

}  // namespace tovera
