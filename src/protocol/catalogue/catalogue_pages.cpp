/*
 * Turns the text of a catalogue answer into a CataloguePage, checking its shape on the way. decode
 * reads the cursor and the full flag first, because the flag decides which kind of next page is
 * allowed, and then passes each group to decodeGroup. A wrong shape in a single group or row
 * throws FormatException and rejects the whole page, so a caller never gets part of one.
 */
#include "protocol/catalogue/catalogue_pages.h"

#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"

namespace tovera {

namespace {

// "0" or 1 to 19 digits without a leading zero.
bool isPosition(const Json* value) {
    // Null stands for an absent member, so the result of findMember can be passed in unchecked.
    if (value == nullptr || !value->is_string()) {
        return false;
    }
    const std::string& text = value->get_ref<const std::string&>();
    return text.size() <= 19 && isCanonicalNonNegativeInteger(text);
}

// "C:", "L:" or "T:" and a lower-case UUID.
bool isGroupKey(const Json* value) {
    if (value == nullptr || !value->is_string()) {
        return false;
    }
    const std::string_view text = value->get_ref<const std::string&>();
    // The size test comes first so that reading the two prefix characters stays inside the text.
    return text.size() > 2 && (text[0] == 'C' || text[0] == 'L' || text[0] == 'T') && text[1] == ':' &&
           isLowerUuidText(text.substr(2));
}

CatalogueGroup decodeGroup(const Json& group) {
    if (!group.is_object()) {
        throw FormatException("Catalogue group must be an object");
    }
    const Json* key = findMember(group, "key");
    const Json* sets = findMember(group, "sets");
    if (!isGroupKey(key) || sets == nullptr || !sets->is_array()) {
        throw FormatException("Catalogue group needs key and sets");
    }
    std::vector<CatalogueSet> joined;
    for (const Json& set : *sets) {
        const Json* kind = findMember(set, "kind");
        const Json* rows = findMember(set, "rows");
        if (kind == nullptr || !kind->is_string() || rows == nullptr || !rows->is_array()) {
            throw FormatException("Catalogue set needs kind and rows");
        }
        const std::string& kindText = kind->get_ref<const std::string&>();
        // Sets of the same kind are joined in order of first appearance: kinds A, B, A with rows
        // 1, 2, 3 become A with 1, 3 and B with 2. rowsOf relies on this, as it stops at the first
        // match.
        auto target = joined.begin();
        while (target != joined.end() && target->kind != kindText) {
            ++target;
        }
        if (target == joined.end()) {
            // The insert may move the vector's storage, so target is taken anew from its result.
            // The set is added before its rows are read, so a kind with no rows is still present.
            target = joined.insert(joined.end(), CatalogueSet{kindText, {}});
        }
        for (const Json& row : *rows) {
            if (!row.is_object()) {
                throw FormatException("Catalogue row must be an object");
            }
            target->rows.push_back(row);
        }
    }
    return CatalogueGroup(key->get<std::string>(), std::move(joined));
}

}  // namespace

// Null means the group has no set of this kind, which differs from a pointer to an empty list. The
// pointer leads into the group's own storage and must not outlive it.
const std::vector<Json>* CatalogueGroup::rowsOf(std::string_view kind) const {
    for (const CatalogueSet& set : sets_) {
        if (set.kind == kind) {
            return &set.rows;
        }
    }
    return nullptr;
}

CataloguePage::CataloguePage(std::string cursor, bool full, std::vector<CatalogueGroup> groups,
                             std::optional<std::string> after, std::optional<std::string> since)
    : cursor_(std::move(cursor)),
      full_(full),
      groups_(std::move(groups)),
      after_(std::move(after)),
      since_(std::move(since)) {}

CataloguePage CataloguePage::decode(std::string_view text) {
    // The member pointers below lead into this value, so it has to live until the page is built
    // from copies.
    const Json answer = parseJsonText(text);
    if (!answer.is_object()) {
        throw FormatException("Catalogue answer must be an object");
    }
    const Json* cursor = findMember(answer, "cursor");
    const Json* full = findMember(answer, "full");
    if (!isPosition(cursor) || full == nullptr || !full->is_boolean()) {
        throw FormatException("Catalogue answer needs cursor and full");
    }
    const bool whole = full->get<bool>();
    const Json* groups = findMember(answer, "groups");
    if (groups == nullptr || !groups->is_array()) {
        throw FormatException("Catalogue answer needs groups");
    }
    std::optional<std::string> after;
    std::optional<std::string> since;
    if (const Json* next = findMember(answer, "next"); next != nullptr && !next->is_null()) {
        // Exactly one member is allowed, so "after" and "since" together are refused.
        if (!next->is_object() || next->size() != 1) {
            throw FormatException("Catalogue next must name one value");
        }
        // A full answer continues after a group key and any other from a position, so at most one
        // of the two is set. An "after" in an answer that is not full throws, even when its key is
        // well formed.
        if (const Json* key = findMember(*next, "after"); whole && isGroupKey(key)) {
            after = key->get<std::string>();
        } else if (const Json* position = findMember(*next, "since"); !whole && isPosition(position)) {
            since = position->get<std::string>();
        } else {
            throw FormatException("Unknown catalogue next page");
        }
    }
    std::vector<CatalogueGroup> decoded;
    decoded.reserve(groups->size());
    for (const Json& group : *groups) {
        decoded.push_back(decodeGroup(group));
    }
    return CataloguePage(cursor->get<std::string>(), whole, std::move(decoded), std::move(after), std::move(since));
}

}  // namespace tovera
