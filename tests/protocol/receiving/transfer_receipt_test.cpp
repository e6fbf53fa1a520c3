/*
 * Checks how a transfer receipt payload is read under schema versions 2 and 3, and which
 * inconsistencies it refuses. The builders assemble a valid version 3 payload from two lines and a
 * manifest derived from the first, and the version 2 form is cut down from it. The refusal table
 * applies one mutation to a fresh payload per case, so a message can be traced to a single change.
 * A final test reads the expiry from a bare line without a payload around it.
 */
#include "protocol/receiving/transfer_receipt.h"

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

// Ids are spread by tens: line(1) uses 11 to 19 and line(2) uses 21 to 29. They therefore collide
// neither with each other nor with the 1, 2 and 3 used by the payload. A new id field needs a free
// number, or valid payloads would start failing the reuse check.
Json line(int n) {
    return Json{{"id", fixtureUuid(n * 10 + 1)},
                {"transfer_allocation_id", fixtureUuid(n * 10 + 2)},
                {"source_inventory_lot_id", fixtureUuid(n * 10 + 3)},
                {"manufacturing_batch_id", fixtureUuid(n * 10 + 4)},
                {"branch_batch_stock_id", fixtureUuid(n * 10 + 5)},
                {"inventory_lot_id", fixtureUuid(n * 10 + 6)},
                {"source_out_movement_id", fixtureUuid(n * 10 + 7)},
                {"destination_in_movement_id", fixtureUuid(n * 10 + 8)},
                {"movement_correlation_id", fixtureUuid(n * 10 + 9)},
                {"received_base_unit_quantity", "4"},
                {"unit_cost_snapshot", "1.5"},
                {"effective_expiry_date", "2031-05-10"},
                {"expiry_precision", "MONTH"},
                {"original_expiry_value", "May 2031"},
                {"lot_received_at", "2025-03-01T10:00:00Z"},
                {"movement_occurred_at", "2025-03-01T10:00:00Z"},
                {"box_selling_price", "9"}};
}

// Copies its ids from the line, with the line's destination inbound movement becoming the lot's
// stock movement. Quantity and cost are spelled "4.000000" and "1.5000" against "4" and "1.5" in
// the line, so acceptance of the payload shows they are matched by value. The box price is 3 here
// and 9 in the line, yet the payload is accepted, so those two may differ. The original expiry
// text must match exactly: "2031-05" is refused against "May 2031".
Json manifestFor(const Json& l) {
    Json lot{{"source_line_id", l["id"]},
             {"branch_batch_stock_id", l["branch_batch_stock_id"]},
             {"manufacturing_batch_id", l["manufacturing_batch_id"]},
             {"inventory_lot_id", l["inventory_lot_id"]},
             {"stock_movement_id", l["destination_in_movement_id"]},
             {"opening_quantity", "4.000000"},
             {"unit_acquisition_cost", "1.5000"},
             {"box_selling_price", "3"},
             {"effective_expiry_date", "2031-05-10"},
             {"expiry_precision", "MONTH"},
             {"original_expiry_value", "May 2031"}};
    // The total equals the opening quantity of the single lot, so a change to one of them needs
    // the same change to the other to keep the fixture consistent.
    return Json{{"items", Json::array({{{"pharmacy_product_id", fixtureUuid(77)},
                                         {"catalog_scope", "CENTRAL"},
                                         {"total_opening_quantity", "4"},
                                         {"lots", Json::array({lot})}}})}};
}

// Valid as version 3. The two receipt times are equal, which is the boundary the confirmation
// check still allows; one microsecond earlier is refused. The manifest describes line(1) only, so
// a line without a manifest lot is acceptable.
Json payload() {
    return Json{{"stock_transfer_id", fixtureUuid(1)},
                {"business_date", "2025-03-01"},
                {"business_day_opening_id", fixtureUuid(2)},
                {"receipt",
                 {{"id", fixtureUuid(3)},
                  {"receipt_number", "TR-1"},
                  {"received_at", "2025-03-01T10:00:00Z"},
                  {"confirmed_at", "2025-03-01T10:00:00Z"},
                  {"created_by_user_id", nullptr}}},
                {"lines", Json::array({line(1), line(2)})},
                {"initialization_manifest", manifestFor(line(1))}};
}

// The quantity equals the line's 4, and the ids from 501 up lie apart from those of the payload. A
// case can then break one property, such as reusing an id, without tripping another check.
Json companion() {
    return Json{{"recall_id", fixtureUuid(501)},   {"line_id", fixtureUuid(502)},
                {"movement_id", fixtureUuid(503)}, {"origin_recall_id", fixtureUuid(504)},
                {"quantity", "4"},                 {"occurred_at", "2025-03-01T10:00:00Z"}};
}

// Version 2 has neither the manifest nor the box price. Leaving either one in is refused as a
// field difference, so both have to be removed, the price from all lines.
Json version2() {
    Json p = payload();
    p.erase("initialization_manifest");
    for (Json& l : p["lines"]) {
        l.erase("box_selling_price");
    }
    return p;
}

// Returns a reference into the payload, so assignments through it change the object under test.
// The payload must still hold its lines when this is called.
Json& firstLine(Json& p) { return p["lines"][0]; }

TEST(TransferReceiptPayload, ReadsBothVersions) {
    const TransferReceiptPayload current(payload(), "3");
    // The payload gives back its input as written: the quantity stays "4" here although its
    // accessor below prints "4.000000".
    EXPECT_EQ(current.toJson().dump(), payload().dump());
    EXPECT_EQ(current.transferId(), fixtureUuid(1));
    EXPECT_EQ(current.businessDate(), "2025-03-01");
    EXPECT_EQ(current.openingId(), fixtureUuid(2));
    EXPECT_EQ(current.id(), fixtureUuid(3));
    EXPECT_EQ(current.number(), "TR-1");
    ASSERT_TRUE(current.initialization().has_value());
    const TransferReceiptLine& l = current.lines()[0];
    EXPECT_EQ(l.quantity().toWire(), "4.000000");
    EXPECT_EQ(l.cost().toWire(), "1.5000");
    EXPECT_EQ(l.boxPrice()->toWire(), "9.0000");
    EXPECT_EQ(l.expiry(), "2031-05-10");
    EXPECT_EQ(l.sourceOutId(), fixtureUuid(17));
    EXPECT_EQ(l.destinationInId(), fixtureUuid(18));

    const TransferReceiptPayload older(version2(), "2");
    // Fields that version 2 lacks read as empty optionals, not as a zero price or an empty
    // manifest.
    EXPECT_FALSE(older.initialization().has_value());
    EXPECT_FALSE(older.lines()[0].boxPrice().has_value());
}

// Besides refusals, the table holds payloads expected to pass, marked "accepted". They mark the
// limits of the checks: two lines may draw on the same source lot as long as their allocations
// differ, and a changed catalog scope in the manifest does not matter.
TEST(TransferReceiptPayload, RefusesEachFaultWithItsMessage) {
    const struct {
        const char* name;
        const char* version;
        std::function<void(Json&)> mutate;
        std::string message;
    } cases[] = {
        {"unknown version", "4", [](Json&) {}, "Unsupported TRANSFER_RECEIPT schema"},
        {"manifest in version 2", "2", [](Json& p) { p["initialization_manifest"] = manifestFor(line(1)); },
         "Receipt fields differ from endpoint schema"},
        {"box price in version 2", "2", [](Json& p) { firstLine(p)["box_selling_price"] = "1"; },
         "Receipt fields differ from endpoint schema"},
        {"transfer upper case", "3", [](Json& p) { p["stock_transfer_id"] = upperUuid(fixtureUuid(1)); },
         "Receipt protocol requires lowercase UUID"},
        {"receipt extra key", "3", [](Json& p) { p["receipt"]["supplier_id"] = fixtureUuid(9); },
         "Receipt fields differ from endpoint schema"},
        {"number of 101", "3", [](Json& p) { p["receipt"]["receipt_number"] = std::string(101, 'n'); },
         "Bounded transfer receipt number required"},
        {"user upper case", "3", [](Json& p) { p["receipt"]["created_by_user_id"] = upperUuid(fixtureUuid(9)); },
         "Receipt protocol requires lowercase UUID"},
        {"confirmed before received", "3",
         [](Json& p) { p["receipt"]["confirmed_at"] = "2025-03-01T09:59:59.999999Z"; },
         "Transfer confirmation precedes goods receipt"},
        {"no lines", "3", [](Json& p) { p["lines"] = Json::array(); }, "Bounded transfer receipt lines required"},
        {"line number", "3", [](Json& p) { p["lines"][1] = 5; }, "Transfer line object required"},
        {"same allocation", "3",
         [](Json& p) { p["lines"][1]["transfer_allocation_id"] = firstLine(p)["transfer_allocation_id"]; },
         "Duplicate transfer allocation selection"},
        {"in movement is other out movement", "3",
         [](Json& p) { p["lines"][1]["destination_in_movement_id"] = firstLine(p)["source_out_movement_id"]; },
         "Transfer entity UUID reused"},
        {"companion reuses receipt id", "3",
         [](Json& p) {
             Json c = companion();
             // Id 3 already belongs to the receipt itself, so this shows that the uniqueness check
             // spans the receipt header and the companions, not just the lines.
             c["line_id"] = fixtureUuid(3);
             firstLine(p)["recall_companion"] = c;
         },
         "Transfer entity UUID reused"},
        {"new lot is source lot", "3",
         [](Json& p) { firstLine(p)["inventory_lot_id"] = firstLine(p)["source_inventory_lot_id"]; },
         "Transfer requires a distinct new destination lot"},
        {"box price null", "3", [](Json& p) { firstLine(p)["box_selling_price"] = nullptr; },
         "Expected string box_selling_price"},
        {"unknown precision", "3", [](Json& p) { firstLine(p)["expiry_precision"] = "WEEK"; },
         "Original transfer expiry differs"},
        {"none with date", "3", [](Json& p) { firstLine(p)["expiry_precision"] = "NONE"; },
         "Original transfer expiry differs"},
        {"bad calendar date", "3", [](Json& p) { firstLine(p)["effective_expiry_date"] = "2031-02-30"; },
         "Original transfer expiry differs"},
        {"companion quantity", "3",
         [](Json& p) {
             Json c = companion();
             // One millionth above the line's 4, the smallest difference six decimals can express,
             // is enough to be refused.
             c["quantity"] = "4.000001";
             firstLine(p)["recall_companion"] = c;
         },
         "Transfer Recall companion quantity differs"},
        {"companion null", "3", [](Json& p) { firstLine(p)["recall_companion"] = nullptr; },
         "Expected object recall_companion"},
        {"manifest source line missing", "3",
         [](Json& p) { p["initialization_manifest"]["items"][0]["lots"][0]["source_line_id"] = fixtureUuid(99); },
         "Transfer initialization source line missing"},
        {"manifest movement is source out", "3",
         [](Json& p) {
             // The outbound movement 17 is a real id of the same line, but the lot has to name the
             // inbound one, 18.
             p["initialization_manifest"]["items"][0]["lots"][0]["stock_movement_id"] =
                 firstLine(p)["source_out_movement_id"];
         },
         "Transfer initialization differs from original destination inbound"},
        {"manifest original differs", "3",
         [](Json& p) { p["initialization_manifest"]["items"][0]["lots"][0]["original_expiry_value"] = "2031-05"; },
         "Transfer initialization differs from original destination inbound"},
        {"same source lot other allocations", "3",
         [](Json& p) { p["lines"][1]["source_inventory_lot_id"] = firstLine(p)["source_inventory_lot_id"]; },
         "accepted"},
        {"user null in version 2", "2", [](Json&) {}, "accepted"},
        {"scope and product not compared", "3",
         [](Json& p) { p["initialization_manifest"]["items"][0]["catalog_scope"] = "PHARMACY"; }, "accepted"},
    };
    for (const auto& c : cases) {
        // The version is a C string, so it is converted first; comparing the pointers would
        // compare addresses instead of text. Version "4" receives the version 3 payload, which
        // leaves the version as its only fault.
        Json object = std::string(c.version) == "2" ? version2() : payload();
        c.mutate(object);
        // The constructor does the checking, so the object is built and dropped at once. The case
        // name is printed on failure because several cases share a message.
        EXPECT_EQ(formatRefusal([&] { TransferReceiptPayload(object, c.version); }), c.message) << c.name;
    }
}

// An absent field gives the same general message as a wrong precision or an impossible date, and
// does not name the field.
TEST(TransferLotExpiry, ReadsLenientlyAndHidesTheReason) {
    const LotExpiry expiry = transferLotExpiry(line(1));
    EXPECT_EQ(expiry.effectiveDate(), "2031-05-10");
    EXPECT_EQ(expiry.originalValue(), "May 2031");
    Json missing = line(1);
    missing.erase("original_expiry_value");
    EXPECT_EQ(formatRefusal([&] { transferLotExpiry(missing); }), "Original transfer expiry differs");
}

}  // namespace
}  // namespace tovera
