/*
 * Exercises the two ends of a Call Center order: the intent that asks for it and the view that
 * reports what became of it. An intent is read from a JSON object and checked as a whole, and
 * requireSame compares an echoed one with the one sent by meaning, not by spelling. A view is read
 * from text for a given branch, reads the request inside it as an intent, and requires the
 * decision and the order to fit its state. The fixtures share the same ids throughout, so a view
 * and an intent built separately belong together.
 */
#include "protocol/sales/call_center_order.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/wire_json.h"
#include "protocol/stock_fixtures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::fixtureUuid;
using test::formatRefusal;
using test::upperUuid;

const std::string kBranchId = fixtureUuid(900);
const std::string kMainId = fixtureUuid(901);

using Mutation = test::NamedMutation;

// One line takes three consecutive ids, so 10 uses 10 to 12 and the next line must start at 13 or
// later to stay distinct.
Json lineJson(int id, const char* quantity) {
    return Json{{"id", fixtureUuid(id)},
                {"branch_batch_stock_id", fixtureUuid(id + 1)},
                {"packaging_unit_id", fixtureUuid(id + 2)},
                {"sale_quantity", quantity}};
}

// A complete delivery request. The ids 1 to 6 are taken here and viewJson repeats 1, 3 and 4, so a
// change to one of these has to be made in both.
Json intentJson() {
    return Json{
        {"request_id", fixtureUuid(1)},
        {"inventory_refresh_id", fixtureUuid(2)},
        {"order_id", fixtureUuid(3)},
        {"customer_id", fixtureUuid(4)},
        {"order_type", "DELIVERY"},
        {"delivery_fee_id", fixtureUuid(5)},
        {"insurance",
         {{"company_id", fixtureUuid(6)},
          {"copay_percent", "7.5"},
          {"card_number", "C-1"},
          {"member_name", "Huda Adel"},
          {"approval_number", nullptr}}},
        {"lines", {lineJson(10, "1.5"), lineJson(20, "2")}},
    };
}

// Keys are checked as a set: an unknown one is refused even when its value is null, and a line may
// not have a fifth. A float is refused as an unsafe value, while an integer quantity gets the
// plainer message that a string was expected.
TEST(CallCenterOrderIntent, RefusesEachBrokenRuleWithItsMessage) {
    // The 1000 copies of one line pass the limit on the count and fail later on their repeated
    // ids, whereas 1001 fail on the count itself; the two messages together fix the limit at 1000.
    // The order id belongs to the same set of identities as the line ids, and upper case does not
    // make it a different one. A zero quantity has a valid form and is refused by a separate
    // check.
    const std::vector<Mutation> cases{
        {"the fixture", [](Json&) {}, "accepted"},
        {"no order type reads as pick-up",
         [](Json& i) {
             // A missing order type falls back to pick-up, but one that is present and null is
             // refused, as a later case shows.
             i.erase("order_type");
             i.erase("delivery_fee_id");
         },
         "accepted"},
        {"fee and fee id null",
         [](Json& i) {
             // Both fee members may be null, which reads the same as having no fee.
             i["delivery_fee_id"] = nullptr;
             i["delivery_fee"] = nullptr;
         },
         "accepted"},
        {"a float in a line", [](Json& i) { i["lines"][0]["sale_quantity"] = 1.5; },
         "Unsafe JSON value; protocol decimals and int64 must be strings"},
        {"an extra key, even null", [](Json& i) { i["note"] = nullptr; }, "Exact Call Center request fields required"},
        {"a required key missing", [](Json& i) { i.erase("customer_id"); },
         "Exact Call Center request fields required"},
        {"a line with a fifth key", [](Json& i) { i["lines"][1]["price"] = "1"; },
         "Exact Call Center request fields required"},
        {"insurance not an object", [](Json& i) { i["insurance"] = "INS"; }, "Insurance object required"},
        {"company copy not an object", [](Json& i) { i["insurance"]["company"] = "Co"; },
         "Insurance company copy required"},
        {"company copy without its id", [](Json& i) { i["insurance"]["company"] = {{"name", "Co"}}; },
         "Expected string id"},
        {"no company id", [](Json& i) { i["insurance"].erase("company_id"); }, "Expected string company_id"},
        {"co-pay 101", [](Json& i) { i["insurance"]["copay_percent"] = "101"; }, "Co-pay must be 0 to 100%"},
        {"card number of spaces", [](Json& i) { i["insurance"]["card_number"] = "  "; },
         "Card number and member name required"},
        {"member name not a text", [](Json& i) { i["insurance"]["member_name"] = 5; }, "Expected string member_name"},
        {"approval number not a text", [](Json& i) { i["insurance"]["approval_number"] = 5; },
         "Approval number must be text"},
        {"order type null", [](Json& i) { i["order_type"] = nullptr; }, "Order type must be Pick-up or Delivery"},
        {"order type online", [](Json& i) { i["order_type"] = "ONLINE"; }, "Order type must be Pick-up or Delivery"},
        {"fee id not a UUID", [](Json& i) { i["delivery_fee_id"] = "fee"; }, "Expected UUID delivery_fee_id"},
        {"a fee without a name", [](Json& i) { i["delivery_fee"] = {{"price", "5"}}; }, "Delivery fee name"},
        {"request id not a text", [](Json& i) { i["request_id"] = 1; }, "Expected string request_id"},
        {"refresh id not a UUID", [](Json& i) { i["inventory_refresh_id"] = "r"; }, "Expected UUID inventory_refresh_id"},
        {"no lines", [](Json& i) { i["lines"] = Json::array(); }, "Complete nonempty requested lines required"},
        {"1000 lines, read to their repeated ids",
         [](Json& i) { i["lines"] = Json(Json::array_t(1000, lineJson(10, "1"))); },
         "Distinct stable order/line identities required"},
        {"1001 lines", [](Json& i) { i["lines"] = Json(Json::array_t(1001, lineJson(10, "1"))); },
         "Complete nonempty requested lines required"},
        {"lines not a list", [](Json& i) { i["lines"] = Json::object(); }, "Complete nonempty requested lines required"},
        {"a line that is no object", [](Json& i) { i["lines"][1] = "line"; }, "Requested line object required"},
        {"a line id equal to the order id in upper case", [](Json& i) { i["lines"][1]["id"] = upperUuid(fixtureUuid(3)); },
         "Distinct stable order/line identities required"},
        {"two lines of one id", [](Json& i) { i["lines"][1]["id"] = fixtureUuid(10); },
         "Distinct stable order/line identities required"},
        {"a line stock not a UUID", [](Json& i) { i["lines"][0]["branch_batch_stock_id"] = "s"; },
         "Expected UUID branch_batch_stock_id"},
        {"an integer quantity", [](Json& i) { i["lines"][0]["sale_quantity"] = 2; }, "Expected string sale_quantity"},
        {"a zero quantity", [](Json& i) { i["lines"][0]["sale_quantity"] = "0.000000"; },
         "Positive requested quantity required"},
    };
    for (const Mutation& c : cases) {
        Json intent = intentJson();
        c.mutate(intent);
        // The braces matter: with parentheses around a single name, this statement would declare a
        // new variable called intent instead of building one from the captured JSON.
        EXPECT_EQ(formatRefusal([&] { CallCenterOrderIntent{intent}; }), c.expected) << c.fault;
    }
}

// Both values are texts with a strict form. A quantity may have no leading zero, sign, space or
// bare point, at most six decimals, and 15 whole digits are too many.
TEST(CallCenterOrderIntent, QuantitiesAndCoPaysOfTheirBoundedForms) {
    for (const char* quantity : {"01", "1.", "1.0000001", "-1", "123456789012345", " 1"}) {
        Json intent = intentJson();
        intent["lines"][0]["sale_quantity"] = quantity;
        EXPECT_EQ(formatRefusal([&] { CallCenterOrderIntent{intent}; }), "Bounded exact Call Center quantity required")
            << quantity;
    }
    // The co-pay is held in hundredths of a percent, so "7.5" becomes 750. At 100 the decimals may
    // only be zeros.
    const std::vector<std::pair<const char*, long long>> accepted{{"100", 10000}, {"100.0", 10000}, {"100.00", 10000},
                                                                  {"0", 0},       {"7.5", 750},     {"99.99", 9999},
                                                                  {"07", 700}};
    for (const auto& [copay, hundredths] : accepted) {
        Json intent = intentJson();
        intent["insurance"]["copay_percent"] = copay;
        EXPECT_EQ(CallCenterOrderIntent(intent).insurance()->copayHundredths(), hundredths) << copay;
    }
    // These miss the range or the form: 100.5 is above the limit, 7.125 has three decimals, and
    // "007" has three digits where "07" is accepted. Spaces are not trimmed here, unlike in the
    // card number.
    for (const char* copay : {"100.5", "101", "7.125", " 7", "100.", "007"}) {
        Json intent = intentJson();
        intent["insurance"]["copay_percent"] = copay;
        EXPECT_EQ(formatRefusal([&] { CallCenterOrderIntent{intent}; }), "Co-pay must be 0 to 100%") << copay;
    }
}

// Getters return cleaned values while the stored text keeps the request as it was given, so the
// blanks around the card number are gone from one and still present in the other.
TEST(CallCenterOrderIntent, ReadsItsFields) {
    Json given = intentJson();
    given["insurance"]["card_number"] = " C-1 ";
    // An approval number of blanks reads as none, the same as the null in the fixture.
    given["insurance"]["approval_number"] = "   ";
    // The fee copy stands beside the fee id that the fixture already has, and its own id is not
    // required to be a UUID.
    given["delivery_fee"] = {{"id", "f-1"}, {"name", "Near"}, {"price", "5"}};
    const CallCenterOrderIntent intent(given);
    EXPECT_EQ(intent.storedText(), WireJson::javascript(given));
    EXPECT_EQ(intent.requestId(), fixtureUuid(1));
    EXPECT_EQ(intent.refreshId(), fixtureUuid(2));
    EXPECT_EQ(intent.orderType(), "DELIVERY");
    EXPECT_EQ(intent.deliveryFee()->name(), "Near");
    EXPECT_EQ(intent.insurance()->companyId(), fixtureUuid(6));
    EXPECT_EQ(intent.insurance()->cardNumber(), "C-1");
    EXPECT_EQ(intent.insurance()->approvalNumber(), std::nullopt);
    ASSERT_EQ(intent.lines().size(), 2U);
    // The quantity is compared in its wire form with six decimals, though the request said "1.5".
    EXPECT_EQ(intent.lines()[0].quantity().toWire(), "1.500000");
    EXPECT_EQ(intent.lines()[1].storedText(), WireJson::javascript(lineJson(20, "2")));

    Json resolved = intentJson();
    // A company may be given as a copy in place of its id; the copy must then carry the id, and
    // companyJson returns it with its name.
    resolved["insurance"].erase("company_id");
    resolved["insurance"]["company"] = {{"id", fixtureUuid(6)}, {"name", "Care"}};
    EXPECT_EQ(CallCenterOrderIntent(resolved).insurance()->companyJson(), (Json{{"id", fixtureUuid(6)}, {"name", "Care"}}));

    Json bare = intentJson();
    bare.erase("order_type");
    bare.erase("insurance");
    bare["delivery_fee_id"] = nullptr;
    bare["delivery_fee"] = nullptr;
    const CallCenterOrderIntent pickUp(bare);
    EXPECT_EQ(pickUp.orderType(), "PICK_UP");
    EXPECT_EQ(pickUp.deliveryFee(), std::nullopt);
    EXPECT_FALSE(pickUp.insurance());
    // A fee id alone does not produce a delivery fee; the object appears when the request holds a
    // copy of it.
    EXPECT_FALSE(CallCenterOrderIntent(intentJson()).deliveryFee());
}

// Two messages divide the comparison. Differences in the request's own fields, including the
// number of lines, give the first; differences within a line give the second. Lines are matched by
// position, so the same two in the other order are refused.
TEST(CallCenterOrderIntent, RequireSame) {
    const CallCenterOrderIntent sent(intentJson());
    const std::vector<Mutation> cases{
        {"the same request", [](Json&) {}, "accepted"},
        {"identifiers in upper case, equal quantities written otherwise",
         [](Json& i) {
             i["request_id"] = upperUuid(fixtureUuid(1));
             i["lines"][0]["packaging_unit_id"] = upperUuid(fixtureUuid(12));
             // Quantities are compared as numbers, so 1.50 equals 1.5, while 2.000001 against 2 is
             // a difference further down.
             i["lines"][0]["sale_quantity"] = "1.50";
         },
         "accepted"},
        {"company and fee resolved into copies",
         [](Json& i) {
             // An echo may carry full copies of the company and the fee where ids were sent. What
             // counts is the id in the copy; the name and price that come with it are not
             // differences.
             i["insurance"].erase("company_id");
             i["insurance"]["company"] = {{"id", fixtureUuid(6)}, {"name", "Care"}};
             i.erase("delivery_fee_id");
             i["delivery_fee"] = {{"id", fixtureUuid(5)}, {"name", "Near"}, {"price", "5"}};
         },
         "accepted"},
        {"the same co-pay written otherwise, a blank approval number",
         [](Json& i) {
             // 7.50 and 7.5 are both 750 hundredths, and a blank approval number equals the null
             // that was sent.
             i["insurance"]["copay_percent"] = "7.50";
             i["insurance"]["approval_number"] = " ";
         },
         "accepted"},
        {"another request", [](Json& i) { i["request_id"] = fixtureUuid(99); }, "Original Call Center intent differs"},
        {"pick-up", [](Json& i) { i["order_type"] = "PICK_UP"; }, "Original Call Center intent differs"},
        {"no insurance", [](Json& i) { i.erase("insurance"); }, "Original Call Center intent differs"},
        {"another member name", [](Json& i) { i["insurance"]["member_name"] = "Huda"; },
         "Original Call Center intent differs"},
        {"another approval number", [](Json& i) { i["insurance"]["approval_number"] = "A-1"; },
         "Original Call Center intent differs"},
        {"another refresh", [](Json& i) { i["inventory_refresh_id"] = fixtureUuid(99); },
         "Original Call Center intent differs"},
        {"another customer", [](Json& i) { i["customer_id"] = fixtureUuid(99); }, "Original Call Center intent differs"},
        {"one line fewer", [](Json& i) { i["lines"].erase(1); }, "Original Call Center intent differs"},
        {"lines in another order", [](Json& i) { std::swap(i["lines"][0], i["lines"][1]); },
         "Original Call Center requested line differs"},
        {"another quantity", [](Json& i) { i["lines"][1]["sale_quantity"] = "2.000001"; },
         "Original Call Center requested line differs"},
        {"another stock", [](Json& i) { i["lines"][1]["branch_batch_stock_id"] = fixtureUuid(99); },
         "Original Call Center requested line differs"},
    };
    for (const Mutation& c : cases) {
        Json echoed = intentJson();
        c.mutate(echoed);
        // The echo has to be readable as an intent before it can be compared, so the refusals
        // expected here come from requireSame.
        EXPECT_EQ(formatRefusal([&] { CallCenterOrderIntent(echoed).requireSame(sent); }), c.expected) << c.fault;
    }
}

// Builds a view that is consistent for the given state: a pending one has null for its result and
// order, a decided one has a result, and an approved one has an order as well. Cases with an
// unknown state start from a valid one and change it afterwards.
Json viewJson(const char* state) {
    Json view{
        {"id", fixtureUuid(1)},
        {"main_terminal_id", kMainId},
        {"order_id", fixtureUuid(3)},
        {"customer_id", fixtureUuid(4)},
        {"branch_id", kBranchId},
        {"request_hash", std::string(64, 'e')},
        {"state", state},
        {"request", intentJson()},
        {"result", nullptr},
        {"order", nullptr},
        {"customer", {{"name", "Huda"}}},
    };
    // Held as a string so that the comparisons below look at the text and not at the address of a
    // literal.
    const std::string decided = state;
    if (decided != "PENDING") {
        // The decision repeats the request id, order id and state of the view, and the test below
        // checks that a decision which disagrees is refused.
        view["result"] = {{"request_id", fixtureUuid(1)},
                          {"order_id", fixtureUuid(3)},
                          {"state", state},
                          {"bundle_id", fixtureUuid(7)}};
    }
    if (decided == "REJECTED") {
        // A rejection for a shortage must state that it happened before the commit; AFTER_COMMIT
        // is refused.
        view["result"]["code"] = "INSUFFICIENT_STOCK";
        view["result"]["commit_state"] = "BEFORE_COMMIT";
    }
    if (decided == "APPROVED") {
        // The totals agree with each other: 10 - 0 + 1.4 = 11.4.
        view["order"] = {{"id", fixtureUuid(3)},       {"status", "APPROVED"},   {"business_date", "2024-05-02"},
                         {"subtotal", "10.0000"},      {"discount_total", "0"},  {"tax_total", "1.4"},
                         {"grand_total", "11.4"}};
    }
    return view;
}

// Adds the starting state to the usual fault, change and message, because a rule about decisions
// needs a view that has one.
struct ViewCase {
    const char* fault;
    const char* state;
    std::function<void(Json&)> mutate;
    const char* expected;
};

// The state decides which members are required and which are forbidden. An empty object already
// counts as an order, so a pending or rejected view with one is refused, while an approved view
// with null lacks it. The result key must be present even when its value is null. Order totals may
// not be negative, by as little as 0.0001, and "1.40000" fails for its five decimals although its
// value is unchanged.
TEST(CallCenterOrderView, RefusesEachBrokenRuleWithItsMessage) {
    const std::vector<ViewCase> cases{
        {"pending", "PENDING", [](Json&) {}, "accepted"},
        {"approved", "APPROVED", [](Json&) {}, "accepted"},
        {"rejected", "REJECTED", [](Json&) {}, "accepted"},
        {"branch in upper case", "PENDING", [](Json& v) { v["branch_id"] = upperUuid(kBranchId); }, "accepted"},
        {"a list, not an object", "PENDING", [](Json& v) { v = "[1]"; }, "Expected direct Full Sync object"},
        {"order id not a UUID", "PENDING", [](Json& v) { v["order_id"] = "o"; }, "Expected UUID order_id"},
        {"another branch", "PENDING", [](Json& v) { v["branch_id"] = fixtureUuid(99); }, "Foreign Call Center order view"},
        {"hash in upper case", "PENDING", [](Json& v) { v["request_hash"] = std::string(64, 'E'); },
         "Supported Call Center state/hash required"},
        {"an unknown state", "PENDING", [](Json& v) { v["state"] = "EXPIRED"; },
         "Supported Call Center state/hash required"},
        {"hash not a text", "PENDING", [](Json& v) { v["request_hash"] = nullptr; }, "Expected string request_hash"},
        {"request not an object", "PENDING", [](Json& v) { v["request"] = "r"; }, "Expected object request"},
        {"a request that does not read", "PENDING", [](Json& v) { v["request"]["lines"] = Json::array(); },
         "Complete nonempty requested lines required"},
        {"a request for another order", "PENDING", [](Json& v) { v["request"]["order_id"] = fixtureUuid(99); },
         "Call Center view/request identity differs"},
        {"no result key", "PENDING", [](Json& v) { v.erase("result"); }, "Call Center view/request identity differs"},
        {"a pending view with an order", "PENDING", [](Json& v) { v["order"] = Json::object(); },
         "Pending request cannot contain a decision/order"},
        {"result not an object", "APPROVED", [](Json& v) { v["result"] = nullptr; }, "Expected object result"},
        {"a decision of another state", "APPROVED", [](Json& v) { v["result"]["state"] = "REJECTED"; },
         "Call Center decision identity differs"},
        {"a decision of another order", "REJECTED", [](Json& v) { v["result"]["order_id"] = fixtureUuid(99); },
         "Call Center decision identity differs"},
        {"a decision without its bundle", "APPROVED", [](Json& v) { v["result"].erase("bundle_id"); },
         "Expected string bundle_id"},
        {"a shortage after commit", "REJECTED", [](Json& v) { v["result"]["commit_state"] = "AFTER_COMMIT"; },
         "Precommit shortage decision required"},
        {"a rejection with an order", "REJECTED", [](Json& v) { v["order"] = Json::object(); },
         "Precommit shortage decision required"},
        {"an approval without an order", "APPROVED", [](Json& v) { v["order"] = nullptr; }, "Expected object order"},
        {"an approved order of another id", "APPROVED", [](Json& v) { v["order"]["id"] = fixtureUuid(99); },
         "Approved commercial order identity differs"},
        {"an approved order status not a text", "APPROVED", [](Json& v) { v["order"]["status"] = 1; },
         "Expected string status"},
        {"an approved order date that does not exist", "APPROVED",
         [](Json& v) { v["order"]["business_date"] = "2024-13-01"; }, "Invalid calendar date"},
        {"a negative grand total", "APPROVED", [](Json& v) { v["order"]["grand_total"] = "-0.0001"; },
         "Nonnegative commercial totals required"},
        {"a total of five decimals", "APPROVED", [](Json& v) { v["order"]["tax_total"] = "1.40000"; },
         "Excess decimal scale"},
        {"a total not a text", "APPROVED", [](Json& v) { v["order"]["discount_total"] = 0; },
         "Expected string discount_total"},
    };
    for (const ViewCase& c : cases) {
        Json view = viewJson(c.state);
        c.mutate(view);
        // A case that replaces the whole view with a string means that string as the raw input.
        // Serialising it would put it in quotes, and the constructor would then see a JSON text
        // instead of the list in "[1]".
        const std::string text = view.is_string() ? view.get<std::string>() : WireJson::javascript(view);
        EXPECT_EQ(formatRefusal([&] { CallCenterOrderView(text, kBranchId); }), c.expected) << c.fault;
    }
}

// The optional filter narrows what a view may be, on top of the branch. Members left out of the
// braces keep their defaults, so a call tests one condition at a time.
TEST(CallCenterOrderView, FilterAndFields) {
    const std::string pending = WireJson::javascript(viewJson("PENDING"));
    const std::string approved = WireJson::javascript(viewJson("APPROVED"));
    // The ids in the filter are compared without regard to case.
    EXPECT_EQ(formatRefusal([&] { CallCenterOrderView(pending, kBranchId, {.mainId = upperUuid(kMainId)}); }),
              "accepted");
    EXPECT_EQ(formatRefusal([&] { CallCenterOrderView(pending, kBranchId, {.mainId = fixtureUuid(99)}); }),
              "Foreign Call Center order view");
    EXPECT_EQ(formatRefusal([&] { CallCenterOrderView(pending, kBranchId, {.requestId = fixtureUuid(99)}); }),
              "Foreign Call Center order view");
    // An approved view is valid by itself; with pendingOnly it is refused with the message about
    // the state and not the one about a foreign view.
    EXPECT_EQ(formatRefusal([&] { CallCenterOrderView(approved, kBranchId, {.pendingOnly = true}); }),
              "Supported Call Center state/hash required");

    const CallCenterOrderView view(approved, kBranchId, {.requestId = fixtureUuid(1)});
    // The text comes back exactly as it was passed in, which is what a caller can store.
    EXPECT_EQ(view.storedText(), approved);
    EXPECT_EQ(view.state(), "APPROVED");
    EXPECT_EQ(view.mainId(), kMainId);
    EXPECT_EQ(view.requestHash(), std::string(64, 'e'));
    // Members that the view has no getter for here, such as the customer, can still be reached
    // through its JSON.
    EXPECT_EQ(view.toJson().at("customer"), (Json{{"name", "Huda"}}));
    // The intent inside the view is a full one, so it can be compared directly with the request
    // that was sent.
    EXPECT_NO_THROW(view.intent().requireSame(CallCenterOrderIntent(intentJson())));
}

}  // namespace
}  // namespace tovera
