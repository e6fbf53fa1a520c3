/*
 * Runs a table of JSON texts through the order number readers and compares what each finds, or how
 * it fails. decodedOrderNumbers sets the reference outcome, and orderNumbersOf must give the same
 * one for each text. scannedOrderNumbers may decline to answer, and the table records for which
 * texts it does. outcomeOf turns results and failures into plain strings, so one expected column
 * covers both, while nested and quoted build the texts that are awkward to write by hand.
 */
#include "main_runtime/sales/order_number_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// The numbers found, "<prefix><counter>" in prefix order, or the failure.
template <typename Read>
std::string outcomeOf(const std::string& text, Read read) {
    // A ToveraFailure becomes text here; another kind of exception leaves the helper and fails the
    // test.
    try {
        std::string found;
        // The prefix keeps its closing hyphen and the counter is a number, so A-000042 prints as
        // A-42 and A-B-0012 as A-B-12. With nothing found the outcome is "found " with its
        // trailing space.
        for (const auto& [prefix, counter] : read(text)) found += (found.empty() ? "" : " ") + prefix + counter.str();
        return "found " + found;
    } catch (const ToveraFailure& failure) {
        return std::string(failure.typeName()) + ": " + failure.message();
    }
}

// Wraps the inside in as many arrays as depth says; the objects around it in a case add to the
// total nesting.
std::string nested(int depth, const std::string& inside) {
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

// The commercial member holds a whole JSON document as text, so its quotes and backslashes must be
// escaped once more.
std::string quoted(const std::string& text) { return WireJson::javascript(Json(text)); }

TEST(OrderNumberTextsTest, ReadsTheNumbersAndFailsExactlyAsTheDecodedDocument) {
    struct Case {
        std::string text;
        // True when the scan answers by itself, false when it returns no value and the text needs
        // the decoder.
        bool scanned;
        std::string expected;
    };
    // Only A-7 may come out of this document: the number inside lines is not the order's own.
    // Where commercial is present, its number also replaces the order_number beside it, so A-2 in
    // the third case is not found.
    const std::string commercial = quoted(R"({"order":{"order_number":"A-000007"},"lines":[{"order_number":"A-9"}]})");
    // Failure positions count bytes from 1: the unclosed object is 21 bytes long and fails at byte
    // 22, the empty text at byte 1. For a repeated key the last member counts, whichever number is
    // higher. Nesting is accepted up to 512 levels: 510 arrays inside two objects pass, 512 arrays
    // inside one object make 513 and are refused.
    const std::vector<Case> cases = {
        // Where the numbers stand, and what is not one.
        {R"({"order_number":"A-000042","status":"CLOSED"})", true, "found A-42"},
        {R"({"order":{"order_number":"A-3","order":{"order_number":"B-5"}}})", true, "found A-3 B-5"},
        {R"({"commercial":)" + commercial + R"(,"order_number":"A-2"})", true, "found A-7"},
        {R"({"order":{"commercial":)" + commercial + "}}", true, "found A-7"},
        {R"({"lines":[{"order_number":"A-50"}],"x":{"order_number":"A-60"}})", true, "found "},
        {R"({"order_number":"A-B-0012","order":{"order_number":"D\"T-1"}})", true, "found A-B-12 D\"T-1"},
        {R"({"order_number":"A-12X"})", true, "found "},
        {R"({"order_number":"A-"})", true, "found "},
        {R"({"order_number":"12"})", true, "found "},
        {R"({"order_number":"-12"})", true, "found -12"},
        {" \r\n\t{ \"order_number\" : \"A-1\" , \"n\" : [ 1 , -0.5 , true , false , null ] } \n", true, "found A-1"},
        {"{\"name\":\"\xD8\xA8\xD8\xA7 \xF0\x9F\x92\x8A \xEF\xB7\x90\",\"order_number\":\"A-4\"}", true, "found A-4"},
        {"{}", true, "found "},
        // Members of other types count for nothing.
        {R"({"order_number":7,"order":"A-8","commercial":{"order_number":"A-9"}})", true, "found "},
        {R"({"order_number":null,"order":["A-8"],"commercial":null})", true, "found "},
        {R"({"order_number":{"order_number":"A-1"},"commercial":[]})", true, "found "},
        // Texts left to the decoder, read the same.
        {R"({"order_number":"A-1","order_number":"A-5"})", false, "found A-5"},
        {R"({"order_number":"A-5","order_number":"A-1"})", false, "found A-1"},
        {R"({"order":{"order_number":"A-5"},"order":"x"})", false, "found "},
        {R"({"commercial":"{}","commercial":)" + commercial + "}", false, "found A-7"},
        {R"({"order_number":"A-1","x":{"a":1,"a":2}})", true, "found A-1"},
        {R"({"order\u005fnumber":"A-6"})", false, "found A-6"},
        {R"({"order_number":"A-\u0036"})", false, "found A-6"},
        {R"({"lone":"\ud800","order_number":"A-3"})", false, "found A-3"},
        {R"({"big":1e5,"order_number":"A-3"})", false, "found A-3"},
        {R"({"order":{"x":)" + nested(510, "1") + R"(},"order_number":"A-8"})", true, "found A-8"},
        // Texts the decoder refuses.
        {R"({"order_number":"A-1")", false, "FormatException: Invalid JSON text at byte 22"},
        {R"({"order_number":"A-1"} x)", false, "FormatException: Invalid JSON text at byte 24"},
        {R"(["A-1"])", false, "FormatException: Expected direct Full Sync object"},
        {"\"A-1\"", false, "FormatException: Expected direct Full Sync object"},
        {"", false, "FormatException: Invalid JSON text at byte 1"},
        {"\xEF\xBB\xBF{\"order_number\":\"A-1\"}", false, "FormatException: Invalid JSON text: byte-order mark"},
        {R"({"order_number":"A-1","x":)" + nested(512, "1") + "}", false,
         "FormatException: Invalid JSON text: nested too deeply"},
        {R"({"commercial":"[]","order_number":"A-1"})", false, "FormatException: Expected direct Full Sync object"},
        {R"({"commercial":"{\"order_number\":","order_number":"A-1"})", false,
         "FormatException: Invalid JSON text at byte 17"},
        {R"({"commercial":)" + quoted(R"({"x":)" + nested(512, "1") + "}") + "}", false,
         "FormatException: Invalid JSON text: nested too deeply"},
        {"{\"x\":\"\xED\xA0\x80\",\"order_number\":\"A-1\"}", false, "FormatException: Invalid JSON text at byte 8"},
        {"{\"x\":\"\xC3\",\"order_number\":\"A-1\"}", false, "FormatException: Invalid JSON text at byte 8"},
        {"{\"x\":\"a\tb\",\"order_number\":\"A-1\"}", false, "FormatException: Invalid JSON text at byte 8"},
        {R"({"x":1e400,"order_number":"A-1"})", false, "FormatException: Invalid JSON text"},
        {R"({"x":01})", false, "FormatException: Invalid JSON text at byte 7"},
        {R"({"x":tru})", false, "FormatException: Invalid JSON text at byte 9"},
    };
    for (const Case& c : cases) {
        // Pins which texts the scan handles, so a change that sends more or fewer texts to the
        // decoder shows up even when the numbers stay right.
        EXPECT_EQ(scannedOrderNumbers(c.text).has_value(), c.scanned) << c.text;
        EXPECT_EQ(outcomeOf(c.text, decodedOrderNumbers), c.expected) << c.text;
        // The outcome must be the same whether or not the scan had a value, down to the failure
        // message.
        EXPECT_EQ(outcomeOf(c.text, orderNumbersOf), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace tovera
