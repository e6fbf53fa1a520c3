#include "main_runtime/sales/indexed_catalogue_rows.h"

#include <utility>

#include "main_runtime/sales/sale_catalogue.h"
#include "protocol/core/members.h"

namespace tovera {

const std::vector<const Json*>& IndexedCatalogueRows::with(std::string_view kind, RowMember member,
                                                           const std::string& text) const {
    Key key{std::string(kind), member, text};
    auto found = found_.find(key);
    if (found == found_.end()) {
        std::vector<Json> rows = snapshot_.recordsByMember(kind, member, {text});
        // The index finds ids ignoring case; the callers name their rows exactly.
        if (member == RowMember::id) {
            std::erase_if(rows, [&](const Json& row) { return !memberIs(row, "id", text); });
        }
        found = found_.emplace(std::move(key), Found{std::move(rows), {}}).first;
        for (const Json& row : found->second.rows) found->second.pointers.push_back(&row);
    }
    return found->second.pointers;
}

}  // namespace tovera
