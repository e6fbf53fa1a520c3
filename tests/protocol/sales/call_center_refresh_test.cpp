/*
 * Checks how Call Center refresh messages are read from JSON: a branch status, a refresh notice,
 * an inventory row, the completion that answers a notice, and a refresh that may still be pending.
 * The tests start from an accepted fixture, apply named mutations one case at a time and compare
 * the refusal text; where accessors are checked, an object is then built directly. The row fixture
 * is nested in the completion fixture, which the last test reuses for its completed cases, so a
 * change to either one spreads to the tests after it.
 */
#include "protocol/sales/call_center_refresh.h"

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

// These ids tie the fixtures together: the refresh id serves both as the request_id of a notice
// and as the id of its completion. No fixture may use number 99, because the cases rely on it as
// the id that does not match.
const std::string kBranchId = fixtureUuid(900);
const std::string kMainId = fixtureUuid(901);
const std::string kRefreshId = fixtureUuid(902);

using Mutation = test::NamedMutation;

// Hands build a mutated copy of the fixture and compares the text that formatRefusal returns. A
// build that refuses nothing gives "accepted", so good and bad input share one table. Whatever
// build returns is dropped, so it may construct an object or return one.
template <typename Build>
void expectRefusals(const Json& fixture, const std::vector<Mutation>& cases, Build build) {
    for (const Mutation& c : cases) {
        // Copying inside the loop keeps the cases independent: a key erased by one mutation is
        // back for the next.
        Json object = fixture;
        c.mutate(object);
        EXPECT_EQ(formatRefusal([&] { build(object); }), c.expected) << c.fault;
    }
}

// A branch that can take orders: connected, with a Main and without a reason. The
// unavailable_reason key must be present even though its value is null, since a status without the
// key is refused.
Json statusJson() {
    return Json{{"branch_id", kBranchId},         {"main_terminal_id", kMainId},  {"connected", true},
                {"available_for_orders", true},   {"operational_state", "READY"}, {"unavailable_reason", nullptr}};
}

TEST(CallCenterBranchStatus, AvailabilityMustBeConsistent) {
    // The first case leaves the fixture alone, which shows that the later refusals come from the
    // mutation and not from the fixture. The last three cases each break one condition of
    // availability while available_for_orders stays true.
    const std::vector<Mutation> cases{
        {"available", [](Json&) {}, "accepted"},
        {"unavailable and disconnected",
         [](Json& s) {
             // These four fields change together because they depend on each other. With
             // available_for_orders false, a null Main and a given reason are accepted; with it
             // true, either one is refused.
             s["available_for_orders"] = false;
             s["connected"] = false;
             s["main_terminal_id"] = nullptr;
             s["unavailable_reason"] = "MAIN_OFFLINE";
         },
         "accepted"},
        {"branch in upper case", [](Json& s) { s["branch_id"] = upperUuid(kBranchId); }, "accepted"},
        {"branch not a UUID", [](Json& s) { s["branch_id"] = "b"; }, "Expected UUID branch_id"},
        {"another branch", [](Json& s) { s["branch_id"] = fixtureUuid(99); }, "Direct scoped Call Center status required"},
        {"no reason key", [](Json& s) { s.erase("unavailable_reason"); }, "Direct scoped Call Center status required"},
        {"connected as text", [](Json& s) { s["connected"] = "true"; }, "Direct scoped Call Center status required"},
        {"main not a UUID", [](Json& s) { s["main_terminal_id"] = "m"; }, "Expected UUID main_terminal_id"},
        {"no operational state", [](Json& s) { s.erase("operational_state"); }, "Expected string operational_state"},
        {"a numeric reason", [](Json& s) { s["unavailable_reason"] = 1; },
         "Expected nullable string unavailable_reason"},
        {"available while disconnected",
         [](Json& s) {
             // Only the connection drops here, so the status still claims to be available and
             // contradicts itself.
             s["connected"] = false;
         },
         "Inconsistent Call Center availability"},
        {"available without a Main", [](Json& s) { s["main_terminal_id"] = nullptr; },
         "Inconsistent Call Center availability"},
        {"available with a reason", [](Json& s) { s["unavailable_reason"] = "MAIN_OFFLINE"; },
         "Inconsistent Call Center availability"},
    };
    // The expected branch is passed separately from the JSON. A well-formed UUID of another branch
    // is therefore refused for its scope, while the same UUID in upper case still matches.
    expectRefusals(statusJson(), cases,
                   [](const Json& s) { CallCenterBranchStatus(WireJson::javascript(s), kBranchId); });
    const CallCenterBranchStatus status(WireJson::javascript(statusJson()), kBranchId);
    EXPECT_EQ(status.mainId(), kMainId);
    EXPECT_TRUE(status.connected() && status.availableForOrders());
    EXPECT_EQ(status.operationalState(), "READY");
}

TEST(CallCenterRefreshNotice, MustBeANormalRefreshOfTheBranch) {
    // The fixture itself carries the branch in upper case, so the untouched first case already
    // proves that letter case does not matter when it is compared with kBranchId.
    const Json notice{{"request_id", kRefreshId}, {"branch_id", upperUuid(kBranchId)}, {"sync_mode", "NORMAL"}};
    const std::vector<Mutation> cases{
        {"branch in another letter case", [](Json&) {}, "accepted"},
        {"request not a UUID", [](Json& n) { n["request_id"] = "r"; }, "Expected UUID request_id"},
        {"another branch", [](Json& n) { n["branch_id"] = fixtureUuid(99); }, "Foreign or non-normal Call Center refresh"},
        {"a full refresh", [](Json& n) { n["sync_mode"] = "FULL"; }, "Foreign or non-normal Call Center refresh"},
    };
    expectRefusals(notice, cases, [](const Json& n) { CallCenterRefreshNotice(n, kBranchId); });
}

// Quantities and the price travel as decimal strings; a JSON number is refused. The available
// figure is taken as sent and not recomputed: 10 - 1 - 0 would be 9, yet 9.5 is accepted.
Json rowJson() {
    return Json{{"branch_batch_stock_id", fixtureUuid(30)},
                {"manufacturing_batch_id", fixtureUuid(31)},
                {"physical_base_quantity", "10"},
                {"hold_base_quantity", "1"},
                {"quarantine_base_quantity", "0"},
                {"available_base_quantity", "9.5"},
                {"box_selling_price", "12.5"},
                {"inventory_initialized", true},
                {"initialization_allows_sale", false}};
}

TEST(CallCenterInventoryRow, ReadsQuantitiesPriceAndFlags) {
    // Null and absent mean different things per field. The price may be null but its key must
    // exist, whereas the flags may be absent but not null. Quantities allow six decimals:
    // -0.000001 is refused for its sign, 1.0000001 for its seventh decimal.
    const std::vector<Mutation> cases{
        {"the fixture", [](Json&) {}, "accepted"},
        {"no price", [](Json& r) { r["box_selling_price"] = nullptr; }, "accepted"},
        {"flags absent",
         [](Json& r) {
             r.erase("inventory_initialized");
             r.erase("initialization_allows_sale");
         },
         "accepted"},
        {"batch not a UUID", [](Json& r) { r["manufacturing_batch_id"] = "b"; }, "Expected UUID manufacturing_batch_id"},
        {"a negative hold", [](Json& r) { r["hold_base_quantity"] = "-0.000001"; },
         "Nonnegative Call Center inventory required"},
        {"a quantity of seven decimals", [](Json& r) { r["available_base_quantity"] = "1.0000001"; },
         "Excess decimal scale"},
        {"a numeric quantity", [](Json& r) { r["physical_base_quantity"] = 10; }, "Expected string physical_base_quantity"},
        {"no price key", [](Json& r) { r.erase("box_selling_price"); }, "Nullable BOX price field required"},
        {"a negative price", [](Json& r) { r["box_selling_price"] = "-1"; }, "Nonnegative BOX price required"},
        {"a null flag", [](Json& r) { r["inventory_initialized"] = nullptr; },
         "Optional initialization flags must be boolean"},
    };
    // The braces matter: with parentheses the statement would declare a variable named r instead
    // of building a row from r.
    expectRefusals(rowJson(), cases, [](const Json& r) { CallCenterInventoryRow{r}; });

    // One flag is erased and the other stays false, so the two assertions on flags below tell an
    // absent flag from one sent as false.
    Json bare = rowJson();
    bare.erase("inventory_initialized");
    bare["box_selling_price"] = nullptr;
    const CallCenterInventoryRow row(bare);
    // The text comes back padded to six decimals, so 9.5 reads as 9.500000.
    EXPECT_EQ(row.available().toWire(), "9.500000");
    EXPECT_EQ(row.boxPrice(), std::nullopt);
    EXPECT_EQ(row.inventoryInitialized(), std::nullopt);
    EXPECT_EQ(row.initializationAllowsSale(), false);
}

// The sequence 41 and the revision 7 must equal the values that the completion test passes as the
// proof sent; changing them here alone would turn its accepted cases into refusals.
Json completionJson() {
    return Json{{"id", kRefreshId},
                {"branch_id", kBranchId},
                {"main_terminal_id", kMainId},
                {"sync_mode", "NORMAL"},
                {"state", "COMPLETED"},
                {"last_committed_local_sequence", "41"},
                {"last_applied_branch_revision", "7"},
                {"completed_at", "2024-05-02 10:00:00.5+02"},
                {"inventory", Json::array({rowJson()})}};
}

TEST(CallCenterRefreshCompletion, MustAnswerTheNoticeWithTheProofSent) {
    // The completion is matched against this notice, so its request_id has to be the id used in
    // completionJson.
    const CallCenterRefreshNotice notice(
        Json{{"request_id", kRefreshId}, {"branch_id", kBranchId}, {"sync_mode", "NORMAL"}}, kBranchId);
    const auto build = [&](const Json& c) {
        // The revision comes before the sequence. Both have the same type, so the compiler would
        // not notice a swap. The Main is given in upper case and must still match the lower-case
        // fixture.
        return CallCenterRefreshCompletion(WireJson::javascript(c), ProtocolInt64::parse("7"),
                                           ProtocolInt64::parse("41"), upperUuid(kMainId), notice);
    };
    // Numbers are checked as text first: "041" equals 41 in value but is refused for its leading
    // zero. A well-formed "8" is refused because 7 was sent. An empty inventory array is a valid
    // answer, null is not, and a bad row refuses the whole completion with the row's own message.
    const std::vector<Mutation> cases{
        {"the fixture", [](Json&) {}, "accepted"},
        {"no rows", [](Json& c) { c["inventory"] = Json::array(); }, "accepted"},
        {"main not a UUID", [](Json& c) { c["main_terminal_id"] = "m"; }, "Expected UUID main_terminal_id"},
        {"another refresh", [](Json& c) { c["id"] = fixtureUuid(99); }, "Normal refresh completion identity/state differs"},
        {"another Main", [](Json& c) { c["main_terminal_id"] = fixtureUuid(99); },
         "Normal refresh completion identity/state differs"},
        {"still pending", [](Json& c) { c["state"] = "PENDING"; }, "Normal refresh completion identity/state differs"},
        {"a sequence with a leading zero", [](Json& c) { c["last_committed_local_sequence"] = "041"; },
         "Expected canonical nonnegative int64 text"},
        {"a revision one more than sent", [](Json& c) { c["last_applied_branch_revision"] = "8"; },
         "Original normal refresh proof differs"},
        {"a completion time out of form", [](Json& c) { c["completed_at"] = "today"; }, "Expected zoned protocol instant"},
        {"inventory null", [](Json& c) { c["inventory"] = nullptr; }, "Completed normal refresh inventory array required"},
        {"a row that is no object", [](Json& c) { c["inventory"][0] = "row"; }, "Call Center inventory row object required"},
        {"a row without its price key", [](Json& c) { c["inventory"][0].erase("box_selling_price"); },
         "Nullable BOX price field required"},
    };
    expectRefusals(completionJson(), cases, build);
    const CallCenterRefreshCompletion completion = build(completionJson());
    EXPECT_EQ(completion.id(), kRefreshId);
    EXPECT_EQ(completion.completedAt().text(), "2024-05-02 10:00:00.5+02");
    // ASSERT ends the test on a wrong size, so the index below cannot reach into an empty list.
    ASSERT_EQ(completion.inventory().size(), 1U);
    EXPECT_EQ(completion.inventory()[0].stockId(), fixtureUuid(30));
}

// While a refresh is pending, its four result fields are null but their keys must still be
// present.
Json pendingJson() {
    return Json{{"id", kRefreshId},
                {"main_terminal_id", kMainId},
                {"branch_id", kBranchId},
                {"sync_mode", "NORMAL"},
                {"state", "PENDING"},
                {"inventory", nullptr},
                {"last_committed_local_sequence", nullptr},
                {"last_applied_branch_revision", nullptr},
                {"completed_at", nullptr}};
}

TEST(CallCenterHumanRefresh, PendingOrCompleted) {
    // No expected Main is passed here, unlike for the completion above. The cases show its id
    // being checked for UUID form.
    const auto build = [](const Json& r) {
        return CallCenterHumanRefresh(WireJson::javascript(r), kBranchId, upperUuid(kRefreshId));
    };
    // Pending allows nothing but null in the result fields: even an empty inventory array counts
    // as completion evidence.
    const std::vector<Mutation> cases{
        {"pending", [](Json&) {}, "accepted"},
        {"completed", [](Json& r) { r = completionJson(); }, "accepted"},
        {"main not a UUID, though completed",
         [](Json& r) {
             // The fixture has to be replaced before the field is changed; the other way round the
             // assignment would wipe out the mutation.
             r = completionJson();
             r["main_terminal_id"] = "m";
         },
         "Expected UUID main_terminal_id"},
        {"another refresh", [](Json& r) { r["id"] = fixtureUuid(99); }, "Scoped normal Human refresh required"},
        {"another branch", [](Json& r) { r["branch_id"] = fixtureUuid(99); }, "Scoped normal Human refresh required"},
        {"an unknown state", [](Json& r) { r["state"] = "FAILED"; }, "Scoped normal Human refresh required"},
        {"no completion time key", [](Json& r) { r.erase("completed_at"); },
         "Human refresh nullable result fields required"},
        {"pending with rows", [](Json& r) { r["inventory"] = Json::array(); },
         "Pending refresh cannot contain completion evidence"},
        {"completed without a sequence",
         [](Json& r) {
             // A null sequence is fine while pending, but the COMPLETED state makes the text
             // mandatory.
             r = completionJson();
             r["last_committed_local_sequence"] = nullptr;
         },
         "Expected string last_committed_local_sequence"},
        {"completed without rows",
         [](Json& r) {
             // Null rows are likewise refused once completed, although an empty array is accepted
             // in a completion.
             r = completionJson();
             r["inventory"] = nullptr;
         },
         "Completed normal refresh inventory array required"},
    };
    expectRefusals(pendingJson(), cases, build);

    const CallCenterHumanRefresh pending = build(pendingJson());
    EXPECT_FALSE(pending.completed());
    // The terms are joined with or, so a single result that holds a value fails the check.
    EXPECT_FALSE(pending.sequence() || pending.revision() || pending.completedAt() || pending.inventory());

    const CallCenterHumanRefresh completed = build(completionJson());
    EXPECT_TRUE(completed.completed());
    EXPECT_EQ(completed.mainId(), kMainId);
    // The strings "41" and "7" come back as integers, while the completion time below keeps its
    // exact text.
    EXPECT_EQ(completed.sequence()->value(), 41);
    EXPECT_EQ(completed.revision()->value(), 7);
    EXPECT_EQ(completed.completedAt()->text(), "2024-05-02 10:00:00.5+02");
    EXPECT_EQ(completed.inventory()->size(), 1U);
}

}  // namespace
}  // namespace tovera
