#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

// The field readers that most strict commercial and sync records share.
namespace tovera {

// Every required key present (null allowed), every key required or optional;
// else "Receipt fields differ from endpoint schema".
void receiptFields(const Json& object, std::span<const std::string_view> required,
                   std::span<const std::string_view> optional = {});
void receiptFields(const Json& object, std::initializer_list<std::string_view> required,
                   std::initializer_list<std::string_view> optional = {});

// A UUID text in lower case; else "Receipt protocol requires lowercase UUID".
std::string receiptUuid(const Json& object, std::string_view key);

// None for a missing key or null, else receiptUuid.
std::optional<std::string> receiptNullableUuid(const Json& object, std::string_view key);

// Non-negative money text of 1-15 integer and up to 4 fraction digits;
// else "Exact receipt money4 required".
Money receiptMoney(const Json& object, std::string_view key);

// Non-negative quantity text of 1-14 integer and up to 6 fraction digits;
// else "Exact receipt quantity6 required"; with `positive`, zero is
// "Positive receipt quantity required".
Quantity receiptQuantity(const Json& object, std::string_view key, bool positive = false);

}  // namespace tovera
