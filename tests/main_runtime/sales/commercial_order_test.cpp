/*
 * Checks the validation of a complete commercial order, from its set of keys down to the sums that
 * tie lines and header together. quotedOrder obtains a valid order from the real quote builder,
 * and the main test changes a fresh copy per case and compares the first refusal. Lines come in
 * two forms: quoted ones with a full tax snapshot, and the simpler ones of legacyLine, whose tax
 * entries hold just an amount. The last tests cover the limit on lines and the rule that explains
 * an insurance price.
 */
#include "main_runtime/sales/commercial_order.h"

#include <gtest/gtest.h>

#include <functional>

#include "main_runtime/sales/quote_builder.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using namespace test;
using test::formatRefusal;

// Shared by the quoted order and the header built by hand, and reused in upper case to show that a
// line may not carry the id of its order.
const std::string kOrderId = countedId(0x7, 1);

// A valid order of two quoted lines: 3 tablets with a discount of 1.0000 and 2 strips.
Json quotedOrder() {
    SaleCatalogueRecords records;
    // A box price of 200 makes a tablet 200 / 20 = 10.0000 and a strip 200 × 10 / 20 = 100.0000,
    // so the lines start from 3 × 10 and 2 × 100 before discount and tax.
    records.record("inventory.branch_batch_stocks", kCentralStock)["box_selling_price"] = "200.0000";
    const auto catalogue = records.snapshot();
    const MainQuoteBuilder builder(catalogue, ProtocolInstant::parse("2024-05-01T09:30:00Z"));
    const std::vector<QuotedSaleLine> lines{
        builder.line({.id = countedId(0x9, 1), .discount = "1.0000", .saleQuantity = "3", .stockId = kCentralStock,
                      .packagingUnitId = kTablet}),
        builder.line({.id = countedId(0x9, 2), .discount = "0", .saleQuantity = "2", .stockId = kCentralStock,
                      .packagingUnitId = kStrip})};
    return builder
        .order({.businessDate = "2024-05-01", .customerId = kCustomer, .orderId = kOrderId, .orderType = "PICK_UP"}, lines)
        .toJson();
}

Json legacyLine() {
    // The figures add up after rounding: 1.5 × 3.3333 = 4.99995 becomes 5.0000, the two taxes make
    // 0.7001, and with no discount the total is 5.7001. The base quantity is 1.5 × 1. Changing one
    // of these figures means changing those that follow from it.
    return {{"id", countedId(0x9, 3)},
            {"branch_batch_stock_id", kCentralStock},
            {"packaging_unit_id", kTablet},
            {"sale_unit_code_snapshot", ""},
            {"conversion_factor_snapshot", "1"},
            {"sale_quantity", "1.5"},
            {"base_unit_quantity", "1.5"},
            {"unit_price_snapshot", "3.3333"},
            {"discount_snapshot", {{"amount", "0"}}},
            {"tax_snapshot", Json::array({{{"amount", "0.7"}}, {{"amount", "0.0001"}}})},
            {"line_total", "5.7001"}};
}

// Raises the money figure under the key by the amount.
void addTo(Json& header, const char* key, const char* amount) {
    // The sum is made on whole units of 0.0001, so it stays exact: "0.0001" adds 1 and "5" adds
    // 50000.
    header[key] = moneyText(Money(header[key].get<std::string>()).units() + Money(amount).units());
}

TEST(CommercialOrder, RefusesOrdersThatDoNotAddUp) {
    // Both helpers return references into the order being changed, so an assignment through them
    // alters that copy itself.
    auto header = [](Json& o) -> Json& { return o["order"]; };
    auto line = [](Json& o) -> Json& { return o["lines"][0]; };
    // A case that is to reach a late check has to satisfy the earlier ones. The counted delivery
    // fee therefore sets the order type and raises grand_total by 5 as well, while the same fee
    // without a type is refused. The inexact conversion is 0.333333 × 0.5 = 0.1666665, one decimal
    // more than the six allowed. A discount amount of 1.0000 is refused because the snapshot
    // records the discount net of the tax contained in the price.
    const std::vector<test::NamedMutation> cases{
        {"the quoted order", [](Json&) {}, "accepted"},
        {"a third top-level key", [](Json& o) { o["note"] = "x"; }, "Unsupported commercial snapshot fields"},
        {"order not an object", [](Json& o) { o["order"] = "x"; }, "Expected object order"},
        {"an unknown order key", [&](Json& o) { header(o)["channel"] = "web"; }, "Unsupported commercial snapshot fields"},
        {"no customer", [&](Json& o) { header(o).erase("customer_id"); }, "Unsupported commercial snapshot fields"},
        {"an order id not a UUID", [&](Json& o) { header(o)["id"] = "order"; }, "Expected UUID id"},
        {"a numeric customer", [&](Json& o) { header(o)["customer_id"] = 1; }, "Expected string customer_id"},
        {"a day that does not exist", [&](Json& o) { header(o)["business_date"] = "2023-02-29"; }, "Invalid calendar date"},
        {"a numeric order number", [&](Json& o) { header(o)["order_number"] = 7; }, "Expected string order_number"},
        {"an online order", [&](Json& o) { header(o)["order_type"] = "ONLINE"; }, "Order type must be Pick-up or Delivery"},
        {"a fee of null", [&](Json& o) { header(o)["delivery_fee"] = nullptr; }, "accepted"},
        {"a malformed fee", [&](Json& o) { header(o)["delivery_fee"] = "5"; }, "Delivery fee expected"},
        {"a fee on a pick-up", [&](Json& o) { header(o)["delivery_fee"] = {{"id", nullptr}, {"name", "Near"}, {"price", "5"}}; },
         "Only a Delivery order carries a fee"},
        {"a fee without an order type", [&](Json& o) { header(o).erase("order_type"); header(o)["delivery_fee"] = {{"id", nullptr}, {"name", "Near"}, {"price", "5"}}; },
         "Only a Delivery order carries a fee"},
        {"a delivery fee counted", [&](Json& o) { header(o)["order_type"] = "DELIVERY"; header(o)["delivery_fee"] = {{"id", nullptr}, {"name", "Near"}, {"price", "5"}}; addTo(header(o), "grand_total", "5"); },
         "accepted"},
        {"lines not a list", [](Json& o) { o["lines"] = Json::object(); }, "Order needs a complete lines array"},
        {"a line not an object", [&](Json& o) { line(o) = "line"; }, "Expected commercial line object"},
        {"a line without its total", [&](Json& o) { line(o).erase("line_total"); }, "Unsupported commercial snapshot fields"},
        {"a line id equal to the order id", [&](Json& o) { line(o)["id"] = upperAscii(kOrderId); }, "Duplicate order line"},
        {"two line ids in another case", [&](Json& o) { o["lines"][1]["id"] = upperAscii(countedId(0x9, 1)); }, "Duplicate order line"},
        {"a line price of five decimals", [&](Json& o) { line(o)["unit_price_snapshot"] = "10.00000"; }, "Expected nonnegative exact money snapshot"},
        {"a signed quantity", [&](Json& o) { line(o)["sale_quantity"] = "-3"; }, "Expected unsigned bounded quantity snapshot"},
        {"a quantity of 33 characters", [&](Json& o) { line(o)["sale_quantity"] = "3." + std::string(30, '0'); }, "Expected unsigned bounded quantity snapshot"},
        {"an inexact conversion", [&](Json& o) { line(o)["conversion_factor_snapshot"] = "0.5"; line(o)["sale_quantity"] = "0.333333"; }, "Sale conversion must be exact at six decimals"},
        {"a base quantity that differs", [&](Json& o) { line(o)["base_unit_quantity"] = "3.000001"; }, "Commercial conversion snapshot differs"},
        {"no discount object", [&](Json& o) { line(o)["discount_snapshot"] = "1"; }, "Expected object discount_snapshot"},
        {"a tax snapshot that is no list", [&](Json& o) { line(o)["tax_snapshot"] = Json::object(); }, "Explicit tax snapshot array required"},
        {"a numeric line total", [&](Json& o) { line(o)["line_total"] = 30; }, "Expected string line_total"},
        {"a discount other than the net discount", [&](Json& o) { line(o)["discount_snapshot"]["amount"] = "1.0000"; }, "Versioned tax discount differs from owning snapshot"},
        {"a line total other than its snapshot's", [&](Json& o) { line(o)["line_total"] = "30.4501"; }, "Tax snapshot differs from owning line anchors"},
        {"a subtotal one unit off", [&](Json& o) { addTo(header(o), "subtotal", "0.0001"); }, "Commercial order totals differ"},
        {"a tax total with blanks", [&](Json& o) { header(o)["tax_total"] = " 1.0000"; }, "Expected nonnegative exact money snapshot"},
        {"a legacy line adding up", [](Json& o) {
             // Subtotal, tax and grand total rise by the line's own 5.0000, 0.7001 and 5.7001.
             // Without these steps the order would be refused for its totals, although the line
             // itself is sound.
             o["lines"].push_back(legacyLine());
             addTo(o["order"], "subtotal", "5.0000");
             addTo(o["order"], "tax_total", "0.7001");
             addTo(o["order"], "grand_total", "5.7001");
         },
         "accepted"},
        {"a legacy line not adding up", [](Json& o) { Json legacy = legacyLine(); legacy["line_total"] = "5.7000"; o["lines"].push_back(legacy); }, "Commercial line arithmetic differs"},
        {"a legacy entry without amount", [](Json& o) { Json legacy = legacyLine(); legacy["tax_snapshot"] = Json::array({Json::object()}); o["lines"].push_back(legacy); }, "Expected nonnegative exact money snapshot"},
        {"an insurance price with a wrong rule", [&](Json& o) { line(o)["insurance_price"] = {{"rule", "MARKET"}, {"market_price", "10"}, {"last_batch_price", "10"}}; }, "Insurance price rule does not follow from its prices"},
    };
    // The order is quoted once and copied for each case, so one change cannot leak into the next.
    const Json valid = quotedOrder();
    for (const test::NamedMutation& c : cases) {
        Json order = valid;
        c.mutate(order);
        // The braces matter: written with round brackets, this statement would declare a new
        // variable called order and would not check the order at all.
        EXPECT_EQ(formatRefusal([&] { CommercialOrder{order}; }), c.expected) << c.fault;
        // Checked on the object itself, as an order composed here is: the same answer and text.
        EXPECT_EQ(formatRefusal([&] { (void)CommercialOrder(order, {}); }), c.expected) << c.fault;
        // An accepted order must also give the same stored text on both construction paths; a
        // refused one has no text to compare.
        if (c.expected == "accepted") {
            EXPECT_EQ(CommercialOrder(order, {}).storedText(), CommercialOrder(order).storedText()) << c.fault;
        }
    }
}

TEST(CommercialOrder, TakesUpToAThousandLines) {
    // The header has neither an order type nor a delivery fee, which shows that both may be left
    // out.
    Json order = {{"order", {{"id", kOrderId}, {"customer_id", kCustomer}, {"business_date", "2024-05-01"},
                             {"subtotal", "0"}, {"discount_total", "0"}, {"tax_total", "0"}, {"grand_total", "0"}}},
                  {"lines", Json::array()}};
    Json line = legacyLine();
    // With a price of zero and no taxes each line totals 0, so the header's zeros stay right
    // however many lines are added. The quantities can keep their 1.5.
    line["unit_price_snapshot"] = "0";
    line["tax_snapshot"] = Json::array();
    line["line_total"] = "0";
    for (unsigned at = 1; at <= 1000; ++at) {
        line["id"] = countedId(0x8, at);
        order["lines"].push_back(line);
    }
    EXPECT_EQ(formatRefusal([&] { CommercialOrder{order}; }), "accepted");
    // The extra line gets an id of its own, so the refusal comes from the count and not from a
    // duplicate.
    line["id"] = countedId(0x8, 1001);
    order["lines"].push_back(line);
    EXPECT_EQ(formatRefusal([&] { CommercialOrder{order}; }), "Order needs a complete lines array");
}

TEST(InsuranceLineFigures, TheRuleMustFollowFromThePrices) {
    struct Case {
        Json price;
        const char* expected;
    };
    // The rule is a claim that must follow from the two prices. MARKET needs a market price above
    // the last batch price, as 12 against 10; at 10 against 10 it is already
    // LAST_BATCH_MARKET_LOWER, and with no market price LAST_BATCH_NO_MARKET. The figure returned
    // is the price applied, in units of 0.0001. The last batch price must be present even where
    // the market price is the one used.
    const std::vector<Case> cases{
        {{{"rule", "MARKET"}, {"market_price", "12.0000"}, {"last_batch_price", "10.0000"}}, "120000"},
        {{{"rule", "LAST_BATCH_MARKET_LOWER"}, {"market_price", "10.0000"}, {"last_batch_price", "10.0000"}}, "100000"},
        {{{"rule", "LAST_BATCH_NO_MARKET"}, {"market_price", nullptr}, {"last_batch_price", "10"}}, "100000"},
        {{{"rule", "MARKET"}, {"market_price", "10.0000"}, {"last_batch_price", "10.0000"}},
         "Insurance price rule does not follow from its prices"},
        {{{"rule", "MARKET"}, {"market_price", "12"}}, "Unsupported commercial snapshot fields"},
        {{{"rule", "MARKET"}, {"market_price", "12"}, {"last_batch_price", "1"}, {"note", nullptr}},
         "Unsupported commercial snapshot fields"},
        {{{"rule", "MARKET"}, {"market_price", "-12"}, {"last_batch_price", "1"}}, "Expected nonnegative exact money snapshot"},
        {Json("MARKET"), "insurance_price must be an object"},
    };
    for (const Case& c : cases) {
        // Figure and refusal share one string, so a case that is wrongly accepted shows the figure
        // it produced. An exception other than FormatException is not caught and fails the test.
        std::string outcome;
        try {
            outcome = insuranceLineFigures(c.price).str();
        } catch (const FormatException& failure) {
            outcome = failure.message();
        }
        EXPECT_EQ(outcome, c.expected) << c.price.dump();
    }
}

}  // namespace
}  // namespace tovera
