#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/json.h"

// Strict member readers shared by the report, loyalty and medical answer records.
namespace tovera {

// The value of a JSON integer of either kind that fits in 64 bits; none for
// anything else, floats such as 1.0 included.
std::optional<std::int64_t> jsonInt64(const Json& value);

// jsonInt64 of the member; none when the key is missing.
std::optional<std::int64_t> int64Member(const Json& object, std::string_view key);

// The value when it is an object, else "Expected <noun>".
const Json& requireObject(const Json& value, std::string_view noun);

// A text that is not blank once trimmed: "Expected string <key>", "Expected <key>".
std::string nonBlankTextField(const Json& object, std::string_view key);

// A list member: "Expected list <key>".
const Json& listField(const Json& object, std::string_view key);

// Every element of a list decoded in order.
template <typename Decode>
auto decodeEach(const Json& list, Decode decode) {
    std::vector<decltype(decode(list.front()))> decoded;
    decoded.reserve(list.size());
    for (const Json& element : list) {
        decoded.push_back(decode(element));
    }
    return decoded;
}

// The JSON form of every record, in order.
template <typename Record>
Json jsonListOf(const std::vector<Record>& records) {
    Json list = Json::array();
    for (const Record& record : records) {
        list.push_back(record.toJson());
    }
    return list;
}

// null for none, else the text.
Json textOrNull(const std::optional<std::string>& text);

}  // namespace tovera
