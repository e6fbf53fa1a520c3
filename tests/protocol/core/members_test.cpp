/*
 * Checks the readers that take members out of JSON objects. Strict readers refuse with a
 * FormatException, lenient ones throw a TypeError, and a third group answers without throwing. The
 * MemberVocabulary tests mostly run through expectReads, which builds an object with one member
 * "k" and compares the reader's result or refusal as text. The receipt and attempt readers are
 * called directly, with formatRefusal giving the refusal's message, or "accepted" when nothing was
 * refused.
 */
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// Shared by the FieldReaders tests and const, so no test can change what another sees. The key
// "missing" is absent on purpose, to tell a missing member from the null one.
const Json kObject = Json::parse(R"({
    "empty": "",
    "five": 5,
    "nothing": null,
    "flag": true,
    "list": [],
    "inner": {"k": "v"},
    "upper": "123E4567-E89B-12D3-A456-426614174000"
})");

TEST(FieldReaders, StringField) {
    // An empty string is still a string; only null, a missing member and other types are refused,
    // all with one message.
    EXPECT_EQ(stringField(kObject, "empty"), "");
    EXPECT_EQ(formatRefusal([] { stringField(kObject, "five"); }), "Expected string five");
    EXPECT_EQ(formatRefusal([] { stringField(kObject, "nothing"); }), "Expected string nothing");
    EXPECT_EQ(formatRefusal([] { stringField(kObject, "missing"); }), "Expected string missing");
    // An array is no object, so "0" is not taken as an index even though a string sits there.
    EXPECT_EQ(formatRefusal([] { stringField(Json::array({"x"}), "0"); }), "Expected string 0");
}

TEST(FieldReaders, UuidFieldKeepsLetterCase) {
    EXPECT_EQ(uuidField(kObject, "upper"), "123E4567-E89B-12D3-A456-426614174000");
    // The type is checked before the shape, so a number gets the string message and not the UUID
    // one.
    EXPECT_EQ(formatRefusal([] { uuidField(kObject, "five"); }), "Expected string five");
    // Braces, missing hyphens, a trailing space and empty text all fail: the whole text must be
    // the hyphenated form, and nothing is trimmed first.
    for (const char* bad : {"{123E4567-E89B-12D3-A456-426614174000}", "123E4567E89B12D3A456426614174000",
                            "123E4567-E89B-12D3-A456-426614174000 ", ""}) {
        const Json object = {{"branch_id", bad}};
        EXPECT_EQ(formatRefusal([&] { uuidField(object, "branch_id"); }), "Expected UUID branch_id") << bad;
    }
}

TEST(FieldReaders, ObjectAndNullableString) {
    EXPECT_EQ(objectField(kObject, "inner").at("k"), "v");
    for (const char* key : {"list", "nothing", "missing", "five"}) {
        EXPECT_EQ(formatRefusal([&] { objectField(kObject, key); }), "Expected object " + std::string(key));
    }
    // Missing and null both read as no value, but "" is a value and a boolean is refused.
    EXPECT_FALSE(nullableString(kObject, "missing"));
    EXPECT_FALSE(nullableString(kObject, "nothing"));
    EXPECT_EQ(nullableString(kObject, "empty"), "");
    EXPECT_EQ(formatRefusal([] { nullableString(kObject, "flag"); }), "Expected nullable string flag");
}

// What a reader gives for one object: its result as text, its refusal's
// message, or "TypeError: " and the message of a type error.
std::string outcome(const std::function<std::string(const Json&)>& read, const Json& object) {
    // Refusals become text so that a table row can expect them like a result. The "TypeError: "
    // prefix keeps the two kinds apart. Any other exception passes through and fails the test.
    try {
        return read(object);
    } catch (const FormatException& failure) {
        return failure.message();
    } catch (const TypeError& failure) {
        return "TypeError: " + std::string(failure.what());
    }
}

// The prefix tells empty text from no text: "" shows as "text " and an empty optional as "none".
std::string shown(const std::optional<std::string>& text) { return text ? "text " + *text : "none"; }
std::string shown(bool yes) { return yes ? "yes" : "no"; }
// Without this overload a pointer would convert to bool and show as yes or no.
std::string shown(const Json* value) { return value == nullptr ? "none" : value->dump(); }

// Each row sets the member "k" of an empty object; the reader must give the expected outcome.
void expectReads(const std::function<std::string(const Json&)>& read, std::initializer_list<test::NamedMutation> rows) {
    for (const test::NamedMutation& row : rows) {
        // A fresh object for each row, so no member is carried over from the row before.
        Json object = Json::object();
        row.mutate(object);
        EXPECT_EQ(outcome(read, object), row.expected) << row.fault;
    }
}

// Leaves the object without "k", which is a different case from given(nullptr), where the key
// exists and holds null.
void absent(Json&) {}
auto given(Json value) {
    // The lambda holds its own copy of the value, because it runs after this function has
    // returned.
    return [value](Json& object) { object["k"] = value; };
}

TEST(MemberVocabulary, Presence) {
    expectReads(
        [](const Json& object) {
            // Puts the three-way answer beside the helpers, so that a row shows whether they
            // agree. Presence depends on the key and on null alone: false and "" count as given.
            const Presence presence = presenceOf(object, "k");
            const char* name = presence == Presence::absent ? "absent" : presence == Presence::null ? "null" : "given";
            return std::string(name) +
                   (isAbsentOrNull(object, "k") ? " absent-or-null" : "") + (givenMember(object, "k") ? " given" : "") +
                   " " + memberOrNull(object, "k").dump();
        },
        {{"absent", absent, "absent absent-or-null null"},
         {"null", given(nullptr), "null absent-or-null null"},
         {"false is given", given(false), "given given false"},
         {"empty text is given", given(""), "given given \"\""}});
    // An array has no members, so its first element does not count as member "0".
    EXPECT_EQ(presenceOf(Json::array({1}), "0"), Presence::absent);
    const Json object = {{"null", nullptr}, {"zero", 0}};
    EXPECT_EQ(givenMember(object, "null"), nullptr);
    // The result points into the object itself and is no copy, so it must not outlive that object.
    EXPECT_EQ(givenMember(object, "zero"), &object.at("zero"));
}

TEST(MemberVocabulary, TestsNeverThrow) {
    expectReads(
        [](const Json& object) {
            // Five answers are run together in this order. For the text "A" they are yes, no, no,
            // no, yes, which reads "yesnononoyes". The id matches in upper case too, while a list
            // holding "A" does not match "A", as the tests do not look inside it.
            return shown(memberIs(object, "k", "A")) + shown(memberIsTrue(object, "k")) +
                   shown(isBooleanMember(object, "k")) +
                   shown(memberIsSameId(object, "k", "123e4567-e89b-12d3-a456-426614174000")) +
                   shown(isOneOf(findMember(object, "k"), {"A", "B"}));
        },
        {{"absent", absent, "nonononono"},
         {"the text", given("A"), "yesnononoyes"},
         {"a boolean true", given(true), "noyesyesnono"},
         {"a boolean false", given(false), "nonoyesnono"},
         {"an id in upper case", given("123E4567-E89B-12D3-A456-426614174000"), "nononoyesno"},
         {"a list of the text", given(Json::array({"A"})), "nonononono"}});
}

TEST(MemberVocabulary, Text) {
    expectReads([](const Json& object) { return stringField(object, "k"); },
                {{"text", given(" a "), " a "},
                 {"empty", given(""), ""},
                 {"null", given(nullptr), "Expected string k"},
                 {"absent", absent, "Expected string k"}});
    // Trimming takes off the no-break space and U+FEFF as well as plain spaces.
    expectReads([](const Json& object) { return trimmedStringField(object, "k"); },
                {{"trimmed", given("\u00A0 a \uFEFF"), "a"}, {"number", given(1), "Expected string k"}});
    // Blankness is judged by the wide notion of space, so U+3000 alone is refused, but accepted
    // text comes back with its spaces.
    expectReads([](const Json& object) { return nonBlankTextField(object, "k"); },
                {{"kept untrimmed", given(" a "), " a "},
                 {"blank", given(" \u3000"), "Expected k"},
                 {"number", given(1), "Expected string k"}});
    expectReads([](const Json& object) { return shown(nullableString(object, "k")); },
                {{"absent", absent, "none"},
                 {"null", given(nullptr), "none"},
                 {"text", given(" a "), "text  a "},
                 {"boolean", given(true), "Expected nullable string k"}});
    expectReads([](const Json& object) { return shown(trimmedNullableString(object, "k")); },
                {{"null", given(nullptr), "none"},
                 {"trimmed", given(" a "), "text a"},
                 {"number", given(1), "Expected nullable string k"}});
    // Neither reader throws on a number; both give no value. They differ on blank text, which the
    // first returns as it is and the second treats as none: "  " gives "text   |none".
    expectReads([](const Json& object) { return shown(textOrNone(object, "k")) + "|" +
                                                shown(optionalNonBlankText(object, "k")); },
                {{"absent", absent, "none|none"},
                 {"number", given(1), "none|none"},
                 {"blank", given("  "), "text   |none"},
                 {"text", given(" a "), "text  a |text  a "}});
    // The lenient readers throw a TypeError, and the prefix in the result shows that it is no
    // FormatException: outcome tries that handler first. Code that catches only FormatException
    // will therefore not see these.
    expectReads([](const Json& object) { return lenientText(object, "k"); },
                {{"text", given("a"), "a"},
                 {"null", given(nullptr), "TypeError: Expected text k"},
                 {"number", given(1), "TypeError: Expected text k"}});
    expectReads([](const Json& object) { return shown(lenientNullableText(object, "k")); },
                {{"null", given(nullptr), "none"},
                 {"absent", absent, "none"},
                 {"number", given(1), "TypeError: Expected text or null k"}});
    // An empty object is a value and shows as "{}", unlike null, which gives a null pointer.
    // Another container kind is an error, not none.
    expectReads([](const Json& object) { return shown(lenientNullableObject(object, "k")); },
                {{"object", given(Json::object()), "{}"},
                 {"null", given(nullptr), "none"},
                 {"list", given(Json::array()), "TypeError: Expected object or null k"}});
    expectReads([](const Json& object) { return shown(lenientNullableList(object, "k")); },
                {{"list", given(Json::array()), "[]"},
                 {"absent", absent, "none"},
                 {"object", given(Json::object()), "TypeError: Expected list or null k"}});
    EXPECT_EQ(textOrNull(std::nullopt), Json(nullptr));
    EXPECT_EQ(textOrNull("a"), Json("a"));
}

TEST(MemberVocabulary, OptionalOfAnyStrictReader) {
    // optionalOf only settles missing and null; anything else goes to the strict reader, whose own
    // messages come through unchanged. A value that is present but wrong is thus never read as
    // none.
    expectReads([](const Json& object) { return shown(optionalOf(object, "k", uuidField)); },
                {{"absent", absent, "none"},
                 {"null", given(nullptr), "none"},
                 {"uuid", given("123E4567-E89B-12D3-A456-426614174000"), "text 123E4567-E89B-12D3-A456-426614174000"},
                 {"not a uuid", given("x"), "Expected UUID k"},
                 {"number", given(1), "Expected string k"}});
    expectReads(
        [](const Json& object) {
            // The same wrapper works for a reader whose result is not text.
            const auto instant = optionalOf(object, "k", responseInstantField);
            return instant ? std::string("instant") : std::string("none");
        },
        {{"null", given(nullptr), "none"}, {"instant", given("2026-01-02T03:04:05Z"), "instant"}});
}

TEST(MemberVocabulary, Identifiers) {
    static const std::string kHash(64, 'a');
    // Exactly 64 lower-case hex digits pass. Upper case and 63 digits share one message, while a
    // number fails earlier as no string.
    expectReads([](const Json& object) { return hashField(object, "k"); },
                {{"lowercase hex", given(kHash), kHash.c_str()},
                 {"upper case", given(std::string(64, 'A')), "Invalid supplied SHA-256"},
                 {"short", given(std::string(63, 'a')), "Invalid supplied SHA-256"},
                 {"number", given(1), "Expected string k"}});
    // "accepted" means that the call threw nothing.
    EXPECT_EQ(formatRefusal([] { requireUuidId("123e4567-e89b-12d3-a456-426614174000"); }), "accepted");
    EXPECT_EQ(formatRefusal([] { requireUuidId("123e4567"); }), "Expected UUID id");
    EXPECT_TRUE(sameIdText("ABC", "abc"));
    // Ids are compared as text only, so the number 1 does not equal the id "1".
    EXPECT_FALSE(sameIdIgnoringCase(Json(1), "1"));
}

TEST(MemberVocabulary, Numbers) {
    expectReads(
        [](const Json& object) {
            // Signed and unsigned JSON integers are both read if they fit: 9223372036854775807
            // passes and one more gives none. 1.0 gives none although it is whole, because it was
            // stored as a float.
            const auto number = jsonInt64Member(object, "k");
            return number ? std::to_string(*number) : std::string("none");
        },
        {{"absent", absent, "none"},
         {"unsigned", given(std::uint64_t{9223372036854775807ULL}), "9223372036854775807"},
         {"beyond int64", given(std::uint64_t{9223372036854775808ULL}), "none"},
         {"negative", given(std::int64_t{-5}), "-5"},
         {"float", given(1.0), "none"},
         {"text", given("1"), "none"}});
    // This reader expects a 64-bit integer as text on the wire and refuses a JSON number.
    expectReads([](const Json& object) { return int64Field(object, "k").toWire(); },
                {{"text", given("42"), "42"}, {"number", given(42), "Expected string k"}});
    // A missing attempt gets the same message as one out of range.
    expectReads([](const Json& object) { return std::to_string(attemptField(object, "k")); },
                {{"zero", given(0), "0"}, {"absent", absent, "Invalid Full Sync attempt"}});
    // Amounts are shown with four decimals, so "-12.5" becomes "-12.5000". A fifth decimal is
    // refused and not rounded away.
    expectReads([](const Json& object) { return moneyText(moneyUnitsField(object, "k")); },
                {{"text", given("-12.5"), "-12.5000"},
                 {"number", given(12), "Expected string k"},
                 {"five decimals", given("1.00001"), "Excess decimal scale"}});
    expectReads(
        [](const Json& object) {
            // A member that is not text gives null, but text that is no decimal still throws, as
            // with the comma in "3,5".
            return WireJson::canonical(moneyTextOrNull(moneyUnitsWhenText(object, "k")));
        },
        {{"absent", absent, "null"},
         {"number", given(12), "null"},
         {"text", given("3"), "\"3.0000\""},
         {"malformed text", given("3,5"), "Expected decimal text"}});
}

TEST(MemberVocabulary, ObjectsAndLists) {
    expectReads([](const Json& object) { return listField(object, "k").dump(); },
                {{"list", given(Json::array({1})), "[1]"},
                 {"object", given(Json::object()), "Expected list k"},
                 {"absent", absent, "Expected list k"}});
    // One element that is no object refuses the whole list, while an empty list passes.
    expectReads([](const Json& object) { return objectListField(object, "k").dump(); },
                {{"objects", given(Json::array({Json::object()})), "[{}]"},
                 {"empty", given(Json::array()), "[]"},
                 {"a number among them", given(Json::array({Json::object(), 1})), "Expected objects in k"},
                 {"null", given(nullptr), "Expected list k"}});
    // The message names the thing passed in and not the key.
    expectReads([](const Json& object) { return requireObject(memberOrNull(object, "k"), "thing").dump(); },
                {{"object", given(Json::object()), "{}"}, {"list", given(Json::array()), "Expected thing"}});
    // Results keep the order of the list.
    const auto doubled = decodeEach(Json::array({1, 2}), [](const Json& value) { return value.get<int>() * 2; });
    EXPECT_EQ(doubled, (std::vector<int>{2, 4}));
}

TEST(ReceiptFields, ExactKeySet) {
    // "a" is null on purpose: the check looks at the keys and not at their values.
    const Json object = {{"a", nullptr}, {"b", 1}, {"c", 2}};
    EXPECT_NO_THROW(receiptFields(object, {"a", "b", "c"}));
    // The second list holds optional keys: "c" is there and "d" is not, and both are fine.
    EXPECT_NO_THROW(receiptFields(object, {"a", "b"}, {"c", "d"}));
    static constexpr std::array<std::string_view, 3> kRequired{"a", "b", "c"};
    EXPECT_NO_THROW(receiptFields(object, kRequired));

    const char* const kMessage = "Receipt fields differ from endpoint schema";
    EXPECT_EQ(formatRefusal([&] { receiptFields(object, {"a", "b"}); }), kMessage);         // c is unknown
    EXPECT_EQ(formatRefusal([&] { receiptFields(object, {"a", "b", "c", "d"}); }), kMessage);  // d is missing
    // A key named in both lists causes no refusal.
    EXPECT_EQ(formatRefusal([&] { receiptFields(object, {"a", "b", "c"}, {"c"}); }), "accepted");
    // Even with nothing required, an array is refused, because it is no object.
    EXPECT_EQ(formatRefusal([] { receiptFields(Json::array(), {}); }), kMessage);
}

TEST(ReceiptFields, LowerCaseUuids) {
    const Json object = {{"id", "123e4567-e89b-12d3-a456-426614174000"},
                         {"upper", "123E4567-E89B-12D3-A456-426614174000"},
                         {"short", "123e4567-e89b-12d3-426614174000"},
                         {"none", nullptr}};
    EXPECT_EQ(receiptUuid(object, "id"), "123e4567-e89b-12d3-a456-426614174000");
    // The shape is checked before the case. A well-formed upper-case id gets the lower-case
    // message, while "short", which lacks a group, gets the UUID message with its key.
    EXPECT_EQ(formatRefusal([&] { receiptUuid(object, "upper"); }), "Receipt protocol requires lowercase UUID");
    EXPECT_EQ(formatRefusal([&] { receiptUuid(object, "short"); }), "Expected UUID short");
    EXPECT_EQ(formatRefusal([&] { receiptUuid(object, "absent"); }), "Expected string absent");
    // receiptUuid itself refuses a missing member, as shown above; optionalOf makes it nullable.
    EXPECT_FALSE(optionalOf(object, "none", receiptUuid));
    EXPECT_FALSE(optionalOf(object, "absent", receiptUuid));
    EXPECT_EQ(optionalOf(object, "id", receiptUuid), "123e4567-e89b-12d3-a456-426614174000");
    EXPECT_EQ(formatRefusal([&] { optionalOf(object, "upper", receiptUuid); }),
              "Receipt protocol requires lowercase UUID");
}

std::string moneyRefusal(const Json& value) {
    // The value sits under "amount", the key that type refusals name.
    return formatRefusal([&] { receiptMoney(Json{{"amount", value}}, "amount"); });
}

TEST(ReceiptFields, Money) {
    // Leading zeros go and decimals are filled up to four, so "0001.5" reads back as "1.5000".
    EXPECT_EQ(receiptMoney(Json{{"amount", "0001.5"}}, "amount").toWire(), "1.5000");
    EXPECT_EQ(receiptMoney(Json{{"amount", "0"}}, "amount").toWire(), "0.0000");
    // The largest amount that fits: fifteen whole digits and four decimals. The sixteen-digit
    // number in the list below is refused.
    EXPECT_EQ(receiptMoney(Json{{"amount", "999999999999999.9999"}}, "amount").toWire(), "999999999999999.9999");
    // A sign, an exponent, a space, or a point without digits on both sides is refused, so
    // negative amounts cannot be written here, unlike with moneyUnitsField.
    for (const char* bad : {"1.", ".5", "-1", "+1", "1e3", " 1", "1.23456", "1000000000000000", ""}) {
        EXPECT_EQ(moneyRefusal(bad), "Exact receipt money4 required") << bad;
    }
    EXPECT_EQ(moneyRefusal(1), "Expected string amount");
    EXPECT_EQ(moneyRefusal(nullptr), "Expected string amount");
}

TEST(ReceiptFields, Quantity) {
    const auto quantity = [](const char* text, bool positive) {
        return receiptQuantity(Json{{"quantity", text}}, "quantity", positive);
    };
    EXPECT_EQ(quantity("99999999999999.999999", false).toWire(), "99999999999999.999999");
    EXPECT_EQ(quantity("0", false).toWire(), "0.000000");
    EXPECT_EQ(quantity("0.000001", true).toWire(), "0.000001");
    // "0.000" passes the format check and fails only because a positive quantity was asked for.
    EXPECT_EQ(formatRefusal([&] { quantity("0.000", true); }), "Positive receipt quantity required");
    // The limit is on digits and not on value: "000000000000001" is just 1 but has fifteen whole
    // digits, one more than the fourteen allowed.
    for (const char* bad : {"100000000000000", "000000000000001", "1.1234567", "-1", "1.", "1e2"}) {
        EXPECT_EQ(formatRefusal([&] { quantity(bad, false); }), "Exact receipt quantity6 required") << bad;
    }
    EXPECT_EQ(formatRefusal([] { receiptQuantity(Json::object(), "quantity"); }), "Expected string quantity");
}

TEST(SyncAttempt, JsonIntegersFromZeroToInt32Max) {
    EXPECT_EQ(syncAttempt(Json::parse("0")), 0);
    EXPECT_EQ(syncAttempt(Json::parse("2147483647")), 2147483647);
    // The JSON library stores signed and unsigned integers as separate kinds, so a reader that
    // tested for one alone would refuse the other.
    EXPECT_EQ(syncAttempt(Json(std::int64_t{3})), 3);  // the signed integer kind
    EXPECT_EQ(syncAttempt(Json(std::uint64_t{3})), 3);
    // 2147483648 is one past the limit. 1.0 and 1e2 are whole but stored as floats.
    // 18446744073709551615 would turn into -1 in a signed 64-bit integer, so it tests the range at
    // the unsigned end.
    for (const Json& bad : {Json::parse("2147483648"), Json::parse("-1"), Json(std::int64_t{-1}),
                            Json::parse("1.0"), Json::parse("1e2"), Json("1"), Json(), Json(true),
                            Json::parse("18446744073709551615"), Json::array({1})}) {
        EXPECT_EQ(formatRefusal([&] { syncAttempt(bad); }), "Invalid Full Sync attempt") << bad.dump();
    }
}

}  // namespace
}  // namespace tovera
