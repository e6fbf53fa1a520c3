/*
 * Checks the point of sale calls: payment terminal changes, management payouts, loyalty settings,
 * delivery fees, payment methods and return requests. Answers are queued ahead and used up in the
 * order of the calls, so inserting a call in the middle shifts the index of each later line(n) and
 * body(n). Bodies are compared as exact text, which pins down key order and tells a key that is
 * left out from one sent as null. Several answers are malformed on purpose, to show which fields a
 * call verifies and which it lets pass.
 */
#include <gtest/gtest.h>

#include "human_calls_fixture.h"

namespace tovera::test {
namespace {

using namespace human_sample;

const std::string kChange = "dddddddd-5555-4555-8555-555555555555";
const std::string kTill = "eeeeeeee-6666-4666-8666-666666666666";

// The answer to a request that turns the Payment terminal on, pending or applied.
Json pendingChange(const std::string& state, bool enabled = true) {
    // The state decides three things together: the reported state, the effective settings and
    // whether the command counts as ACKNOWLEDGED or SENT.
    const bool applied = state == "APPLIED";
    // While a change is pending, the old settings still hold: disabled, version "0" and no
    // terminal, although desired already says version "1".
    Json effective = {{"pharmacy_id", kPharmacy}, {"branch_id", kBranch}, {"enabled", false},
                      {"effective_version", "0"}};
    if (applied) {
        effective = {{"pharmacy_id", kPharmacy}, {"branch_id", kBranch}, {"enabled", true},
                     {"payment_terminal_id", kTill}, {"applied_change_id", kChange}, {"effective_version", "1"}};
    }
    // The enabled flag alters only the desired part. With false its terminal becomes null, which
    // gives an answer contradicting a request to switch on.
    return {{"change_id", kChange},
            {"state", state},
            {"effective", effective},
            {"desired",
             {{"enabled", enabled},
              {"payment_terminal_id", enabled ? Json(kTill) : Json()},
              {"effective_version", "1"}}},
            {"command",
             {{"id", kChange},
              {"state", applied ? "ACKNOWLEDGED" : "SENT"},
              {"retry_count", 0},
              {"payload_hash", std::string(64, 'a')},
              {"payload_version", 1}}}};
}

class HumanPosCallsTest : public HumanCallsFixture {};

TEST_F(HumanPosCallsTest, APaymentChangeAnswerMustCarryTheFrozenIntentWithItsStatus) {
    // One request serves all cases, so only the answer and its status vary. It asks to enable
    // kTill starting from version "0", matching the desired part of pendingChange.
    const PaymentChangeRequest request(kChange, true, "0", kTill);
    struct Case {
        int status;
        Json answer;
        std::string expected;
    };
    // Status and state must agree: 202 goes with PENDING and 200 with APPLIED, and swapping them
    // is refused like a wrong intent. An array fails with a different message, as it is no result
    // at all.
    const Case cases[] = {
        {202, pendingChange("PENDING"), "accepted"},
        {200, pendingChange("APPLIED"), "accepted"},
        {202, pendingChange("PENDING", false), "Payment result does not match frozen intent"},
        {200, pendingChange("PENDING"), "Payment result does not match frozen intent"},
        {202, pendingChange("APPLIED"), "Payment result does not match frozen intent"},
        {202, Json::array(), "Expected direct payment change result"},
    };
    for (const Case& c : cases) {
        answer(c.answer, c.status);
        // Each case makes one request, also when its answer is refused, so this loop uses up six
        // answers.
        EXPECT_EQ(outcomeOf([&] { runTask(client_.requestPaymentConfiguration(login_, kBranch, request)); }).message,
                  c.expected)
            << c.status;
    }
    EXPECT_EQ(line(0), "POST /api/v1/pos/branches/" + kBranch + "/payment-configuration");
    EXPECT_EQ(body(0), request.rawJson());
    cloud_.answer(FakeAnswer::empty(204));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.paymentConfiguration(login_, kBranch)); }).message,
              "Expected direct payment configuration");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.paymentConfiguration(login_, "b1")); }).message, "Expected UUID branch");
    // Six changes and one read make seven. The call with "b1" fails on its branch identifier
    // before sending.
    EXPECT_EQ(cloud_.requests().size(), 7u);
}

TEST_F(HumanPosCallsTest, PayoutsAreDrawnUnderTheRequestIdentifier) {
    answer({{"id", kRequest}, {"amount", "50.00"}});
    // The payout must come back under the identifier it was requested with; this one differs from
    // kRequest, so the second draw is refused.
    answer({{"id", "55555555-5555-4555-8555-55555555555D"}});
    answer({{"items", {{{"id", kRequest}}}}});
    // The differences are an array but short_shifts is an object, and that is enough to refuse the
    // whole answer.
    answer({{"differences", Json::array()}, {"short_shifts", Json::object()}});
    // Dismissing a difference does not depend on the content of the answer, as this unrelated key
    // shows.
    answer({{"ignored", true}});
    // The three empty arguments leave no trace in the body, which holds just the request
    // identifier and the amount.
    EXPECT_EQ(runTask(client_.drawManagementPayout(login_, kBranch, kRequest, "50.00", {}, {}, {})).at("id"), kRequest);
    EXPECT_EQ(outcomeOf([&] {
                  runTask(client_.drawManagementPayout(login_, kBranch, kRequest, "1", kOther, "Rent", kChange));
              }).message,
              "Payout required");
    EXPECT_EQ(runTask(client_.managementPayouts(login_, kBranch)).size(), 1u);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.payoutChecks(login_)); }).message, "Payout checks required");
    runTask(client_.dismissPayoutDifference(login_, kOther));
    const std::string payouts = "/api/v1/pos/branches/" + kBranch + "/management-payouts";
    EXPECT_EQ(line(0), "POST " + payouts);
    EXPECT_EQ(body(0), R"({"request_id":")" + kRequest + R"(","amount":"50.00"})");
    // The order in the body is not that of the arguments: kOther is passed before "Rent" but
    // follows it here, as category_id.
    EXPECT_EQ(body(1), R"({"request_id":")" + kRequest + R"(","amount":"1","reason":"Rent","category_id":")" + kOther +
                           R"(","shift_id":")" + kChange + R"("})");
    EXPECT_EQ(line(2), "GET " + payouts);
    EXPECT_EQ(line(3), "GET /api/v1/pos/management-payouts/checks");
    EXPECT_EQ(line(4), "POST /api/v1/pos/management-payouts/differences/" + kOther + "/dismiss");
    EXPECT_EQ(body(4), "{}");
}

TEST_F(HumanPosCallsTest, LoyaltyAndDeliveryFeeChangesSendOnlyWhatIsGiven) {
    // Used as the answer to both loyalty changes. The second one asks for enabled false and still
    // accepts this answer with true, so the call does not compare the result with its request.
    const Json settings = {{"enabled", true},       {"earn_amount", "10.00"}, {"point_value", "0.10"},
                           {"min_points", 10},      {"expiry_months", 12},    {"medicines_allowed", false},
                           {"row_version", 3}};
    answer(settings);
    answer(settings);
    answer({{"id", kOther}});
    answer({{"id", kOther}});
    answer({{"id", 7}});
    answer({{"refund_delivery_fee_on_returns", true}, {"row_version", 2}});
    // The version is text here and the answer is refused, while the number 2 in the answer before
    // it passes.
    answer({{"refund_delivery_fee_on_returns", true}, {"row_version", "2"}});
    // A wrong type under items counts as no active fees; the call returns an empty list and does
    // not fail.
    answer({{"items", "x"}});
    runTask(client_.setLoyaltySettings(login_, 3, kRequest, {}, false));
    // The last argument appears in the body only when true, as accept_medicines_warning; the call
    // before passes false and sends no such key.
    runTask(client_.setLoyaltySettings(login_, 3, kRequest, {.enabled = false, .minPoints = 5}, true));
    // A range that is given but empty sends both limits as null. The next call gives no range, and
    // its body has neither key.
    runTask(client_.changeDeliveryFee(login_, kOther, 4, {.price = "15.00", .range = DeliveryFeeRange{}}));
    runTask(client_.changeDeliveryFee(login_, kOther, 4, {.name = "Near", .status = "INACTIVE"}));
    // The fee is refused because its answer has the number 7 as id. The request was sent all the
    // same, with the missing lower limit as null.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.addDeliveryFee(login_, kRequest, "Far", "20", {.toKm = "9"})); }).message,
              "Delivery fee required");
    EXPECT_TRUE(runTask(client_.deliveryFeeRefund(login_)).refund);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.setDeliveryFeeRefund(login_, true, 2)); }).message,
              "Expected the delivery fee refund setting");
    EXPECT_TRUE(runTask(client_.activeDeliveryFees(login_)).empty());
    EXPECT_EQ(line(0), "PATCH /api/v1/pos/loyalty-settings");
    EXPECT_EQ(body(0), R"({"expected_row_version":3,"request_id":")" + kRequest + R"("})");
    EXPECT_EQ(body(1), R"({"expected_row_version":3,"request_id":")" + kRequest +
                           R"(","enabled":false,"min_points":5,"accept_medicines_warning":true})");
    EXPECT_EQ(line(2), "PATCH /api/v1/pos/delivery-fees/" + kOther);
    EXPECT_EQ(body(2), R"({"price":"15.00","from_km":null,"to_km":null,"expected_row_version":4})");
    EXPECT_EQ(body(3), R"({"name":"Near","status":"INACTIVE","expected_row_version":4})");
    EXPECT_EQ(body(4), R"({"name":"Far","price":"20","from_km":null,"to_km":"9","request_id":")" + kRequest + R"("})");
    // Index 5 belongs to the read of the refund setting, so the change is request 6.
    EXPECT_EQ(body(6), R"({"refund_delivery_fee_on_returns":true,"expected_row_version":2})");
    EXPECT_EQ(line(7), "GET /api/v1/pos/delivery-fees/active");
}

TEST_F(HumanPosCallsTest, PaymentMethodsSendTheArrivalOnlyWhenGiven) {
    for (int i = 0; i < 3; ++i) answer({{"id", kOther}});
    // An answer without a body is enough for the removal, whereas the calls before it are answered
    // with an object.
    cloud_.answer(FakeAnswer::empty(204));
    // An account is given here too, but for CASH it is replaced by null; with BANK in the next
    // call it is sent.
    runTask(client_.addPaymentMethod(login_, kRequest, "Card", "DEFERRED_COLLECTION", PaymentArrival{"CASH", kChange}));
    runTask(client_.changePaymentMethod(login_, kOther, 2, {.arrival = PaymentArrival{"BANK", kChange}}));
    runTask(client_.changePaymentMethod(login_, kOther, 3, {.name = "Visa"}));
    runTask(client_.removePaymentMethod(login_, kOther));
    EXPECT_EQ(body(0), R"({"name":"Card","kind":"DEFERRED_COLLECTION","arrives_in":"CASH",)"
                       R"("arrives_in_money_account_id":null,"request_id":")" + kRequest + R"("})");
    EXPECT_EQ(body(1), R"({"arrives_in":"BANK","arrives_in_money_account_id":")" + kChange +
                           R"(","expected_row_version":2})");
    EXPECT_EQ(body(2), R"({"name":"Visa","expected_row_version":3})");
    EXPECT_EQ(line(3), "DELETE /api/v1/pos/payment-methods/" + kOther);
    EXPECT_EQ(body(3), "");
}

TEST_F(HumanPosCallsTest, ReturnRequestsAreListedByStateAndDecidedUnderAnEncodedIdentifier) {
    answer(Json::array({{{"id", "r-1"}, {"state", "APPROVED"}}}));
    answer({{"id", "r-1"}});
    // The answer names "r/1" although "r/1?x" was decided, and it passes, so the identifier in the
    // answer is not compared.
    answer({{"id", "r/1"}, {"state", "REFUSED"}});
    answer({{"id", "r-2"}, {"state", "REFUSED"}});
    answer(Json::array());
    EXPECT_EQ(runTask(client_.paidReturnRequests(login_, true)).at(0).id(), "r-1");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.paidReturnRequests(login_)); }).message, "Expected returns");
    // The slash and question mark must be encoded, otherwise they would add a path segment and
    // start a query. "r/1?x" becomes r%2F1%3Fx.
    EXPECT_EQ(runTask(client_.decidePaidReturnRequest(login_, "r/1?x", false, std::nullopt)).state(), "REFUSED");
    runTask(client_.decidePaidReturnRequest(login_, "r-2", false, "Damaged"));
    // A reason is dropped when approving: the body stays "{}". The refusal comes from the answer,
    // which is an array and not one return.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.decidePaidReturnRequest(login_, "r-3", true, "ignored")); }).message,
              "Expected the return");
    EXPECT_EQ(line(0), "GET /api/v1/pos/return-requests?state=DECIDED");
    EXPECT_EQ(line(1), "GET /api/v1/pos/return-requests?state=WAITING");
    EXPECT_EQ(line(2), "POST /api/v1/pos/return-requests/r%2F1%3Fx/refuse");
    EXPECT_EQ(body(2), "{}");
    EXPECT_EQ(body(3), R"({"reason":"Damaged"})");
    EXPECT_EQ(line(4), "POST /api/v1/pos/return-requests/r-3/approve");
    EXPECT_EQ(body(4), "{}");
}

}  // namespace
}  // namespace tovera::test
