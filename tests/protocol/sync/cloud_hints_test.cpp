/*
 * Feeds server-sent event text to a CloudHintDecoder and checks the hints it passes to its
 * callback. Events named message or connected become hints, events with another name or none are
 * skipped, and bad content raises a FormatException out of feed. The fixture collects hints in a
 * vector through the callback, so a test can see both the failure and what was delivered before
 * it.
 */
#include "protocol/sync/cloud_hints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/core/failures.h"

namespace tovera {
namespace {

class CloudHintStream : public ::testing::Test {
protected:
    void feed(const std::string& bytes) { decoder_.feed(bytes); }

    // Returns the message of the first refusal from either feed or finish, so an error raised only
    // at the end of the stream is caught too. Hints collected before it stay in hints_.
    std::string failureOf(const std::string& bytes) {
        try {
            decoder_.feed(bytes);
            decoder_.finish();
        } catch (const FormatException& failure) {
            return failure.message();
        }
        return "no failure";
    }

    std::vector<CloudHint> hints_;
    // The callback writes to hints_ through this. Members are destroyed in reverse order, so
    // declaring the decoder after the vector keeps its target alive for the decoder's whole life.
    CloudHintDecoder decoder_{[this](const CloudHint& hint) { hints_.push_back(hint); }};
};

const std::string kTimestamp = "2024-05-01T10:00:00.25+02:00";

// The blank line at the end closes the event; without it the decoder would still be waiting for
// more lines. The data must fit on one line.
std::string messageEvent(const std::string& data) { return "event: message\ndata: " + data + "\n\n"; }

TEST_F(CloudHintStream, EmitsMessageHintsWithTypePayloadAndTimestamp) {
    // The JSON is split over two data lines, which the event stream format joins with a newline.
    // The break falls between two members, where JSON allows white space.
    feed("event: message\n"
         "data: {\"type\":\"SYNC_CHANGES\",\n"
         "data: \"payload\":{\"branch_revision\":\"7\"},\"timestamp\":\"" + kTimestamp + "\"}\n"
         "\n");
    ASSERT_EQ(hints_.size(), 1u);
    EXPECT_EQ(hints_[0].type(), "SYNC_CHANGES");
    EXPECT_EQ(*hints_[0].payload(), Json::parse(R"({"branch_revision":"7"})"));
    ASSERT_TRUE(hints_[0].timestamp().has_value());
    // The text stays as sent, offset included, while microseconds names the instant: 10:00:00.25
    // at +02:00 is 08:00:00.25 in UTC.
    EXPECT_EQ(hints_[0].timestamp()->text(), kTimestamp);
    EXPECT_EQ(hints_[0].timestamp()->microseconds(),
              ProtocolInstant::parse("2024-05-01T08:00:00.250000Z").microseconds());
}

TEST_F(CloudHintStream, KeepsANullPayloadAsAValue) {
    feed(messageEvent(R"({"type":"DIRECTIVES","payload":null,"timestamp":")" + kTimestamp + "\"}"));
    ASSERT_EQ(hints_.size(), 1u);
    // A null payload is a present value holding JSON null, not an empty optional; a message
    // without the member is refused.
    ASSERT_TRUE(hints_[0].payload().has_value());
    EXPECT_TRUE(hints_[0].payload()->is_null());
}

TEST_F(CloudHintStream, EmitsAnEmptyHintForTheConnection) {
    feed("event: connected\ndata: {\"status\":\"connected\",\"server\":\"x\"}\n\n");
    ASSERT_EQ(hints_.size(), 1u);
    EXPECT_FALSE(hints_[0].type().has_value());
    EXPECT_FALSE(hints_[0].payload().has_value());
    EXPECT_FALSE(hints_[0].timestamp().has_value());
}

TEST_F(CloudHintStream, SkipsEventsOfOtherNames) {
    const std::string valid = R"({"type":"SYNC_CHANGES","payload":1,"timestamp":")" + kTimestamp + "\"}";
    // An event without a name is skipped here, although its data would make a valid message hint.
    feed("data: " + valid + "\n\n");
    feed("event: ping\ndata: " + valid + "\n\n");
    // The data of a skipped event must not cause a refusal even when it is not JSON.
    feed("event: ping\ndata: not json\n\n");
    EXPECT_TRUE(hints_.empty());
}

TEST(CloudHintDecoder, RefusesMalformedHints) {
    const std::string at = "\"timestamp\":\"" + kTimestamp + "\"";
    struct Case {
        std::string stream;
        std::string message;
    };
    const std::vector<Case> cases{
        {messageEvent("[1]"), "Cloud hint must be an object"},
        {"event: connected\ndata: \"connected\"\n\n", "Cloud hint must be an object"},
        {"event: connected\ndata: {\"status\":\"open\"}\n\n", "Invalid cloud connection hint"},
        {"event: connected\ndata: {}\n\n", "Invalid cloud connection hint"},
        {messageEvent(R"({"payload":1,)" + at + "}"), "Invalid cloud message hint"},
        {messageEvent(R"({"type":"","payload":1,)" + at + "}"), "Invalid cloud message hint"},
        {messageEvent(R"({"type":5,"payload":1,)" + at + "}"), "Invalid cloud message hint"},
        {messageEvent(R"({"type":"SYNC_CHANGES",)" + at + "}"), "Invalid cloud message hint"},
        {messageEvent(R"({"type":"SYNC_CHANGES","payload":1,"timestamp":5})"), "Invalid cloud message hint"},
        {messageEvent(R"({"type":"SYNC_CHANGES","payload":1,"timestamp":"2024-05-01 10:00:00+02:00"})"),
         "Expected zoned protocol instant"},
    };
    for (const Case& c : cases) {
        // A new decoder per case keeps one refusal from touching the next. finish is not called,
        // so feed itself must throw once the event is complete.
        CloudHintDecoder decoder([](const CloudHint&) {});
        try {
            decoder.feed(c.stream);
            ADD_FAILURE() << "accepted " << c.stream;
        } catch (const FormatException& failure) {
            EXPECT_EQ(failure.message(), c.message) << c.stream;
        }
    }
}

TEST_F(CloudHintStream, RefusesDataThatIsNotJson) {
    EXPECT_THROW(feed(messageEvent("{\"type\":")), FormatException);
}

TEST_F(CloudHintStream, KeepsHintsDeliveredBeforeARefusal) {
    const std::string good = messageEvent(R"({"type":"SYNC_CHANGES","payload":1,"timestamp":")" + kTimestamp + "\"}");
    // The bad event sits between two good ones: the first hint has already been delivered, and the
    // third event never reaches the callback, which leaves one hint.
    EXPECT_EQ(failureOf(good + messageEvent("[]") + good), "Cloud hint must be an object");
    EXPECT_EQ(hints_.size(), 1u);
}

}  // namespace
}  // namespace tovera
