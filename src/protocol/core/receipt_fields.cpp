/*
 * Strict readers for receipt records, where a departure from the expected form throws
 * FormatException instead of being repaired. receiptFields checks the set of keys alone, and the
 * other readers each check the value under one key. The amount readers test the text before they
 * build the exact value from it.
 */
#include "protocol/core/receipt_fields.h"

#include <algorithm>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

bool holds(std::span<const std::string_view> keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

void receiptFields(const Json& object, std::span<const std::string_view> required,
                   std::span<const std::string_view> optional) {
    // The object test comes first, so no key is looked up in another kind of value. The two passes
    // then refuse a missing key and an unknown one.
    const bool matches =
        object.is_object() &&
        std::all_of(required.begin(), required.end(), [&](std::string_view key) { return object.contains(key); }) &&
        std::all_of(object.items().begin(), object.items().end(), [&](const auto& member) {
            return holds(required, member.key()) || holds(optional, member.key());
        });
    if (!matches) {
        throw FormatException("Receipt fields differ from endpoint schema");
    }
}

void receiptFields(const Json& object, std::initializer_list<std::string_view> required,
                   std::initializer_list<std::string_view> optional) {
    receiptFields(object, std::span<const std::string_view>(required.begin(), required.size()),
                  std::span<const std::string_view>(optional.begin(), optional.size()));
}

std::string receiptUuid(const Json& object, std::string_view key) {
    std::string text = uuidField(object, key);
    // Upper case is refused, not converted, so the text returned is the text received.
    if (text != lowerAscii(text)) {
        throw FormatException("Receipt protocol requires lowercase UUID");
    }
    return text;
}

std::optional<std::string> receiptNullableUuid(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || value->is_null()) {
        return std::nullopt;
    }
    return receiptUuid(object, key);
}

Money receiptMoney(const Json& object, std::string_view key) {
    const std::string text = stringField(object, key);
    // The limit is on written digits, not on value: 1.23450 has five fraction digits and is
    // refused, though 1.2345 passes.
    if (!matchDecimal(text, {.integerDigits = 15, .fractionDigits = 4})) {
        throw FormatException("Exact receipt money4 required");
    }
    return Money(text);
}

Quantity receiptQuantity(const Json& object, std::string_view key, bool positive) {
    const std::string text = stringField(object, key);
    if (!matchDecimal(text, {.integerDigits = 14, .fractionDigits = 6})) {
        throw FormatException("Exact receipt quantity6 required");
    }
    Quantity quantity(text);
    // Zero can be written in several ways, such as 0 and 0.00, so the parsed units are tested, not
    // the text.
    if (positive && quantity.units().is_zero()) {
        throw FormatException("Positive receipt quantity required");
    }
    return quantity;
}

}  // namespace tovera
