#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

// Readers that the credit and loyalty snapshot directives share.
namespace tovera {

// A checkpoint's rows by dataset name, in page order.
using CheckpointDatasetRows = std::map<std::string, std::vector<Json>, std::less<>>;
// The rows of the dataset; a dataset the checkpoint lacks has none.
const std::vector<Json>& datasetRows(const CheckpointDatasetRows& datasets, std::string_view name);
// The elements of a list already checked to be one.
const std::vector<Json>& listElements(const Json& list);

// The member's elements, which must all be objects: "<key> must be a list of objects".
const Json& snapshotObjectList(const Json& object, std::string_view key);
// stringField, then the UUID shape: "Expected UUID <key>". The text unchanged.
std::string uuidText(const Json& object, std::string_view key);
// 64 lower-case hexadecimal digits, else the message.
std::string fingerprintField(const Json& object, const char* message);
// stringField, which must be an ISO 8601 date and time.
std::string isoDateTimeField(const Json& object, std::string_view key);
// The marks of "main_applied_before" when it is a list, lower-cased; none otherwise.
std::optional<std::set<std::string>> directiveMarks(const Json& directive);
// A decimal integer with an optional sign: "Invalid integer text" otherwise.
BigInteger integerText(std::string_view text);
// stringField, holding a decimal integer as integerText reads it.
BigInteger integerField(const Json& object, std::string_view key);
// A text as it is; any other value in its ordinary JSON text form.
std::string ordinaryText(const Json& value);
// "main_applied_before" sorted (when there are marks) and "main_applied_exact" (when exact).
void writeMarks(Json& snapshot, const std::optional<std::set<std::string>>& marks, bool exact);
// The first one or two digits, ":" and two digits in the text.
std::optional<std::string> firstClockTime(std::string_view text);
// "main_applied_exact" is true and marks were given.
bool directiveMarksExact(const Json& directive);

// A later value for a key seen before replaces the earlier one in its place.
template <typename Value>
void putInOrder(std::vector<std::pair<std::string, Value>>& entries, std::string key, Value value) {
    for (auto& [existing, held] : entries) {
        if (existing == key) {
            held = std::move(value);
            return;
        }
    }
    entries.emplace_back(std::move(key), std::move(value));
}

}  // namespace tovera
