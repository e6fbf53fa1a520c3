#include "protocol/core/decode.h"
#include "protocol/core/members.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "protocol/core/decode_forms.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/plain_json.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

TEST(StrictJsonText, RefusesWhatIsNotPlainJson) {
    const std::string tooDeep = std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']');
    for (const std::string& bad : std::vector<std::string>{"\xEF\xBB\xBF{}", "", "{", "{\"a\":1,}", "[1] [2]",
                                                            "NaN", "{'a':1}", "\"\xFF\"", tooDeep}) {
        EXPECT_NE(formatRefusal([&] { parseJsonText(bad); }), "accepted") << bad.substr(0, 20);
    }
    EXPECT_NO_THROW(parseJsonText(std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']')));
    EXPECT_NO_THROW(parseJsonText(R"(["[[[[", "\"{{{{"])"));  // brackets inside strings do not nest
    EXPECT_EQ(WireJson::javascript(parseJsonText(R"( {"b":1, "a":2} )")), R"({"b":1,"a":2})");
}

TEST(StrictJsonText, LoneSurrogateEscapesReadAsTheWritersThreeBytes) {
    // The canonical writer writes a lone surrogate's WTF-8 form as \udxxx; reading that back gives the same bytes.
    const Json read = parseJsonText(R"({"n":"\ud83d"})");
    EXPECT_EQ(read.at("n").get<std::string>(), "\xED\xA0\xBD");
    EXPECT_EQ(WireJson::canonical(read), R"({"n":"\ud83d"})");

    // Each text and the canonical text read back.
    for (const auto& [text, expected] : std::vector<std::pair<const char*, std::string>>{
             {R"(["a\uDC00b"])", R"(["a\udc00b"])"},
             {R"({"\ud800":["\ud83d\ude00\ud83d"]})", "{\"\\ud800\":[\"\xF0\x9F\x98\x80\\ud83d\"]}"},
             {R"(["\ud800\ud800"])", R"(["\ud800\ud800"])"},
             {"[\"\\ufdd0\xEF\xB7\x90\\ud800\"]", "[\"\xEF\xB7\x90\xEF\xB7\x90\\ud800\"]"},
             {R"(["\ud800\u0041"])", R"(["\ud800A"])"},
             {R"(["\\ud800", "\ud800"])", R"(["\\ud800","\ud800"])"},  // an escaped backslash, then a surrogate
         }) {
        EXPECT_EQ(WireJson::canonical(parseJsonText(text)), expected) << text;
    }
    // A fault after a lone surrogate is reported at its byte of the text as given.
    EXPECT_EQ(formatRefusal([] { parseJsonText(R"(["\ud800", 01])"); }),
              formatRefusal([] { parseJsonText(R"(["\u0041", 01])"); }));
    EXPECT_EQ(formatRefusal([] { parseJsonText(R"(["\ud800\ufdd0"] x)"); }),
              formatRefusal([] { parseJsonText(R"(["\u0041\u0041"] x)"); }));
}

// Values read as the library builds them, its kinds kept apart; an object of
// any width keeps its member order, and a later duplicate takes the first place.
TEST(StrictJsonText, ReadsEveryValueAndEveryWidthOfObjectInOrder) {
    const Json read = parseJsonText(R"([1, -2, 18446744073709551615, 1.0, 1e2, true, null, "x", [], {}, {"a":{"b":[{}]}}])");
    EXPECT_TRUE(read[0].is_number_unsigned());
    EXPECT_TRUE(read[1].is_number_integer() && !read[1].is_number_unsigned());
    EXPECT_EQ(read[2].get<std::uint64_t>(), 18446744073709551615u);
    EXPECT_TRUE(read[3].is_number_float() && read[4].is_number_float());
    EXPECT_EQ(WireJson::javascript(read.at(10)), R"({"a":{"b":[{}]}})");
    EXPECT_EQ(formatRefusal([] { parseJsonText("[1e999]"); }), "Invalid JSON text");

    for (const int width : {3, 31, 32, 33, 200}) {
        std::string text = "{";
        for (int at = 0; at < width; ++at) text += "\"k" + std::to_string(width - at) + "\":" + std::to_string(at) + ",";
        text += "\"k" + std::to_string(width / 2 + 1) + "\":\"again\",\"\\ud800\":{\"k1\":1,\"k1\":[2]}}";
        const Json object = parseJsonText(text);
        ASSERT_EQ(object.size(), static_cast<std::size_t>(width + 1)) << width;
        std::size_t at = 0;
        for (const auto& member : object.items()) {
            if (at < static_cast<std::size_t>(width)) EXPECT_EQ(member.key(), "k" + std::to_string(width - at)) << width;
            ++at;
        }
        const std::string again = "k" + std::to_string(width / 2 + 1);
        EXPECT_EQ(object.at(again), "again") << width;
        EXPECT_EQ(std::distance(object.begin(), object.find(again)), width - (width / 2 + 1)) << width;
        EXPECT_EQ(WireJson::javascript(object.at("\xED\xA0\x80")), R"({"k1":[2]})") << width;
    }
}

// The other forms refuse what the strict reader refuses, a lone surrogate included in what they read.
TEST(StrictJsonText, TheOtherFormsReadAsTheStrictReaderDoes) {
    const std::string deeper = std::string(kMaxJsonDepth + 2, '[') + std::string(kMaxJsonDepth + 2, ']');
    EXPECT_NO_THROW(parseJsonText(deeper, kMaxJsonDepth + 2));
    EXPECT_EQ(formatRefusal([&] { parseJsonText("[" + deeper + "]", kMaxJsonDepth + 2); }),
              "Invalid JSON text: nested too deeply");
    EXPECT_EQ(formatRefusal([] { parseJsonText("\xEF\xBB\xBF{}", kMaxJsonDepth + 2); }),
              "Invalid JSON text: byte-order mark");

    EXPECT_EQ(parseJsonTextOrDiscarded(R"({"n":"\ud83d"})").at("n").get<std::string>(), "\xED\xA0\xBD");
    for (const std::string& bad : {std::string("{"), std::string("\"\xFF\""), deeper}) {
        EXPECT_TRUE(parseJsonTextOrDiscarded(bad).is_discarded()) << bad.substr(0, 20);
    }
}

TEST(PlainJsonText, WritesTextAsItWasRead) {
    // Valid UTF-8 is written byte for byte as the JSON library writes it, so stored texts keep their bytes.
    for (const Json& value : std::vector<Json>{
             Json::parse(R"({"z":1.5,"1":[true,null,-0.25e300],"a":"q\"b\\/\u0001\u007f\t\n"})"),
             Json::parse(R"(["\u2028 \u00e9 \ud83d\ude00", 9007199254740993, -1, {}, []])"),
             Json("plain")}) {
        EXPECT_EQ(plainJsonText(value), value.dump()) << value.dump();
    }
    // A lone surrogate the reader accepts is written as it came, and reads back to the same value.
    for (const char* text : {R"({"te":"S~q/r\uDaFailureEALE"})", R"({"\udc00":["a\ud800\ud800", 2]})",
                             "[\"\\ufdd0\\ud83d\"]"}) {
        const Json read = parseJsonText(text);
        const std::string written = plainJsonText(read);
        EXPECT_EQ(parseJsonText(written), read) << text;
        EXPECT_EQ(WireJson::canonical(parseJsonText(written)), WireJson::canonical(read)) << text;
    }
    EXPECT_EQ(plainJsonText(parseJsonText(R"({"n":"\uDaFa","7":1})")), R"({"n":"\udafa","7":1})");
    // Text that no reader gives is refused with words.
    EXPECT_EQ(formatRefusal([] { plainJsonText(Json::array({"ok", Json{{"k", "\xFF"}}})); }), "Malformed UTF-8 text");
    EXPECT_EQ(formatRefusal([] { plainJsonText(Json{{"\xC3", 1}}); }), "Malformed UTF-8 text");
}

TEST(StrictJsonText, SyncObjectWantsAnObjectOnTop) {
    EXPECT_EQ(formatRefusal([] { syncObject("[1,2]"); }), "Expected direct Full Sync object");
    EXPECT_EQ(formatRefusal([] { syncObject("\"x\""); }), "Expected direct Full Sync object");
    const std::string truncated = formatRefusal([] { syncObject(R"({"a":)"); });
    EXPECT_NE(truncated, "accepted");
    EXPECT_NE(truncated, "Expected direct Full Sync object");
    EXPECT_EQ(syncObject(R"({"z":1,"a":2})").begin().key(), "z");
}

class SampleRecord : public FrozenRecord {
public:
    explicit SampleRecord(const Json& object) : FrozenRecord(object), name_(stringField(object, "name")) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

TEST(FrozenRecordTest, KeepsInsertionOrderAndHandsOutFreshCopies) {
    const SampleRecord record(Json::parse(R"({"name":"n","b":1,"a":2,"7":null})"));
    EXPECT_EQ(record.storedText(), R"({"7":null,"name":"n","b":1,"a":2})");
    Json copy = record.toJson();
    EXPECT_EQ(WireJson::javascript(copy), record.storedText());
    copy["name"] = "changed";
    copy.erase("b");
    EXPECT_EQ(WireJson::javascript(record.toJson()), record.storedText());
    EXPECT_EQ(record.name(), "n");

    const SampleRecord reordered(Json::parse(R"({"7":null,"a":2,"b":1,"name":"n"})"));
    EXPECT_EQ(WireJson::canonicalHash(record.toJson()), WireJson::canonicalHash(reordered.toJson()));
    EXPECT_NE(WireJson::bundleHash(record.toJson()), WireJson::bundleHash(reordered.toJson()));
}

TEST(FrozenRecordTest, UnsafeValuesRefuseBeforeAnyFieldCheck) {
    // "name" is missing too, but the writer's refusal comes first.
    EXPECT_EQ(formatRefusal([] { SampleRecord(Json::parse(R"({"x":{"y":[1.5]}})")); }),
              "Unsafe JSON value; protocol decimals and int64 must be strings");
    EXPECT_EQ(formatRefusal([] { SampleRecord(Json::parse(R"({"x":9007199254740992})")); }),
              "Unsafe JSON value; protocol decimals and int64 must be strings");
    EXPECT_EQ(formatRefusal([] { SampleRecord(Json::parse(R"({"x":1})")); }), "Expected string name");
}

}  // namespace
}  // namespace tovera
