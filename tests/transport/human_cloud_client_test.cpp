/*
 * Checks the layer beneath the individual calls: how a request is sent, how a refused or timed-out
 * reply becomes a problem, and how the static helpers judge the shape of a reply. A 2xx reply
 * comes back from request() as it is, and the caller then picks object(), rows(), items() or row()
 * to demand a shape. The request tests run against the scripted cloud, while the shape tests build
 * their replies by hand and need no cloud.
 */
#include "transport/human_cloud_client.h"

#include <gtest/gtest.h>

#include "human_calls_fixture.h"
#include "protocol/core/failure_log.h"

namespace tovera::test {
namespace {

using Delivery = FakeAnswer::Delivery;
using Kind = HumanCloudClient::AnswerKind;

using human_sample::kPharmacy;

// Has a client but no login, because request() takes the token as a plain optional argument.
class HumanCloudClientTest : public CloudFixture {
protected:
    HumanCloudClient client_{cloud_.origin(), settings()};
};

TEST_F(HumanCloudClientTest, AcceptsAnySuccessAndLeavesTheShapeToTheEndpoint) {
    // A 204 has no body, so request() succeeds and the failure only appears when object() is asked
    // for one.
    cloud_.answer(FakeAnswer::empty(204));
    const HumanAnswer answer = runTask(client_.request("/api/v1/pos/x", "GET", std::string("user-token")));
    EXPECT_EQ(answer.status, 204);
    EXPECT_EQ(outcomeOf([&] { HumanCloudClient::object(answer); }).message, "Object required");
    const RecordedRequest& sent = cloud_.request(0);
    EXPECT_EQ(sent.header("Authorization"), "Bearer user-token");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Accept-Language"), "en");
}

TEST_F(HumanCloudClientTest, RefusedAnswersBecomeProblemsReadFromTheirBody) {
    // The same problem text is served as text/plain and as JSON, to show that the fields are read
    // in both cases and that only the raw text differs.
    const std::string problem = R"({"detail":"No","code":"DENIED","title":"T","type":"about:blank","details":{"a":1}})";
    cloud_.answer(FakeAnswer::text(502, "text/html", "<html>down</html>"));
    cloud_.answer(FakeAnswer::text(409, "text/plain", problem));
    cloud_.answer(FakeAnswer::json(422, problem));
    const Outcome html = outcomeOf([&] { runTask(client_.request("/api/v1/a", "GET")); });
    // The body is not JSON, so the detail falls back to a sentence built from the status, and the
    // page itself is kept as the raw response.
    EXPECT_EQ(html.problem->detail(), "Request failed (HTTP 502)");
    EXPECT_EQ(html.problem->rawResponse(), "<html>down</html>");
    const Outcome plain = outcomeOf([&] { runTask(client_.request("/api/v1/b", "POST", {}, "{}", Kind::plain)); });
    EXPECT_EQ(plain.problem->status(), 409);
    EXPECT_EQ(plain.problem->detail(), "No");
    EXPECT_EQ(plain.problem->code(), "DENIED");
    EXPECT_EQ(plain.problem->title(), "T");
    EXPECT_EQ(plain.problem->type(), "about:blank");
    EXPECT_EQ(plain.problem->details(), Json({{"a", 1}}));
    EXPECT_EQ(plain.problem->rawResponse(), problem);
    const Outcome decoded = outcomeOf([&] { runTask(client_.request("/api/v1/c", "GET")); });
    EXPECT_EQ(decoded.problem->code(), "DENIED");
    // A refusal decoded as JSON keeps no raw text; the plain call above does keep it, which
    // callers of that kind can rely on.
    EXPECT_FALSE(decoded.problem->rawResponse());
    EXPECT_EQ(cloud_.request(1).body, "{}");
}

TEST_F(HumanCloudClientTest, ATimedOutCallIsUnreachableLoggedOnceAndNeverRepeated) {
    FailureLogCapture log;
    cloud_.answer(FakeAnswer::json(200, "{}").delivered(Delivery::stall));
    auto task = client_.request("/api/v1/slow", "GET");
    // The request must have reached the cloud before the clock moves; only then does the advance
    // run out the receive timeout of a call that is really waiting.
    awaitRequests(1);
    clock_->advance(CloudTransport::kReceiveTimeOut);
    const Outcome outcome = outcomeOf([&] { runTask(std::move(task)); });
    ASSERT_TRUE(outcome.problem);
    // Status 0 marks that no HTTP answer arrived, which sets this apart from a refusal by the
    // cloud.
    EXPECT_EQ(outcome.problem->status(), 0);
    EXPECT_EQ(outcome.problem->code(), "TRANSPORT_UNAVAILABLE");
    EXPECT_EQ(outcome.problem->detail(), "Unable to reach the configured cloud service");
    EXPECT_FALSE(outcome.problem->rawResponse());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.human_cloud_client");
    EXPECT_EQ(log.entries()[0].summary, "TransportFailure");
    // Still one request after the failure: the call is not retried, since the cloud may already
    // have acted on the first one.
    EXPECT_EQ(cloud_.requests().size(), 1u);
}

TEST(HumanCloudClientShapes, ReadRowsItemsAndPharmacyRows) {
    const HumanLoginResponse login = humanLogin();
    // An empty array is a valid list of rows; a number inside the array or an object in its place
    // is not.
    EXPECT_EQ(HumanCloudClient::rows({200, Json::array()}).size(), 0u);
    EXPECT_EQ(HumanCloudClient::rows({200, Json::array({{{"a", 1}}})}).size(), 1u);
    EXPECT_EQ(outcomeOf([] { HumanCloudClient::rows({200, Json::array({1})}); }).message, "Row list required");
    EXPECT_EQ(outcomeOf([] { HumanCloudClient::rows({200, Json::object()}); }).message, "Row list required");
    EXPECT_EQ(HumanCloudClient::items({200, {{"items", Json::array({Json::object()})}}}).size(), 1u);
    EXPECT_EQ(outcomeOf([] { HumanCloudClient::items({200, Json::array()}); }).message, "Item list required");
    EXPECT_NO_THROW(HumanCloudClient::row({200, {{"pharmacy_id", kPharmacy}}}, login));
    // The sample pharmacy id with its last letter in upper case. row() compares it with the login
    // as exact text and refuses it, whereas branchPath() only needs a well-formed UUID and keeps
    // the case it was given.
    const std::string upper = "22222222-2222-4222-8222-22222222222A";
    EXPECT_EQ(outcomeOf([&] { HumanCloudClient::row({200, {{"pharmacy_id", upper}}}, login); }).message,
              "Pharmacy row required");
    EXPECT_EQ(HumanCloudClient::branchPath(upper), "/api/v1/inventory/branches/" + upper);
    // Requiring a UUID keeps text such as "../pos" from changing the path that is requested.
    EXPECT_EQ(outcomeOf([] { HumanCloudClient::branchPath("../pos"); }).message, "Expected UUID id");
}

}  // namespace
}  // namespace tovera::test
