/*
 * Field readers and small text helpers for snapshot JSON. The strict readers build on stringField
 * and throw FormatException when the text has the wrong shape, returning accepted text unchanged
 * or as an integer. The mark helpers work as a pair: directiveMarks turns a directive's list into
 * a sorted lower-case set, and writeMarks puts such a set into a snapshot under the same key.
 */
#include "protocol/sales/snapshot_fields.h"

#include "protocol/core/failures.h"
#include "protocol/core/few_digits.h"
#include "protocol/core/iso_date_time.h"
#include "protocol/core/members.h"
#include "protocol/core/plain_json.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

const std::vector<Json>& datasetRows(const CheckpointDatasetRows& datasets, std::string_view name) {
    // Static, so the reference returned for a missing dataset stays valid; a found one refers into
    // the caller's map and lasts only as long as that entry.
    static const std::vector<Json> none;
    const auto found = datasets.find(name);
    return found != datasets.end() ? found->second : none;
}

// Returns a reference into the list, so the list must outlive it.
const std::vector<Json>& listElements(const Json& list) { return list.get_ref<const Json::array_t&>(); }

const Json& snapshotObjectList(const Json& object, std::string_view key) {
    const Json* list = findMember(object, key);
    // An empty list passes, since there is no element to clear the flag.
    bool objects = list != nullptr && list->is_array();
    if (objects) {
        for (const Json& element : *list) objects = objects && element.is_object();
    }
    if (!objects) throw FormatException(std::string(key) + " must be a list of objects");
    return *list;
}

std::string uuidText(const Json& object, std::string_view key) {
    std::string text = stringField(object, key);
    if (!isUuidText(text)) throw FormatException("Expected UUID " + std::string(key));
    return text;
}

std::string fingerprintField(const Json& object, const char* message) {
    std::string text = stringField(object, "fingerprint");
    if (!isSha256Hex(text)) throw FormatException(message);
    return text;
}

std::string isoDateTimeField(const Json& object, std::string_view key) {
    std::string text = stringField(object, key);
    // The separator is looked for first, so a bare date such as "2024-05-01" is refused whatever
    // the parser makes of it.
    if (text.find_first_of("Tt ") == std::string::npos || !parseIsoDateTime(text)) {
        throw FormatException("Invalid date format");
    }
    return text;
}

BigInteger integerText(std::string_view text) {
    const std::optional<DecimalParts> parts = matchDecimal(text, {.minus = true, .fractionDigits = 0});
    if (!parts) throw FormatException("Invalid integer text");
    const BigInteger value = integerFromFewDigits(parts->integerDigits);
    // The sign is kept apart from the digits, so "-12" arrives as 12 with negative set and is
    // negated here.
    return parts->negative ? BigInteger(-value) : value;
}

BigInteger integerField(const Json& object, std::string_view key) { return integerText(stringField(object, key)); }

std::string ordinaryText(const Json& value) {
    return value.is_string() ? value.get<std::string>() : plainJsonText(value);
}

std::optional<std::set<std::string>> directiveMarks(const Json& directive) {
    const Json* marks = findMember(directive, "main_applied_before");
    if (marks == nullptr || !marks->is_array()) return std::nullopt;
    // The set also merges marks that differ only in ASCII case: "Ab" and "AB" leave the single
    // mark "ab".
    std::set<std::string> lowered;
    for (const Json& mark : *marks) {
        lowered.insert(lowerAscii(ordinaryText(mark)));
    }
    return lowered;
}

bool directiveMarksExact(const Json& directive) {
    const Json* exact = findMember(directive, "main_applied_exact");
    // Without a usable mark list the flag counts for nothing, even when it is true.
    return directiveMarks(directive).has_value() && exact != nullptr && exact->is_boolean() && exact->get<bool>();
}

void writeMarks(Json& snapshot, const std::optional<std::set<std::string>>& marks, bool exact) {
    // No marks means neither member is written, even when exact is set; an empty set still writes
    // an empty list.
    if (!marks) return;
    Json list = Json::array();
    for (const std::string& mark : *marks) list.push_back(mark);  // lower-case ASCII: byte order is code-unit order
    snapshot["main_applied_before"] = std::move(list);
    if (exact) snapshot["main_applied_exact"] = true;
}

std::optional<std::string> firstClockTime(std::string_view text) {
    const auto digit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    // Starting at 1 keeps colon - 1 from wrapping below zero, and digit() answers false past the
    // end, so a colon near the end of the text needs no extra check.
    for (std::size_t colon = 1; colon < text.size(); ++colon) {
        if (text[colon] != ':' || !digit(colon - 1) || !digit(colon + 1) || !digit(colon + 2)) continue;
        // Takes a second hour digit when there is one. In "at 9:05" the colon is at 4 and position
        // 2 is a space, so start is 3 and four characters give "9:05"; "123:45" gives "23:45".
        const std::size_t start = colon >= 2 && digit(colon - 2) ? colon - 2 : colon - 1;
        return std::string(text.substr(start, colon + 3 - start));
    }
    return std::nullopt;
}

}  // namespace tovera
