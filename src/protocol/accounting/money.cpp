/*
 * Decodes money accounts, moves between them and entry references from Json, with one fromJson for
 * each type. MoneyMovePage builds its list through MoneyMove, which in turn builds its two
 * optional ends through MoveEnd.
 */
#include "protocol/accounting/money.h"

#include "protocol/core/members.h"

namespace tovera {

MoneyPlace MoneyPlace::fromJson(const Json& value) {
    // Values are matched to fields by position, and neighbours of the same type can be swapped
    // without a compile error, so a new field needs the same place here as in the struct.
    return {textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(value, "kind"),
            textMemberOrEmpty(value, "name"),
            textMemberOrEmpty(value, "nameAr"),
            textMemberOrEmpty(value, "basis"),
            textOrNone(value, "bankName"),
            textOrNone(value, "iban"),
            textOrNone(value, "bankDayCutoff"),
            textOrNone(value, "reconciledTo"),
            textOrNone(value, "reconciledBasis"),
            optionalWhole(memberOrNull(value, "matchingWindowDays")).value_or(3),
            memberIsTrue(value, "archived"),
            textOrNone(value, "balance")};
}

MoveEnd MoveEnd::fromJson(const Json& value) { return {textMemberOrEmpty(value, "name")}; }

MoneyMove MoneyMove::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(value, "number"),
            textMemberOrEmpty(value, "kind"),
            textMemberOrEmpty(value, "date"),
            textMemberOrEmpty(value, "amount"),
            textMemberOrEmpty(value, "status"),
            recordAt<MoveEnd>(value, "from"),
            recordAt<MoveEnd>(value, "to"),
            textOrNone(value, "note"),
            textOrNone(value, "reverseReason")};
}

MoneyMovePage MoneyMovePage::fromJson(const Json& value) {
    return {recordsAt<MoneyMove>(value, "items"), whole(memberOrNull(value, "total"))};
}

std::optional<EntryRef> EntryRef::of(const Json& value) {
    // Even an empty object gives a reference, one with an empty number.
    return value.is_object() ? std::optional(fromJson(value)) : std::nullopt;
}

EntryRef EntryRef::fromJson(const Json& value) { return {textMemberOrEmpty(value, "number")}; }

}  // namespace tovera
