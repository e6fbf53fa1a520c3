/*
 * Drives a CloudTransport against a scripted local server and checks that an answer is returned
 * whatever its status, while a lost, late, oversized or untrusted one ends in a TransportFailure
 * with a kind. A typical test queues its answers on cloud_, runs the exchange to its end with
 * runTask and then reads what the server recorded. Time-outs run on the fixture's clock, so a test
 * first waits until the request or connection has arrived and then advances the clock by hand. The
 * later tests end a transport while a caller still waits, and read streams chunk by chunk.
 */
#include "transport/cloud_transport.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/event_loop_wait.h"
#include "support/run_task.h"
#include "transport/request_language.h"
#include "transport_fixture.h"

namespace tovera::test {

namespace {

using Delivery = FakeAnswer::Delivery;
using Kind = TransportFailure::Kind;

class CloudTransportTest : public CloudFixture {
protected:
    HttpRequest get(const std::string& path) const { return {"GET", url(path), {}, std::nullopt}; }

    // Discards an answer and returns nullopt for it, so comparing the result with a kind also
    // fails when the exchange unexpectedly succeeds. An exception of another type is not caught
    // here and reaches the test framework.
    std::optional<Kind> failureOf(QCoro::Task<HttpAnswer> task) {
        try {
            runTask(std::move(task));
        } catch (const TransportFailure& failure) {
            return failure.kind();
        }
        return std::nullopt;
    }

    CloudTransport transport_{settings()};
};

TEST_F(CloudTransportTest, SendsTheRequestAsGivenAndReturnsEveryStatusAsAnAnswer) {
    // Key order, the escaped character and the two trailing spaces would not survive parsing and
    // writing the JSON again, so equality below shows that the body went out byte for byte.
    const std::string body = "{\"b\":1,\"a\":\"\\u00e9\"}  ";
    cloud_.answer(FakeAnswer::text(502, "text/html", "<html>Bad gateway</html>"));
    RequestLanguage::setCode("ar");
    RequestLanguage::attach(transport_);
    // A second attach to the same transport must not add a second header; the count at the end of
    // the test checks that.
    RequestLanguage::attach(transport_);
    // Decoding %2F, %3F or %23, or resolving the dots, would turn this into another path or query,
    // so the target must reach the server still encoded.
    HttpRequest request{"POST", url("/api/v1/x/a%2F..%3F%23?k=a%20b"), {{"Authorization", "Bearer t"}}, body};
    request.headers.emplace_back("Content-Type", "application/json");

    const HttpAnswer answer = runTask(transport_.exchange(request));

    EXPECT_EQ(answer.status(), 502);
    EXPECT_EQ(answer.body, "<html>Bad gateway</html>");
    EXPECT_FALSE(answer.declaresJson());
    const RecordedRequest& sent = cloud_.request(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/api/v1/x/a%2F..%3F%23?k=a%20b");
    EXPECT_EQ(sent.body, body);
    EXPECT_EQ(sent.header("Authorization"), "Bearer t");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Accept-Language"), "ar");
    EXPECT_EQ(sent.header("Accept-Encoding"), "identity");
    int languages = 0;
    for (const auto& [name, value] : sent.headers) languages += name == "Accept-Language";
    EXPECT_EQ(languages, 1);
    // The language code is set through a static call and outlives this test's fixture, so it is
    // set to "en" for whatever runs next in the process.
    RequestLanguage::setCode("en");
}

TEST_F(CloudTransportTest, KeepsALanguageTheCallerChose) {
    RequestLanguage::setCode("ar");
    RequestLanguage::attach(transport_);
    cloud_.answer(FakeAnswer::empty(204));
    HttpRequest request = get("/api/v1/y");
    request.headers.emplace_back("Accept-Language", "en");
    EXPECT_EQ(runTask(transport_.exchange(request)).status(), 204);
    EXPECT_EQ(cloud_.request(0).header("Accept-Language"), "en");
    RequestLanguage::setCode("en");
}

TEST_F(CloudTransportTest, ReturnsARedirectWithoutFollowingIt) {
    // The redirect points back at the same fake server, so following it would show up as a second
    // recorded request.
    cloud_.answer(FakeAnswer::empty(302).with("Location", url("/elsewhere")));
    const HttpAnswer answer = runTask(transport_.exchange(get("/api/v1/moved")));
    EXPECT_EQ(answer.status(), 302);
    EXPECT_EQ(answer.head.header("location"), url("/elsewhere"));
    EXPECT_EQ(cloud_.requests().size(), 1u);
}

TEST_F(CloudTransportTest, ObservesTheHeadOfEveryAnswer) {
    std::vector<std::pair<int, WallTime>> seen;
    transport_.setAnswerObserver([&](const HttpAnswerHead& head) { seen.emplace_back(head.status, head.sentAt); });
    const WallTime start = clock_->now();
    cloud_.answer(FakeAnswer::json(500, "{}").with("x-server-time", "2024-01-01T00:00:00Z"));
    // The head arrives before the connection is cut, so the observer sees status 200 although the
    // exchange itself fails as interrupted.
    cloud_.answer(FakeAnswer::json(200, "{\"a\":1}").delivered(Delivery::closeMidBody));
    EXPECT_EQ(runTask(transport_.exchange(get("/a"))).status(), 500);
    EXPECT_EQ(failureOf(transport_.exchange(get("/b"))), Kind::interrupted);
    ASSERT_EQ(seen.size(), 2u);
    // Nothing advances the clock in this test, so the first head's sentAt must equal the reading
    // taken before the send.
    EXPECT_EQ(seen[0], std::make_pair(500, start));
    EXPECT_EQ(seen[1].first, 200);
}

TEST_F(CloudTransportTest, AStalledAnswerTimesOutOnTheClockAfterThirtySeconds) {
    cloud_.answer(FakeAnswer::json(200, "{}").delivered(Delivery::stall));
    auto task = transport_.exchange(get("/stall"));
    // The clock may move only once the request has arrived; otherwise the seconds could pass
    // before the wait for the answer has begun.
    awaitRequests(1);
    clock_->advance(std::chrono::seconds(29));
    // Gives a time-out that fired too early the chance to finish the task; without it the task
    // could look unfinished merely because no event was handled. At 29 seconds it must still wait,
    // at 29 + 1 = 30 it ends.
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    clock_->advance(std::chrono::seconds(1));
    EXPECT_EQ(failureOf(std::move(task)), Kind::timedOut);
    EXPECT_EQ(cloud_.requests().size(), 1u);
}

TEST_F(CloudTransportTest, AServerThatNeverShakesHandsTimesOutAfterFifteenSeconds) {
    // A plain TCP listener that accepts connections but never speaks TLS, so the client's
    // handshake cannot complete.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // The sockets remain children of the server, which deletes them with itself; these pointers
    // are not owned.
    std::vector<QTcpSocket*> accepted;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { accepted.push_back(silent.nextPendingConnection()); });
    HttpRequest request{"GET", "https://127.0.0.1:" + std::to_string(silent.serverPort()) + "/x", {}, std::nullopt};
    // With the receive time-out off, the failure after fifteen seconds has to come from the limit
    // on connecting.
    request.receiveTimeOut = false;
    auto task = transport_.exchange(request);
    ASSERT_TRUE(waitUntil([&] { return !accepted.empty(); }));
    clock_->advance(std::chrono::seconds(15));
    EXPECT_EQ(failureOf(std::move(task)), Kind::timedOut);
}

TEST_F(CloudTransportTest, LostAndCutOffAnswersAreFailuresNeverRetried) {
    struct Row {
        const char* name;
        const char* method;
        Delivery delivery;
        Kind expected;
    };
    for (const Row& row : {Row{"post closed after request", "POST", Delivery::closeAfterRequest, Kind::unreachable},
                           Row{"get closed after request", "GET", Delivery::closeAfterRequest, Kind::unreachable},
                           Row{"post closed mid body", "POST", Delivery::closeMidBody, Kind::interrupted},
                           Row{"get closed mid body", "GET", Delivery::closeMidBody, Kind::interrupted}}) {
        // A new server and transport for each row, so that the request count starts at zero and no
        // unused answer or open connection carries over.
        FakeCloud cloud;
        CloudTransport transport({clock_, cloud.clientTls()});
        cloud.answer(FakeAnswer::json(200, std::string(4000, 'x')).delivered(row.delivery));
        // A retry would be given this good answer, and would show both as a missing failure and as
        // a second request.
        cloud.answer(FakeAnswer::json(200, "{}"));
        EXPECT_EQ(failureOf(transport.exchange({row.method, cloud.origin() + "/p", {}, std::nullopt})), row.expected)
            << row.name;
        EXPECT_EQ(cloud.requests().size(), 1u) << row.name;
    }
}

TEST_F(CloudTransportTest, AFailureTellsWhetherTheRequestCouldHaveReachedTheService) {
    // Returns nullopt when nothing failed, which equals neither true nor false in the comparisons
    // below.
    const auto connectedOf = [](QCoro::Task<HttpAnswer> task) -> std::optional<bool> {
        try {
            runTask(std::move(task));
        } catch (const TransportFailure& failure) {
            return failure.connected();
        }
        return std::nullopt;
    };
    cloud_.answer(FakeAnswer::json(200, "{}").delivered(Delivery::closeAfterRequest));
    EXPECT_EQ(connectedOf(transport_.exchange({"POST", url("/lost"), {}, std::string("{}")})), true);
    cloud_.answer(FakeAnswer::json(200, "{}").delivered(Delivery::stall));
    auto stalled = transport_.exchange(get("/stall"));
    // The count includes the "/lost" request already recorded, so the stalled one is the second.
    awaitRequests(2);
    clock_->advance(std::chrono::seconds(30));
    EXPECT_EQ(connectedOf(std::move(stalled)), true);

    // Listening on port 0 obtains a free port from the system; closing the server again leaves an
    // address where the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const std::string nobody = "https://127.0.0.1:" + std::to_string(closed.serverPort()) + "/x";
    closed.close();
    EXPECT_EQ(connectedOf(transport_.exchange({"POST", nobody, {}, std::string("{}")})), false);

    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    std::vector<QTcpSocket*> accepted;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { accepted.push_back(silent.nextPendingConnection()); });
    auto unshaken = transport_.exchange(
        {"POST", "https://127.0.0.1:" + std::to_string(silent.serverPort()) + "/x", {}, std::string("{}")});
    // The TCP connection stands but the handshake does not, so no request can have been sent and
    // connected() must be false.
    ASSERT_TRUE(waitUntil([&] { return !accepted.empty(); }));
    clock_->advance(std::chrono::seconds(15));
    EXPECT_EQ(connectedOf(std::move(unshaken)), false);
}

TEST_F(CloudTransportTest, AnAnswerLongerThanTheLimitFailsWholeAndNoPartOfItIsReturned) {
    constexpr std::size_t limit = 4096;
    CloudTransport bounded({clock_, cloud_.clientTls(), limit});
    // Exactly 4096 bytes still pass and 4097 fail. The third body has 8 * 4096 = 32768 bytes and
    // shows that an error status is not returned either once its body exceeds the limit.
    cloud_.answer(FakeAnswer::json(200, std::string(limit, 'x')));
    cloud_.answer(FakeAnswer::json(200, std::string(limit + 1, 'x')));
    cloud_.answer(FakeAnswer::json(500, std::string(8 * limit, 'x')));
    EXPECT_EQ(runTask(bounded.exchange(get("/at-limit"))).body.size(), limit);
    EXPECT_EQ(failureOf(bounded.exchange(get("/past-limit"))), Kind::oversized);
    EXPECT_EQ(failureOf(bounded.exchange(get("/refused-past-limit"))), Kind::oversized);
}

TEST_F(CloudTransportTest, RefusesAServerItDoesNotTrust) {
    // No TLS settings are given here, unlike elsewhere in these tests, so the fake server's
    // certificate is not accepted and the handshake fails before a request is sent.
    CloudTransport untrusting({clock_, std::nullopt});
    EXPECT_EQ(failureOf(untrusting.exchange(get("/x"))), Kind::tls);
    EXPECT_TRUE(cloud_.requests().empty());
}

// The exchanges a transport holds until their callers take their answers, and
// the end of them all, a caller that sends again on being woken among them.
TEST_F(CloudTransportTest, ATransportThatGoesEndsEveryWaitingCallerAndSendsNothingMore) {
    struct Case {
        const char* name;
        bool ownerEndsFirst;
    };
    for (const Case& c : {Case{"ended by its owner", true}, Case{"ended by its own end", false}}) {
        SCOPED_TRACE(c.name);
        FakeCloud cloud;
        cloud.answer(FakeAnswer::empty(204).delivered(Delivery::held));
        auto transport = std::make_unique<CloudTransport>(CloudTransport::Settings{clock_, cloud.clientTls()});
        std::vector<std::optional<Kind>> ends;
        // The coroutine reaches ends through the lambda's captures, which live in the lambda
        // object and not in the coroutine frame, so caller must outlive calling. The origin is
        // taken by value because the argument is a temporary.
        const auto caller = [&](CloudTransport& through, std::string origin) -> QCoro::Task<void> {
            for (const char* path : {"/first", "/again"}) {
                try {
                    // After "/first" is cancelled, the loop comes back here with "/again" while
                    // the transport is ending. That exchange must fail as cancelled too, which
                    // gives the two entries expected below.
                    QCoro::Task<HttpAnswer> exchange = through.exchange({"GET", origin + path, {}, std::nullopt});
                    co_await std::move(exchange);
                    ends.emplace_back();
                } catch (const TransportFailure& failure) {
                    ends.emplace_back(failure.kind());
                }
            }
        };
        QCoro::Task<void> calling = caller(*transport, cloud.origin());
        ASSERT_TRUE(waitUntil([&] { return cloud.holding(); }));
        EXPECT_EQ(transport->openExchanges(), std::vector<std::string>{"GET " + cloud.origin() + "/first"});
        if (c.ownerEndsFirst) transport->endWaitingExchanges();
        transport.reset();
        // Nothing waits for a reply its manager deleted: the caller has run to its end.
        EXPECT_TRUE(calling.isReady());
        EXPECT_EQ(ends, (std::vector<std::optional<Kind>>{Kind::cancelled, Kind::cancelled}));
        EXPECT_EQ(cloud.requests().size(), 1u) << "sent after the end";
    }
}

TEST_F(CloudTransportTest, StreamsChunksAsTheyArriveWithoutAReceiveTimeOut) {
    cloud_.answer(FakeAnswer::eventStream());
    HttpRequest request = get("/events");
    request.receiveTimeOut = false;
    std::unique_ptr<HttpStream> stream = runTask(transport_.openStream(request));
    EXPECT_EQ(stream->head().status, 200);
    EXPECT_EQ(stream->head().header("content-type"), "text/event-stream");
    // Far beyond the thirty seconds that end a stalled exchange, yet the stream must still deliver
    // the chunks pushed afterwards.
    clock_->advance(std::chrono::minutes(5));
    cloud_.push("data: one\n\n");
    EXPECT_EQ(runTask(stream->next()), "data: one\n\n");
    cloud_.push("data: two\r\n");
    EXPECT_EQ(runTask(stream->next()), "data: two\r\n");
    cloud_.endStream();
    EXPECT_EQ(runTask(stream->next()), std::nullopt);
}

TEST_F(CloudTransportTest, ACancelledStreamEndsAndALostOneFails) {
    cloud_.answer(FakeAnswer::eventStream());
    cloud_.answer(FakeAnswer::eventStream());
    std::unique_ptr<HttpStream> cancelled = runTask(transport_.openStream(get("/events")));
    cancelled->cancel();
    // A stream cancelled by its reader ends with nullopt, just as one the server finished; it does
    // not throw.
    EXPECT_EQ(runTask(cancelled->next()), std::nullopt);
    std::unique_ptr<HttpStream> lost = runTask(transport_.openStream(get("/events")));
    cloud_.dropStream();
    // Chunks that come before the loss are passed over. A nullopt would leave the loop without an
    // exception and so fail the expectation.
    EXPECT_THROW(while (runTask(lost->next())) {}, TransportFailure);
}

}  // namespace
}  // namespace tovera::test
