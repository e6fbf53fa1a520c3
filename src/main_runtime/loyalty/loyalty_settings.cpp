#include "main_runtime/loyalty/loyalty_settings.h"

#include "main_runtime/data/local_documents.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {
namespace {

const char* const kInvalid = "Loyalty settings are not valid";

bool flagOf(const Json& settings, std::string_view key) {
    const Json* value = findMember(settings, key);
    if (value == nullptr || !value->is_boolean()) throw FormatException(kInvalid);
    return value->get<bool>();
}

// A decimal integer of any size with an optional minus.
BigInteger integerText(const Json& settings, std::string_view key) {
    const std::string text = stringField(settings, key);
    const std::string_view digits = !text.empty() && text.front() == '-' ? std::string_view(text).substr(1) : text;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        throw FormatException("Invalid integer " + std::string(key));
    }
    const BigInteger value = integerFromDigits(digits);
    return text.front() == '-' ? BigInteger(-value) : value;
}

}  // namespace

MainLoyaltySettings::MainLoyaltySettings(bool enabled, bool medicinesAllowed, Money earnAmount, Money pointValue,
                                         BigInteger minPoints, std::int64_t expiryMonths)
    : enabled_(enabled),
      medicinesAllowed_(medicinesAllowed),
      earnAmount_(std::move(earnAmount)),
      pointValue_(std::move(pointValue)),
      minPoints_(std::move(minPoints)),
      expiryMonths_(expiryMonths) {}

MainLoyaltySettings MainLoyaltySettings::unknown() {
    return MainLoyaltySettings(false, false, Money("100.0000"), Money("1.0000"), BigInteger(10), 2);
}

MainLoyaltySettings MainLoyaltySettings::fromJson(const Json& settings) {
    const bool enabled = flagOf(settings, "enabled");
    const bool medicinesAllowed = flagOf(settings, "medicines_allowed");
    const std::optional<std::int64_t> months = jsonInt64Member(settings, "expiry_months");
    if (!months) throw FormatException(kInvalid);
    Money earnAmount(stringField(settings, "earn_amount"));
    Money pointValue(stringField(settings, "point_value"));
    return MainLoyaltySettings(enabled, medicinesAllowed, std::move(earnAmount), std::move(pointValue),
                               integerText(settings, "min_points"), *months);
}

MainLoyaltySettings loyaltySettingsOf(SqliteConnection& db, const MainStoreScope& scope) {
    const std::optional<std::string> text = LocalDocuments(db).one("MAIN_LOYALTY_SNAPSHOT", scope.branchId());
    if (!text) return MainLoyaltySettings::unknown();
    try {
        return MainLoyaltySettings::fromJson(objectField(syncObject(*text), "settings"));
    } catch (const FormatException&) {
        return MainLoyaltySettings::unknown();
    }
}

}  // namespace tovera
