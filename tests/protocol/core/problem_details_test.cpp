/*
 * Checks how a failed request's status and JSON body become a ProblemDetails, and which refusal
 * code is drawn from it. fromJson reads the members leniently, and refusal() then chooses between
 * the code, the reason inside details and known words in the detail text. The named conditions
 * answer yes-or-no questions from the same data, mostly tied to one status. ProblemFailure carries
 * the result as an exception.
 */
#include "protocol/core/problem_details.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tovera {
namespace {

using Text = std::optional<std::string>;

TEST(ProblemDetails, ReadsTheTextMembersOfAnyBody) {
    const Json body = {
        {"detail", "Stock is short"}, {"code", "OUT_OF_STOCK"}, {"title", "Conflict"},
        {"type", "about:blank"},      {"details", {{"reason", "X"}}},
    };
    // The raw response is handed in separately and kept as it is; "{raw}" is not even valid JSON.
    const ProblemDetails problem = ProblemDetails::fromJson(409, body, std::string("{raw}"));
    EXPECT_EQ(problem.status(), 409);
    EXPECT_EQ(problem.detail(), "Stock is short");
    EXPECT_EQ(problem.code(), Text("OUT_OF_STOCK"));
    EXPECT_EQ(problem.title(), Text("Conflict"));
    EXPECT_EQ(problem.type(), Text("about:blank"));
    EXPECT_EQ(problem.rawResponse(), Text("{raw}"));
    ASSERT_TRUE(problem.details());
    EXPECT_EQ(problem.details()->at("reason"), "X");
    EXPECT_EQ(problem.toString(), "HTTP 409 OUT_OF_STOCK: Stock is short");
    EXPECT_TRUE(problem.hasServerDetail());

    // A member of the wrong type counts as missing and raises no error, so a malformed body still
    // gives a usable problem. The detail then falls back to a text with the status.
    const ProblemDetails wrongTypes = ProblemDetails::fromJson(
        400, {{"detail", 5}, {"code", 1}, {"title", nullptr}, {"type", true}, {"details", Json::array({1})}});
    EXPECT_EQ(wrongTypes.detail(), "Request failed (HTTP 400)");
    EXPECT_FALSE(wrongTypes.code());
    EXPECT_FALSE(wrongTypes.title());
    EXPECT_FALSE(wrongTypes.type());
    EXPECT_FALSE(wrongTypes.details());
    EXPECT_FALSE(wrongTypes.rawResponse());
}

TEST(ProblemDetails, BodiesThatAreNoObjectGiveTheFallbackDetail) {
    // These are valid JSON values but no objects, so there are no members to read and only the
    // status is left.
    for (const Json& body : {Json(), Json("<html>"), Json::array(), Json(3)}) {
        const ProblemDetails problem = ProblemDetails::fromJson(500, body);
        EXPECT_EQ(problem.detail(), "Request failed (HTTP 500)");
        EXPECT_FALSE(problem.code());
        EXPECT_FALSE(problem.hasServerDetail());
        EXPECT_EQ(problem.toString(), "HTTP 500: Request failed (HTTP 500)");
    }
    // An empty detail is text and is kept; the fallback stands in only for a missing or non-text
    // one.
    EXPECT_EQ(ProblemDetails::fromJson(502, {{"detail", ""}}).detail(), "");
    // A detail of nothing but spaces, the no-break space included, does not count as a server
    // detail.
    EXPECT_FALSE(ProblemDetails::fromJson(502, {{"detail", " \u00A0\t"}}).hasServerDetail());
    // Another status's fallback text is a server detail of its own.
    EXPECT_TRUE(ProblemDetails::fromJson(502, {{"detail", "Request failed (HTTP 500)"}}).hasServerDetail());
}

TEST(ProblemDetails, RefusalPrefersSpecificCodeThenReasonThenWords) {
    const Json dayClosed = {{"reason", "BRANCH_DAY_CLOSED"}};
    // A specific code such as UPLOADS_PAUSED wins outright. CONFLICT gives way to a reason that is
    // non-empty text, then to known words in the detail, and is returned itself when neither
    // helps, as with the reason 4. The words depend on the status: "Item already initialized"
    // replaces VALIDATION_ERROR at 422 but not at 400.
    const struct {
        int status;
        Json body;
        Text refusal;
    } cases[] = {
        {409, {{"code", "CONFLICT"}, {"details", dayClosed}}, "BRANCH_DAY_CLOSED"},
        {409, {{"code", "UPLOADS_PAUSED"}, {"details", dayClosed}}, "UPLOADS_PAUSED"},
        {409, {{"code", "CONFLICT"}, {"details", {{"reason", ""}}}, {"detail", "name exists"}}, "NAME_TAKEN"},
        {409, {{"code", "CONFLICT"}, {"details", {{"reason", 4}}}}, "CONFLICT"},
        {409, {{"code", "CONFLICT"}, {"detail", "This Main Session Was Released"}}, "MAIN_SESSION_RELEASED"},
        {422, {{"code", "VALIDATION_ERROR"}, {"detail", "Item already initialized"}}, "ITEM_ALREADY_INITIALIZED"},
        {400, {{"code", "VALIDATION_ERROR"}, {"detail", "Item already initialized"}}, "VALIDATION_ERROR"},
        {422, {{"detail", "name exists"}}, std::nullopt},
        {409, {{"detail", "Fee overlaps another name"}}, "DELIVERY_FEE_OVERLAP"},  // the earlier row wins
        {500, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProblemDetails::fromJson(c.status, c.body).refusal(), c.refusal) << c.body.dump();
    }
}

TEST(ProblemDetails, LegacyWordTable) {
    // Status and words must both fit: "Needs every branch" gives a code at 403 and none at 409.
    // Case is ignored for the released session but not for "name", and the route sentence needs
    // its final full stop. Changing a phrase or its case rule changes which code is reported.
    const struct {
        int status;
        const char* detail;
        Text code;
    } cases[] = {
        {409, "the SESSION WAS RELEASED elsewhere", "MAIN_SESSION_RELEASED"},
        {404, "The requested route does not exist.", "ROUTE_NOT_FOUND"},
        {404, "The requested route does not exist", std::nullopt},
        {409, "Please capture and apply a fresh checkpoint", "CHECKPOINT_STALE"},
        {409, "Window overlaps", "DELIVERY_FEE_OVERLAP"},
        {409, "Already initialised", "ITEM_ALREADY_INITIALIZED"},
        {422, "Already initialised", "ITEM_ALREADY_INITIALIZED"},
        {409, "Used by paid orders", "PAYMENT_METHOD_IN_USE"},
        {409, "That name is taken", "NAME_TAKEN"},
        {409, "That Name is taken", std::nullopt},  // case-sensitive
        {403, "Needs every branch", "EVERY_BRANCH_REQUIRED"},
        {403, "يجب اختيار كل الفروع", "EVERY_BRANCH_REQUIRED"},
        {409, "Needs every branch", std::nullopt},
        {409, "Lot is already being written off", "EXPIRY_WRITE_OFF_IN_PROGRESS"},
        {409, "Returns are done on Main", "RETURNS_DONE_ON_MAIN"},
        {409, "Order has an unresolved return", "RETURN_UNRESOLVED"},
        {400, "Not enough stock", "SUPPLIER_RETURN_NOT_ENOUGH_STOCK"},
        {500, "Only stock bought from this supplier", "SUPPLIER_RETURN_NOT_FROM_SUPPLIER"},
        {422, "That name is taken", std::nullopt},
        {418, "anything", std::nullopt},
    };
    for (const auto& c : cases) {
        // Called directly, so the words are tested without the code and reason that refusal()
        // would look at first.
        EXPECT_EQ(ProblemDetails::legacyRefusalCode(c.status, c.detail), c.code) << c.status << " " << c.detail;
    }
}

TEST(ProblemDetails, NamedConditions) {
    const auto problem = [](int status, const Json& body) { return ProblemDetails::fromJson(status, body); };
    EXPECT_TRUE(problem(503, {{"code", "UPLOADS_PAUSED"}}).uploadsPaused());
    // The code alone is not enough; the status has to be 503 as well.
    EXPECT_FALSE(problem(409, {{"code", "UPLOADS_PAUSED"}}).uploadsPaused());
    // Older wording and the explicit code lead to the same answer.
    EXPECT_TRUE(problem(409, {{"detail", "capture and apply a fresh checkpoint"}}).staleCheckpoint());
    EXPECT_TRUE(problem(409, {{"code", "CHECKPOINT_STALE"}}).staleCheckpoint());
    EXPECT_TRUE(problem(409, {{"code", "CONFLICT"}, {"detail", "Session was released"}}).mainReleased());
    EXPECT_TRUE(problem(401, {{"code", "SIGNED_OUT_BY_PLATFORM"}}).signedOutByPlatform());
    EXPECT_FALSE(problem(403, {{"code", "SIGNED_OUT_BY_PLATFORM"}}).signedOutByPlatform());

    // A 404 without a code counts as a missing route, and so does NOT_FOUND with the route
    // sentence. NOT_FOUND with another detail, or ORDER_NOT_FOUND, means that the route answered
    // but the record was not there.
    EXPECT_TRUE(problem(404, {}).routeMissing());
    EXPECT_TRUE(problem(404, {{"code", "NOT_FOUND"}, {"detail", "The requested route does not exist."}}).routeMissing());
    EXPECT_TRUE(problem(404, {{"code", "ROUTE_NOT_FOUND"}}).routeMissing());
    EXPECT_FALSE(problem(404, {{"code", "NOT_FOUND"}, {"detail", "No such order"}}).routeMissing());
    EXPECT_FALSE(problem(404, {{"code", "ORDER_NOT_FOUND"}}).routeMissing());
    EXPECT_FALSE(problem(405, {}).routeMissing());

    // The reason is read from details, and only at 422. Full sync paused and day closed are
    // recognised; another reason gives no value, so callers can tell a paused branch from other
    // refusals.
    const Json paused = {{"details", {{"reason", "BRANCH_FULL_SYNC_PAUSED"}}}};
    EXPECT_EQ(problem(422, paused).branchPausedReason(), Text("BRANCH_FULL_SYNC_PAUSED"));
    EXPECT_EQ(problem(422, {{"details", {{"reason", "BRANCH_DAY_CLOSED"}}}}).branchPausedReason(),
              Text("BRANCH_DAY_CLOSED"));
    EXPECT_FALSE(problem(409, paused).branchPausedReason());
    EXPECT_FALSE(problem(422, {{"details", {{"reason", "OTHER"}}}}).branchPausedReason());
    EXPECT_FALSE(problem(422, {}).branchPausedReason());
}

TEST(ProblemFailure, CarriesTheProblemAsAFailure) {
    try {
        throw ProblemFailure(ProblemDetails::fromJson(409, {{"code", "CONFLICT"}, {"detail", "Busy"}}));
    } catch (const ToveraFailure& failure) {
        // what() has the same form as toString(): status, code, then detail.
        EXPECT_STREQ(failure.what(), "HTTP 409 CONFLICT: Busy");
        const auto* problem = dynamic_cast<const ProblemFailure*>(&failure);
        ASSERT_NE(problem, nullptr);
        EXPECT_EQ(problem->problem().code(), Text("CONFLICT"));
    }
}

}  // namespace
}  // namespace tovera
