/*
 * Checks how stock transfer messages are read: the detail of a transfer, the request to create
 * one, and the answer that confirms the creation. Builder functions return messages that are
 * accepted as they stand; table cases then alter a fresh copy, or an argument, and name the exact
 * outcome text. A request passes through its text form into fromRaw, and the object that comes
 * back is the reference for judging the creation answer. Several altered messages break more than
 * one rule, so the expected texts also fix the order of the checks.
 */
#include "protocol/transfers/stock_transfer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "protocol/stock_fixtures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::fixtureUuid;
using test::formatRefusal;
using test::upperUuid;

const std::string kTransfer = fixtureUuid(1);
const std::string kPharmacy = fixtureUuid(2);
const std::string kSource = fixtureUuid(3);
const std::string kDestination = fixtureUuid(4);

Json detail() {
    return Json{{"id", kTransfer},
                {"pharmacy_id", kPharmacy},
                {"source_branch_id", kSource},
                {"destination_branch_id", kDestination},
                {"status", "IN_TRANSIT"},
                {"lines", Json::array({{{"id", fixtureUuid(10)},
                                        {"stock_transfer_id", kTransfer},
                                        {"packaging_unit_id", fixtureUuid(11)},
                                        {"requested_quantity", "1"},
                                        {"requested_base_quantity", "10"},
                                        {"approved_base_quantity", "0"}}})},
                {"allocations", Json::array({{{"id", fixtureUuid(20)},
                                              {"transfer_line_id", fixtureUuid(10)},
                                              {"source_inventory_lot_id", fixtureUuid(21)},
                                              {"base_unit_quantity", "10"},
                                              {"received_quantity", "4"},
                                              {"released_quantity", "1"},
                                              {"remaining_quantity", "5"},
                                              {"unit_cost_snapshot", "1.25"}}})},
                {"dispatched_at", "2025-03-01 10:00:00+02"},
                {"note", "kept"}};
}

TEST(StockTransferDetail, ReadsFromObjectOrText) {
    // The optional fourth argument is a branch that must take part in the transfer, here its
    // destination. The table below shows a branch on neither side being refused, and fromText is
    // called without one.
    const StockTransferDetail fromObject(detail(), kTransfer, kPharmacy, kDestination);
    EXPECT_EQ(fromObject.status(), "IN_TRANSIT");
    EXPECT_EQ(fromObject.sourceBranchId(), kSource);
    EXPECT_EQ(fromObject.lines().size(), 1u);
    EXPECT_EQ(fromObject.allocations()[0]["remaining_quantity"], "5");
    // No accessor covers this key, yet it survives into toJson, so a detail tolerates and keeps
    // extra keys. The creation request further down refuses them.
    EXPECT_EQ(fromObject.toJson()["note"], "kept");
    const StockTransferDetail fromText =
        StockTransferDetail::fromText(WireJson::javascript(detail()), kTransfer, kPharmacy);
    EXPECT_EQ(fromText.id(), kTransfer);
    // The text is valid JSON, so parsing succeeds and the refusal comes from the demand for an
    // object at the top level.
    EXPECT_EQ(formatRefusal([] { StockTransferDetail::fromText("[1]", kTransfer, kPharmacy); }),
              "Expected direct Full Sync object");
}

// The messages show which check wins when several rules are broken. A base quantity of 0 also
// upsets the sum 4 + 1 + 5, but the positive check answers first. With a remaining quantity of 4
// the sum is 9 instead of 10, so the remainder proof fails. An upper-case id inside the message
// fails on its format, while an upper-case id from the caller simply does not match, because ids
// are compared as exact text.
TEST(StockTransferDetail, RefusesEachFaultWithItsMessage) {
    const struct {
        const char* name;
        std::function<void(Json&)> mutate;
        std::string message;
        // The last two members have defaults, so most rows give only a name, a change and a
        // message. The rows about the caller's arguments fill them in and leave the message
        // untouched.
        std::optional<std::string> branch = std::nullopt;
        std::string transfer = kTransfer;
    } cases[] = {
        {"upper-case id", [](Json& d) { d["id"] = upperUuid(kTransfer); }, "Receipt protocol requires lowercase UUID"},
        {"asked in upper case", [](Json&) {}, "Foreign transfer detail", std::nullopt, upperUuid(kTransfer)},
        {"other pharmacy", [](Json& d) { d["pharmacy_id"] = fixtureUuid(9); }, "Foreign transfer detail"},
        {"same branches", [](Json& d) { d["destination_branch_id"] = kSource; }, "Foreign transfer branch scope"},
        {"other branch", [](Json&) {}, "Foreign transfer branch scope", fixtureUuid(9)},
        {"allocations null", [](Json& d) { d["allocations"] = nullptr; }, "Direct transfer detail arrays required"},
        {"line of other transfer", [](Json& d) { d["lines"][0]["stock_transfer_id"] = fixtureUuid(9); },
         "Foreign or duplicate transfer line"},
        {"duplicate line", [](Json& d) { d["lines"].push_back(d["lines"][0]); }, "Foreign or duplicate transfer line"},
        {"line quantity", [](Json& d) { d["lines"][0]["approved_base_quantity"] = "-1"; },
         "Exact receipt quantity6 required"},
        {"allocation without line", [](Json& d) { d["allocations"][0].erase("transfer_line_id"); },
         "Foreign or duplicate transfer allocation"},
        {"duplicate allocation", [](Json& d) { d["allocations"].push_back(d["allocations"][0]); },
         "Foreign or duplicate transfer allocation"},
        {"zero base", [](Json& d) { d["allocations"][0]["base_unit_quantity"] = "0"; },
         "Positive receipt quantity required"},
        {"remainder", [](Json& d) { d["allocations"][0]["remaining_quantity"] = "4"; },
         "Transfer allocation remainder proof differs"},
        {"released missing", [](Json& d) { d["allocations"][0].erase("released_quantity"); },
         "Expected string released_quantity"},
        {"cost", [](Json& d) { d["allocations"][0]["unit_cost_snapshot"] = "1.00001"; },
         "Exact receipt money4 required"},
        {"instant", [](Json& d) { d["created_at"] = 5; }, "Expected string created_at"},
        {"null instant and empty lists",
         [](Json& d) {
             // Null is allowed for an instant, whereas the number in the row above is not. Both
             // lists are emptied together because an allocation has to name a transfer line.
             d["dispatched_at"] = nullptr;
             d["lines"] = Json::array();
             d["allocations"] = Json::array();
         },
         "accepted"},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so a change cannot leak into the next one.
        Json object = detail();
        c.mutate(object);
        // The constructor does all the checking, so building a temporary is enough. When nothing
        // is thrown, the helper yields "accepted", which lets good and bad cases share one table.
        EXPECT_EQ(formatRefusal([&] { StockTransferDetail(object, c.transfer, kPharmacy, c.branch); }), c.message)
            << c.name;
    }
    // An entry that is not an object raises TypeError here, not one of the worded refusals above,
    // so it is tested apart from the table.
    Json object = detail();
    object["lines"][0] = "line";
    EXPECT_THROW(StockTransferDetail(object, kTransfer, kPharmacy), TypeError);
}

// A request that is accepted unchanged. Its line names the product through product_ref alone;
// adding product_id beside it, or removing product_ref, breaks the rule of exactly one reference.
Json request() {
    return Json{{"pharmacy_id", kPharmacy},
                {"source_branch_id", kSource},
                {"destination_branch_id", kDestination},
                {"request_number", "REQ-1"},
                {"requested_by_user_id", fixtureUuid(5)},
                {"lines", Json::array({{{"product_ref", {{"kind", "CENTRAL"}, {"id", fixtureUuid(6)}}},
                                        {"packaging_unit_id", fixtureUuid(7)},
                                        {"requested_quantity", "1"},
                                        {"requested_base_quantity", "10"},
                                        {"requested_batch_id", fixtureUuid(8)}}})}};
}

// Unlike a detail, a request has a closed set of keys, both at the top and inside each line. The
// batch id may be absent but not null: the row that erases it is accepted, the row that sets null
// is refused as a missing string.
TEST(StockTransferRequest, RefusesEachFaultWithItsMessage) {
    const test::NamedMutation cases[] = {
        {"extra key", [](Json& r) { r["note"] = 1; }, "Receipt fields differ from endpoint schema"},
        {"user upper case", [](Json& r) { r["requested_by_user_id"] = upperUuid(fixtureUuid(5)); },
         "Receipt protocol requires lowercase UUID"},
        {"same branches", [](Json& r) { r["destination_branch_id"] = kSource; },
         "Distinct source/destination and request number required"},
        {"blank number", [](Json& r) { r["request_number"] = "   "; },
         "Distinct source/destination and request number required"},
        {"no lines", [](Json& r) { r["lines"] = Json::array(); }, "Transfer request lines required"},
        {"line text", [](Json& r) { r["lines"][0] = "x"; }, "Transfer request line object required"},
        {"line extra key", [](Json& r) { r["lines"][0]["note"] = 1; }, "Receipt fields differ from endpoint schema"},
        {"both product keys", [](Json& r) { r["lines"][0]["product_id"] = fixtureUuid(6); },
         "One exact product reference required"},
        {"no product", [](Json& r) { r["lines"][0].erase("product_ref"); }, "One exact product reference required"},
        {"product ref text", [](Json& r) { r["lines"][0]["product_ref"] = "x"; }, "Expected object product_ref"},
        {"unknown scope", [](Json& r) { r["lines"][0]["product_ref"]["kind"] = "LOCAL"; },
         "Supported transfer catalogue scope required"},
        {"batch null", [](Json& r) { r["lines"][0]["requested_batch_id"] = nullptr; },
         "Expected string requested_batch_id"},
        {"zero quantity", [](Json& r) { r["lines"][0]["requested_quantity"] = "0"; },
         "Positive receipt quantity required"},
        {"without batch", [](Json& r) { r["lines"][0].erase("requested_batch_id"); }, "accepted"},
    };
    for (const auto& c : cases) {
        Json object = request();
        c.mutate(object);
        EXPECT_EQ(formatRefusal([&] { StockTransferRequest::fromRaw(WireJson::javascript(object)); }), c.expected)
            << c.fault;
    }
}

TEST(CreatedStockTransfer, AgreesWithItsRequest) {
    const StockTransferRequest sent = StockTransferRequest::fromRaw(WireJson::javascript(request()));
    // The answer repeats the request's header fields, carries no lines, and adds the id and status
    // given to the new transfer.
    Json answer = request();
    answer.erase("lines");
    answer["id"] = fixtureUuid(30);
    answer["status"] = "DRAFT";
    const CreatedStockTransfer created(answer, sent);
    EXPECT_EQ(created.id(), fixtureUuid(30));
    EXPECT_EQ(created.status(), "DRAFT");
    // Surrounding spaces count as a difference, so the number is compared without trimming.
    answer["request_number"] = " REQ-1 ";
    EXPECT_EQ(formatRefusal([&] { CreatedStockTransfer(answer, sent); }),
              "Transfer creation differs at request_number");
    // The altered request number is still in place, so this answer has two faults. The message
    // names pharmacy_id, which shows that it is compared first and that an absent field counts as
    // a difference.
    answer.erase("pharmacy_id");
    EXPECT_EQ(formatRefusal([&] { CreatedStockTransfer(answer, sent); }), "Transfer creation differs at pharmacy_id");
}

}  // namespace
}  // namespace tovera
