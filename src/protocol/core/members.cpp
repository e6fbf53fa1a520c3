/*
 * Turns members of decoded JSON into C++ values, with a different answer to bad input per family:
 * strict readers throw FormatException, lenient text, object and list readers throw TypeError, and
 * the accounting readers fall back to a default. Readers of a single member start at findMember,
 * directly or through small wrappers, so a value that is not an object needs no check by the
 * caller. Returned pointers and references lead into the caller's document or to a static
 * constant, while returned strings and numbers are copies. No state passes between calls, so they
 * may come in any order.
 */
#include "protocol/core/members.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "protocol/core/failures.h"
#include "protocol/core/few_digits.h"
#include "protocol/core/json_number_text.h"
#include "protocol/core/json_text.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

bool holds(std::span<const std::string_view> keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Compares the exact type tag, which suits text, object and list because each has a single tag.
// Numbers have three (signed, unsigned, float), so this helper would refuse valid ones. `kind`
// only words the message.
const Json* lenientNullableOfType(const Json& object, std::string_view key, Json::value_t type, const char* kind) {
    const Json* value = findMember(object, key);
    if (value == nullptr || value->is_null()) {
        return nullptr;
    }
    if (value->type() != type) {
        throw TypeError("Expected " + std::string(kind) + " or null " + std::string(key));
    }
    return value;
}

}  // namespace

// ---- Presence ----

Presence presenceOf(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr) {
        return Presence::absent;
    }
    return value->is_null() ? Presence::null : Presence::given;
}

// The pointer leads into `object`. An ordered_json keeps its members in a vector, so adding or
// erasing a member can move the others and leave earlier pointers dangling. For the same reason
// the lookup is a linear scan.
const Json* findMember(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const Json* givenMember(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value != nullptr && !value->is_null() ? value : nullptr;
}

const Json& memberOrNull(const Json& object, std::string_view key) {
    // One shared constant stands in for a missing member, so the returned reference stays valid
    // even though nothing in `object` backs it.
    static const Json null;
    const Json* value = findMember(object, key);
    return value == nullptr ? null : *value;
}

bool isAbsentOrNull(const Json& object, std::string_view key) { return presenceOf(object, key) != Presence::given; }

void receiptFields(const Json& object, std::span<const std::string_view> required,
                   std::span<const std::string_view> optional) {
    // The object test must come first, since items() also walks lists. The second step finds
    // missing keys and the third finds unknown ones: with required "id" and optional "note",
    // {"id":null} passes, while {"note":"a"} and {"id":1,"x":2} both fail with the same message.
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

// ---- Tests of a member's value ----

bool memberIs(const Json& object, std::string_view key, std::string_view text) {
    const Json* value = findMember(object, key);
    // get_ref throws on a value of another type, so is_string() has to stand before it. The
    // reference spares a copy of the text.
    return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == text;
}

bool memberIsTrue(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    // Nothing is converted: the number 1 and the text "true" both give false.
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

bool isBooleanMember(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value != nullptr && value->is_boolean();
}

bool memberIsSameId(const Json& object, std::string_view key, std::string_view id) {
    const Json* value = findMember(object, key);
    return value != nullptr && sameIdIgnoringCase(*value, id);
}

bool isOneOf(std::string_view text, std::span<const std::string_view> texts) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> texts) {
    // The span views the caller's initializer list, which lives until the call's full expression
    // ends; the span must not be kept beyond that.
    return isOneOf(text, std::span<const std::string_view>(texts.begin(), texts.size()));
}

bool isOneOf(const Json* value, std::initializer_list<std::string_view> texts) {
    return value != nullptr && value->is_string() && isOneOf(value->get_ref<const std::string&>(), texts);
}

// ---- Text ----

std::string stringField(const Json& object, std::string_view key) { return stringValue(findMember(object, key), key); }

// Returns a reference to the string inside the document, so it must not outlive that document. The
// key serves only for the message.
const std::string& stringValue(const Json* value, std::string_view key) {
    if (value == nullptr || !value->is_string()) {
        throw FormatException("Expected string " + std::string(key));
    }
    return value->get_ref<const std::string&>();
}

std::string trimmedStringField(const Json& object, std::string_view key) {
    // The std::string is built in the same expression as the temporary from stringField, because a
    // view into that temporary would not outlive the statement. A text of white space only becomes
    // empty and is not refused.
    return std::string(trimWhiteSpace(stringField(object, key)));
}

std::string nonBlankTextField(const Json& object, std::string_view key) {
    std::string text = stringField(object, key);
    if (isBlank(text)) {
        throw FormatException("Expected " + std::string(key));
    }
    return text;
}

std::optional<std::string> nullableString(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    // Null is tested before the type, so it counts as no text rather than as a wrong type.
    if (value == nullptr || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw FormatException("Expected nullable string " + std::string(key));
    }
    return value->get<std::string>();
}

std::optional<std::string> trimmedNullableString(const Json& object, std::string_view key) {
    const std::optional<std::string> text = nullableString(object, key);
    return text ? std::optional<std::string>(trimWhiteSpace(*text)) : std::nullopt;
}

// The pointer keeps two cases apart that a plain string would merge: an empty text gives a pointer
// to "", and a missing or non-text member gives nullptr.
const std::string* textMember(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

std::optional<std::string> textOrNone(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value != nullptr && value->is_string() ? std::optional<std::string>(value->get<std::string>())
                                                  : std::nullopt;
}

std::optional<std::string> optionalNonBlankText(const Json& object, std::string_view key) {
    std::optional<std::string> text = textOrNone(object, key);
    return text && !isBlank(*text) ? text : std::nullopt;
}

// Null is refused here just like a missing key; lenientNullableText is the reader that lets both
// through.
std::string lenientText(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || !value->is_string()) {
        throw TypeError("Expected text " + std::string(key));
    }
    return value->get<std::string>();
}

std::optional<std::string> lenientNullableText(const Json& object, std::string_view key) {
    const Json* value = lenientNullableOfType(object, key, Json::value_t::string, "text");
    return value == nullptr ? std::nullopt : std::optional<std::string>(value->get<std::string>());
}

const Json* lenientNullableObject(const Json& object, std::string_view key) {
    return lenientNullableOfType(object, key, Json::value_t::object, "object");
}

const Json* lenientNullableList(const Json& object, std::string_view key) {
    return lenientNullableOfType(object, key, Json::value_t::array, "list");
}

// Both branches are spelled out as Json so that the conditional has one type.
Json textOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

BigInteger moneyUnitsField(const Json& object, std::string_view key) { return Money(stringField(object, key)).units(); }

std::optional<BigInteger> moneyUnitsWhenText(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return Money(value->get_ref<const std::string&>()).units();
}

Json moneyTextOrNull(const std::optional<BigInteger>& units) {
    return units ? Json(moneyText(*units)) : Json(nullptr);
}

std::optional<BigInteger> integerTextOrNone(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    const auto parts = matchDecimal(value->get_ref<const std::string&>(), {.minus = true, .fractionDigits = 0});
    // The digit count is capped before the conversion, so an overlong text gives none and no huge
    // number is built from it.
    if (!parts || parts->integerDigits.size() > kMaxDecimalDigits) {
        return std::nullopt;
    }
    const BigInteger magnitude = integerFromDigits(parts->integerDigits);
    // The sign is held apart from the digits: "-42" arrives as negative with digits "42", becomes
    // 42 and is then negated. The explicit BigInteger gives both branches the same type.
    return parts->negative ? BigInteger(-magnitude) : magnitude;
}

// ---- Identifiers ----

std::string uuidField(const Json& object, std::string_view key) {
    std::string text = stringField(object, key);
    if (!isUuidText(text)) {
        throw FormatException("Expected UUID " + std::string(key));
    }
    return text;
}

std::string receiptUuid(const Json& object, std::string_view key) {
    std::string text = uuidField(object, key);
    // uuidField has already checked the shape, so a malformed id fails with its message and only a
    // well-formed id with capitals reaches this one. Capitals are refused, not lowered.
    if (text != lowerAscii(text)) {
        throw FormatException("Receipt protocol requires lowercase UUID");
    }
    return text;
}

void requireUuidId(std::string_view text) {
    if (!isUuidText(text)) {
        throw FormatException("Expected UUID id");
    }
}

// Compared in place: echo owners compare ids by the thousand, and lowering copies would allocate each time.
bool sameIdText(std::string_view left, std::string_view right) {
    // Folds only A to Z, whatever the locale, and leaves other bytes as they are, so accented
    // letters match only when their bytes are equal.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The lengths must be compared first, because this form of std::equal reads as many characters
    // from `right` as `left` has.
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(), [&](char l, char r) { return lower(l) == lower(r); });
}

bool sameIdIgnoringCase(const Json& value, std::string_view id) {
    return value.is_string() && sameIdText(value.get_ref<const std::string&>(), id);
}

void requireSuppliedHash(std::string_view text) {
    if (!isSha256Hex(text)) {
        throw FormatException("Invalid supplied SHA-256");
    }
}

std::string hashField(const Json& object, std::string_view key) {
    std::string hash = stringField(object, key);
    requireSuppliedHash(hash);
    return hash;
}

// ---- Numbers and instants ----

std::optional<std::int64_t> jsonInt64(const Json& value) {
    // Unsigned values are taken first because is_number_integer() is true for them too.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        // Without this test 9223372036854775808 would turn negative in the cast. It gives none
        // here, whereas whole() holds it to the largest value.
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

std::optional<std::int64_t> jsonInt64Member(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value == nullptr ? std::nullopt : jsonInt64(*value);
}

ProtocolInt64 int64Field(const Json& object, std::string_view key, bool positive) {
    return ProtocolInt64::parse(stringField(object, key), positive);
}

int syncAttempt(const Json& value) {
    constexpr std::int64_t kLargest = 2147483647;
    const std::optional<std::int64_t> number = jsonInt64(value);
    // The range is checked in 64 bits before narrowing to int, so 3000000000 is refused instead of
    // wrapping. The empty case is tested first, since the other two read the number.
    if (!number || *number < 0 || *number > kLargest) {
        throw FormatException("Invalid Full Sync attempt");
    }
    return static_cast<int>(*number);
}

// A missing member is passed on as null, which syncAttempt refuses with its usual message.
int attemptField(const Json& object, std::string_view key) { return syncAttempt(memberOrNull(object, key)); }

Money receiptMoney(const Json& object, std::string_view key) {
    const std::string text = stringField(object, key);
    // The shape is checked before Money is built, so a text outside it gets the receipt message
    // and not one from Money: "12.3456" passes and "12.34567" is refused here.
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
    // Zero is judged on the parsed units, not the text, so "0" and "0.00" are both refused when
    // `positive` is set.
    if (positive && quantity.units().is_zero()) {
        throw FormatException("Positive receipt quantity required");
    }
    return quantity;
}

ProtocolInstant instantField(const Json& object, std::string_view key) {
    return ProtocolInstant::parse(stringField(object, key));
}

ProtocolInstant responseInstantField(const Json& object, std::string_view key) {
    return ProtocolInstant::parseResponse(stringField(object, key));
}

void checkResponseInstantWhenPresent(const Json& object, std::string_view key) {
    if (presenceOf(object, key) != Presence::absent) {
        // Called only for its exception; the result is dropped. A null member counts as present
        // and throws, because stringField accepts nothing but a text.
        responseInstantField(object, key);
    }
}

// ---- Objects and lists ----

const Json& requireObject(const Json& value, std::string_view noun) {
    if (!value.is_object()) {
        throw FormatException("Expected " + std::string(noun));
    }
    return value;
}

const Json& objectField(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || !value->is_object()) {
        throw FormatException("Expected object " + std::string(key));
    }
    return *value;
}

const Json& listField(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || !value->is_array()) {
        throw FormatException("Expected list " + std::string(key));
    }
    return *value;
}

// The whole list is checked before it is returned, so callers can walk it without testing
// elements. An empty list passes.
const Json& objectListField(const Json& object, std::string_view key) {
    const Json& list = listField(object, key);
    for (const Json& element : list) {
        if (!element.is_object()) {
            throw FormatException("Expected objects in " + std::string(key));
        }
    }
    return list;
}

std::vector<std::string> textListField(const Json& object, std::string_view key) {
    std::vector<std::string> texts;
    // The first element that is not a text throws, so a partial list is never returned.
    for (const Json& element : listField(object, key)) {
        if (!element.is_string()) {
            throw FormatException("Expected texts in " + std::string(key));
        }
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

std::int64_t whole(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto unsignedValue = value.get<std::uint64_t>();
            const auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            // An unsigned value past the signed range is held to the maximum, since the cast alone
            // would make it negative.
            return static_cast<std::int64_t>(std::min(unsignedValue, largest));
        }
        return value.get<std::int64_t>();
    }
    if (!value.is_number_float()) {
        return 0;
    }
    // Cuts toward zero: 2.7 becomes 2 and -2.7 becomes -2.
    const double cut = std::trunc(value.get<double>());
    // 2^63 is exact in a double; anything at or past it is held to the range.
    constexpr double kLimit = 9223372036854775808.0;
    // The two tests differ on purpose in their edges: 2^63 is one past the largest int64_t and
    // must be held, while -2^63 is itself the smallest and may be cast. Casting a double beyond
    // the range is undefined, so both come first.
    if (cut >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (cut < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(cut);
}

// Keeps a real 0 apart from no number: the text "7" gives none here but 0 from whole().
std::optional<std::int64_t> optionalWhole(const Json& value) {
    return value.is_number() ? std::optional(whole(value)) : std::nullopt;
}

// The result may refer to the argument itself, so a temporary must not be passed when the
// reference is kept.
const Json& obj(const Json& value) {
    static const Json empty = Json::object();
    return value.is_object() ? value : empty;
}

// Calls can be nested without checks: objAt(objAt(x, "a"), "b") gives the empty object when either
// level is missing or of another type.
const Json& objAt(const Json& object, std::string_view key) { return obj(memberOrNull(object, key)); }

std::vector<const Json*> objs(const Json& value) {
    std::vector<const Json*> objects;
    if (value.is_array()) {
        objects.reserve(value.size());
        for (const Json& element : value) {
            // Every element keeps its place: [{"a":1}, 5] gives two pointers, the second to the
            // shared empty object. objectsIn would give one.
            objects.push_back(&obj(element));
        }
    }
    return objects;
}

std::string textMemberOrEmpty(const Json& object, std::string_view key) {
    const std::string* text = textMember(object, key);
    return text != nullptr ? *text : std::string();
}

std::string textOrNumberText(const Json& object, std::string_view key) {
    const Json& value = memberOrNull(object, key);
    // Integers and floats print differently: 5 gives "5" and 5.0 gives "5.0". A boolean or a list
    // gives the empty text.
    if (value.is_number()) {
        return jsonNumberText(value);
    }
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::string amountTextOrZero(const Json& object, std::string_view key) {
    const std::string* text = textMember(object, key);
    // Only texts count, so the JSON number 12.5 gives "0" while the text "12.5" is kept. A text of
    // blanks is not empty and is returned as it stands.
    return text != nullptr && !text->empty() ? *text : std::string("0");
}

std::optional<std::string> nonEmptyTextOrNone(const Json& object, std::string_view key) {
    std::optional<std::string> text = textOrNone(object, key);
    return text && !text->empty() ? text : std::nullopt;
}

std::int64_t wholeAt(const Json& object, std::string_view key) { return whole(memberOrNull(object, key)); }

std::optional<std::int64_t> optionalWholeAt(const Json& object, std::string_view key) {
    return optionalWhole(memberOrNull(object, key));
}

bool memberIsNotFalse(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    // Not the same as memberIsTrue: null, 0 and the text "false" pass here and fail there.
    return !(value != nullptr && value->is_boolean() && !value->get<bool>());
}

std::string textOr(const Json& object, std::string_view key, std::string_view fallback) {
    const std::string* text = textMember(object, key);
    return text != nullptr ? *text : std::string(fallback);
}

std::string textFormOrEmpty(const Json& object, std::string_view key) {
    // givenMember turns null into nullptr, so a null member shows as the empty text and not as
    // "null".
    const Json* value = givenMember(object, key);
    return value != nullptr ? jsonValueText(*value) : std::string();
}

namespace {

// Takes nullptr so that the result of a lookup can be passed in directly. Elements that are not
// objects leave no gap, so a position in the result need not match the one in the list. The
// pointers lead into the list.
std::vector<const Json*> objectElements(const Json* list) {
    std::vector<const Json*> objects;
    if (list != nullptr && list->is_array()) {
        for (const Json& element : *list) {
            if (element.is_object()) objects.push_back(&element);
        }
    }
    return objects;
}

// Shared walk for the text lists. `read` returns an optional text for each element, and none drops
// that element; a missing member or one that is not a list gives an empty vector.
template <typename Read>
std::vector<std::string> elementTexts(const Json& object, std::string_view key, Read read) {
    std::vector<std::string> texts;
    const Json* list = findMember(object, key);
    if (list != nullptr && list->is_array()) {
        for (const Json& element : *list) {
            if (std::optional<std::string> text = read(element)) texts.push_back(std::move(*text));
        }
    }
    return texts;
}

}  // namespace

std::vector<const Json*> objectsIn(const Json& object, std::string_view key) {
    return objectElements(findMember(object, key));
}

std::vector<const Json*> objectsInListOrNull(const Json& object, std::string_view key) {
    // The type check happens in lenientNullableList, so a text under the key throws here, whereas
    // objectsIn reads it as no entries.
    return objectElements(lenientNullableList(object, key));
}

std::vector<const Json*> onlyObjectsIn(const Json& object, std::string_view key) {
    const Json* list = findMember(object, key);
    std::vector<const Json*> objects = objectElements(list);
    // A dropped element shows as a difference in counts: [{}, 3, {}] yields two objects against a
    // size of three and throws. The is_array() test is needed because size() is 1 for a text or a
    // number, which would otherwise look like a list with a bad element.
    if (list != nullptr && list->is_array() && objects.size() != list->size()) {
        throw TypeError("Expected objects in " + std::string(key));
    }
    return objects;
}

std::vector<std::string> textsIn(const Json& object, std::string_view key) {
    return elementTexts(object, key, [](const Json& element) {
        return element.is_string() ? std::optional(element.get<std::string>()) : std::nullopt;
    });
}

std::vector<std::string> textFormsIn(const Json& object, std::string_view key) {
    // The reader always returns a text, so no element is dropped and positions match the list.
    return elementTexts(object, key, [](const Json& element) { return std::optional(jsonValueText(element)); });
}

}  // namespace tovera
