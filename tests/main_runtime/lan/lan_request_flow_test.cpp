/*
 * Feeds raw request bytes by hand, with no socket, to the reader that cuts out request heads, the
 * parser that splits a target, and the flow that paces one connection. In the flow tests bytes
 * enter with received(), nextHead() hands out a request, expectBody() and takeBody() fetch its
 * body, and answered() ends the round. Between these steps turn() tells whose move it is and
 * room() how many more bytes may be read.
 */
#include <gtest/gtest.h>

#include "main_runtime/lan/lan_request.h"
#include "protocol/core/failures.h"

namespace tovera::test {
namespace {

using Turn = LanRequestFlow::Turn;

const std::string kStatus = "GET /local/v1/status HTTP/1.1\r\n\r\n";

std::string post(std::size_t length) {
    return "POST /local/v1/actions HTTP/1.1\r\ncontent-type: application/json\r\ncontent-length: " +
           std::to_string(length) + "\r\n\r\n";
}

TEST(LanRequestReaderTest, ARequestTargetHoldingANulOrALoneLineEndIsRefused) {
    // The explicit length carries the view past its embedded NUL; built from the bare literal it
    // would end there, and the target would be a plain valid one.
    for (const std::string_view target : {std::string_view("/local/v1/status\0.json", 23),
                                          std::string_view("/local/v1/status\r"), std::string_view("/local\n/v1/status"),
                                          std::string_view("/local/v1/\tstatus")}) {
        LanRequestReader reader;
        reader.append("GET " + std::string(target) + " HTTP/1.1\r\nhost: main\r\n\r\n");
        EXPECT_THROW(reader.nextHead(), FormatException) << target;
    }
    LanRequestReader reader;
    reader.append(kStatus);
    const std::optional<LanRequestHead> head = reader.nextHead();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->target, "/local/v1/status");
}

TEST(LanTargetTest, AControlCharacterWrittenOrEscapedIsNoTarget) {
    // Control bytes come raw and percent-escaped, in either hex case, in the path and in the
    // query, so a check made before unescaping, or on the path alone, would let some through.
    for (const std::string_view target : {"/local/v1/orders/a%00b", "/local/v1/orders/a%0d%0aSet-Cookie:x",
                                          "/local/v1/orders/a\x7F", "/local/v1/orders/\x1B[2J", "/local/v1/x?q=%1b",
                                          "/local/v1/x?q=a%7Fb"}) {
        EXPECT_THROW(LanTarget::parse(target), FormatException) << target;
    }
    const LanTarget plain = LanTarget::parse("/local/v1/orders/a%20b%C3%A9?q=x+y");
    EXPECT_EQ(plain.segments, (std::vector<std::string>{"local", "v1", "orders", "a b\xC3\xA9"}));
}

TEST(LanRequestFlowTest, ServesOnePipelinedRequestAtATimeAndReadsNothingPastItsBounds) {
    LanRequestFlow flow;
    EXPECT_EQ(flow.turn(), Turn::terminalIdle);
    std::string pipelined;
    while (pipelined.size() < 3 * LanRequestFlow::kMaxWaitingBytes) pipelined += kStatus;
    ASSERT_EQ(flow.room(), LanRequestFlow::kMaxWaitingBytes);
    flow.received(std::string_view(pipelined).substr(0, flow.room()));
    EXPECT_EQ(flow.room(), 0u);
    EXPECT_EQ(flow.turn(), Turn::terminalSending);

    ASSERT_TRUE(flow.nextHead());
    EXPECT_FALSE(flow.nextHead());
    EXPECT_EQ(flow.turn(), Turn::main);
    // Taking the head frees exactly its own 33 bytes, the length of kStatus; the rest of the
    // pipeline still fills the buffer.
    EXPECT_EQ(flow.room(), kStatus.size());
    EXPECT_TRUE(flow.answered(true));

    // Answers left untaken past their bound: nothing more is read or served.
    flow.setUnsent(LanRequestFlow::kMaxUnsentBytes + 1);
    EXPECT_EQ(flow.room(), 0u);
    EXPECT_FALSE(flow.nextHead());
    EXPECT_EQ(flow.turn(), Turn::terminalReading);
    flow.setUnsent(LanRequestFlow::kMaxUnsentBytes);
    EXPECT_TRUE(flow.nextHead());
}

TEST(LanRequestFlowTest, MakesRoomForABodyOnlyWhenItIsReadAndEndsAConnectionThatLeftOne) {
    const std::size_t length = 3 * LanRequestFlow::kMaxWaitingBytes;
    LanRequestFlow flow;
    flow.received(post(length));
    ASSERT_TRUE(flow.nextHead());
    EXPECT_EQ(flow.turn(), Turn::terminalSending);
    // The head has left the buffer and the declared length is not granted yet, so a terminal
    // cannot claim room for a large body merely by announcing it.
    EXPECT_EQ(flow.room(), LanRequestFlow::kMaxWaitingBytes);
    flow.expectBody();
    EXPECT_EQ(flow.room(), length + LanRequestFlow::kMaxWaitingBytes);
    flow.received(std::string(length, ' '));
    EXPECT_TRUE(flow.bodyHere());
    EXPECT_EQ(flow.turn(), Turn::main);
    EXPECT_EQ(flow.takeBody().size(), length);
    EXPECT_TRUE(flow.answered(true));
    EXPECT_EQ(flow.turn(), Turn::terminalIdle);

    // Refused before its body was read: the body cannot be told from a next request.
    flow.received(post(10) + "0123456789");
    ASSERT_TRUE(flow.nextHead());
    // False although the argument is true: the ten bytes still waiting must not be parsed as a
    // request head.
    EXPECT_FALSE(flow.answered(true));
    EXPECT_EQ(flow.turn(), Turn::terminalReading);
    EXPECT_EQ(flow.room(), 0u);
    EXPECT_FALSE(flow.nextHead());
}

}  // namespace
}  // namespace tovera::test
