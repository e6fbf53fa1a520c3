#include "protocol/accounting/settings_choices.h"

#include "protocol/core/members.h"

namespace tovera::settings {

ExpenseCategory ExpenseCategory::fromJson(const Json& value) {
    return {textFormOrEmpty(value, "id"),       textFormOrEmpty(value, "name"),
            textFormOrEmpty(value, "nameAr"),   textFormOrEmpty(value, "accountCode"),
            memberIsTrue(value, "archived"),     textMember(value, "systemKey") != nullptr};
}

SupplierChoice SupplierChoice::fromJson(const Json& value) {
    const std::string_view nameKey = isAbsentOrNull(value, "display_name") ? "legal_name" : "display_name";
    return {textFormOrEmpty(value, "id"), textFormOrEmpty(value, nameKey)};
}

}  // namespace tovera::settings
