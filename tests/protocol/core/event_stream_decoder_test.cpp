/*
 * Feeds byte chunks to an EventStreamDecoder and compares the events its callback receives, or the
 * message of the FormatException it throws, with written-out expectations. decodeChunks drives a
 * fresh decoder through feed and then finish; decodeWhole and failureOf are built on it. Streams
 * are cut at many byte positions, because the events must not depend on where a chunk ends. The
 * last tests measure the frame limit, which counts UTF-16 code units and leaves out the line ends.
 */
#include "protocol/core/event_stream_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/core/failures.h"

namespace tovera {
namespace {

// The callback copies the events out, so they outlive the decoder. finish comes last, since only
// there is a character still waiting for bytes known to be cut off. An exception loses the events
// gathered so far; a test that needs both keeps its own decoder.
std::vector<StreamEvent> decodeChunks(const std::vector<std::string>& chunks) {
    std::vector<StreamEvent> events;
    EventStreamDecoder decoder([&](const StreamEvent& event) { events.push_back(event); });
    for (const std::string& chunk : chunks) {
        decoder.feed(chunk);
    }
    decoder.finish();
    return events;
}

std::vector<StreamEvent> decodeWhole(const std::string& stream) { return decodeChunks({stream}); }

std::string failureOf(const std::vector<std::string>& chunks) {
    try {
        decodeChunks(chunks);
    } catch (const FormatException& failure) {
        return failure.message();
    }
    return "no failure";
}

void expectSameEvents(const std::vector<StreamEvent>& actual, const std::vector<StreamEvent>& expected,
                      const std::string& context) {
    // A fatal assertion ends just this helper, so the loop below never reads past the shorter list
    // and the caller goes on with its next case.
    ASSERT_EQ(actual.size(), expected.size()) << context;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name) << context;
        EXPECT_EQ(actual[i].data, expected[i].data) << context;
    }
}

// é (2 bytes), € (3 bytes) and the G clef (4 bytes) in names, data and comments.
const std::string kMultiByteStream =
    ": caf\xC3\xA9\n"
    "event: m\xE2\x82\xAC\r\n"
    "data: \xF0\x9D\x84\x9E clef\n"
    "data:\xC3\xA9\xE2\x82\xAC\r\n"
    "\r\n"
    "data: second\n"
    "\n";

TEST(EventStreamDecoder, DecodesMultiByteTextWhateverTheChunkSplit) {
    const std::vector<StreamEvent> expected{
        {"m\xE2\x82\xAC", "\xF0\x9D\x84\x9E clef\n\xC3\xA9\xE2\x82\xAC"},
        {"", "second"},
    };
    expectSameEvents(decodeWhole(kMultiByteStream), expected, "one chunk");
    // The cut falls inside characters as well as between a carriage return and its line feed.
    for (std::size_t split = 1; split < kMultiByteStream.size(); ++split) {
        expectSameEvents(decodeChunks({kMultiByteStream.substr(0, split), kMultiByteStream.substr(split)}),
                         expected, "split at byte " + std::to_string(split));
    }
    std::vector<std::string> bytes;
    for (const char c : kMultiByteStream) {
        bytes.emplace_back(1, c);
    }
    expectSameEvents(decodeChunks(bytes), expected, "one byte per chunk");
}

TEST(EventStreamDecoder, ReadsFieldsAsTheStreamFormatSays) {
    struct Case {
        const char* name;
        std::string stream;
        std::vector<StreamEvent> expected;
    };
    // An event needs a data line, but its value may be empty: two bare data lines give two empty
    // values, joined into the text of one line feed.
    const std::vector<Case> cases{
        {"no space after the colon", "data:abc\n\n", {{"", "abc"}}},
        {"two spaces keep one", "data:  abc\n\n", {{"", " abc"}}},
        {"a line without a colon is a field with an empty value", "data\ndata\n\n", {{"", "\n"}}},
        {"a later event line replaces an earlier one", "event: a\nevent: b\ndata: x\n\n", {{"b", "x"}}},
        {"comments and other fields are skipped", ": hi\nid: 7\nretry: 10\ndata: x\n\n", {{"", "x"}}},
        {"an empty line without data emits nothing and resets the name",
         "event: message\n\ndata: x\n\n", {{"", "x"}}},
        {"carriage return and line feed end a line like a line feed", "event: e\r\ndata: x\r\n\r\n", {{"e", "x"}}},
        {"a lone carriage return does not end a line", "data: a\rb\n\n", {{"", "a\rb"}}},
        {"an unfinished event is dropped at the end", "data: x\n\ndata: y\n", {{"", "x"}}},
        {"colons after the first belong to the value", "data: {\"a\":1}\n\n", {{"", "{\"a\":1}"}}},
    };
    for (const Case& c : cases) {
        expectSameEvents(decodeWhole(c.stream), c.expected, c.name);
        for (std::size_t split = 1; split < c.stream.size(); ++split) {
            expectSameEvents(decodeChunks({c.stream.substr(0, split), c.stream.substr(split)}), c.expected,
                             std::string(c.name) + ", split at byte " + std::to_string(split));
        }
    }
}

TEST(EventStreamDecoder, RefusesMalformedUtf8) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
    };
    // ED A0 80 would be U+D800 and F4 90 80 80 would be U+110000. E2 82 is a good start of a
    // character, so only the A in the next chunk, or the end of the stream, makes it malformed.
    const std::vector<Case> cases{
        {"lone continuation byte", {"data: \x80\n\n"}},
        {"overlong form", {"data: \xC0\xAF\n\n"}},
        {"overlong three-byte form", {"data: \xE0\x80\xAF\n\n"}},
        {"surrogate", {"data: \xED\xA0\x80\n\n"}},
        {"above U+10FFFF", {"data: \xF4\x90\x80\x80\n\n"}},
        {"byte F5", {"data: \xF5\n\n"}},
        {"character broken across chunks", {"data: \xE2\x82", "A\n\n"}},
        {"character cut off by the end of the stream", {"data: x\n\n\xE2\x82"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(c.chunks), "Malformed UTF-8 text") << c.name;
    }
}

TEST(EventStreamDecoder, UsesNothingOfAChunkWithMalformedBytes) {
    std::vector<StreamEvent> events;
    EventStreamDecoder decoder([&](const StreamEvent& event) { events.push_back(event); });
    decoder.feed("data: first\n\n");
    // The second event is complete before the bad byte, yet the callback must not get it. The
    // first event came in an earlier chunk and stays delivered.
    EXPECT_THROW(decoder.feed("data: second\n\n\xFF"), FormatException);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, "first");
}

// The five characters of "data:" are part of the count, so 8 units give data:xxx. Fewer than 5
// would wrap the unsigned subtraction around.
std::string dataLineOfUnits(std::size_t units) { return "data:" + std::string(units - 5, 'x'); }

TEST(EventStreamDecoder, HoldsAtMostTheFrameLimit) {
    const std::size_t limit = EventStreamDecoder::kFrameLimit;
    EXPECT_EQ(decodeWhole(dataLineOfUnits(limit) + "\n\n").size(), 1u);
    EXPECT_EQ(failureOf({dataLineOfUnits(limit + 1) + "\n\n"}), "Cloud hint exceeds frame limit");

    // Several lines of one event count together, comments included; the empty
    // line starts a fresh count.
    const std::string half = dataLineOfUnits(limit / 2);
    EXPECT_EQ(decodeWhole(half + "\n" + half + "\n\n" + half + "\n" + half + "\n\n").size(), 2u);
    EXPECT_EQ(failureOf({": c\n" + half + "\n" + half + "\n\n"}), "Cloud hint exceeds frame limit");

    // Without any line feed the pending text alone is refused.
    EXPECT_EQ(failureOf({dataLineOfUnits(limit), "x"}), "Cloud hint exceeds frame limit");

    // A four-byte character is two UTF-16 code units.
    std::string clefs = "data:x";
    // The start is six units long, so steps of two land exactly on an even limit. The finished
    // text has 2 * limit - 6 bytes and still passes, which a count of bytes would refuse.
    for (std::size_t units = 6; units < limit; units += 2) {
        clefs += "\xF0\x9D\x84\x9E";
    }
    EXPECT_EQ(decodeWhole(clefs + "\n\n").size(), 1u);
    EXPECT_EQ(failureOf({clefs + "\xF0\x9D\x84\x9E\n\n"}), "Cloud hint exceeds frame limit");
}

TEST(EventStreamDecoder, CountsTheFrameAlikeWhereverAChunkEnds) {
    const std::string stream = dataLineOfUnits(EventStreamDecoder::kFrameLimit) + "\r\n\r\n";
    // The cuts fall before the first carriage return, inside the first line end, between the two
    // line ends and inside the second. Cut inside the first, the decoder holds limit + 1 units,
    // and the carriage return must not count against the limit before the next byte shows that it
    // ends the line.
    for (std::size_t split = stream.size() - 4; split < stream.size(); ++split) {
        EXPECT_EQ(decodeChunks({stream.substr(0, split), stream.substr(split)}).size(), 1u)
            << "split at byte " << split;
    }
}

}  // namespace
}  // namespace tovera
