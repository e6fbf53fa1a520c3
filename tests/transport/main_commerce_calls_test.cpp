/*
 * Drives the Main client's commerce calls against a fake cloud and checks both directions: the
 * target, headers and body that were sent, and the value or failure made from the answer. A test
 * queues its answers first, the fake hands them out in request order, and runTask waits for each
 * call, so request(n) belongs to the nth call that reached the network. A call refused on its
 * arguments uses up no answer and leaves no request. The last test needs no cloud, as it parses an
 * answer text directly.
 */
#include <gtest/gtest.h>

#include <variant>

#include "main_cloud_fixture.h"
#include "protocol/core/wire_json.h"
#include "protocol/returns/paid_return_fixtures.h"
#include "transport/main_commerce_answers.h"
#include "transport/request_language.h"

namespace tovera::test {
namespace {

using namespace main_sample;

class MainCommerceCallsTest : public MainCloudFixture {
protected:
    // Ties the sample intent to the terminal of the login. The unchanged sample stays in use for
    // the cases where the client must refuse an intent that is not bound to this Main.
    static Json boundIntent() {
        Json intent = paidReturnIntentJson();
        intent["originating_terminal_id"] = kTerminal;
        return intent;
    }
};

TEST_F(MainCommerceCallsTest, PaidReturnsNeedTheirExactStatusAndABoundMainWithoutAUser) {
    const PaidReturnIntent intent(boundIntent());
    // The same call meets both answers. A 200 is refused although it is a success, because its
    // status is not the one the endpoint must give; the 422 becomes a problem that carries the
    // server's code.
    cloud_.answer(FakeAnswer::json(200, "{}"));
    cloud_.answer(FakeAnswer::json(422, R"({"detail":"Sold out","code":"RETURN_REFUSED"})"));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.preparePaidReturn(login_, intent)); }).message,
              "Paid-return endpoint response status differs");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.preparePaidReturn(login_, intent)); }).problem->code(),
              "RETURN_REFUSED");
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/pos/return-preparations");
    // The body must equal the intent's stored text exactly, so the client may not serialise the
    // intent again with another key order or spacing.
    EXPECT_EQ(cloud_.request(0).body, intent.storedText());

    // Both calls below use the unbound sample intent and must fail before sending. The count at
    // the end proves it: it is still 2, from the two prepare calls above.
    EXPECT_EQ(outcomeOf([&] {
                  runTask(client_.requestPaidReturnApproval(login_, paidReturnIntentJson(), Json::object()));
              }).message,
              "Only bound Main asks, without a user");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.preparePaidReturn(login_, PaidReturnIntent(paidReturnIntentJson()))); })
                  .message,
              "Only bound Main prepares returns");
    EXPECT_EQ(cloud_.requests().size(), 2u);
}

TEST_F(MainCommerceCallsTest, AReleasedMainStillReadsAPaidReturnRequest) {
    cloud_.answer(FakeAnswer::json(200, R"({"id":"x","state":"PENDING"})"));
    // The session state is RELEASED here instead of the default ACTIVE, and the read must still go
    // out and return its answer.
    EXPECT_EQ(runTask(client_.paidReturnRequest(mainLogin("RELEASED"), kOther)).at("state"), "PENDING");
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/pos/return-requests/" + kOther);
}

TEST_F(MainCommerceCallsTest, CustomerCallsSendTheirLanguageAndTheLoginPharmacy) {
    const std::string row = "{\"id\":\"" + kOther + "\",\"pharmacy_id\":\"" + kPharmacy + "\"}";
    cloud_.answer(FakeAnswer::json(200, row));
    cloud_.answer(FakeAnswer::json(201, row));
    // This row belongs to another pharmacy than the login's, which is why readCustomer refuses it
    // below even though its id is the one asked for.
    cloud_.answer(FakeAnswer::json(200, "{\"id\":\"" + kOther + "\",\"pharmacy_id\":\"" + kOther + "\"}"));
    // The language is shared by the whole process, not held by the client. It is put back to "en"
    // straight after the call so that later calls and tests don't inherit "ar".
    RequestLanguage::setCode("ar");
    runTask(client_.changeCustomer(login_, kOther, std::nullopt, std::string("01000000000")));
    RequestLanguage::setCode("en");
    EXPECT_EQ(cloud_.request(0).method, "PATCH");
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/pos/customers/" + kOther);
    // An id number that was not given goes out as an explicit null instead of being left out.
    EXPECT_EQ(cloud_.request(0).body, R"({"phone_normalized":"01000000000","id_number":null})");
    EXPECT_EQ(cloud_.request(0).header("Accept-Language"), "ar");
    // The caller passes kOther as pharmacy_id, but the body below holds kPharmacy: the login's
    // pharmacy replaces whatever the caller supplied.
    runTask(client_.addCustomerAddress(login_, kOther, {{"line1", "Street 9"}, {"pharmacy_id", kOther}}));
    EXPECT_EQ(cloud_.request(1).body, "{\"line1\":\"Street 9\",\"pharmacy_id\":\"" + kPharmacy + "\"}");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.readCustomer(login_, kOther)); }).message,
              "Foreign or unsupported customer response");
    EXPECT_FALSE(cloud_.request(2).header("Content-Type"));
}

TEST_F(MainCommerceCallsTest, CentralProductsAndSuppliersAreCheckedForWhatTheyAnswer) {
    // A 404 and a JSON null both mean that there is no such product. An object with only a name is
    // an error instead, and so is a 201 supplier row that holds just an id and a pharmacy.
    cloud_.answer(FakeAnswer::empty(404));
    cloud_.answer(FakeAnswer::json(200, "null"));
    cloud_.answer(FakeAnswer::json(200, R"({"name":"x"})"));
    cloud_.answer(FakeAnswer::json(201, "{\"id\":\"" + kRun + "\",\"pharmacy_id\":\"" + kPharmacy + "\"}"));
    // The slash, space, question mark and hash are escaped, so the text stays one path segment and
    // can't start a new segment, a query or a fragment.
    EXPECT_EQ(runTask(client_.centralProductByGtin(login_, "0/12 3?#")), std::nullopt);
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/catalog/lookup/gtin/0%2F12%203%3F%23");
    EXPECT_EQ(runTask(client_.centralProductByGtin(login_, "012")), std::nullopt);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.centralProductByGtin(login_, "012")); }).message,
              "Central product required");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.createSupplier(login_, kOther, "Acme", std::nullopt)); }).message,
              "Created supplier row required");
    // The missing last argument leaves no key in this body, unlike the null that changeCustomer
    // sends, and kOther travels as the request_id.
    EXPECT_EQ(cloud_.request(3).body, "{\"pharmacy_id\":\"" + kPharmacy +
                                          "\",\"legal_name\":\"Acme\",\"request_id\":\"" + kOther + "\"}");
}

TEST_F(MainCommerceCallsTest, PayoutsStopAfterFiftyPages) {
    // Each page names a next cursor, so only the client's own limit can end the loop. Sixty
    // answers are queued and exactly fifty requests may be made.
    for (int page = 0; page < 60; ++page) {
        cloud_.answer(FakeAnswer::json(200, "{\"items\":[{\"n\":" + std::to_string(page) +
                                                "},7],\"next\":\"c " + std::to_string(page) + "\"}"));
    }
    using namespace std::chrono;
    const UtcDateTime since(sys_days(year(2024) / 5 / 1) + 1500us);
    // A page holds one object and the number 7. Only the objects are kept, so 50 pages give 50
    // payouts; keeping the numbers too would give 100.
    EXPECT_EQ(runTask(client_.managementPayouts(login_, since)).size(), 50u);
    ASSERT_EQ(cloud_.requests().size(), 50u);
    // The 1500 microseconds appear as .001500, so the time is sent with six decimals, and its
    // colons are escaped as %3A.
    const std::string first =
        "/api/v1/pos/branches/" + kBranch + "/management-payouts?since=2024-05-01T00%3A00%3A00.001500Z";
    EXPECT_EQ(cloud_.request(0).target, first);
    // The first page's cursor "c 0" comes back as after=c%200, with since repeated beside it.
    EXPECT_EQ(cloud_.request(1).target, first + "&after=c%200");
}

TEST_F(MainCommerceCallsTest, MedicalPartsAskConditionallyAndTellEveryAnswer) {
    // One answer for each outcome, in call order: 304 is not modified, 409 with
    // SNAPSHOT_VERSION_CHANGED is a changed version, 409 with another code stays a thrown problem,
    // and 503 means that the data is unavailable. The two 409 answers show that the code decides,
    // not the status alone.
    cloud_.answer(FakeAnswer::empty(304));
    cloud_.answer(FakeAnswer::json(409, R"({"detail":"moved","code":"SNAPSHOT_VERSION_CHANGED"})"));
    cloud_.answer(FakeAnswer::json(409, R"({"detail":"other","code":"LOCKED"})"));
    cloud_.answer(FakeAnswer::empty(503));
    EXPECT_TRUE(std::holds_alternative<MedicalPartNotModified>(
        runTask(client_.medicalPart(login_, "interactions/1", "v 2", std::string("abc")))));
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/catalog/medical/snapshot/interactions%2F1?version=v%202");
    // The caller gives the bare tag abc and the client adds the quotes that an entity tag has in
    // HTTP.
    EXPECT_EQ(cloud_.request(0).header("If-None-Match"), "\"abc\"");
    EXPECT_TRUE(std::holds_alternative<MedicalPartVersionChanged>(
        runTask(client_.medicalPart(login_, "p", "1", std::nullopt))));
    // Without a known tag the header is left out altogether, so the request is unconditional.
    EXPECT_FALSE(cloud_.request(1).header("If-None-Match"));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.medicalPart(login_, "p", "1", std::nullopt)); }).problem->code(),
              "LOCKED");
    EXPECT_TRUE(std::holds_alternative<MedicalDataUnavailable>(
        runTask(client_.medicalPart(login_, "p", "1", std::nullopt))));
}

TEST_F(MainCommerceCallsTest, AGzipPartIsDecodedOffTheUiThread) {
    const Json row = {{"id", "a"},          {"subject_ingredient_id", "i1"}, {"object_ingredient_id", "i2"},
                      {"kind", "HARMFUL"}, {"severity", "AVOID"},           {"mechanism", "PK_METABOLISM"},
                      {"effect_en", "Bleeding"}};
    const Json part = {{"part", "INTERACTIONS"}, {"version", "v3"}, {"rows", Json::array({row})}};
    // The part arrives gzipped under a plain octet-stream type although the request asks for
    // identity, and it must still be read as its one row.
    cloud_.answer(FakeAnswer::text(200, "application/octet-stream", WireJson::javascript(part)).gzipped());
    const MedicalPartReply reply = runTask(client_.medicalPart(login_, "INTERACTIONS", "v3", std::nullopt));
    ASSERT_TRUE(std::holds_alternative<MedicalPartRows>(reply));
    EXPECT_EQ(std::get<MedicalPartRows>(reply).rows.size(), 1u);
    EXPECT_EQ(cloud_.request(0).header("Accept-Encoding"), "identity");
}

TEST_F(MainCommerceCallsTest, AlsoAtRefusesABadListBeforeSending) {
    std::vector<std::string> many;
    // Twenty-five different ids are one more than the limit of 24.
    for (int i = 0; i < 25; ++i) many.push_back(fixtureUuid(i));
    const std::string upper = "9F8E7D6C-5B4A-4392-8180-7F6E5D4C3B2A";
    // The third list has two spellings of one id: upper is kOther in capitals, so the two count as
    // duplicates once case is ignored. The accepted call below shows the same folding, where upper
    // goes out as kOther.
    for (const auto& ids : {many, std::vector<std::string>{}, std::vector<std::string>{kOther, upper}}) {
        const Outcome outcome = outcomeOf([&] { runTask(client_.alsoAt(login_, ids)); });
        EXPECT_EQ(outcome.message, "Send 1 to 24 different products");
        EXPECT_EQ(outcome.type, "ArgumentError");
    }
    EXPECT_TRUE(cloud_.requests().empty());
    // The byte FF can't occur in UTF-8. It is replaced by U+FFFD, whose bytes are EF BF BD, so a
    // broken error body still gives a problem with a raw response instead of a decoding failure.
    cloud_.answer(FakeAnswer::text(500, "application/json", "\xFF{}"));
    const Outcome refused = outcomeOf([&] { runTask(client_.alsoAt(login_, {upper, kRun})); });
    EXPECT_EQ(refused.problem->rawResponse(), "\xEF\xBF\xBD{}");
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/catalog/branches/" + kBranch + "/also-at?productIds=" + kOther +
                                            "%2C" + kRun);
}

TEST_F(MainCommerceCallsTest, SnapshotsTellNewUnchangedAndNone) {
    const std::string directive = R"({"type":"LOYALTY_SNAPSHOT","schema_version":"1","fingerprint":")" +
                                  std::string(64, 'f') +
                                  R"(","as_of":"2024-05-01T10:00:00Z","settings":{"enabled":false,)"
                                  R"("earn_amount":"100","point_value":"1","min_points":"10","expiry_months":2,)"
                                  R"("medicines_allowed":false},"payment_method":null,"customers":[]})";
    // Answers in call order: a new snapshot, a null directive, a 404, a directive that is not an
    // object, and an answer that is not an object at all.
    cloud_.answer(FakeAnswer::json(200, "{\"directive\":" + directive + "}"));
    cloud_.answer(FakeAnswer::json(200, R"({"directive":null})"));
    cloud_.answer(FakeAnswer::empty(404));
    cloud_.answer(FakeAnswer::json(200, R"({"directive":5})"));
    cloud_.answer(FakeAnswer::json(200, "[]"));
    const auto fresh = runTask(client_.loyaltySnapshot(login_, std::nullopt));
    EXPECT_EQ(fresh.snapshot->fingerprint(), std::string(64, 'f'));
    EXPECT_FALSE(fresh.unchanged);
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/sync/retail-directives/loyalty-snapshot");
    // A null directive sets unchanged and leaves the snapshot empty. The known fingerprint is
    // escaped, so its & and = can't add a parameter of their own.
    const auto unchanged = runTask(client_.loyaltySnapshot(login_, std::string("f&x=1")));
    EXPECT_TRUE(unchanged.unchanged);
    EXPECT_FALSE(unchanged.snapshot);
    EXPECT_EQ(cloud_.request(1).target, "/api/v1/sync/retail-directives/loyalty-snapshot?known=f%26x%3D1");
    // A 404 leaves both fields unset, which is how a caller tells "there is none" from "nothing
    // new".
    const auto none = runTask(client_.creditSnapshot(login_, std::nullopt));
    EXPECT_FALSE(none.snapshot);
    EXPECT_FALSE(none.unchanged);
    EXPECT_EQ(cloud_.request(2).target, "/api/v1/sync/retail-directives/credit-snapshot");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.creditSnapshot(login_, std::nullopt)); }).message,
              "Credit snapshot directive required");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.loyaltySnapshot(login_, std::nullopt)); }).message,
              "Loyalty snapshot answer required");
}

TEST(MainCommerceAnswers, IncomingTransfersKeepTheirOrderAndAnEmptySourceName) {
    // The 3 between the two rows is skipped without disturbing their order, and the first row has
    // no source_branch_name, which reads as an empty text.
    const std::string text = "{\"items\":[{\"id\":\"" + kOther +
                             "\",\"request_number\":\"T-1\"},3,{\"id\":\"" + kRun +
                             "\",\"request_number\":\"T-2\",\"source_branch_name\":\"North\"}]}";
    const std::vector<IncomingTransfer> transfers = MainCommerceAnswers::incomingTransfers(text);
    ASSERT_EQ(transfers.size(), 2u);
    EXPECT_EQ(transfers[0].source, "");
    EXPECT_EQ(transfers[1].number, "T-2");
    EXPECT_EQ(transfers[1].source, "North");
    // Neither row has a request_number, yet the failure names id, so id is checked first: the
    // number 7 fails as a non-string, while "x" is a string and fails as a UUID.
    EXPECT_EQ(outcomeOf([] { MainCommerceAnswers::incomingTransfers(R"({"items":[{"id":7}]})"); }).message,
              "Expected string id");
    EXPECT_EQ(outcomeOf([] { MainCommerceAnswers::incomingTransfers(R"({"items":[{"id":"x"}]})"); }).message,
              "Expected UUID id");
    EXPECT_EQ(outcomeOf([] { MainCommerceAnswers::incomingTransfers("[]"); }).message, "Incoming transfers required");
}

}  // namespace
}  // namespace tovera::test
