/*
 * Checks how a purchase receipt is read in its schema versions 2 to 6: a header, its lines and an
 * optional initialization manifest. payload() builds a version 6 receipt, asVersion() strips it
 * down to what an older version has, and each case then changes one copy. PurchaseReceiptPayload
 * is tested for rules that span the receipt, such as order links, reused identifiers and agreement
 * between manifest and line. PurchaseReceiptLine is tested alone for the arithmetic of quantity,
 * conversion and cost. The expected messages fix which rule answers, so changing the order of
 * checks can break cases.
 */
#include "protocol/receiving/purchase_receipt.h"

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

// The worked example: paid 10 boxes at 50, bonus 2, 20 tablets a box.
Json line(int n) {
    return Json{{"id", fixtureUuid(n * 10 + 1)},
                {"purchase_order_line_id", nullptr},
                {"product_ref", {{"kind", "PHARMACY"}, {"id", fixtureUuid(n * 10 + 2)}}},
                {"manufacturing_batch_id", fixtureUuid(n * 10 + 3)},
                {"batch_number", "B-1"},
                {"branch_batch_stock_id", fixtureUuid(n * 10 + 4)},
                {"packaging_unit_id", fixtureUuid(n * 10 + 5)},
                {"received_quantity", "12"},
                {"received_base_quantity", "240"},
                {"conversion_factor_snapshot", "20"},
                {"unit_cost", "2.0833"},
                {"effective_expiry_date", "2030-11-30"},
                {"expiry_precision", "MONTH"},
                {"original_expiry_value", "2030-11"},
                {"inventory_lot_id", fixtureUuid(n * 10 + 6)},
                {"receipt_in_movement_id", fixtureUuid(n * 10 + 7)},
                {"movement_correlation_id", fixtureUuid(n * 10 + 8)},
                {"lot_received_at", "2025-03-01T10:00:00Z"},
                {"movement_occurred_at", "2025-03-01T10:00:00Z"},
                {"box_selling_price", "60.0000"},
                {"paid_quantity", "10"},
                {"bonus_quantity", "2"},
                {"paid_unit_cost", "50.0000"}};
}

Json companion() {
    // The quantity is in base units and must equal the line's 240, not its 12 received boxes. The
    // numbers from 501 keep these identifiers apart from those of header and lines.
    return Json{{"recall_id", fixtureUuid(501)},   {"line_id", fixtureUuid(502)},
                {"movement_id", fixtureUuid(503)}, {"origin_recall_id", fixtureUuid(504)},
                {"quantity", "240.000000"},        {"occurred_at", "2025-03-01T10:00:00Z"}};
}

Json manifestFor(const Json& l) {
    // Copies its identifiers from the line, since source line, movement and pharmacy product must
    // match it. The selling price of "1" differs from the line's 60.0000 and the payload is still
    // accepted, so that field is not part of the comparison.
    return Json{{"items",
                 Json::array({{{"pharmacy_product_id", l["product_ref"]["id"]},
                               {"catalog_scope", "PHARMACY"},
                               {"total_opening_quantity", "240"},
                               {"lots", Json::array({{{"source_line_id", l["id"]},
                                                      {"branch_batch_stock_id", l["branch_batch_stock_id"]},
                                                      {"manufacturing_batch_id", l["manufacturing_batch_id"]},
                                                      {"inventory_lot_id", l["inventory_lot_id"]},
                                                      {"stock_movement_id", l["receipt_in_movement_id"]},
                                                      {"opening_quantity", "240"},
                                                      {"unit_acquisition_cost", "2.0833"},
                                                      {"box_selling_price", "1"},
                                                      {"effective_expiry_date", "2030-11-30"},
                                                      {"expiry_precision", "MONTH"},
                                                      {"original_expiry_value", "2030-11"}}})}}})}};
}

// A version "6" payload of two lines, the first with an opening manifest.
Json payload() {
    // Several values sit right on a limit: cash paid equals the invoice total, and 12:00 at +02:00
    // is the same instant as 10:00Z, so confirmation does not precede receipt. The two lines cost
    // 500 each against an invoice total of 500; the total is not compared with the sum of the
    // lines.
    return Json{{"business_date", "2025-03-01"},
                {"business_day_opening_id", fixtureUuid(1)},
                {"receipt",
                 {{"id", fixtureUuid(2)},
                  {"receipt_number", "INV-77"},
                  {"supplier_id", fixtureUuid(3)},
                  {"purchase_order_id", nullptr},
                  {"received_at", "2025-03-01T10:00:00Z"},
                  {"confirmed_at", "2025-03-01T12:00:00+02:00"},
                  {"invoice_total", "500.0000"},
                  {"cash_paid", "500.0000"}}},
                {"lines", Json::array({line(1), line(2)})},
                {"initialization_manifest", manifestFor(line(1))}};
}

// The same payload as an older schema version writes it.
Json asVersion(Json p, int version) {
    // The steps add up, each removing what a later version brought in: version 3 loses cash,
    // invoice total, manifest, paid fields and box price. The payload is taken by value, so the
    // caller's object stays whole.
    if (version < 6) {
        p["receipt"].erase("cash_paid");
    }
    if (version < 5) {
        p["receipt"].erase("invoice_total");
    }
    if (version < 4) {
        p.erase("initialization_manifest");
    }
    for (Json& l : p["lines"]) {
        if (version < 5) {
            // These three fields came in together with version 5, and a version 5 line that lacks
            // one of them is refused.
            for (const char* key : {"paid_quantity", "bonus_quantity", "paid_unit_cost"}) {
                l.erase(key);
            }
        }
        if (version < 4) {
            l.erase("box_selling_price");
        }
        if (version < 3) {
            // The identifier has to be copied out before product_ref is erased. The product kind
            // is lost in this step, as version 2 has no field for it.
            l["product_id"] = l["product_ref"]["id"];
            l.erase("product_ref");
        }
    }
    return p;
}

// A reference into the payload, so that mutations can write through it.
Json& firstLine(Json& p) { return p["lines"][0]; }

TEST(PurchaseReceiptPayload, ReadsEveryVersion) {
    for (int version = 2; version <= 6; ++version) {
        const Json object = asVersion(payload(), version);
        const PurchaseReceiptPayload receipt(object, std::to_string(version));
        // Writing gives back the fields of the version that was read; an older receipt does not
        // gain keys of a newer one.
        EXPECT_EQ(receipt.toJson().dump(), object.dump()) << version;
        EXPECT_EQ(receipt.lines().size(), 2u);
        // A version 2 line names no kind and is read as CENTRAL, even though the fixture it was
        // derived from said PHARMACY.
        EXPECT_EQ(receipt.lines()[0].kind(), version == 2 ? "CENTRAL" : "PHARMACY") << version;
        EXPECT_EQ(receipt.initialization().has_value(), version >= 4) << version;
        EXPECT_EQ(receipt.invoiceTotal().has_value(), version >= 5) << version;
        EXPECT_EQ(receipt.cashPaid().has_value(), version == 6) << version;
        EXPECT_EQ(receipt.lines()[0].paidQuantity().has_value(), version >= 5) << version;
        EXPECT_EQ(receipt.lines()[0].boxPrice().has_value(), version >= 4) << version;
    }
}

TEST(PurchaseReceiptPayload, KeepsTheFieldsOfHeaderAndLine) {
    Json object = payload();
    // line() leaves this optional key out, so it is added here to test its getters.
    firstLine(object)["recall_companion"] = companion();
    const PurchaseReceiptPayload receipt(object, "6");
    EXPECT_EQ(receipt.schemaVersion(), "6");
    EXPECT_EQ(receipt.id(), fixtureUuid(2));
    EXPECT_EQ(receipt.number(), "INV-77");
    EXPECT_EQ(receipt.supplierId(), fixtureUuid(3));
    EXPECT_EQ(receipt.businessDate(), "2025-03-01");
    EXPECT_EQ(receipt.openingId(), fixtureUuid(1));
    EXPECT_FALSE(receipt.poId().has_value());
    EXPECT_EQ(receipt.cashPaid()->toWire(), "500.0000");
    const PurchaseReceiptLine& l = receipt.lines()[0];
    EXPECT_EQ(l.productId(), fixtureUuid(12));
    EXPECT_EQ(l.baseQuantity().toWire(), "240.000000");
    EXPECT_EQ(l.cost().toWire(), "2.0833");
    EXPECT_EQ(l.bonusQuantity()->toWire(), "2.000000");
    EXPECT_EQ(l.expiry(), "2030-11-30");
    EXPECT_EQ(l.originalExpiry(), "2030-11");
    EXPECT_EQ(l.batchNumber(), "B-1");
    // Three of the four identifiers are returned: origin_recall_id, number 504, is left out.
    EXPECT_EQ(l.companionIds(), (std::vector<std::string>{fixtureUuid(501), fixtureUuid(502), fixtureUuid(503)}));
    EXPECT_EQ(l.toJson()["recall_companion"].dump(), companion().dump());
}

void expectRefusals(const std::vector<test::NamedMutation>& cases, int version) {
    for (const test::NamedMutation& c : cases) {
        // The payload is stripped before it is mutated. In the other order asVersion() would
        // remove the very field that a case adds to an old version.
        Json object = asVersion(payload(), version);
        c.mutate(object);
        EXPECT_EQ(formatRefusal([&] { PurchaseReceiptPayload(object, std::to_string(version)); }), c.expected)
            << c.fault << " (version " << version << ")";
    }
}

TEST(PurchaseReceiptPayload, RefusesHeaderFaults) {
    // Fields that a version does not know are refused for being present, whatever they hold: a
    // null manifest is enough in version 2.
    expectRefusals(
        {
            {"manifest key with null", [](Json& p) { p["initialization_manifest"] = nullptr; },
             "Receipt fields differ from endpoint schema"},
            {"invoice total", [](Json& p) { p["receipt"]["invoice_total"] = "1"; },
             "Receipt fields differ from endpoint schema"},
            {"line carries product_ref", [](Json& p) { firstLine(p)["product_ref"] = 1; },
             "Receipt fields differ from endpoint schema"},
        },
        2);
    // Version 3 has moved to product_ref, so the old product_id is now the extra key; the box
    // price is still one version away.
    expectRefusals({{"product_id in version 3", [](Json& p) { firstLine(p)["product_id"] = fixtureUuid(9); },
                     "Receipt fields differ from endpoint schema"},
                    {"box price in version 3", [](Json& p) { firstLine(p)["box_selling_price"] = "1"; },
                     "Receipt fields differ from endpoint schema"}},
                   3);
    expectRefusals({{"invoice total in version 4", [](Json& p) { p["receipt"]["invoice_total"] = "1"; },
                     "Receipt fields differ from endpoint schema"}},
                   4);
    // A null invoice total is refused for its type and not as a wrong set of fields, because
    // version 5 does know the key.
    expectRefusals({{"cash paid in version 5", [](Json& p) { p["receipt"]["cash_paid"] = "1"; },
                     "Receipt fields differ from endpoint schema"},
                    {"invoice total null", [](Json& p) { p["receipt"]["invoice_total"] = nullptr; },
                     "Expected string invoice_total"},
                    {"no bonus in line 5", [](Json& p) { firstLine(p).erase("bonus_quantity"); },
                     "Receipt fields differ from endpoint schema"}},
                   5);
    // Some cases break more than one rule and show which comes first. The note of 1.5 is also an
    // unknown key, yet the number is reported, so the scan for unsafe values runs before the
    // fields are compared. The 1001 lines are copies of one line, yet the bound is reported and
    // not the reused identifiers. 11:59:59 at +02:00 is 09:59:59Z, one second before receipt.
    // Upper-case UUIDs, which the manifest test accepts, are refused in a receipt.
    expectRefusals(
        {
            {"float anywhere", [](Json& p) { p["receipt"]["note"] = 1.5; },
             "Unsafe JSON value; protocol decimals and int64 must be strings"},
            {"order id missing", [](Json& p) { p["receipt"].erase("purchase_order_id"); },
             "Receipt fields differ from endpoint schema"},
            {"business date", [](Json& p) { p["business_date"] = "2025-3-1"; }, "Expected calendar date"},
            {"opening upper case", [](Json& p) { p["business_day_opening_id"] = upperUuid(fixtureUuid(1)); },
             "Receipt protocol requires lowercase UUID"},
            {"receipt not object", [](Json& p) { p["receipt"] = Json::array(); }, "Expected object receipt"},
            {"cash above invoice", [](Json& p) { p["receipt"]["cash_paid"] = "500.0001"; },
             "Cash paid must be above 0 and at most the invoice total"},
            {"cash zero", [](Json& p) { p["receipt"]["cash_paid"] = "0.0000"; },
             "Cash paid must be above 0 and at most the invoice total"},
            {"money form", [](Json& p) { p["receipt"]["invoice_total"] = "-1"; }, "Exact receipt money4 required"},
            {"supplier", [](Json& p) { p["receipt"]["supplier_id"] = "x"; }, "Expected UUID supplier_id"},
            {"empty number", [](Json& p) { p["receipt"]["receipt_number"] = ""; }, "Receipt number required"},
            {"number of 101", [](Json& p) { p["receipt"]["receipt_number"] = std::string(101, 'n'); },
             "Receipt number required"},
            {"confirmed before received", [](Json& p) { p["receipt"]["confirmed_at"] = "2025-03-01T11:59:59+02:00"; },
             "Receipt confirmation precedes goods receipt"},
            {"no lines", [](Json& p) { p["lines"] = Json::array(); }, "Bounded receipt lines required"},
            {"lines object", [](Json& p) { p["lines"] = Json::object(); }, "Bounded receipt lines required"},
            {"lines null", [](Json& p) { p["lines"] = nullptr; }, "Bounded receipt lines required"},
            {"1001 lines", [](Json& p) { p["lines"] = Json(std::vector<Json>(1001, line(1))); },
             "Bounded receipt lines required"},
            {"line text", [](Json& p) { p["lines"][1] = "line"; }, "Receipt line object required"},
            {"order line without order", [](Json& p) { firstLine(p)["purchase_order_line_id"] = fixtureUuid(8); },
             "Explicit receipt PO line linkage required"},
            {"order without order line", [](Json& p) { p["receipt"]["purchase_order_id"] = fixtureUuid(8); },
             "Explicit receipt PO line linkage required"},
            {"line id is receipt id", [](Json& p) { p["lines"][1]["id"] = fixtureUuid(2); },
             "Receipt identities reused within payload"},
            {"correlation is other movement",
             [](Json& p) { p["lines"][1]["movement_correlation_id"] = firstLine(p)["receipt_in_movement_id"]; },
             "Receipt identities reused within payload"},
            {"companion reuses a line id",
             [](Json& p) {
                 // Identifiers must be unique across the whole payload, so a companion in the
                 // first line may not use the id of the second.
                 Json c = companion();
                 c["movement_id"] = p["lines"][1]["id"];
                 firstLine(p)["recall_companion"] = c;
             },
             "Receipt identities reused within payload"},
            {"manifest source line missing",
             [](Json& p) { p["initialization_manifest"]["items"][0]["lots"][0]["source_line_id"] = fixtureUuid(9); },
             "Receipt initialization source line missing"},
            {"manifest precision differs",
             [](Json& p) {
                 // DAY with the original 2030-11-30 is a valid expiry in itself, and the date
                 // stays the same. It is refused only because the line says MONTH.
                 Json& lot = p["initialization_manifest"]["items"][0]["lots"][0];
                 lot["expiry_precision"] = "DAY";
                 lot["original_expiry_value"] = "2030-11-30";
             },
             "Receipt initialization differs from original inbound"},
            {"manifest scope differs",
             [](Json& p) { p["initialization_manifest"]["items"][0]["catalog_scope"] = "CENTRAL"; },
             "Receipt initialization differs from original inbound"},
            {"manifest pharmacy product differs",
             [](Json& p) { p["initialization_manifest"]["items"][0]["pharmacy_product_id"] = fixtureUuid(9); },
             "Receipt initialization differs from original inbound"},
            {"manifest movement differs",
             [](Json& p) {
                 // A well-formed identifier from the same line, but the manifest has to name the
                 // line's receipt_in_movement_id.
                 p["initialization_manifest"]["items"][0]["lots"][0]["stock_movement_id"] =
                     firstLine(p)["movement_correlation_id"];
             },
             "Receipt initialization differs from original inbound"},
            {"manifest cost differs",
             [](Json& p) { p["initialization_manifest"]["items"][0]["lots"][0]["unit_acquisition_cost"] = "2.0834"; },
             "Receipt initialization differs from original inbound"},
            {"manifest malformed", [](Json& p) { p["initialization_manifest"]["items"] = Json::array(); },
             "Invalid initialization item array"},
        },
        6);
}

TEST(PurchaseReceiptPayload, AcceptsEdgeValues) {
    // In version 6 the invoice total may be missing, and cash paid then has no upper limit to be
    // compared with. A number made of spaces passes, since only an empty one counts as missing.
    const std::vector<std::pair<const char*, std::function<void(Json&)>>> cases{
        {"cash without invoice", [](Json& p) { p["receipt"].erase("invoice_total"); }},
        {"number of 100", [](Json& p) { p["receipt"]["receipt_number"] = std::string(100, 'n'); }},
        {"number of spaces", [](Json& p) { p["receipt"]["receipt_number"] = "   "; }},
        {"number of 100 two-byte letters",
         [](Json& p) {
             std::string number;
             // One hundred letters of two bytes each: 200 bytes, yet accepted, so the limit of 100
             // does not count bytes.
             for (int n = 0; n < 100; ++n) {
                 number += "\u0641";
             }
             p["receipt"]["receipt_number"] = number;
         }},
        {"same instant other offset", [](Json& p) { p["receipt"]["confirmed_at"] = "2025-03-01T12:00:00+02:00"; }},
        {"manifest quantity by value",
         [](Json& p) { p["initialization_manifest"]["items"][0]["lots"][0]["opening_quantity"] = "240.000000"; }},
        {"central product not compared",
         [](Json& p) {
             // With CENTRAL on both sides the manifest may name another product than the line. The
             // same difference is refused above for PHARMACY. Kind and scope have to change
             // together, because they must agree.
             firstLine(p)["product_ref"]["kind"] = "CENTRAL";
             p["initialization_manifest"]["items"][0]["catalog_scope"] = "CENTRAL";
             p["initialization_manifest"]["items"][0]["pharmacy_product_id"] = fixtureUuid(9);
         }},
        {"order with order lines",
         [](Json& p) {
             // Once the receipt names an order, each line needs an order line. Both lines may name
             // the same one, so this identifier is not held to the rule against reuse.
             p["receipt"]["purchase_order_id"] = fixtureUuid(8);
             firstLine(p)["purchase_order_line_id"] = fixtureUuid(7);
             p["lines"][1]["purchase_order_line_id"] = fixtureUuid(7);
         }},
    };
    for (const auto& [name, mutate] : cases) {
        // Each case gets a new payload, as the mutation works in place.
        Json object = payload();
        mutate(object);
        EXPECT_EQ(formatRefusal([&] { PurchaseReceiptPayload(object, "6"); }), "accepted") << name;
    }
}

TEST(PurchaseReceiptPayload, RefusesUnknownVersions) {
    // The version is matched as text, so "06" is not taken for "6".
    for (const char* version : {"1", "7", "", "06"}) {
        EXPECT_EQ(formatRefusal([&] { PurchaseReceiptPayload(payload(), version); }),
                  "Unsupported PURCHASE_RECEIPT schema")
            << version;
    }
}

TEST(PurchaseReceiptLine, RefusesEachFaultWithItsMessage) {
    // These run on a line alone in version 5 form. A bonus of 3 makes 10 + 3 = 13 against 12
    // received, and 241 base units differ from 12 x 20 = 240. A unit cost of "2.08330" equals the
    // right value but is refused for its fifth decimal. The first of the month, which a manifest
    // accepts for MONTH, is refused here because lines read their expiry strictly. A null batch
    // number is accepted while an empty one is not.
    const std::vector<test::NamedMutation> cases{
        {"product kind", [](Json& l) { l["product_ref"]["kind"] = "central"; },
         "Known receipt product authority required"},
        {"product ref third key", [](Json& l) { l["product_ref"]["name"] = "x"; },
         "Receipt fields differ from endpoint schema"},
        {"product ref not object", [](Json& l) { l["product_ref"] = "x"; }, "Expected object product_ref"},
        {"unit upper case", [](Json& l) { l["packaging_unit_id"] = upperUuid(l["packaging_unit_id"]); },
         "Receipt protocol requires lowercase UUID"},
        {"batch number not text", [](Json& l) { l["batch_number"] = 5; }, "Expected nullable string batch_number"},
        {"empty batch number", [](Json& l) { l["batch_number"] = ""; }, "Receipt batch number required"},
        {"batch number of 101", [](Json& l) { l["batch_number"] = std::string(101, 'b'); },
         "Receipt batch number required"},
        {"zero quantity", [](Json& l) { l["received_quantity"] = "0"; }, "Positive receipt quantity required"},
        {"box price null", [](Json& l) { l["box_selling_price"] = nullptr; }, "Expected string box_selling_price"},
        {"paid plus bonus", [](Json& l) { l["bonus_quantity"] = "3"; },
         "Receipt paid and bonus quantities differ from the received quantity"},
        {"unit cost above", [](Json& l) { l["unit_cost"] = "2.0834"; },
         "Receipt unit cost differs from the paid amount over paid and bonus units"},
        {"unit cost five decimals", [](Json& l) { l["unit_cost"] = "2.08330"; }, "Exact receipt money4 required"},
        {"spread unit cost beyond the money range",
         [](Json& l) {
             // Quantities agree here: 2 + 0 = 2 received and 2 x 0.5 = 1 base unit. Spreading the
             // cost of two boxes over that single unit gives twice the largest amount used,
             // 1999999999999999.9998, which unit_cost cannot match. The line must then be refused
             // with the usual cost message.
             l["received_quantity"] = "2";
             l["conversion_factor_snapshot"] = "0.5";
             l["received_base_quantity"] = "1";
             l["paid_quantity"] = "2";
             l["bonus_quantity"] = "0";
             l["paid_unit_cost"] = "999999999999999.9999";
             l["unit_cost"] = "999999999999999.9999";
         },
         "Receipt unit cost differs from the paid amount over paid and bonus units"},
        {"conversion differs", [](Json& l) { l["received_base_quantity"] = "241"; },
         "Receipt conversion snapshot differs or loses precision"},
        {"strict expiry", [](Json& l) { l["effective_expiry_date"] = "2030-11-01"; }, "Lot expiry/source differs"},
        {"instant", [](Json& l) { l["movement_occurred_at"] = "yesterday"; }, "Expected zoned protocol instant"},
        {"companion null", [](Json& l) { l["recall_companion"] = nullptr; }, "Expected object recall_companion"},
        {"null batch number", [](Json& l) { l["batch_number"] = nullptr; }, "accepted"},
        {"companion extra key",
         [](Json& l) {
             // A complete companion is accepted, so the added key is what gets refused: its set of
             // fields is exact.
             l["recall_companion"] = companion();
             l["recall_companion"]["note"] = "x";
         },
         "Receipt fields differ from endpoint schema"},
        {"companion upper case origin",
         [](Json& l) {
             l["recall_companion"] = companion();
             // The lower-case rule also covers the origin, although companionIds() does not return
             // it.
             l["recall_companion"]["origin_recall_id"] = upperUuid(fixtureUuid(504));
         },
         "Receipt protocol requires lowercase UUID"},
        {"companion in packaging units",
         [](Json& l) {
             l["recall_companion"] = companion();
             // 12 is the received quantity in boxes; the companion has to give the 240 base units.
             l["recall_companion"]["quantity"] = "12";
         },
         "Receipt Recall companion quantity differs"},
    };
    for (const test::NamedMutation& c : cases) {
        Json object = line(1);
        c.mutate(object);
        // The line takes its version as an int, while the payload takes it as text.
        EXPECT_EQ(formatRefusal([&] { PurchaseReceiptLine(object, 5); }), c.expected) << c.fault;
    }
}

TEST(PurchaseReceiptLine, ConversionMustBeExact) {
    Json object = line(1);
    // Version 4 lines do not have these fields. Without them there is no paid amount to derive a
    // cost from, so the untouched unit_cost of 2.0833 does not get in the way of the quantities
    // below.
    for (const char* key : {"paid_quantity", "bonus_quantity", "paid_unit_cost"}) {
        object.erase(key);
    }
    // 1.5 x 20 = 30, and "30.000000" matches because the comparison is by value.
    object["received_quantity"] = "1.5";
    object["received_base_quantity"] = "30.000000";
    EXPECT_EQ(formatRefusal([&] { PurchaseReceiptLine(object, 4); }), "accepted");
    // 0.000001 x 0.5 = 0.0000005 needs a seventh decimal, which a quantity does not have. The base
    // quantity below is that product rounded up, and it is refused: a conversion must come out
    // exactly and is not rounded.
    object["received_quantity"] = "0.000001";
    object["conversion_factor_snapshot"] = "0.5";
    object["received_base_quantity"] = "0.000001";
    EXPECT_EQ(formatRefusal([&] { PurchaseReceiptLine(object, 4); }),
              "Receipt conversion snapshot differs or loses precision");
}

TEST(PurchaseReceiptLine, UnitCostRoundsHalfUp) {
    // Three boxes paid at 1.0000 make 3, spread over 3 x 6 = 18 base units: 0.16666..., which
    // rounds to 0.1667. The cut-off value 0.1666 is refused, so the cost has to be rounded and not
    // truncated.
    Json object = line(1);
    object["received_quantity"] = "3";
    object["paid_quantity"] = "3";
    object["bonus_quantity"] = "0";
    object["paid_unit_cost"] = "1.0000";
    object["conversion_factor_snapshot"] = "6";
    object["received_base_quantity"] = "18";
    object["unit_cost"] = "0.1667";
    EXPECT_EQ(formatRefusal([&] { PurchaseReceiptLine(object, 5); }), "accepted");
    object["unit_cost"] = "0.1666";
    EXPECT_EQ(formatRefusal([&] { PurchaseReceiptLine(object, 5); }),
              "Receipt unit cost differs from the paid amount over paid and bonus units");
}

}  // namespace
}  // namespace tovera
