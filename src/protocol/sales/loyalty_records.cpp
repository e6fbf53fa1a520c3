/*
 * Decodes loyalty records: the programme settings, the log of changes to them, and a customer's
 * points with their entries. Small typed readers fetch one member each and throw a FormatException
 * that names it, and the record decoders are built from them. A record is filled member by member
 * and returned only when all its reads have passed. Points become 64-bit integers, while amounts
 * stay as checked decimal text.
 */
#include "protocol/sales/loyalty_records.h"

#include <array>
#include <charconv>
#include <utility>

#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/json_number_text.h"
#include "protocol/core/shapes.h"

namespace tovera {

namespace {

// Serves both directions, so each kind and each text may appear only once. A new kind needs a row
// here and a larger array size; without the row its text is refused on reading and wireText
// throws.
constexpr std::array<std::pair<LoyaltyEntryKind, std::string_view>, 8> kEntryKinds{{
    {LoyaltyEntryKind::earn, "EARN"},
    {LoyaltyEntryKind::spend, "SPEND"},
    {LoyaltyEntryKind::returnEarn, "RETURN_EARN"},
    {LoyaltyEntryKind::returnSpend, "RETURN_SPEND"},
    {LoyaltyEntryKind::expire, "EXPIRE"},
    {LoyaltyEntryKind::revalue, "REVALUE"},
    {LoyaltyEntryKind::on, "ON"},
    {LoyaltyEntryKind::off, "OFF"},
}};

// Being noreturn, it lets callers dereference the value right after their check, and lets
// loyaltyPoints end without a return. The prefix brings its own trailing space: "Loyalty points "
// and "balance" give "Loyalty points balance expected".
[[noreturn]] void refuse(std::string_view prefix, std::string_view key) {
    throw FormatException(std::string(prefix) + std::string(key) + " expected");
}

}  // namespace

std::string loyaltyText(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || !value->is_string()) {
        refuse("Loyalty ", key);
    }
    return value->get<std::string>();
}

// Only a missing or null member counts as none. A number or an object still throws, through
// loyaltyText.
std::optional<std::string> loyaltyOptionalText(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || value->is_null()) {
        return std::nullopt;
    }
    return loyaltyText(object, key);
}

bool loyaltyFlag(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || !value->is_boolean()) {
        refuse("Loyalty ", key);
    }
    return value->get<bool>();
}

// Accepts a JSON integer or its decimal text, so -250 and "-250" read alike. The 15-digit limit
// applies to the text form only.
std::int64_t loyaltyPoints(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value != nullptr) {
        if (const auto integer = jsonInt64(*value)) {
            return *integer;
        }
        if (value->is_string()) {
            const auto& text = value->get_ref<const std::string&>();
            const auto parts = matchDecimal(text, {.minus = true, .integerDigits = 15, .fractionDigits = 0});
            if (parts) {
                std::int64_t points = 0;
                // The result code needs no check: the match above let through only whole numbers
                // of at most 15 digits, which fit in 64 bits, and from_chars reads a leading minus
                // itself.
                std::from_chars(text.data(), text.data() + text.size(), points);
                return points;
            }
        }
    }
    refuse("Loyalty points ", key);
}

// Returns text instead of a number, so the amount does not pass through a floating-point value
// here. "5" and "5.00" stay different texts, and a caller comparing amounts must compare by value.
std::string loyaltyAmount(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    std::string text;
    if (value != nullptr && value->is_number()) {
        text = jsonNumberText(*value);
    } else if (value != nullptr && value->is_string()) {
        text = value->get<std::string>();
    } else {
        refuse("Loyalty amount ", key);
    }
    // Both forms come through this one check, so an amount sent as a JSON number is held to the
    // same digit limits as one sent as text.
    if (!matchDecimal(text, {.minus = true, .integerDigits = 17, .fractionDigits = 4})) {
        refuse("Loyalty amount ", key);
    }
    return text;
}

IsoDateTime loyaltyInstant(const Json& object, std::string_view key) {
    const auto parsed = parseIsoDateTime(loyaltyText(object, key));
    if (!parsed) {
        refuse("Loyalty instant ", key);
    }
    return *parsed;
}

LoyaltyEntryKind parseLoyaltyEntryKind(std::string_view text) {
    for (const auto& [kind, wire] : kEntryKinds) {
        if (wire == text) {
            return kind;
        }
    }
    throw FormatException("Loyalty entry kind " + std::string(text));
}

std::string_view wireText(LoyaltyEntryKind kind) {
    for (const auto& [member, wire] : kEntryKinds) {
        if (member == kind) {
            return wire;
        }
    }
    // Reached only by a value that has no row in the table, such as one cast from an integer. That
    // is a caller's mistake, hence a different error from the one for bad input.
    throw ArgumentError("Unknown loyalty entry kind");
}

MedicinesChange::MedicinesChange(std::string byName, IsoDateTime at, bool on)
    : byName_(std::move(byName)), at_(at), on_(on) {}

LoyaltySettings LoyaltySettings::fromJson(const Json& value) {
    const auto months = jsonInt64Member(value, "expiry_months");
    const auto version = jsonInt64Member(value, "row_version");
    // The two integers are part of the shape test: settings lacking either fail with the same
    // message as a value that is not an object.
    if (!value.is_object() || !months || !version) {
        throw FormatException("Loyalty settings expected");
    }
    LoyaltySettings settings;
    settings.expiryMonths_ = *months;
    settings.rowVersion_ = *version;
    settings.enabled_ = loyaltyFlag(value, "enabled");
    settings.earnAmount_ = loyaltyAmount(value, "earn_amount");
    settings.pointValue_ = loyaltyAmount(value, "point_value");
    settings.minPoints_ = loyaltyPoints(value, "min_points");
    settings.medicinesAllowed_ = loyaltyFlag(value, "medicines_allowed");
    const Json* change = findMember(value, "medicines_changed");
    // The last change is optional, and anything but an object leaves it unset. Once it is an
    // object, a bad "at" or "on" fails the whole settings.
    if (change != nullptr && change->is_object()) {
        std::string byName = loyaltyOptionalText(*change, "by_name").value_or("");
        // Read in its own statement because C++ does not fix the order in which arguments are
        // evaluated; this way a bad "at" is reported before a bad "on".
        const IsoDateTime at = loyaltyInstant(*change, "at");
        settings.medicinesChange_.emplace(std::move(byName), at, loyaltyFlag(*change, "on"));
    }
    return settings;
}

LoyaltySettingChange LoyaltySettingChange::fromJson(const Json& value) {
    if (!value.is_object()) {
        throw FormatException("Loyalty change expected");
    }
    LoyaltySettingChange change;
    change.field_ = loyaltyText(value, "field");
    // The old value is not kept. The call only makes a change fail when that member is neither
    // text, null nor missing.
    loyaltyOptionalText(value, "old_value");
    change.newValue_ = loyaltyOptionalText(value, "new_value");
    change.userName_ = loyaltyOptionalText(value, "user_name").value_or("");
    change.changedAt_ = loyaltyInstant(value, "changed_at");
    return change;
}

std::vector<LoyaltySettingChange> LoyaltySettingChange::listOf(const Json& value) {
    if (!value.is_array()) {
        throw FormatException("Loyalty changes expected");
    }
    return decodeEach(value, LoyaltySettingChange::fromJson);
}

LoyaltyEntry LoyaltyEntry::fromJson(const Json& value) {
    if (!value.is_object()) {
        throw FormatException("Loyalty entry expected");
    }
    LoyaltyEntry entry;
    entry.kind_ = parseLoyaltyEntryKind(loyaltyText(value, "kind"));
    entry.points_ = loyaltyPoints(value, "points");
    // Checked and then dropped, as is "occurred_at" below: an entry without a valid amount or
    // instant is refused although neither can be read from it later.
    loyaltyAmount(value, "money_value");
    entry.orderNumber_ = loyaltyOptionalText(value, "order_number");
    entry.returnNumber_ = loyaltyOptionalText(value, "return_number");
    entry.branchName_ = loyaltyOptionalText(value, "branch_name");
    entry.userName_ = loyaltyOptionalText(value, "user_name");
    entry.reason_ = loyaltyOptionalText(value, "reason");
    // Kept as the text that came; nothing here checks that it is a date.
    entry.businessDate_ = loyaltyText(value, "business_date");
    loyaltyInstant(value, "occurred_at");
    return entry;
}

CustomerLoyalty CustomerLoyalty::fromJson(const Json& value) {
    if (!value.is_object()) {
        throw FormatException("Customer points expected");
    }
    CustomerLoyalty loyalty;
    loyalty.active_ = loyaltyFlag(value, "active");
    loyalty.balance_ = loyaltyPoints(value, "balance");
    loyalty.moneyValue_ = loyaltyAmount(value, "money_value");
    // Required to be a valid amount but not stored; the customer's record keeps only the balance
    // and its money value.
    loyaltyAmount(value, "point_value");
    loyalty.lastPurchase_ = loyaltyOptionalText(value, "last_purchase_on");
    loyalty.expiry_ = loyaltyOptionalText(value, "expires_on");
    const Json* entries = findMember(value, "entries");
    // Missing or non-array entries leave the list empty, unlike LoyaltySettingChange::listOf,
    // which throws for a value that is not an array.
    if (entries != nullptr && entries->is_array()) {
        loyalty.entries_ = decodeEach(*entries, LoyaltyEntry::fromJson);
    }
    return loyalty;
}

}  // namespace tovera
