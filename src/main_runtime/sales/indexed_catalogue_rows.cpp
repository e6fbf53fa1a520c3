/*
 * Answers lookups of catalogue rows by one member from a map the object fills as it goes, asking
 * the snapshot only for a kind, member and text not yet there. Single lookups and prefetches file
 * their rows through the same helper, so a prefetched text is later found without a query. Empty
 * results are filed too, so a text that matches nothing is not asked again.
 */
#include "main_runtime/sales/indexed_catalogue_rows.h"

#include <algorithm>
#include <utility>

#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/sales/sale_records.h"
#include "protocol/core/members.h"

namespace tovera {

namespace {

// The row's member is the text. The index finds ids ignoring case; the callers name their rows exactly.
bool exactly(const Json& row, RowMember member, const std::string& text) {
    return member == RowMember::id ? memberIs(row, "id", text) : saleRecordMatches(row, member, {text});
}

}  // namespace

const std::vector<const Json*>& IndexedCatalogueRows::with(std::string_view kind, RowMember member,
                                                           const std::string& text) const {
    Key key{std::string(kind), member, text};
    if (const auto found = found_.find(key); found != found_.end()) return found->second.pointers;
    std::vector<Json> rows = snapshot_.recordsByMember(kind, member, {text});
    if (member == RowMember::id) std::erase_if(rows, [&](const Json& row) { return !exactly(row, member, text); });
    return kept(std::move(key), std::move(rows));
}

void IndexedCatalogueRows::prefetch(std::string_view kind, RowMember member,
                                    const std::vector<std::string>& texts) const {
    std::vector<std::string> asked;
    for (const std::string& text : texts) {
        // A text given twice is asked once. `kept` relies on this: it appends pointers to the
        // entry the key already has, so filing a key a second time would list its rows twice.
        if (!found_.contains(Key{std::string(kind), member, text}) &&
            std::find(asked.begin(), asked.end(), text) == asked.end()) {
            asked.push_back(text);
        }
    }
    if (asked.empty()) return;
    const std::vector<Json> rows = snapshot_.recordsByMember(kind, member, asked);
    for (const std::string& text : asked) {
        std::vector<Json> own;
        // One query answered for all the texts together, so each row is given back to the text it
        // matches exactly.
        for (const Json& row : rows) {
            if (exactly(row, member, text)) own.push_back(row);
        }
        kept(Key{std::string(kind), member, text}, std::move(own));
    }
}

const std::vector<const Json*>& IndexedCatalogueRows::kept(Key key, std::vector<Json> rows) const {
    Found& found = found_.emplace(std::move(key), Found{std::move(rows), {}}).first->second;
    // Pointers are taken only once the rows are inside the map. A map entry does not move when
    // others are added, and its rows are not changed again, so the addresses stay valid.
    for (const Json& row : found.rows) found.pointers.push_back(&row);
    return found.pointers;
}

}  // namespace tovera
