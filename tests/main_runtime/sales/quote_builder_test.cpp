/*
 * Checks how a sale line is priced and taxed, how lines become an order, and which inputs are
 * refused. The tests take a catalogue snapshot from seeded records, make a builder for one
 * instant, quote lines with it and pass them back to the same builder for the order. Expected
 * figures are exact four-decimal texts, so a change in rounding shows up at once. Refusals are
 * compared by their full text, and "accepted" means nothing was thrown. The last test replaces
 * fixed figures with random orders and checks that the totals balance.
 */
#include "main_runtime/sales/quote_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/sales/tax_snapshot.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using namespace test;
using test::formatRefusal;

// Lines and orders must be evaluated at the same instant, so the tests share this one; it also
// appears as evaluated_at in the tax snapshot.
const ProtocolInstant kSaleInstant = ProtocolInstant::parse("2024-05-01T09:30:00Z");
const std::string kOrderId = countedId(0x7, 1);

// The tablet sells at 10.0000 from a box of 20 at 200.0000.
SaleCatalogueRecords tenPoundTablets() {
    // Setting the box price alone fixes the smaller units: 200.0000 over 20 tablets is 10.0000
    // each. Most expected figures below rest on this price.
    SaleCatalogueRecords records;
    records.record("inventory.branch_batch_stocks", kCentralStock)["box_selling_price"] = "200.0000";
    return records;
}

SaleLineRequest tablets(const std::string& quantity, const std::string& discount, unsigned line = 1) {
    // The line number becomes part of the id, so lines meant for one order need different numbers.
    return {.id = countedId(0x9, line), .discount = discount, .saleQuantity = quantity, .stockId = kCentralStock,
            .packagingUnitId = kTablet};
}

SaleOrderRequest pickUp() {
    return {.businessDate = "2024-05-01", .customerId = kCustomer, .orderId = kOrderId, .orderType = "PICK_UP"};
}

// The figures fit a 14% tax contained in the price and 5% added on top. Three tablets are quoted
// at 30.0000, less 1.0000 gives 29.0000, and 29 × 1.05 is the line total 30.4500. Without the
// contained tax, the discount of 1.0000 becomes 1 / 1.14 = 0.8772, and the lot's half of it
// 0.4386.
TEST(MainQuoteBuilder, QuotesALineWithTaxesAndTheLotsShareOfTheDiscount) {
    const auto catalogue = tenPoundTablets().snapshot();
    const MainQuoteBuilder builder(catalogue, kSaleInstant);
    SaleLineRequest request = tablets("3", "1.0000");
    request.customerDiscount = "0.5000";
    request.lotDiscount = "0.5000";
    request.lotPercent = "5";
    const QuotedSaleLine quoted = builder.line(request);
    const Json line = quoted.toJson();

    // Collecting the keys in iteration order checks their sequence as well as their presence, so
    // adding, dropping or moving a field fails here.
    std::vector<std::string> keys;
    for (const auto& [key, value] : line.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "branch_batch_stock_id", "packaging_unit_id", "sale_unit_code_snapshot",
                                              "conversion_factor_snapshot", "sale_quantity", "base_unit_quantity",
                                              "unit_price_snapshot", "discount_snapshot", "tax_snapshot", "line_total"}));
    EXPECT_EQ(line.at("sale_unit_code_snapshot"), "TABLET");
    EXPECT_EQ(line.at("conversion_factor_snapshot"), "1.000000");
    EXPECT_EQ(line.at("sale_quantity"), "3.000000");
    EXPECT_EQ(line.at("base_unit_quantity"), "3.000000");
    EXPECT_EQ(line.at("unit_price_snapshot"), "10.0000");
    EXPECT_EQ(line.at("line_total"), "30.4500");
    EXPECT_EQ(line.at("discount_snapshot"), (Json{{"amount", "0.8772"}, {"quoted_amount", "1.0000"},
                                                   {"customer_amount", "0.5000"}, {"lot_percent", "5"},
                                                   {"lot_quoted_amount", "0.5000"}, {"lot_amount", "0.4386"}}));
    EXPECT_EQ(line.at("tax_snapshot")[0].at("context"),
              (Json{{"evaluated_at", "2024-05-01T09:30:00.000000Z"}, {"price_source", "BRANCH_PRICE"}}));
    // The snapshot is decoded against "3" and "10", although the line writes "3.000000" and
    // "10.0000": the anchors are compared by value, not by spelling.
    EXPECT_TRUE(TaxSnapshot::decode(line.at("tax_snapshot"), "30.4500", "3", "10").has_value());
    EXPECT_EQ(quoted.rules().rules().size(), 2u);

    // The lot part covering the whole discount takes the whole net discount; none writes no lot keys.
    request.lotDiscount = "1.0000";
    EXPECT_EQ(builder.line(request).toJson().at("discount_snapshot").at("lot_amount"), "0.8772");
    request.lotDiscount.reset();
    EXPECT_FALSE(builder.line(request).toJson().at("discount_snapshot").contains("lot_amount"));
}

TEST(MainQuoteBuilder, AnInsurancePriceSetsTheBoxPrice) {
    const auto catalogue = tenPoundTablets().snapshot();
    const MainQuoteBuilder builder(catalogue, kSaleInstant);
    SaleLineRequest request = tablets("2", "0");
    request.packagingUnitId = kStrip;
    // The insured box price is 240.0000 and a strip is half a box, hence 120.0000 instead of the
    // 100.0000 the branch price would give. The tax context still names BRANCH_PRICE as its
    // source, so the insurance price is visible only in its own field.
    request.insurancePrice = Json{{"rule", "MARKET"}, {"market_price", "240.0000"}, {"last_batch_price", "200.0000"}};
    const Json line = builder.line(request).toJson();
    EXPECT_EQ(line.at("unit_price_snapshot"), "120.0000");
    EXPECT_EQ(line.at("insurance_price"), *request.insurancePrice);
    EXPECT_EQ(line.at("tax_snapshot")[0].at("context").at("price_source"), "BRANCH_PRICE");
}

TEST(MainQuoteBuilder, RefusesLinesItCannotQuote) {
    const auto catalogue = tenPoundTablets().snapshot();
    const MainQuoteBuilder builder(catalogue, kSaleInstant);
    // Each request differs from a quotable one in a single respect, so the expected text shows
    // which check refused it.
    auto refusal = [&](SaleLineRequest request) { return refusalOf([&] { builder.line(request); }); };
    SaleLineRequest badId = tablets("1", "0");
    badId.id = "line-1";
    EXPECT_EQ(refusal(badId), "FormatException: Expected UUID id");
    // Seven decimals exceed the six a quantity may have. The zero quantity below passes that check
    // and is refused at the conversion instead.
    EXPECT_EQ(refusal(tablets("0.3333333", "0")), "FormatException: Excess decimal scale");
    EXPECT_EQ(refusal(tablets("0", "0")), "FormatException: Sale conversion must be exact at six decimals");
    // One tablet costs 10.0000, so this discount is a single unit of 0.0001 too large and pins the
    // limit itself.
    EXPECT_EQ(refusal(tablets("1", "10.0001")), "FormatException: Discount exceeds quoted subtotal");

    SaleCatalogueRecords unopened = tenPoundTablets();
    // The stock row stays while the item's initialization is removed, which shows that stock alone
    // does not make an item sellable.
    unopened.kinds["inventory.item_initializations"].clear();
    const auto raw = unopened.snapshot();
    // The builder is constructed inside the lambda, so the refusal is caught whether the
    // constructor or line() raises it.
    EXPECT_EQ(refusalOf([&] { MainQuoteBuilder(raw, kSaleInstant).line(tablets("1", "0")); }),
              "StateError: Adoption/raw stock does not initialize an item");
}

TEST(MainQuoteBuilder, AssemblesTheOrderFromItsLines) {
    const auto catalogue = tenPoundTablets().snapshot();
    const MainQuoteBuilder builder(catalogue, kSaleInstant);
    const std::vector<QuotedSaleLine> lines{builder.line(tablets("3", "1.0000", 1)), builder.line(tablets("1", "0", 2))};

    // The delivery request fills in the optional number and fee, so both keys appear in the header
    // at their fixed places.
    SaleOrderRequest delivery = pickUp();
    delivery.orderType = "DELIVERY";
    delivery.orderNumber = "B1-0001";
    delivery.deliveryFee = DeliveryFee::fromJson({{"id", "f"}, {"name", "Near"}, {"price", "5"}, {"from_km", nullptr}, {"to_km", nullptr}});
    const CommercialOrder order = builder.order(delivery, lines);
    const Json header = order.toJson().at("order");
    std::vector<std::string> keys;
    for (const auto& [key, value] : header.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "customer_id", "business_date", "order_number", "order_type",
                                              "delivery_fee", "subtotal", "discount_total", "tax_total", "grand_total"}));
    // 26.3158 + 8.7719, 0.8772 + 0, 5.0114 + 1.7281 (line totals 30.4500 and 10.5000) and the fee.
    EXPECT_EQ(header.at("subtotal"), "35.0877");
    EXPECT_EQ(header.at("discount_total"), "0.8772");
    EXPECT_EQ(header.at("tax_total"), "6.7395");
    // 35.0877 - 0.8772 + 6.7395 + 5.0000 = 45.9500; the fee enters the grand total but not the
    // subtotal or the tax total.
    EXPECT_EQ(header.at("grand_total"), "45.9500");
    EXPECT_EQ(order.id(), kOrderId);
    EXPECT_EQ(order.lines().size(), 2u);

    // An order without lines is accepted here and totals zero. With no number in the request, the
    // key is left out instead of being written as null.
    const CommercialOrder empty = builder.order(pickUp(), {});
    EXPECT_EQ(empty.toJson().at("order").at("grand_total"), "0.0000");
    EXPECT_FALSE(empty.toJson().at("order").contains("order_number"));
}

// The builder hands the order its lines' snapshots as read; the order takes
// one only where the line's entries are written exactly so, and checks the
// line around it all the same.
TEST(MainQuoteBuilder, AnOrderTakesASnapshotAlreadyReadOnlyForItsOwnEntries) {
    const auto catalogue = tenPoundTablets().snapshot();
    const MainQuoteBuilder builder(catalogue, kSaleInstant);
    const std::vector<QuotedSaleLine> lines{builder.line(tablets("3", "1.0000", 1)), builder.line(tablets("1", "0", 2))};
    const CommercialOrder built = builder.order(pickUp(), lines);
    // Rebuilding the order from its JSON, without ready-made snapshots, must give the same stored
    // text, so the shortcut leaves no trace in what is stored.
    EXPECT_EQ(built.storedText(), CommercialOrder(built.toJson()).storedText());

    std::vector<TaxSnapshot> read;
    for (const Json& line : built.lines()) {
        read.push_back(*TaxSnapshot::decode(line.at("tax_snapshot"), line.at("line_total").get<std::string>(),
                                            line.at("sale_quantity").get<std::string>(),
                                            line.at("unit_price_snapshot").get<std::string>()));
    }
    // The pointers are taken after `read` is complete, because a later push_back could move its
    // elements and leave them dangling.
    const std::vector<const TaxSnapshot*> own{&read[0], &read[1]};
    // Neither snapshot matches the line it is offered for, yet the order must still be accepted
    // from the line's own entries.
    const std::vector<const TaxSnapshot*> swapped{&read[1], &read[0]};
    struct Case {
        const char* fault;
        std::function<void(Json&)> mutate;
        const std::vector<const TaxSnapshot*>* known;
        const char* expected;
    };
    // Each mutation breaks one link between a line and its tax entries and leaves the rest as
    // built. For example, net_amount goes from 25.4386 to 25.4387, one unit of 0.0001, while the
    // line's anchors still match, so only the recalculation can notice it.
    const std::vector<Case> cases{
        {"as built, its own snapshots", [](Json&) {}, &own, "accepted"},
        {"as built, each the other line's snapshot", [](Json&) {}, &swapped, "accepted"},
        {"a line total one unit up", [](Json& o) { o["lines"][0]["line_total"] = "30.4501"; }, &own,
         "Tax snapshot differs from owning line anchors"},
        {"a unit price changed", [](Json& o) { o["lines"][1]["unit_price_snapshot"] = "11.0000"; }, &own,
         "Tax snapshot differs from owning line anchors"},
        {"a summary figure changed", [](Json& o) { o["lines"][0]["tax_snapshot"][0]["net_amount"] = "25.4387"; }, &own,
         "Versioned tax net_amount differs from exact calculation"},
        {"the other line's entries", [](Json& o) { o["lines"][0]["tax_snapshot"] = o["lines"][1]["tax_snapshot"]; },
         &own, "Tax snapshot differs from owning line anchors"},
        {"a discount off its snapshot", [](Json& o) { o["lines"][0]["discount_snapshot"]["amount"] = "0.0000"; }, &own,
         "Versioned tax discount differs from owning snapshot"},
    };
    for (const Case& c : cases) {
        // Each case mutates a fresh copy, so changes do not carry over to the next one.
        Json order = built.toJson();
        c.mutate(order);
        // The same order is built with and without known snapshots and must get the same answer:
        // offering a snapshot may save work but must not hide a fault.
        EXPECT_EQ(formatRefusal([&] { (void)CommercialOrder(order, *c.known); }), c.expected) << c.fault;
        EXPECT_EQ(formatRefusal([&] { (void)CommercialOrder(order); }), c.expected) << c.fault;
    }
}

TEST(MainQuoteBuilder, RefusesOrdersItCannotAssemble) {
    SaleCatalogueRecords records = tenPoundTablets();
    // The blocked customer stays in place for the first four refusals. The first three still
    // report their own fault, so order type, fee and date are checked before the customer; the
    // fourth request is otherwise valid and reaches that check.
    records.kinds["pos.customers"][0]["status"] = "BLOCKED";
    const auto catalogue = records.snapshot();
    const MainQuoteBuilder builder(catalogue, kSaleInstant);
    // Quoting a line succeeds despite the blocked customer, because the customer matters only when
    // the order is assembled.
    const QuotedSaleLine line = builder.line(tablets("1", "0"));

    SaleOrderRequest online = pickUp();
    online.orderType = "ONLINE";
    EXPECT_EQ(refusalOf([&] { builder.order(online, {}); }), "FormatException: Order type must be Pick-up or Delivery");
    SaleOrderRequest feeOnPickUp = pickUp();
    feeOnPickUp.deliveryFee = DeliveryFee::builtIn();
    EXPECT_EQ(refusalOf([&] { builder.order(feeOnPickUp, {}); }), "ArgumentError: Only a Delivery order carries a fee");
    SaleOrderRequest badDate = pickUp();
    // 2024 is a leap year, but February still ends on the 29th.
    badDate.businessDate = "2024-02-30";
    EXPECT_EQ(refusalOf([&] { builder.order(badDate, {}); }), "FormatException: Invalid calendar date");
    EXPECT_EQ(refusalOf([&] { builder.order(pickUp(), {}); }), "StateError: Active actual customer required");

    const auto active = tenPoundTablets().snapshot();
    // One microsecond is enough to make this another evaluation, so the line quoted at 09:30:00 is
    // refused.
    const MainQuoteBuilder later(active, ProtocolInstant::parse("2024-05-01T09:30:00.000001Z"));
    EXPECT_EQ(refusalOf([&] { later.order(pickUp(), {line}); }),
              "StateError: Quoted line belongs to another scope/checkpoint/evaluation");
    // 11:30 at +02:00 is 09:30 UTC. Instants are compared, not their written offsets, so the line
    // from the first builder is accepted.
    const MainQuoteBuilder sameInstant(active, ProtocolInstant::parse("2024-05-01T11:30:00+02:00"));
    EXPECT_EQ(refusalOf([&] { sameInstant.order(pickUp(), {line}); }), "accepted");
}

// Any order the builder assembles adds up: its taxes are the lines' taxes,
// and subtotal less discounts plus taxes and fee is the grand total.
TEST(MainQuoteBuilder, OrderTotalsAreTheSumsOfTheLines) {
    const auto catalogue = tenPoundTablets().snapshot();
    const MainQuoteBuilder builder(catalogue, kSaleInstant);
    // The draws come from testSeed(), so repeating a failing run takes the same seed.
    std::mt19937_64 random(testSeed());
    auto draw = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const std::string units[] = {kBox, kStrip, kTablet};
    for (int round = 0; round < 20; ++round) {
        std::vector<QuotedSaleLine> lines;
        BigInteger taxes = 0;
        for (int at = 0, count = draw(1, 6); at < count; ++at) {
            SaleLineRequest request = tablets(std::to_string(draw(1, 40)), "0", static_cast<unsigned>(at + 1));
            request.packagingUnitId = units[draw(0, 2)];
            // The discount runs from 0 to 10000 units, which is 0.0000 to 1.0000 in steps of
            // 0.0100. The cheapest possible line is one tablet at 10.0000, so no draw is refused
            // for exceeding its subtotal.
            request.discount = moneyText(draw(0, 100) * 100);
            lines.push_back(builder.line(request));
            // Taxes are added as whole units, so the comparison with the header is exact and needs
            // no tolerance.
            taxes += Money(lines.back().result().toJson().at("tax_total").get<std::string>()).units();
        }
        const Json header = builder.order(pickUp(), lines).toJson().at("order");
        auto units = [&](const char* key) { return Money(header.at(key).get<std::string>()).units(); };
        EXPECT_EQ(units("tax_total"), taxes);
        // These are pick-up orders, which carry no fee, so the equation has no fee term.
        EXPECT_EQ(units("subtotal") - units("discount_total") + units("tax_total"), units("grand_total"));
    }
}

}  // namespace
}  // namespace tovera
