/*
 * Checks the requests that release or cancel a stock transfer and the readers for the answers that
 * come back. A release request is built first and then handed to StockTransferReleaseResult, which
 * compares the answer with it and with the expected user, pharmacy and transfer. That answer may
 * be a pending command or a direct release record, and both forms must carry the same evidence.
 * Cancellation requests and the terminal status of a hold command are checked on their own, mainly
 * at the limits of version, reason length and hash form.
 */
#include "protocol/transfers/stock_transfer_release.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocol/stock_fixtures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::fixtureUuid;
using test::formatRefusal;
using test::upperUuid;

const std::string kRelease = fixtureUuid(1);
const std::string kAllocation = fixtureUuid(2);
const std::string kUser = fixtureUuid(3);
const std::string kPharmacy = fixtureUuid(4);
const std::string kTransfer = fixtureUuid(5);
const std::string kHash(64, 'b');

TEST(StockTransferReleaseRequest, BuildsAndChecks) {
    const StockTransferReleaseRequest request(kRelease, kAllocation, "2.500000", "Expired");
    EXPECT_EQ(request.storedText(), R"({"id":")" + kRelease + R"(","transfer_allocation_id":")" + kAllocation +
                                        R"(","released_quantity":"2.500000","reason":"Expired"})");
    EXPECT_EQ(formatRefusal([] { StockTransferReleaseRequest(kRelease, kAllocation, "1", "  "); }),
              "Release reason required");
    // Upper-case UUIDs are accepted, and so is a quantity of "1" without decimals.
    EXPECT_EQ(formatRefusal([] { StockTransferReleaseRequest(upperUuid(kRelease), upperUuid(kAllocation), "1", "x"); }),
              "accepted");
    EXPECT_EQ(formatRefusal([] { StockTransferReleaseRequest(kRelease, kAllocation, "0", "x"); }),
              "Positive receipt quantity required");
    EXPECT_EQ(formatRefusal([] {
                  // Leaves out released_quantity and reason; the set of keys is checked as a
                  // whole, so the message names no single field.
                  StockTransferReleaseRequest::fromJson(Json{{"id", kRelease}, {"transfer_allocation_id", kAllocation}});
              }),
              "Receipt fields differ from endpoint schema");
}

// The release id appears both as id and as payload.release_id, and the transfer id both as
// aggregate_id and as payload.transfer_id. The quantity is "2.5" while the request says
// "2.500000"; the answer is still accepted, so amounts are compared by value and not as text.
Json holdCommand() {
    return Json{{"id", kRelease},
                {"operation_type", "TRANSFER_HOLD"},
                {"aggregate_type", "STOCK_TRANSFER"},
                {"aggregate_id", kTransfer},
                {"pharmacy_id", kPharmacy},
                {"state", "PENDING"},
                {"payload",
                 {{"action", "RELEASE"},
                  {"transfer_id", kTransfer},
                  {"release_id", kRelease},
                  {"requested_by_user_id", kUser},
                  {"transfer_allocation_id", kAllocation},
                  {"released_quantity", "2.5"},
                  {"reason", "Expired"}}}};
}

// Has no operation_type key, which is what sets it apart from a command answer. The user is found
// in created_by_user_id instead of requested_by_user_id inside a payload.
Json directRelease() {
    return Json{{"id", kRelease},
                {"release_movement_id", fixtureUuid(6)},
                {"transfer_allocation_id", kAllocation},
                {"released_quantity", "2.500000"},
                {"reason", "Expired"},
                {"created_by_user_id", kUser}};
}

TEST(StockTransferReleaseResult, ChecksTheAnswerAgainstTheRequest) {
    const StockTransferReleaseRequest request(kRelease, kAllocation, "2.500000", "Expired");
    // Fixes the expected user, pharmacy, request and transfer, so the cases below vary nothing but
    // the answer.
    const auto result = [&](const Json& answer) {
        return StockTransferReleaseResult(answer, kUser, kPharmacy, request, kTransfer);
    };
    EXPECT_TRUE(result(holdCommand()).isMainCommand());
    EXPECT_FALSE(result(directRelease()).isMainCommand());
    // base selects which of the two answer forms a row starts from. A null operation_type is not
    // treated like a missing one: the direct record is then refused as having an unknown owner.
    // The reason must match exactly, so one trailing space is enough to fail, whereas "2.4" fails
    // because its value differs from 2.5.
    const struct {
        const char* name;
        std::function<Json()> base;
        std::function<void(Json&)> mutate;
        std::string message;
    } cases[] = {
        {"other id", holdCommand, [](Json& a) { a["id"] = fixtureUuid(9); }, "Release identity differs"},
        {"null owner", directRelease, [](Json& a) { a["operation_type"] = nullptr; }, "Unknown release response owner"},
        {"movement", directRelease, [](Json& a) { a["release_movement_id"] = "m"; },
         "Expected UUID release_movement_id"},
        {"applied state", holdCommand, [](Json& a) { a["state"] = "APPLIED"; }, "Foreign release command"},
        {"other pharmacy", holdCommand, [](Json& a) { a["pharmacy_id"] = fixtureUuid(9); }, "Foreign release command"},
        {"other requester", holdCommand, [](Json& a) { a["payload"]["requested_by_user_id"] = fixtureUuid(9); },
         "Foreign release command"},
        {"payload missing", holdCommand, [](Json& a) { a.erase("payload"); }, "Expected object payload"},
        {"reason trailing space", holdCommand, [](Json& a) { a["payload"]["reason"] = "Expired "; },
         "Release evidence differs from original request"},
        {"other quantity", directRelease, [](Json& a) { a["released_quantity"] = "2.4"; },
         "Release evidence differs from original request"},
        {"other user", directRelease, [](Json& a) { a["created_by_user_id"] = fixtureUuid(9); },
         "Release evidence differs from original request"},
        {"quantity not decimal", directRelease, [](Json& a) { a["released_quantity"] = "many"; },
         "Expected decimal text"},
    };
    for (const auto& c : cases) {
        Json answer = c.base();
        c.mutate(answer);
        EXPECT_EQ(formatRefusal([&] { result(answer); }), c.message) << c.name;
    }
}

TEST(StockTransferCancelRequest, ChecksVersionAndReason) {
    const StockTransferCancelRequest request(kRelease, fixtureUuid(7), 3, kHash, "Wrong branch");
    EXPECT_EQ(request.id(), kRelease);
    EXPECT_EQ(request.toJson()["payload_version"], 3);
    // Both parameters are Json so that rows can pass a wrong type, such as text for the version or
    // a number for the reason.
    const auto cancel = [](Json version, Json reason) {
        return Json{{"id", kRelease},
                    {"operation_id", fixtureUuid(7)},
                    {"payload_version", std::move(version)},
                    {"payload_hash", kHash},
                    {"reason", std::move(reason)}};
    };
    // One message covers both version and reason, so a failing row does not show by its text which
    // of the two was refused.
    const std::string refused = "Original cancellation version/reason required";
    const struct {
        const char* name;
        Json object;
        std::string message;
    } cases[] = {
        {"decimal version", cancel(1.0, "x"), "Unsafe JSON value; protocol decimals and int64 must be strings"},
        {"zero version", cancel(0, "x"), refused},
        {"text version", cancel("1", "x"), refused},
        {"2001 units", cancel(1, std::string(2001, 'r')), refused},
        {"2000 units", cancel(1, std::string(2000, 'r')), "accepted"},
        {"2000 units of astral characters", cancel(1, [] {
             std::string reason;
             // The length limit of 2000 counts UTF-16 units. This character takes two of them, so
             // 1000 repetitions make exactly 2000 and are accepted, although they occupy 4000
             // bytes in UTF-8. Counting bytes would refuse this reason.
             for (int n = 0; n < 1000; ++n) {
                 reason += "\U0001F4E6";
             }
             return reason;
         }()),
         "accepted"},
        {"blank reason", cancel(1, "  "), refused},
        {"reason not text", cancel(1, 5), "Expected string reason"},
        {"bad hash", [&] {
             // Runs while the array is being initialised, so the row stores the finished object
             // and not a callable.
             Json object = cancel(1, "x");
             object["payload_hash"] = "ABC";
             return object;
         }(),
         "Invalid supplied SHA-256"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRefusal([&] { StockTransferCancelRequest::fromJson(c.object); }), c.message) << c.name;
    }
}

TEST(StockTransferTerminalStatus, ReadsTheHoldCommandState) {
    // The fixture also shows which forms of time are accepted: null for expires_at, and a space
    // instead of T with a two-digit offset for acknowledged_at.
    const Json status{{"id", fixtureUuid(7)},         {"terminal_id", fixtureUuid(8)}, {"state", "APPLIED"},
                      {"payload_version", 2},         {"retry_count", 0},              {"payload_hash", kHash},
                      {"expires_at", nullptr},        {"acknowledged_at", "2025-03-01 10:00:00+02"}};
    const StockTransferTerminalStatus read(status);
    EXPECT_EQ(read.id(), fixtureUuid(7));
    EXPECT_EQ(read.state(), "APPLIED");
    EXPECT_EQ(read.version(), 2);
    EXPECT_EQ(read.hash(), kHash);
    // Zero and -1 fail at different steps. Zero is a valid count, as retry_count shows, and is
    // refused only by the extra rule for versions, while -1 already fails the general number
    // check. The large value is 2 to the power 31, one more than a signed 32-bit integer can hold.
    const test::NamedMutation cases[] = {
        {"version zero", [](Json& s) { s["payload_version"] = 0; }, "Original command version required"},
        {"version negative", [](Json& s) { s["payload_version"] = -1; }, "Invalid Full Sync attempt"},
        {"version too large", [](Json& s) { s["payload_version"] = 2147483648LL; }, "Invalid Full Sync attempt"},
        {"no retry count", [](Json& s) { s.erase("retry_count"); }, "Invalid Full Sync attempt"},
        {"terminal", [](Json& s) { s["terminal_id"] = "t"; }, "Expected UUID terminal_id"},
        {"instant", [](Json& s) { s["expires_at"] = 1; }, "Expected string expires_at"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy, so a change made by one row cannot affect the next.
        Json object = status;
        c.mutate(object);
        EXPECT_EQ(formatRefusal([&] { StockTransferTerminalStatus{object}; }), c.expected) << c.fault;
    }
}

}  // namespace
}  // namespace tovera
