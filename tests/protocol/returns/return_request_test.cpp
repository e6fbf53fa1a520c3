/*
 * Reads return requests from JSON through ReturnRequest::fromJson and checks the values its
 * getters give back. One fixture describes a fully decided request, a second one holds just an id
 * and a state, and the refusal table damages copies of the first. Optional members may be absent,
 * but a member that is present with the wrong type is refused in the cases listed.
 */
#include "protocol/returns/return_request.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// Some members are odd on purpose: the outer order_number is null so that the one under display is
// used, the second line lacks its optional members, and the refunds mix readable rows with a
// numeric amount and a bare text.
Json requestJson() {
    return Json{
        {"id", "r-1"},
        {"state", "REFUSED"},
        {"branch_name", "Downtown"},
        {"order_number", nullptr},
        {"display",
         {{"order_number", "17"},
          {"lines",
           {{{"name", "Cough syrup"}, {"quantity", "2"}, {"unit", "Bottle"}, {"batch", "B7"}, {"expiry", "2025-01"}},
            {{"name", "Plasters"}, {"quantity", "1.5"}}}},
          {"refunds",
           {{{"name", "Cash"}, {"amount", "10.00"}}, {{"name", "Card"}, {"amount", 5}}, "row",
            {{"name", "Points"}, {"amount", "2.50"}}}}}},
        {"quote", {{"grand_total", "12.50"}}},
        {"decided_by_user_id", "u-1"},
        {"decided_by_name", "Mona"},
        {"decided_at", "2024-05-02T10:00:00Z"},
        {"reason", "Opened pack"},
        {"created_at", "2024-05-02T09:00:00Z"},
        {"intent", {{"id", 5}}},
    };
}

TEST(ReturnRequest, ReadsADecidedRequest) {
    const ReturnRequest request = ReturnRequest::fromJson(requestJson());
    EXPECT_EQ(request.id(), "r-1");
    EXPECT_EQ(request.state(), "REFUSED");
    EXPECT_FALSE(request.approved());
    EXPECT_EQ(request.branchName(), "Downtown");
    EXPECT_EQ(request.orderNumber(), "17");
    EXPECT_EQ(request.grandTotal(), "12.50");
    EXPECT_EQ(request.decidedByName(), "Mona");
    EXPECT_EQ(request.reason(), "Opened pack");
    ASSERT_EQ(request.lines().size(), 2U);
    EXPECT_EQ(request.lines()[0].toJson(), requestJson()["display"]["lines"][0]);
    // Members that were absent are written as explicit nulls, so the result has the same five keys
    // for a short line as for a full one.
    EXPECT_EQ(request.lines()[1].toJson(),
              (Json{{"name", "Plasters"}, {"quantity", "1.5"}, {"unit", nullptr}, {"batch", nullptr},
                    {"expiry", nullptr}}));
    // Two of the four rows remain, in their order. The Card row with the number 5 and the bare
    // text are dropped without an error, unlike a faulty line, which makes the whole request fail.
    const std::vector<std::pair<std::string, std::string>> refunds{{"Cash", "10.00"}, {"Points", "2.50"}};
    EXPECT_EQ(request.refunds(), refunds);

    // A number at the top level takes precedence over the 17 under display.
    Json topNumber = requestJson();
    topNumber["order_number"] = "9";
    EXPECT_EQ(ReturnRequest::fromJson(topNumber).orderNumber(), "9");
}

TEST(ReturnRequest, AnIdAndAStateAreEnough) {
    const ReturnRequest request = ReturnRequest::fromJson(Json{{"id", "r-2"}, {"state", "APPROVED"}});
    EXPECT_TRUE(request.approved());
    // The getters return optionals, so this tests for absence; an empty text would count as
    // present and fail.
    EXPECT_FALSE(request.branchName() || request.orderNumber() || request.grandTotal() || request.decidedByName() ||
                 request.reason());
    EXPECT_TRUE(request.lines().empty());
    EXPECT_TRUE(request.refunds().empty());
}

// Two kinds of failure are told apart. A missing or non-text id, line name or line quantity, and a
// state outside the accepted ones, give a format error with its own message; the other type
// mismatches give a TypeError. An empty object in place of the list of lines is such a mismatch
// and is not read as no lines.
TEST(ReturnRequest, RefusesWithFormatErrorsOnlyForTheNamedMembers) {
    const std::vector<test::NamedMutation> cases{
        {"no id", [](Json& r) { r.erase("id"); }, "Expected a request"},
        {"a numeric id", [](Json& r) { r["id"] = 1; }, "Expected a request"},
        {"a cancelled state", [](Json& r) { r["state"] = "CANCELLED"; }, "Expected a request state"},
        {"a line without its name", [](Json& r) { r["display"]["lines"][0].erase("name"); }, "Expected a name"},
        {"a line with a numeric quantity", [](Json& r) { r["display"]["lines"][1]["quantity"] = 1; },
         "Expected a quantity"},
        {"a numeric unit", [](Json& r) { r["display"]["lines"][0]["unit"] = 3; }, "type error"},
        {"a line that is no object", [](Json& r) { r["display"]["lines"][1] = "line"; }, "type error"},
        {"lines of another type", [](Json& r) { r["display"]["lines"] = Json::object(); }, "type error"},
        {"a display of another type", [](Json& r) { r["display"] = "shown"; }, "type error"},
        {"a numeric branch name", [](Json& r) { r["branch_name"] = 4; }, "type error"},
        {"a numeric display order number", [](Json& r) { r["display"]["order_number"] = 17; }, "type error"},
        {"a quote of another type", [](Json& r) { r["quote"] = Json::array(); }, "type error"},
        {"a numeric grand total", [](Json& r) { r["quote"]["grand_total"] = 12.5; }, "type error"},
        {"refunds of another type", [](Json& r) { r["display"]["refunds"] = "cash"; }, "type error"},
        {"a numeric decider", [](Json& r) { r["decided_by_user_id"] = 1; }, "type error"},
        {"a boolean creation time", [](Json& r) { r["created_at"] = true; }, "type error"},
    };
    for (const test::NamedMutation& c : cases) {
        Json request = requestJson();
        c.mutate(request);
        std::string outcome;
        // A TypeError passes through formatRefusal, so it is caught here and turned into a fixed
        // word that the same table can hold beside the messages. Its own text is not compared.
        try {
            outcome = formatRefusal([&] { ReturnRequest::fromJson(request); });
        } catch (const TypeError&) {
            outcome = "type error";
        }
        EXPECT_EQ(outcome, c.expected) << c.fault;
    }
}

}  // namespace
}  // namespace tovera
