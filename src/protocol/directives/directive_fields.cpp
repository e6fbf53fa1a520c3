/*
 * Implements the checks that directive records share: field readers that throw on bad input, and
 * predicates that report membership or equality. The UUID readers go through directiveUuidValue(),
 * and the instant reader through directiveInstant(), so each of these rules lives in one place.
 * Nothing here keeps state between calls.
 */
#include "protocol/directives/directive_fields.h"

#include <array>

#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// Expects two ASCII digits: "14" gives 1 * 10 + 4 = 14. Neither length nor characters are checked
// here.
int digitPair(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

}  // namespace

// The reference points into the JSON value, so the caller must keep that value alive or copy the
// text.
const std::string& directiveUuid(const Json& object, std::string_view key) {
    return directiveUuidValue(findMember(object, key), key);
}

const std::string& directiveUuidValue(const Json* value, std::string_view key) {
    const std::string& text = stringValue(value, key);
    // The usual lower-case id passes in one look; only a refusal asks which one it is.
    if (isLowerUuidText(text)) return text;
    if (!isUuidText(text)) throw FormatException("Expected UUID " + std::string(key));
    throw FormatException("Canonical directive " + std::string(key) + " required");
}

ProtocolInstant directiveInstant(std::string_view text) {
    ProtocolInstant instant = ProtocolInstant::parse(text);
    if (text.back() != 'Z') {
        // parse accepted the text, so it ends in "+HH:MM" or "-HH:MM".
        const std::string_view offset = text.substr(text.size() - 6);
        // For "-05:30" the sign is at index 0, the hours at 1 and the minutes at 4, giving 5 and
        // 30.
        const int hours = digitPair(offset.substr(1, 2));
        const int minutes = digitPair(offset.substr(4, 2));
        // The sign plays no part: +14:00 and -14:00 pass, while 14:01 and 15:00 are refused either
        // way.
        if (hours > 14 || (hours == 14 && minutes != 0)) {
            throw FormatException("Directive offset exceeds fourteen hours");
        }
    }
    return instant;
}

ProtocolInstant directiveInstantField(const Json& object, std::string_view key) {
    return directiveInstant(stringField(object, key));
}

std::string directiveHash(const Json& object, std::string_view key) {
    std::string hash = stringField(object, key);
    // Parsed for its check alone; the result is dropped and the text is returned unchanged.
    ServerCommandHash::parse(hash);
    return hash;
}

void directiveScopeCheck(const Json& object, const MainStoreScope& scope) {
    const std::array<std::pair<std::string_view, const std::string*>, 3> expected{{
        {"pharmacy_id", &scope.pharmacyId()},
        {"branch_id", &scope.branchId()},
        {"main_terminal_id", &scope.terminalId()},
    }};
    for (const auto& [key, identifier] : expected) {
        if (directiveUuid(object, key) != *identifier) {
            throw FormatException("Foreign directive scope");
        }
    }
}

bool isDirectiveKind(std::string_view kind) {
    return isOneOf(kind, {"RECALL", "EXPIRY_SWEEP", "EXPIRY_MANUAL", "SUPPLIER_RETURN"});
}

bool isDirectiveDeliveryState(std::string_view state) {
    return isOneOf(state, {"PENDING", "SENT", "FAILED", "ACKNOWLEDGED"});
}

bool isDirectiveOutcome(std::string_view outcome) {
    return isOneOf(outcome, {"APPLIED", "NO_STOCK_EFFECT", "DECLINED_BEFORE_COMMIT"});
}

bool sameTextOrInteger(const Json& left, const Json& right) {
    if (left.is_string() && right.is_string()) {
        return left.get_ref<const std::string&>() == right.get_ref<const std::string&>();
    }
    if (!left.is_number_integer() || !right.is_number_integer()) {
        return false;
    }
    // An unsigned value beyond int64 never equals a signed one.
    if (left.is_number_unsigned() != right.is_number_unsigned()) {
        const Json& signedValue = left.is_number_unsigned() ? right : left;
        const Json& unsignedValue = left.is_number_unsigned() ? left : right;
        const auto value = signedValue.get<std::int64_t>();
        // The sign test must come first: without it, -1 would cast to 18446744073709551615 and
        // equal that unsigned value. A signed 5 and an unsigned 5 do match.
        return value >= 0 && static_cast<std::uint64_t>(value) == unsignedValue.get<std::uint64_t>();
    }
    return left == right;
}

}  // namespace tovera
