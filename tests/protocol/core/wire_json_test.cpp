/*
 * Fixes the exact text the JSON writer produces, since hashes are taken over that text and one
 * changed byte changes the hash. Two forms are compared throughout: javascript keeps insertion
 * order, canonical sorts keys by UTF-16 code units, and both put array index keys first in numeric
 * order. The two hashes are SHA-256 over these texts, canonicalHash over the canonical one and
 * bundleHash over the javascript one. Values outside the accepted range or type, and malformed
 * text, must be refused instead of being written approximately.
 */
#include "protocol/core/wire_json.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/core/sha256.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// One message covers integers out of range, floating-point numbers and binary values, at the top
// or deep inside a value.
const std::string kUnsafe = "Unsafe JSON value; protocol decimals and int64 must be strings";

// Each value is the position at which its key was inserted, so an expected text shows where every
// member stood before the writer ordered it.
Json objectWithKeys(std::initializer_list<const char*> keys) {
    Json object = Json::object();
    int value = 0;
    for (const char* key : keys) {
        object[key] = value++;
    }
    return object;
}

TEST(WireJson, ArrayIndexKeysFirstThenCanonicalOrInsertionOrder) {
    // As text "10" sorts before "2"; as array indexes 2 comes first, in both forms.
    const Json object = objectWithKeys({"b", "a", "10", "2"});
    EXPECT_EQ(WireJson::javascript(object), R"({"2":3,"10":2,"b":0,"a":1})");
    EXPECT_EQ(WireJson::canonical(object), R"({"2":3,"10":2,"a":1,"b":0})");

    struct Case {
        std::initializer_list<const char*> keys;
        const char* canonical;
    };
    // 4294967294 (2^32 - 2) is the largest array index in JavaScript, so it goes ahead of the
    // other keys. One more, or a spelling such as 01, 1.0 or -1, makes an ordinary key.
    const Case cases[] = {
        {{"z", "4294967294", "0"}, R"({"0":2,"4294967294":1,"z":0})"},
        {{"z", "4294967295", "01"}, R"({"01":2,"4294967295":1,"z":0})"},  // ordinary keys, by code units
        {{"a", "_", "B"}, R"({"B":2,"_":1,"a":0})"},
        {{"ab", "a", ""}, R"({"":2,"a":1,"ab":0})"},
        {{"x", "-1", "1.0", " 1", "1 "}, R"({" 1":3,"-1":1,"1 ":4,"1.0":2,"x":0})"},
        {{"\xF0\x9F\x98\x80", "\xEF\xBD\xA1"}, "{\"\xF0\x9F\x98\x80\":0,\"\xEF\xBD\xA1\":1}"},  // D83D before FF61
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WireJson::canonical(objectWithKeys(c.keys)), c.canonical);
    }
}

TEST(WireJson, SortingReachesEveryNestedMapAndKeepsListOrder) {
    const Json value = Json::parse(R"({"b":[{"y":1,"x":{"d":null,"c":true}},[3,1,2]],"a":{}})");
    EXPECT_EQ(WireJson::canonical(value), R"({"a":{},"b":[{"x":{"c":true,"d":null},"y":1},[3,1,2]]})");
    EXPECT_EQ(WireJson::javascript(value), R"({"b":[{"y":1,"x":{"d":null,"c":true}},[3,1,2]],"a":{}})");
    EXPECT_EQ(WireJson::javascript(Json::parse(R"([[],{},null,false,"",-0])")), R"([[],{},null,false,"",0])");
}

TEST(WireJson, IntegersWithinTwoToThe53) {
    // 2^53 - 1 is the largest integer up to which a JavaScript number holds each integer exactly.
    // The limit is the same for negative values and for values stored as unsigned.
    EXPECT_EQ(WireJson::canonical(Json(9007199254740991LL)), "9007199254740991");
    EXPECT_EQ(WireJson::canonical(Json(-9007199254740991LL)), "-9007199254740991");
    EXPECT_EQ(WireJson::canonical(Json(9007199254740991ULL)), "9007199254740991");
    EXPECT_EQ(WireJson::canonical(Json::parse("[9007199254740991,-9007199254740991,0]")),
              "[9007199254740991,-9007199254740991,0]");

    // The stored type decides, not the numeric value: 1.0 and 1e2 are whole numbers but held as
    // floating point, so they are refused. The nested cases show that the check goes down through
    // lists and maps.
    const Json refused[] = {
        Json(9007199254740992LL),
        Json(-9007199254740992LL),
        Json(9007199254740992ULL),
        Json(18446744073709551615ULL),
        Json(1.0),
        Json(1.5),
        Json::parse("1e2"),
        Json::parse(R"({"a":[[[{"b":[1,2,1.0]}]]]})"),
        Json::parse(R"({"ok":"x","deep":{"n":9007199254740993}})"),
        Json::binary({1, 2}),
    };
    for (const Json& value : refused) {
        EXPECT_EQ(formatRefusal([&] { WireJson::canonical(value); }), kUnsafe);
        EXPECT_EQ(formatRefusal([&] { WireJson::javascript(value); }), kUnsafe);
        // The hash functions refuse the same values, so no hash can come from a value that has no
        // written form.
        EXPECT_EQ(formatRefusal([&] { WireJson::canonicalHash(value); }), kUnsafe);
        EXPECT_EQ(formatRefusal([&] { WireJson::bundleHash(value); }), kUnsafe);
    }
}

TEST(WireJson, EscapesStrings) {
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"\t\x01\"/\xC3\xA9", "\"\\t\\u0001\\\"/\xC3\xA9\""},
        {"\\", R"("\\")"},
        {"\b\f\n\r", R"("\b\f\n\r")"},
        {std::string(1, '\0') + "\x1F", R"("\u0000\u001f")"},
        {"\x7F\xE2\x80\xA8\xE2\x80\xA9", "\"\x7F\xE2\x80\xA8\xE2\x80\xA9\""},  // U+007F, U+2028, U+2029 as themselves
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        {"a\xED\xA0\x80z", R"("a\ud800z")"},                // lone high surrogate (WTF-8)
        {"\xED\xBF\xBF", R"("\udfff")"},                    // lone low surrogate
        {"\xED\xB0\x80\xED\xA0\x80", R"("\udc00\ud800")"},  // low then high is no pair
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WireJson::javascript(Json(c.text)), c.written);
        // The same text as a member name: keys must go through the same escaping as values.
        Json keyed = Json::object();
        keyed[c.text] = 1;
        EXPECT_EQ(WireJson::canonical(keyed), "{" + c.written + ":1}");
    }
    // The last text is a high and then a low surrogate in three bytes each. Such a pair has a
    // proper four-byte form, so this spelling is malformed, while the reverse order above is two
    // lone surrogates and is written.
    for (const std::string malformed : {"\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80\xED\xB0\x80"}) {
        EXPECT_EQ(formatRefusal([&] { WireJson::javascript(Json(malformed)); }), "Malformed UTF-8 text");
    }
}

// Long texts are read eight bytes a step: a byte needing care, or one just beside those values, is written
// the same wherever it stands among plain ones.
TEST(WireJson, EscapesEachByteWhereverItStandsInALongText) {
    struct Case {
        std::string byte;
        std::string written;
    };
    // The plain bytes are the neighbours of the special ones: space follows 0x1F, ! and # surround
    // the quote, [ and ] surround the backslash. An off-by-one in a test on eight bytes at once
    // would show here.
    const Case cases[] = {
        {"\"", "\\\""}, {"\\", "\\\\"},   {"\x01", "\\u0001"}, {"\x1F", "\\u001f"}, {"\n", "\\n"},
        {"\x7F", "\x7F"}, {" ", " "},        {"!", "!"},           {"#", "#"},           {"[", "["},
        {"]", "]"},       {"\xC3\xA9", "\xC3\xA9"}};
    // 24 bytes make three full steps of eight. Inserting at 0 to 24 puts the byte at each offset
    // within a step, and also first and last in the text.
    const std::string plain(24, 'a');
    for (const Case& c : cases) {
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            const std::string text = plain.substr(0, at) + c.byte + plain.substr(at);
            const std::string written = "\"" + plain.substr(0, at) + c.written + plain.substr(at) + "\"";
            EXPECT_EQ(WireJson::javascript(Json(text)), written) << c.written << " at " << at;
        }
    }
    for (std::size_t at = 0; at <= plain.size(); ++at) {
        EXPECT_EQ(formatRefusal([&] { WireJson::javascript(Json(plain.substr(0, at) + "\xFF" + plain.substr(at))); }),
                  "Malformed UTF-8 text")
            << at;
    }
}

TEST(WireJson, HashesAreSha256OfTheUtf8Text) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const Json value = Json("\xC3\xA9");
    // The hash covers the quotes too, as the hashed text is the JSON form of the string.
    EXPECT_EQ(WireJson::canonicalHash(value), sha256Hex("\"\xC3\xA9\""));
    EXPECT_EQ(WireJson::bundleHash(value), sha256Hex("\"\xC3\xA9\""));

    // Keys inserted in sorted order give the same text in both forms, hence equal hashes. With a,
    // c, b the canonical text moves b ahead of c while the bundle text does not, so the hashes
    // part.
    const Json sorted = objectWithKeys({"a", "b", "c"});
    EXPECT_EQ(WireJson::canonicalHash(sorted), WireJson::bundleHash(sorted));
    const Json unsorted = objectWithKeys({"a", "c", "b"});
    EXPECT_NE(WireJson::canonicalHash(unsorted), WireJson::bundleHash(unsorted));
    EXPECT_EQ(WireJson::canonicalHash(unsorted), WireJson::canonicalHash(Json::parse(R"({"c":1,"b":2,"a":0})")));
    EXPECT_EQ(WireJson::bundleHash(unsorted), sha256Hex(R"({"a":0,"c":1,"b":2})"));
}

TEST(WireJson, AppendingWritesAfterTheTextWhatJavascriptWrites) {
    const Json value = Json::parse(R"({"b":[1,"\u00e9"],"a":{"2":null,"1":true}})");
    // The prefix is an unfinished piece of JSON: appending adds to the caller's text without
    // reading or checking it.
    std::string text = R"({"x":)";
    WireJson::appendJavascript(text, value);
    EXPECT_EQ(text, R"({"x":)" + WireJson::javascript(value));

    std::string refused = "[";
    EXPECT_EQ(formatRefusal([&] { WireJson::appendJavascript(refused, Json{{"a", 1.5}}); }), kUnsafe);
}

}  // namespace
}  // namespace tovera
