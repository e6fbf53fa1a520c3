/*
 * Decodes the small records of the settings client, each from one JSON object. Every fromJson
 * fills its struct by position, so the values must stay in the order in which the header declares
 * the fields. Neighbouring fields often share a type, and a swapped pair would still compile.
 */
#include "protocol/accounting/settings_choices.h"

#include "protocol/core/members.h"

namespace tovera::settings {

ExpenseCategory ExpenseCategory::fromJson(const Json& value) {
    return {textFormOrEmpty(value, "id"),       textFormOrEmpty(value, "name"),
            textFormOrEmpty(value, "nameAr"),   textFormOrEmpty(value, "accountCode"),
            memberIsTrue(value, "archived"),     textMember(value, "systemKey") != nullptr};
}

namespace {

// Keeps a fee that is absent or null apart from one that is present: the first gives none, while a
// fee of 0 still gives a text.
std::optional<std::string> numberText(const Json& value, std::string_view key) {
    if (isAbsentOrNull(value, key)) return std::nullopt;
    return textFormOrEmpty(value, key);
}

}  // namespace

// The two integers fall back differently: without a value the bank days stay none, while the row
// version becomes 1.
PaymentMethodRow PaymentMethodRow::fromJson(const Json& value) {
    return {textFormOrEmpty(value, "id"),
            textFormOrEmpty(value, "name"),
            lenientNullableText(value, "arrives_in"),
            lenientNullableText(value, "arrives_in_money_account_id"),
            lenientNullableText(value, "arrives_in_money_account_name"),
            numberText(value, "fee_percent"),
            numberText(value, "fee_fixed"),
            jsonInt64Member(value, "arrives_after_bank_days"),
            lenientNullableText(value, "clears"),
            memberIsTrue(value, "gives_change"),
            memberIs(value, "status", "STOPPED"),
            jsonInt64Member(value, "row_version").value_or(1)};
}

BankChoice BankChoice::fromJson(const Json& value) { return {textFormOrEmpty(value, "id"), textFormOrEmpty(value, "name")}; }

SupplierChoice SupplierChoice::fromJson(const Json& value) {
    const std::string_view nameKey = isAbsentOrNull(value, "display_name") ? "legal_name" : "display_name";
    return {textFormOrEmpty(value, "id"), textFormOrEmpty(value, nameKey)};
}

}  // namespace tovera::settings
