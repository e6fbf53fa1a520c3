/*
 * Checks how the classes for a paid return's preparation, authorization and approval setting
 * accept or refuse JSON answers. Builders make a valid answer whose ids and hashes agree with the
 * shared intent and quote fixtures; a table case then alters a fresh copy, and formatRefusal turns
 * the outcome into a text compared with the expected message or with "accepted". Further tests
 * cover what such a table does not show: the kept raw text, a type error, the start window and the
 * failure types. The matching hashes are computed from the fixtures, so an edit there needs no new
 * hash constants here.
 */
#include "protocol/returns/paid_return_approval.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/wire_json.h"
#include "protocol/returns/paid_return_fixtures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::paidId;
using test::paidReturnIntentJson;
using test::paidReturnQuoteJson;
using test::reversedMembers;

const std::string kPharmacyId = paidId(60);
const std::string kBranchId = paidId(61);
const std::string kSessionId = paidId(62);
// Built from the two ids above, so it has to stay below them: objects at namespace scope in one
// file are initialised from top to bottom. Its third id is number 6, the same as
// originating_terminal_id in the intent fixture and main_terminal_id in the preparation.
const MainStoreScope kScope(kPharmacyId, kBranchId, paidId(6));

using Mutation = test::NamedMutation;

// The two times are exactly sixty seconds apart although they are written differently: 12:01:00 at
// offset +02 is 10:01:00Z, one minute after 10:00:00Z. The preparation id and intent hash match
// the intent fixture, so the object is accepted until a case changes it.
Json authorizationJson() {
    return Json{
        {"id", paidId(70)},
        {"preparation_id", paidId(1)},
        {"intent_hash", WireJson::canonicalHash(paidReturnIntentJson())},
        {"issued_at", "2024-05-02T10:00:00Z"},
        {"execute_before", "2024-05-02 12:01:00+02"},
        {"quote", paidReturnQuoteJson()},
        {"quote_hash", WireJson::canonicalHash(paidReturnQuoteJson())},
    };
}

// Ids 1 to 4 and 6 repeat those of the intent fixture, while pharmacy, branch and session are the
// constants that the tests pass in as scope and session. A mismatch in the branch, for instance,
// is refused as a scope difference. Authorizations and rejected_uploads are absent here, and cases
// add them as needed.
Json preparationJson() {
    return Json{
        {"id", paidId(1)},
        {"state", "PREPARED"},
        {"original_order_id", paidId(4)},
        {"return_id", paidId(2)},
        {"event_id", paidId(3)},
        {"pharmacy_id", kPharmacyId},
        {"branch_id", kBranchId},
        {"main_terminal_id", paidId(6)},
        {"session_id", kSessionId},
        {"intent_hash", WireJson::canonicalHash(paidReturnIntentJson())},
        {"intent", paidReturnIntentJson()},
        {"quote", paidReturnQuoteJson()},
        {"quote_hash", WireJson::canonicalHash(paidReturnQuoteJson())},
        {"created_at", "2024-05-02T09:59:00Z"},
    };
}

// Shapes an authorization as a preparation lists it: no preparation_id, and an empty quote object
// beside the quote_hash of the full quote, which the table expects to be accepted. The
// authorization is taken by value, so the caller's object keeps its members. Both arrays are set
// because authorizations without rejected_uploads are refused.
void recordedAuthorization(Json& p, Json authorization) {
    authorization.erase("preparation_id");
    authorization["quote"] = Json::object();
    p["authorizations"] = Json::array({authorization});
    p["rejected_uploads"] = Json::array();
}

// Neighbouring cases show which check answers first. The hash abc is refused for its form, whereas
// 64 zeros have the right form and fail the comparison with the intent. A numeric terminal gets
// the scope message, while a numeric state gets a type message. An intent echoed with reordered
// members passes and one with a changed business_date fails, so the echo is compared by content.
TEST(PaidReturnPreparation, ChecksScopeIntentQuoteAndRecordedAuthorizations) {
    const PaidReturnIntent intent(paidReturnIntentJson());
    const std::vector<Mutation> cases{
        {"the fixture", [](Json&) {}, "accepted"},
        {"applied", [](Json& p) { p["state"] = "APPLIED"; }, "accepted"},
        {"cancelled", [](Json& p) { p["state"] = "CANCELLED"; }, "accepted"},
        {"an unknown state", [](Json& p) { p["state"] = "EXPIRED"; }, "Paid-return preparation scope/intent differs"},
        {"state not a text", [](Json& p) { p["state"] = 1; }, "Expected string state"},
        {"id in upper case", [](Json& p) { p["id"] = test::upperUuid(paidId(1)); },
         "Receipt protocol requires lowercase UUID"},
        {"another preparation", [](Json& p) { p["id"] = paidId(99); }, "Paid-return preparation scope/intent differs"},
        {"another order", [](Json& p) { p["original_order_id"] = paidId(99); },
         "Paid-return preparation scope/intent differs"},
        {"another branch", [](Json& p) { p["branch_id"] = paidId(99); },
         "Paid-return preparation scope/intent differs"},
        {"another session", [](Json& p) { p["session_id"] = paidId(99); },
         "Paid-return preparation scope/intent differs"},
        {"a terminal given as a number", [](Json& p) { p["main_terminal_id"] = 6; },
         "Paid-return preparation scope/intent differs"},
        {"a malformed intent hash", [](Json& p) { p["intent_hash"] = "abc"; }, "Paid-return hash required"},
        {"another intent hash", [](Json& p) { p["intent_hash"] = std::string(64, '0'); },
         "Paid-return preparation scope/intent differs"},
        {"the intent echoed in another member order", [](Json& p) { p["intent"] = reversedMembers(p["intent"]); },
         "accepted"},
        {"the intent echoed with one value changed", [](Json& p) { p["intent"]["business_date"] = "2024-05-03"; },
         "Paid-return preparation scope/intent differs"},
        {"the intent not an object", [](Json& p) { p["intent"] = "intent"; }, "Expected object intent"},
        {"the quote not an object", [](Json& p) { p["quote"] = nullptr; }, "Expected object quote"},
        {"a quote that does not fit", [](Json& p) { p["quote"]["grand_total"] = "1"; },
         "Paid-return quote header differs"},
        {"another quote hash", [](Json& p) { p["quote_hash"] = std::string(64, '0'); },
         "Preparation quote hash differs"},
        {"rejected uploads of any kind without authorizations", [](Json& p) { p["rejected_uploads"] = 5; },
         "accepted"},
        {"no authorizations yet",
         [](Json& p) {
             // Two empty arrays are a valid state with nothing recorded yet; the next case leaves
             // out one of the pair and is refused.
             p["authorizations"] = Json::array();
             p["rejected_uploads"] = Json::array();
         },
         "accepted"},
        {"authorizations without rejected uploads", [](Json& p) { p["authorizations"] = Json::array(); },
         "Return recovery arrays required"},
        {"authorizations not a list",
         [](Json& p) {
             // Still empty, but an object in place of an array: being empty does not get it past
             // the type check.
             p["authorizations"] = Json::object();
             p["rejected_uploads"] = Json::array();
         },
         "Return recovery arrays required"},
        {"a recorded authorization with its own quote",
         [](Json& p) { recordedAuthorization(p, authorizationJson()); }, "accepted"},
        {"a recorded authorization of a wrong window",
         [](Json& p) {
             // 10:01:01Z is 61 seconds after the issue time, so the window rule holds for a
             // recorded authorization too, even with its quote emptied.
             Json authorization = authorizationJson();
             authorization["execute_before"] = "2024-05-02T10:01:01Z";
             recordedAuthorization(p, authorization);
         },
         "Return authorization window differs"},
        {"a recorded authorization with a foreign key",
         [](Json& p) {
             // The strict key set applies to a recorded entry, although the preparation around it
             // tolerates an unknown member, as x in the next test shows.
             Json authorization = authorizationJson();
             authorization["status"] = "ISSUED";
             recordedAuthorization(p, authorization);
         },
         "Receipt fields differ from endpoint schema"},
    };
    for (const Mutation& c : cases) {
        // Built anew per case so that one mutation cannot leak into the next; the intent is const
        // and can be shared.
        Json answer = preparationJson();
        c.mutate(answer);
        EXPECT_EQ(formatRefusal([&] { PaidReturnPreparation(answer, intent, kScope, kSessionId); }), c.expected)
            << c.fault;
    }
}

TEST(PaidReturnPreparation, KeepsTheAnswerTextAsItCame) {
    const PaidReturnIntent intent(paidReturnIntentJson());
    // substr(1) cuts the opening brace of the serialised answer, so the prefix and the rest join
    // into one valid object that starts with x. The loose spacing and the extra member reveal
    // whether the text is kept or written again from parsed values.
    const std::string text = "{ \"x\": 1, " + WireJson::javascript(preparationJson()).substr(1);
    const PaidReturnPreparation fromText(text, intent, kScope, kSessionId);
    EXPECT_EQ(fromText.rawJson(), text);
    EXPECT_EQ(fromText.id(), paidId(1));
    EXPECT_EQ(fromText.state(), "PREPARED");
    EXPECT_EQ(fromText.quote().hash(), WireJson::canonicalHash(paidReturnQuoteJson()));
    EXPECT_EQ(fromText.toJson().at("x"), 1);

    // An answer given as an object brings no text of its own, so its raw form is the javascript
    // serialisation.
    const PaidReturnPreparation fromObject(preparationJson(), intent, kScope, kSessionId);
    EXPECT_EQ(fromObject.rawJson(), WireJson::javascript(preparationJson()));
}

// A list entry that is a string raises TypeError, so the test checks the exception type and not a
// message.
TEST(PaidReturnPreparation, RecordedAuthorizationThatIsNoObjectIsATypeError) {
    Json answer = preparationJson();
    answer["authorizations"] = Json::array({"authorization"});
    answer["rejected_uploads"] = Json::array();
    EXPECT_THROW(PaidReturnPreparation(answer, PaidReturnIntent(paidReturnIntentJson()), kScope, kSessionId),
                 TypeError);
}

// Windows of 59 and 61 seconds are both refused while the fixture's 60 passes, so the length has
// to be exact and not merely at most a minute. A hash of 63 characters fails on its form, one of
// 64 on the comparison.
TEST(PaidReturnAuthorization, RefusesEachBrokenRuleWithItsMessage) {
    const PaidReturnIntent intent(paidReturnIntentJson());
    const std::vector<Mutation> cases{
        {"the fixture, with two zone offsets sixty seconds apart", [](Json&) {}, "accepted"},
        {"a foreign key", [](Json& a) { a["state"] = "ISSUED"; }, "Receipt fields differ from endpoint schema"},
        {"id in upper case", [](Json& a) { a["id"] = test::upperUuid(paidId(70)); },
         "Receipt protocol requires lowercase UUID"},
        {"preparation not a UUID", [](Json& a) { a["preparation_id"] = "p"; }, "Expected UUID preparation_id"},
        {"another preparation", [](Json& a) { a["preparation_id"] = paidId(99); },
         "Return authorization intent differs"},
        {"another intent hash", [](Json& a) { a["intent_hash"] = std::string(64, 'a'); },
         "Return authorization intent differs"},
        {"an intent hash out of form", [](Json& a) { a["intent_hash"] = std::string(63, 'a'); },
         "Paid-return hash required"},
        {"an issue time out of form", [](Json& a) { a["issued_at"] = "2024-05-02"; }, "Expected zoned protocol instant"},
        {"a window of 59 seconds", [](Json& a) { a["execute_before"] = "2024-05-02T10:00:59Z"; },
         "Return authorization window differs"},
        {"a window of 61 seconds", [](Json& a) { a["execute_before"] = "2024-05-02T10:01:01Z"; },
         "Return authorization window differs"},
        {"a quote that does not fit", [](Json& a) { a["quote"]["lines"] = Json::array(); },
         "Original quote lines required"},
        {"another quote hash", [](Json& a) { a["quote_hash"] = std::string(64, 'b'); },
         "Return authorization quote hash differs"},
    };
    for (const Mutation& c : cases) {
        Json authorization = authorizationJson();
        c.mutate(authorization);
        EXPECT_EQ(formatRefusal([&] { PaidReturnAuthorization(authorization, intent); }), c.expected) << c.fault;
    }
}

TEST(PaidReturnAuthorization, CanStartWithinTheHalfOpenMinute) {
    const PaidReturnAuthorization authorization(authorizationJson(), PaidReturnIntent(paidReturnIntentJson()));
    EXPECT_EQ(authorization.id(), paidId(70));
    EXPECT_EQ(authorization.preparationId(), paidId(1));
    // Microseconds are compared because the two texts use different offsets; 60'000'000 of them
    // make one minute.
    EXPECT_EQ(authorization.executeBefore().microseconds() - authorization.issuedAt().microseconds(), 60'000'000);
    EXPECT_TRUE(authorization.canStart("2024-05-02T10:00:00Z"));
    // 12:00:59.999999 at +02:00 is 10:00:59.999999Z, the last microsecond inside the window. The
    // end, 10:01:00Z, is already outside, while the issue instant is inside.
    EXPECT_TRUE(authorization.canStart("2024-05-02T12:00:59.999999+02:00"));
    EXPECT_FALSE(authorization.canStart("2024-05-02T10:01:00Z"));
    EXPECT_FALSE(authorization.canStart("2024-05-02T09:59:59.999999Z"));
    // A space separator with the short offset +00 is refused here, although the fixture's
    // execute_before is accepted in that same form: canStart asks for the stricter notation.
    EXPECT_EQ(formatRefusal([&] { authorization.canStart("2024-05-02 10:00:30+00"); }),
              "Expected zoned protocol instant");
}

TEST(PaidReturnApproval, ReadsTheSettingStrictly) {
    // The unknown member x is ignored, unlike a foreign key in an authorization.
    const PaidReturnApproval approval =
        PaidReturnApproval::fromJson(Json{{"paid_returns_need_approval", true}, {"row_version", 3}, {"x", 1}});
    EXPECT_TRUE(approval.needApproval());
    EXPECT_EQ(approval.rowVersion(), 3);
    EXPECT_EQ(formatRefusal([] { PaidReturnApproval::fromJson(Json{{"paid_returns_need_approval", "true"},
                                                                   {"row_version", 3}}); }),
              "Expected the setting");
    // 3.0 equals 3 in value but is a floating-point JSON number, so it is refused; a missing
    // row_version gets the same message.
    EXPECT_EQ(formatRefusal([] { PaidReturnApproval::fromJson(Json{{"paid_returns_need_approval", false},
                                                                   {"row_version", 3.0}}); }),
              "Expected row version");
    EXPECT_EQ(formatRefusal([] { PaidReturnApproval::fromJson(Json{{"paid_returns_need_approval", false}}); }),
              "Expected row version");
}

TEST(PaidReturnFailures, AreStateErrorsWithTheirTexts) {
    // Catching the base by const reference keeps the thrown object's own type. An exception that
    // is no StateError would leave the test and fail it.
    try {
        throw PaidReturnClockBehind(std::chrono::seconds(5));
    } catch (const StateError& failure) {
        EXPECT_EQ(failure.message(), "Main clock behind the online return authorization");
        // A dynamic_cast to a reference throws std::bad_cast for another type, so this line checks
        // the type as well as the value.
        EXPECT_EQ(dynamic_cast<const PaidReturnClockBehind&>(failure).behind(), std::chrono::seconds(5));
    }
    try {
        throw PaidReturnGoAheadExpired("Online return start window expired");
    } catch (const StateError& failure) {
        EXPECT_STREQ(failure.typeName(), "PaidReturnGoAheadExpired");
    }
}

}  // namespace
}  // namespace tovera
