#include "main_runtime/sales/flat_rows.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

// What a decoder makes of the text: its document written out (member order and value types show), or its failure.
template <typename Decode>
std::string outcomeOf(const std::string& text, Decode decode) {
    try {
        return "decoded " + decode(text).dump();
    } catch (const FormatException& failure) {
        return "FormatException: " + failure.message();
    } catch (const std::exception& failure) {
        return std::string("other: ") + failure.what();
    }
}

TEST(DecodedRowTest, EveryTextDecodesOrFailsExactlyAsTheFullDecoding) {
    const std::vector<std::string> texts{
        // The plain shapes read directly.
        R"({"id":"a1","pharmacy_id":null,"is_sellable":true,"is_base_unit":false,"name":""})",
        "{}",
        "{\"name\":\"\xD8\xA8\xD8\xA7\xD8\xB1\xD8\xA7\xD8\xB3\xD9\x8A\xD8\xAA\xD8\xA7\xD9\x85\xD9\x88\xD9\x84\"}",
        "{\"a\":\"\xF0\x9F\x92\x8A \xE2\x82\xAC \xF4\x8F\xBF\xBF \xEF\xB7\x90 \x7F\"}",
        R"({"ids":["a","b"],"none":[],"mixed":["x",null,true,false,"say \"hi\""],"spaced":[ "a" , "b" ] ,"c":"d"})",
        // Other shapes, left to the full decoding.
        R"({"b":"1","a":"2","b":"3"})",
        R"({"version":1,"rate":0.14,"big":18446744073709551615,"neg":-3,"exp":1e400})",
        R"({"nested":{"a":"b"},"list":["x",null]})",
        R"({"list":[1,"a"]})", R"({"list":[["a"]]})", R"({"list":[{"a":"b"}]})", R"({"a":["b"],"a":["c"]})",
        R"({"list":["\u0041"]})",
        R"({"text":"say \"hi\"","slash":"a\/b","tab":"a\tb"})",
        R"({"escaped":"\u0041\u00e9","lone":"\ud800","pair":"\ud83d\udc8a","marker":"\ufdd0"})",
        R"( {"a":"b"})",
        R"({"a" : "b"})",
        R"({"a":"b"} )",
        "\xEF\xBB\xBF{\"a\":\"b\"}",
        // Failures, which must keep their words.
        "", "{", "}", "[]", R"("text")", "null", R"({"a":})", R"({"a":nul})", R"({"a":nullx})", R"({"a":truee})",
        R"({"a":"b",})", R"({"a":"b"}x)", R"({"a":"b"}{})", R"({"a" "b"})", R"({a:"b"})", R"({"a":"b)",
        "{\"a\":\"\x01\"}", "{\"a\":\"\xC0\xAF\"}", "{\"a\":\"\xED\xA0\x80\"}", "{\"a\":\"\xF5\x80\x80\x80\"}",
        "{\"a\":\"\xF4\x90\x80\x80\"}", "{\"a\":\"\xE2\x82\"}", "{\"a\":\"\xE2\x82", "{\"\xFF\":\"b\"}",
        std::string(600, '[') + std::string(600, ']'), R"({"a":"b","a":{"c":)", R"({"a":[)", R"({"a":["b",]})",
        R"({"a":["b"})", R"({"a":[,]})", R"({"a":["b" "c"]})", R"({"a":["b"]]})", R"({"a":["b"],"c":"d"}x)",
        "{\"a\":[\"\xC0\xAF\"]}", "{\"a\":[\"" + std::string(600, '[')};
    for (const std::string& text : texts) {
        EXPECT_EQ(outcomeOf(text, decodedRow), outcomeOf(text, syncObject)) << text.substr(0, 40);
    }
}

// Plain stretches of a text are read several bytes at a time: a byte that needs a look of its own is
// found wherever it stands in a long key or value.
TEST(DecodedRowTest, ABytePlacedAnywhereInALongTextDecodesAsTheFullDecoding) {
    const std::vector<std::string> bytes{"\"", "\\n", "\\q", "\x01", "\x1F", " ", "~",
                                         "\x7F", "\xC3\xA9", "\xC0\xAF", "\xE2\x82"};
    const std::string plain(19, 'a');
    for (const std::string& byte : bytes) {
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            const std::string text = plain.substr(0, at) + byte + plain.substr(at);
            for (const std::string& row : {R"({"k":")" + text + R"("})", R"({")" + text + R"(":"v"})"}) {
                EXPECT_EQ(outcomeOf(row, decodedRow), outcomeOf(row, syncObject)) << row;
            }
        }
    }
}

}  // namespace
}  // namespace tovera
