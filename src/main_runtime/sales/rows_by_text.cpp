/*
 * Indexes a list of rows by the text of one member, without copying a row.
 */
#include "main_runtime/sales/rows_by_text.h"

#include <string>

#include "protocol/core/members.h"

namespace tovera {

RowsByText::RowsByText(const std::vector<Json>& rows, std::string_view key) : key_(key) {
    for (const Json& row : rows) {
        if (const std::string* text = textMember(row, key)) rows_[*text].push_back(&row);
    }
}

const std::vector<const Json*>& RowsByText::with(std::string_view text) const {
    // Static, so the reference returned for an unknown text stays valid.
    static const std::vector<const Json*> none;
    const auto found = rows_.find(text);
    return found != rows_.end() ? found->second : none;
}

}  // namespace tovera
