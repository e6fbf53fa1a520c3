/*
 * Checks a warehouse receipt request and the answer that must agree with it. The first test
 * mutates a valid request and compares the refusal text. The second builds a receipt from an
 * answer, the user id, the parsed request and the transfer id, then changes one side at a time.
 * Both parse the request through the same helper, so the answer is compared with a request that
 * has passed the first set of checks.
 */
#include "protocol/receiving/warehouse_transfer_receipt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocol/core/wire_json.h"
#include "protocol/stock_fixtures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::fixtureUuid;
using test::formatRefusal;
using test::upperUuid;

const std::string kBranch = fixtureUuid(1);
const std::string kUser = fixtureUuid(2);
const std::string kTransfer = fixtureUuid(3);

// Naming lines makes this an explicit receipt. Without the "lines" key the request stands for the
// full remainder, whereas a null or empty array is refused.
Json request() {
    return Json{{"destination_branch_id", kBranch},
                {"receipt_number", "WR-1"},
                {"lines", Json::array({{{"transfer_allocation_id", fixtureUuid(10)},
                                        {"received_base_unit_quantity", "2"}}})}};
}

// Parsing happens here, so a faulty request is refused before a receipt is compared with it.
WarehouseTransferReceiptRequest sent(const Json& object) {
    return WarehouseTransferReceiptRequest::fromRaw(WireJson::javascript(object));
}

TEST(WarehouseTransferReceiptRequest, RefusesEachFaultWithItsMessage) {
    const test::NamedMutation cases[] = {
        {"extra key", [](Json& r) { r["note"] = 1; }, "Receipt fields differ from endpoint schema"},
        {"branch", [](Json& r) { r["destination_branch_id"] = "b"; }, "Expected UUID destination_branch_id"},
        {"blank number", [](Json& r) { r["receipt_number"] = "   "; }, "Stable Warehouse receipt number required"},
        {"lines null", [](Json& r) { r["lines"] = nullptr; }, "Receipt lines array required"},
        {"lines empty", [](Json& r) { r["lines"] = Json::array(); }, "Receipt lines cannot be empty"},
        {"line text", [](Json& r) { r["lines"][0] = "l"; }, "Receipt line required"},
        {"line third key", [](Json& r) { r["lines"][0]["note"] = 1; }, "Receipt fields differ from endpoint schema"},
        {"line without quantity", [](Json& r) { r["lines"][0].erase("received_base_unit_quantity"); },
         "Receipt fields differ from endpoint schema"},
        {"allocation", [](Json& r) { r["lines"][0]["transfer_allocation_id"] = "a"; },
         "Expected UUID transfer_allocation_id"},
        {"duplicate by case",
         [](Json& r) {
             Json copy = r["lines"][0];
             // The second line differs from the first only in letter case. Its refusal shows that
             // allocation ids are compared without regard to case, so one allocation cannot be
             // listed twice by respelling it.
             copy["transfer_allocation_id"] = upperUuid(fixtureUuid(10));
             r["lines"].push_back(copy);
         },
         "Duplicate receipt allocation"},
        {"zero quantity", [](Json& r) { r["lines"][0]["received_base_unit_quantity"] = "0"; },
         "Positive receipt quantity required"},
        {"full remainder", [](Json& r) { r.erase("lines"); }, "accepted"},
        {"upper-case branch", [](Json& r) { r["destination_branch_id"] = upperUuid(kBranch); }, "accepted"},
    };
    for (const auto& c : cases) {
        Json object = request();
        c.mutate(object);
        EXPECT_EQ(formatRefusal([&] { sent(object); }), c.expected) << c.fault;
    }
}

// The transfer id is in upper case while the tests pass it as fixtureUuid gives it, so ids have to
// match regardless of case. The received time uses a space and a short offset; it equals 08:00
// UTC, two hours before the confirmation. The lines are empty although the request names one, so
// their content is not compared.
Json answer() {
    return Json{{"id", fixtureUuid(40)},
                {"stock_transfer_id", upperUuid(kTransfer)},
                {"destination_branch_id", kBranch},
                {"created_by_user_id", kUser},
                {"receipt_number", "WR-1"},
                {"terminal_id", nullptr},
                {"status", "CONFIRMED"},
                {"request_mode", "EXPLICIT"},
                {"received_at", "2025-03-01 10:00:00+02"},
                {"confirmed_at", "2025-03-01T10:00:00Z"},
                {"lines", Json::array()}};
}

TEST(WarehouseTransferReceipt, AgreesWithTheAuthenticatedRequest) {
    EXPECT_EQ(WarehouseTransferReceipt(answer(), kUser, sent(request()), kTransfer).id(), fixtureUuid(40));
    // Disagreements share this one text, even a transfer id that is a number. An absent received
    // time is reported by field name instead.
    const std::string differs = "Warehouse receipt differs from authenticated original request";
    const struct {
        const char* name;
        std::function<void(Json&)> mutate;
        std::string message;
        // Defaults to true, so only the case that needs a request without lines has to say so.
        bool withLines = true;
    } cases[] = {
        {"terminal", [](Json& a) { a["terminal_id"] = fixtureUuid(9); }, differs},
        {"bundle", [](Json& a) { a["sync_bundle_id"] = fixtureUuid(9); }, differs},
        {"status", [](Json& a) { a["status"] = "PENDING"; }, differs},
        {"number case", [](Json& a) { a["receipt_number"] = "wr-1"; }, differs},
        {"user", [](Json& a) { a["created_by_user_id"] = fixtureUuid(9); }, differs},
        {"transfer not text", [](Json& a) { a["stock_transfer_id"] = 1; }, differs},
        {"explicit without lines", [](Json&) {}, differs, false},
        {"full remainder with lines", [](Json& a) { a["request_mode"] = "FULL_REMAINDER"; }, differs},
        {"received missing", [](Json& a) { a.erase("received_at"); }, "Expected string received_at"},
    };
    for (const auto& c : cases) {
        Json object = answer();
        c.mutate(object);
        Json original = request();
        if (!c.withLines) {
            // Turns the request into a full remainder while the answer still says EXPLICIT, so the
            // modes disagree. The reverse case keeps the lines and changes the answer's mode.
            original.erase("lines");
        }
        // The request is parsed inside the lambda, so a refusal from it would show up here as
        // well. Both forms used, with and without lines, are accepted by the request test, which
        // leaves the answer as the source of the message.
        EXPECT_EQ(formatRefusal([&] { WarehouseTransferReceipt(object, kUser, sent(original), kTransfer); }),
                  c.message)
            << c.name;
    }
}

}  // namespace
}  // namespace tovera
