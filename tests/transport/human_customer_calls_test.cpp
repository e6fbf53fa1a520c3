/*
 * Checks the customer calls and the call-centre calls of the user-account client. The customer
 * tests cover search limits, the pharmacy scope put into bodies and demanded of replies, and the
 * exact status that creation needs. The call-centre test covers replies that are read as text and
 * then parsed, so a JSON body served as text/plain is acceptable. Replies are queued ahead of the
 * calls, so their order must follow the order of the calls that really send.
 */
#include <gtest/gtest.h>

#include "human_calls_fixture.h"

namespace tovera::test {
namespace {

using namespace human_sample;

// The status can be varied because the search filters on it.
Json customerAnswer(const char* status = "ACTIVE") {
    return {{"id", kRequest},     {"pharmacy_id", kPharmacy}, {"status", status},
            {"name", "Sara"},     {"phone_normalized", nullptr}, {"email_normalized", nullptr},
            {"created_at", "2024-05-01 08:00:00+00"}};
}

Json company(const char* id) {
    return {{"id", id},
            {"name_en", "Company"},
            {"name_ar", ""},
            {"approval_required", false},
            {"discount_percent", "10"},
            {"charges_market_price", false},
            {"status", "ACTIVE"}};
}

class HumanCustomerCallsTest : public HumanCallsFixture {};

TEST_F(HumanCustomerCallsTest, SearchesAreBoundedAndKeepOnlyActiveCustomers) {
    // One character over the limit of searchCustomers; customers() accepts the same text and sends
    // it.
    const std::string longQuery(201, 'a');
    // Of these three entries only the first is kept: the second is not active and the 7 is not an
    // object.
    answer(Json::array({customerAnswer(), customerAnswer("DISABLED"), 7}));
    // The body is a valid empty array, so it is the status 201 alone that makes the search refuse
    // it.
    answer(Json::array(), 201);
    answer(Json::array());
    EXPECT_EQ(runTask(client_.searchCustomers(login_, "sa ra")).size(), 1u);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.searchCustomers(login_, "x")); }).message,
              "Direct customer array required");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.searchCustomers(login_, longQuery)); }).message,
              "Bounded customer search required");
    runTask(client_.customers(login_, longQuery));
    EXPECT_EQ(line(0), "GET /api/v1/pos/customers?q=sa%20ra&limit=20");
    // Index 2 although this was the fourth call, because the overlong search sent nothing.
    EXPECT_EQ(line(2), "GET /api/v1/pos/customers?q=" + longQuery + "&limit=100&offset=0");
}

TEST_F(HumanCustomerCallsTest, CreationIsScopedToThePharmacyAndNeedsA201) {
    const CustomerCreateRequest request("Sara", kPharmacy, std::nullopt, {.requestId = kRequest});
    // Names another pharmacy than the login's, so creation is refused before sending and the
    // request count stays at two.
    const CustomerCreateRequest foreign("Sara", kOther, std::nullopt);
    // The two replies have the same body; only 201 counts as created, and the 200 is refused.
    answer(customerAnswer(), 201);
    answer(customerAnswer(), 200);
    EXPECT_EQ(runTask(client_.createCustomer(login_, request)).toJson().at("id"), kRequest);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.createCustomer(login_, request)); }).message,
              "Direct201 created customer required");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.createCustomer(login_, foreign)); }).message,
              "Foreign customer creation scope");
    EXPECT_EQ(body(0), request.rawJson());
    EXPECT_EQ(cloud_.requests().size(), 2u);
}

TEST_F(HumanCustomerCallsTest, CustomerRowsCarryThePharmacyAndTheRequest) {
    // The second reply belongs to another pharmacy and is refused even though the change was
    // already sent. The third carries a different id but the right pharmacy, which is enough for
    // an address.
    answer({{"id", kRequest}, {"pharmacy_id", kPharmacy}});
    answer({{"id", kRequest}, {"pharmacy_id", kOther}});
    answer({{"id", kOther}, {"pharmacy_id", kPharmacy}});
    cloud_.answer(FakeAnswer::empty(204));
    // The caller's own pharmacy_id and request_id are overwritten, with the login's pharmacy and
    // the request id argument, as the first body below shows.
    runTask(client_.addCustomer(login_, kRequest, {{"name", "Sara"}, {"pharmacy_id", kOther}, {"request_id", "x"}}));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.changeCustomer(login_, kRequest, {{"name", "S"}})); }).message,
              "Pharmacy row required");
    runTask(client_.addCustomerAddress(login_, kRequest, {{"line", "Nile St"}}));
    runTask(client_.deleteCustomer(login_, kRequest));
    EXPECT_EQ(body(0), R"({"name":"Sara","pharmacy_id":")" + kPharmacy + R"(","request_id":")" + kRequest + R"("})");
    EXPECT_EQ(line(1), "PATCH /api/v1/pos/customers/" + kRequest);
    // A change sends the caller's fields as they are, with no pharmacy added; the scope is checked
    // on the reply instead.
    EXPECT_EQ(body(1), R"({"name":"S"})");
    EXPECT_EQ(line(2), "POST /api/v1/pos/customers/" + kRequest + "/addresses");
    EXPECT_EQ(body(2), R"({"line":"Nile St","pharmacy_id":")" + kPharmacy + R"("})");
    EXPECT_EQ(line(3), "DELETE /api/v1/pos/customers/" + kRequest);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.customerLoyalty(login_, "c-1")); }).message, "Expected UUID id");
}

TEST_F(HumanCustomerCallsTest, CallCentreAnswersAreTextOf200) {
    // Each reply fails at a later step than the one before: 202 is not 200, an array is not an
    // object, and an object is not a list of companies. The fourth succeeds and its stray 3 is
    // skipped, leaving one company. The last is a refusal whose text is still read for its detail
    // and kept whole.
    cloud_.answer(FakeAnswer::text(202, "application/json", "{}"));
    cloud_.answer(FakeAnswer::text(200, "text/plain", "[]"));
    cloud_.answer(FakeAnswer::text(200, "text/plain", R"({"companies":{}})"));
    answer({{"companies", {company("2f0c0d8e-4b7e-4a55-9d0b-7f0a0b0c0d01"), 3}}});
    cloud_.answer(FakeAnswer::text(500, "text/plain", R"({"detail":"down","code":"X"})"));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.callCenterStatus(login_, kBranch)); }).message,
              "Direct200 Call Center object required");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.callCenterInsuranceCompanies(login_)); }).message,
              "Expected direct Full Sync object");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.callCenterInsuranceCompanies(login_)); }).message,
              "Insurance companies list required");
    EXPECT_EQ(runTask(client_.callCenterInsuranceCompanies(login_)).size(), 1u);
    const Outcome refused = outcomeOf([&] { runTask(client_.callCenterRefresh(login_, kOther, kBranch)); });
    EXPECT_EQ(refused.problem->detail(), "down");
    EXPECT_EQ(refused.problem->rawResponse(), R"({"detail":"down","code":"X"})");
    EXPECT_EQ(line(0), "GET /api/v1/pos/call-center/branches/" + kBranch + "/status");
    EXPECT_EQ(line(1), "GET /api/v1/pos/call-center/insurance-companies");
    // The refresh id goes into the path.
    EXPECT_EQ(line(4), "GET /api/v1/pos/call-center/inventory-refreshes/" + kOther);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.requestCallCenterRefresh(login_, "b", kOther)); }).message,
              "Expected UUID id");
}

}  // namespace
}  // namespace tovera::test
