/*
 * Validates one management payout row member by member and returns the same reference, throwing
 * FormatException at the first rule broken. The shape is settled first, so the later checks can
 * read members without testing that they exist.
 */
#include "main_runtime/catalogue/management_payouts.h"

#include "protocol/core/failures.h"
#include "protocol/core/iso_date_time.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"

namespace tovera {

namespace {

// The amount must be text: "12.5" passes, the JSON number 12.5 does not.
bool isPayoutAmount(const Json& value) {
    return value.is_string() &&
           matchDecimal(value.get_ref<const std::string&>(), {.integerDigits = 15, .fractionDigits = 4}).has_value();
}

bool isDateTimeText(const Json& value) {
    return value.is_string() && parseIsoDateTime(value.get_ref<const std::string&>()).has_value();
}

}  // namespace

const Json& managementPayoutRow(const Json& row) {
    // Eight members here and the eight names found below together rule out an extra member.
    if (!row.is_object() || row.size() != 8) {
        throw FormatException("Unknown management payout row shape");
    }
    for (const char* key : {"id", "branch_id", "user_id", "category_id", "user_name", "amount", "reason",
                            "submitted_at"}) {
        if (!row.contains(key)) {
            throw FormatException("Unknown management payout row shape");
        }
    }
    for (const char* key : {"id", "branch_id", "user_id"}) {
        uuidField(row, key);
    }
    // A payout may have no category, but the member itself must be there, as null.
    if (!row.at("category_id").is_null()) {
        uuidField(row, "category_id");
    }
    if (!isPayoutAmount(row.at("amount"))) {
        throw FormatException("A management payout needs its amount");
    }
    const Json& reason = row.at("reason");
    if (!row.at("user_name").is_string() || !(reason.is_null() || reason.is_string()) ||
        !isDateTimeText(row.at("submitted_at"))) {
        throw FormatException("Invalid management payout row");
    }
    return row;
}

}  // namespace tovera
