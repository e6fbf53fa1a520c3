#include "protocol/accounting/attention.h"

#include "protocol/core/members.h"

namespace tovera {

std::optional<std::string> AttentionItem::detailText(std::string_view key) const { return textOrNone(detail, key); }

AttentionItem AttentionItem::fromJson(const Json& value) {
    const Json& object = obj(value);
    return {textMemberOrEmpty(object, "id"),    textMemberOrEmpty(object, "sourceId"),
            textMemberOrEmpty(object, "sourceType"), textMemberOrEmpty(object, "entryDate"),
            textMemberOrEmpty(object, "reason"), obj(memberOrNull(object, "detail")),
            textOrNone(object, "sourceRef")};
}

std::vector<AttentionItem> AttentionItem::listFromJson(const Json& reply) {
    std::vector<AttentionItem> items;
    for (const Json& element : optionalOf(obj(reply), "items", listField).value_or(Json::array())) {
        if (element.is_object()) items.push_back(fromJson(element));
    }
    return items;
}

}  // namespace tovera
