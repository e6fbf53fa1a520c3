#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

// The one vocabulary for reading the members of decoded JSON objects. A
// missing key reads as absent; a value that is not an object reads as an
// object without keys. Each reader throws the message written beside it; a
// reader that takes a message or noun throws what its caller passes in.
namespace tovera {

// ---- Presence ----

enum class Presence { absent, null, given };

Presence presenceOf(const Json& object, std::string_view key);

// The member under key, or nullptr when absent.
const Json* findMember(const Json& object, std::string_view key);

// The member under key, or nullptr when absent or null.
const Json* givenMember(const Json& object, std::string_view key);

// The member, null when absent. Refers into `object`.
const Json& memberOrNull(const Json& object, std::string_view key);

// Absent or null.
bool isAbsentOrNull(const Json& object, std::string_view key);

// Every required key present (null allowed), every key required or optional;
// else "Receipt fields differ from endpoint schema".
void receiptFields(const Json& object, std::span<const std::string_view> required,
                   std::span<const std::string_view> optional = {});
void receiptFields(const Json& object, std::initializer_list<std::string_view> required,
                   std::initializer_list<std::string_view> optional = {});

// The optional-of form of any strict reader: none for an absent or null
// member, else (a copy of) what `read(object, key)` gives.
template <typename Read>
auto optionalOf(const Json& object, std::string_view key, Read read)
    -> std::optional<std::decay_t<decltype(read(object, key))>> {
    if (isAbsentOrNull(object, key)) {
        return std::nullopt;
    }
    return read(object, key);
}

// ---- Tests of a member's value (never throw) ----

// The member is the text exactly.
bool memberIs(const Json& object, std::string_view key, std::string_view text);

// The member is the boolean true.
bool memberIsTrue(const Json& object, std::string_view key);

// The member is true or false.
bool isBooleanMember(const Json& object, std::string_view key);

// The member is a text equal to `id` ignoring letter case.
bool memberIsSameId(const Json& object, std::string_view key, std::string_view id);

// The text is one of a fixed set of wire texts.
bool isOneOf(std::string_view text, std::span<const std::string_view> texts);
bool isOneOf(std::string_view text, std::initializer_list<std::string_view> texts);
// The value is a text and one of the set.
bool isOneOf(const Json* value, std::initializer_list<std::string_view> texts);

// ---- Text ----

// Strict: a text, the empty one included; else "Expected string <key>".
std::string stringField(const Json& object, std::string_view key);
// stringField of a member already found (nullptr when absent), without a copy.
const std::string& stringValue(const Json* value, std::string_view key);

// Strict, trimmed of white space: stringField, then trimmed.
std::string trimmedStringField(const Json& object, std::string_view key);

// Strict, not blank once trimmed (kept untrimmed): "Expected string <key>", "Expected <key>".
std::string nonBlankTextField(const Json& object, std::string_view key);

// Nullable: none for absent or null, the text for a text; else "Expected nullable string <key>".
std::optional<std::string> nullableString(const Json& object, std::string_view key);

// Nullable, trimmed of white space: nullableString, then trimmed.
std::optional<std::string> trimmedNullableString(const Json& object, std::string_view key);

// Never throws: the text when the member is one, else none.
std::optional<std::string> textOrNone(const Json& object, std::string_view key);

// Never throws: the member's text when it is one, else nullptr. Refers into `object`.
const std::string* textMember(const Json& object, std::string_view key);

// Never throws: the member, untrimmed, when it is a text that is not blank; else none.
std::optional<std::string> optionalNonBlankText(const Json& object, std::string_view key);

// Lenient views: a member of the wrong JSON type is a TypeError, never a
// FormatException, so callers that drop malformed input catching format
// errors only still see it.
// A text; else TypeError "Expected text <key>".
std::string lenientText(const Json& object, std::string_view key);
// None for absent or null, the text for a text; else TypeError "Expected text or null <key>".
std::optional<std::string> lenientNullableText(const Json& object, std::string_view key);
// The object, or nullptr for absent or null; else TypeError "Expected object or null <key>".
const Json* lenientNullableObject(const Json& object, std::string_view key);
// The list, or nullptr for absent or null; else TypeError "Expected list or null <key>".
const Json* lenientNullableList(const Json& object, std::string_view key);

// Null for none, else the text (the writer's side of nullableString).
Json textOrNull(const std::optional<std::string>& text);

// ---- Identifiers ----

// A text of UUID shape, letter case kept; else "Expected UUID <key>".
std::string uuidField(const Json& object, std::string_view key);

// A UUID text in lower case; else "Receipt protocol requires lowercase UUID".
std::string receiptUuid(const Json& object, std::string_view key);

// An identifier handed in as a value is checked as the key "id" of a one-key
// object: "Expected UUID id" whichever identifier it is.
void requireUuidId(std::string_view text);

// Identifier texts are the same when equal after lower-casing both.
bool sameIdText(std::string_view left, std::string_view right);

// Identifier equality of the commercial answers: a value that is not a text is
// never the same.
bool sameIdIgnoringCase(const Json& value, std::string_view id);

// A lowercase SHA-256 hex text; else "Invalid supplied SHA-256".
void requireSuppliedHash(std::string_view text);

// stringField, then requireSuppliedHash.
std::string hashField(const Json& object, std::string_view key);

// ---- Numbers and instants ----

// The value of a JSON integer of either kind that fits in 64 bits; none for
// anything else, floats such as 1.0 included.
std::optional<std::int64_t> jsonInt64(const Json& value);

// jsonInt64 of the member; none when absent.
std::optional<std::int64_t> jsonInt64Member(const Json& object, std::string_view key);

// stringField, then ProtocolInt64::parse.
ProtocolInt64 int64Field(const Json& object, std::string_view key, bool positive = false);

// Attempt numbers, retry counts and payload versions of sync work: a JSON
// integer 0 ..= 2147483647 (floats such as 1.0 refused); else
// "Invalid Full Sync attempt".
int syncAttempt(const Json& value);

// syncAttempt of the member (absent reads as null).
int attemptField(const Json& object, std::string_view key);

// Non-negative money text of 1-15 integer and up to 4 fraction digits;
// else "Exact receipt money4 required".
Money receiptMoney(const Json& object, std::string_view key);

// Non-negative quantity text of 1-14 integer and up to 6 fraction digits;
// else "Exact receipt quantity6 required"; with `positive`, zero is
// "Positive receipt quantity required".
Quantity receiptQuantity(const Json& object, std::string_view key, bool positive = false);

// stringField, then its money units (any sign, up to 4 decimals); else Money's refusal.
BigInteger moneyUnitsField(const Json& object, std::string_view key);

// The money units of a text member (a malformed text fails as Money does); none for anything else.
std::optional<BigInteger> moneyUnitsWhenText(const Json& object, std::string_view key);

// Null for none, else the units as money text (the writer's side of moneyUnitsWhenText).
Json moneyTextOrNull(const std::optional<BigInteger>& units);
// Never throws: the value of a text member holding a decimal integer (an
// optional '-', no point); none for anything else.
std::optional<BigInteger> integerTextOrNone(const Json& object, std::string_view key);

// stringField, then ProtocolInstant::parse.
ProtocolInstant instantField(const Json& object, std::string_view key);

// stringField, then ProtocolInstant::parseResponse.
ProtocolInstant responseInstantField(const Json& object, std::string_view key);

// When the key is present, null included: responseInstantField.
void checkResponseInstantWhenPresent(const Json& object, std::string_view key);

// ---- Lenient readers of the accounting answers (never throw) ----

// An integer unchanged, any other number cut toward zero (held to the 64-bit
// range), anything else (a number written as text included) 0.
std::int64_t whole(const Json& value);

// whole of a number; none for anything else.
std::optional<std::int64_t> optionalWhole(const Json& value);

// The value when it is an object, else the shared empty object. Refers into `value`.
const Json& obj(const Json& value);

// obj of the member.
const Json& objAt(const Json& object, std::string_view key);

// One entry per element of a list, each read by obj; anything else, no entries.
std::vector<const Json*> objs(const Json& value);

// The member's text, else the empty text.
std::string textMemberOrEmpty(const Json& object, std::string_view key);

// The member's text, a number as its decimal text (jsonNumberText), else the empty text.
std::string textOrNumberText(const Json& object, std::string_view key);

// The member's text when it is one and not empty, else "0".
std::string amountTextOrZero(const Json& object, std::string_view key);

// The member's text when it is one and not empty (blanks count), else none.
std::optional<std::string> nonEmptyTextOrNone(const Json& object, std::string_view key);

// whole of the member; absent reads as null.
std::int64_t wholeAt(const Json& object, std::string_view key);

// optionalWhole of the member.
std::optional<std::int64_t> optionalWholeAt(const Json& object, std::string_view key);

// True unless the member is exactly false (absent included).
bool memberIsNotFalse(const Json& object, std::string_view key);

// The member's text (the empty one included) when it is one, else `fallback`.
std::string textOr(const Json& object, std::string_view key, std::string_view fallback);

// The member's text form (jsonValueText); the empty text when absent or null.
std::string textFormOrEmpty(const Json& object, std::string_view key);

// The object elements of a list member, in order, other elements dropped; a
// member that is not a list gives no entries.
std::vector<const Json*> objectsIn(const Json& object, std::string_view key);

// objectsIn, but a member that is neither a list nor absent nor null is a
// TypeError "Expected list or null <key>".
std::vector<const Json*> objectsInListOrNull(const Json& object, std::string_view key);

// Every element of a list member, each of which must be an object (else a
// TypeError "Expected objects in <key>"); a member that is not a list gives no entries.
std::vector<const Json*> onlyObjectsIn(const Json& object, std::string_view key);

// The string elements of a list member, in order, others dropped; a member
// that is not a list gives no entries.
std::vector<std::string> textsIn(const Json& object, std::string_view key);

// Every element of a list member in its text form (jsonValueText: 5 is "5",
// null is "null"); a member that is not a list gives no entries.
std::vector<std::string> textFormsIn(const Json& object, std::string_view key);

// Each object decoded as a record, in order.
template <typename Record>
std::vector<Record> decodeAll(const std::vector<const Json*>& objects) {
    std::vector<Record> records;
    records.reserve(objects.size());
    for (const Json* element : objects) {
        records.push_back(Record::fromJson(*element));
    }
    return records;
}

// Every object element of a list member decoded as a record, in order, other
// elements dropped (objectsIn).
template <typename Record>
std::vector<Record> objectRecordsAt(const Json& object, std::string_view key) {
    return decodeAll<Record>(objectsIn(object, key));
}

// Every entry of objs of the member decoded as a record, in order.
template <typename Record>
std::vector<Record> recordsAt(const Json& object, std::string_view key) {
    std::vector<Record> records;
    for (const Json* element : objs(memberOrNull(object, key))) {
        records.push_back(Record::fromJson(*element));
    }
    return records;
}

// The object elements of a list member decoded as records, in order, other
// elements skipped; none for absent or null; anything else is
// lenientNullableList's TypeError.
template <typename Record>
std::vector<Record> objectRecordsInList(const Json& object, std::string_view key) {
    return decodeAll<Record>(objectsInListOrNull(object, key));
}

// The member decoded as a record when it is an object; else none.
template <typename Record>
std::optional<Record> recordAt(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || !value->is_object()) {
        return std::nullopt;
    }
    return Record::fromJson(*value);
}

// ---- Objects and lists ----

// The value when it is an object, else "Expected <noun>".
const Json& requireObject(const Json& value, std::string_view noun);

// An object member; else "Expected object <key>". Refers into `object`.
const Json& objectField(const Json& object, std::string_view key);

// A list member; else "Expected list <key>". Refers into `object`.
const Json& listField(const Json& object, std::string_view key);

// A list member whose elements are all objects: "Expected list <key>",
// "Expected objects in <key>". Refers into `object`.
const Json& objectListField(const Json& object, std::string_view key);

// A list member whose elements are all texts: "Expected list <key>",
// "Expected texts in <key>".
std::vector<std::string> textListField(const Json& object, std::string_view key);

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

}  // namespace tovera
