/*
 * Covers reading a till's counter view from JSON and writing it back. The builders at the top make
 * one full view and one least view; the tests then write back what was read, remove or spoil
 * members, and check the refusals. The line they draw is between members the till cannot work
 * without, which are refused when missing or of the wrong type, and optional ones, many of which
 * fall back to a default instead. The last two tests look at a single choice and a single
 * customer.
 */
#include "protocol/counter/counter_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/core/wire_json.h"
#include "protocol/mutation_table.h"
#include "support/sample_ids.h"

namespace tovera::test {
namespace {

// Prices, amounts and percentages are decimal texts, not numbers: the JSON writer refuses
// floating-point values, and the reader refuses a numeric price.
Json choice() {
    return {{"stock_id", sample::kBranch},
            {"unit_id", sample::kOther},
            {"name", "Panadol"},
            {"unit", "BOX"},
            {"price", "100.0000"},
            {"available", "12.000000"},
            {"codes", {"6221234567890"}},
            {"blocked", nullptr},
            {"batch", "B-7"},
            {"first_expiry", "2027-01-31"},
            {"factor", "1.000000"},
            {"storage_place", "Shelf 3"},
            {"product_id", sample::kRun},
            {"unit_name", "Box"},
            {"local_product_id", nullptr},
            {"name_ar", "بنادول"},
            {"lot_percent", "12.5000"}};
}

// Goes through InteractionWarning and back, so the members stand in the order and form that class
// writes. The round trip compares text and would fail on a hand-written order that differed.
Json warning() {
    const Json name = {{"nameEn", "Warfarin"}, {"nameAr", nullptr}};
    return InteractionWarning::fromJson({{"severity", "AVOID"},
                                         {"kind", "HARMFUL"},
                                         {"effectEn", "Bleeding"},
                                         {"products", {sample::kRun, sample::kOther}},
                                         {"productNames", {name, name}},
                                         {"ingredients", Json::array()},
                                         {"details", Json::array()}})
        .toJson();
}

// The system key doubles as the name. Both parameters are C strings, so callers holding a
// std::string id pass c_str().
Json method(const char* id, const char* systemKey) {
    return {{"id", id}, {"name", systemKey}, {"kind", "DEFERRED_COLLECTION"}, {"gives_change", false},
            {"system_key", systemKey}};
}

Json orderEntry() {
    return {{"order_id", sample::kRun}, {"status", "OPEN"}, {"version", "2"}, {"customer_name", ""},
            {"walk_in", true}, {"order_type", "PICK_UP"}, {"lines", Json::array()}};
}

// A view as the Main writes it, every member given.
Json fullView() {
    // Members must stand in the order counterViewToJson writes them, since the round trip compares
    // texts in insertion order. The flags and the branch count differ from their fallbacks (for
    // example pays_here is false, where absence reads as true), so a member that was never read
    // shows up as a difference. The customer's extra member checks that a record is kept whole.
    return {{"customers", {{{"id", sample::kOther}, {"name", "Mona"}, {"status", "ACTIVE"}, {"extra", {1, 2}}}}},
            {"choices", {choice()}},
            {"orders", {orderEntry()}},
            {"order", orderEntry()},
            {"currency", "EGP"},
            {"blocked", "MAIN_BLOCKED"},
            {"pharmacy_name", "Nile Pharmacy"},
            {"branch_name", "Dokki"},
            {"branch_count", 3},
            {"branch_address", "12 Tahrir St"},
            {"pharmacy_clock", {{"country_code", "EG"}, {"business_day_start_time", "06:00"}, {"dst_enabled", true}}},
            {"force_first_expiry_first_out", false},
            {"alternatives_enabled", true},
            {"warnings_enabled", true},
            {"warnings", {warning()}},
            {"warnings_need_medical_data", true},
            {"payment_methods", {method(sample::kPharmacy.c_str(), "ON_ACCOUNT")}},
            {"pays_here", false},
            {"delivery_fees",
             {{{"id", sample::kSession}, {"name", "Near"}, {"price", "5.0000"}, {"from_km", "0"}, {"to_km", "3"}}}},
            {"credit",
             {{"synced_time", "09:05"}, {"synced_day", nullptr}, {"on_account", method(sample::kPharmacy.c_str(), "ON_ACCOUNT")},
              {"insurance", nullptr}, {"account", nullptr}, {"companies", Json::array()}, {"lines", Json::array()},
              {"priced_company", nullptr}, {"choice", nullptr}}},
            {"credit_snapshot", true},
            {"points",
             {{"method", method(sample::kTerminal.c_str(), "POINTS")}, {"customer_name", "Mona"}, {"balance", "40"},
              {"available", "30"}, {"min_points", "10"}, {"point_value", "0.5000"}, {"max_money", "12.0000"},
              {"synced_at", "2026-03-01T08:00:00Z"}}}};
}

// The least view a Main may send: the lists and the currency.
Json leastView() {
    return {{"customers", Json::array()}, {"choices", Json::array()}, {"orders", Json::array()}, {"currency", "EGP"}};
}

TEST(CounterViewJson, WritingWhatWasReadGivesTheSameObject) {
    const CounterView view = counterViewFromJson(fullView());
    // Comparing text instead of objects also catches a changed member order.
    EXPECT_EQ(WireJson::javascript(counterViewToJson(view)), WireJson::javascript(fullView()));
    // Stops the test if the list has another size, as the next line indexes into it.
    ASSERT_EQ(view.choices.size(), 1u);
    EXPECT_EQ(view.choices[0].firstExpiry, "2027-01-31");
    EXPECT_EQ(view.customers[0].name(), "Mona");
    EXPECT_EQ(view.order->orderId(), sample::kRun);
    EXPECT_EQ(view.branchCount, 3);
    // Both this flag and paysHere read as true when absent, so false proves that the members were
    // really read.
    EXPECT_FALSE(view.forceFirstExpiryFirstOut);
    EXPECT_FALSE(view.paysHere);
    EXPECT_TRUE(view.credit && view.points);
    EXPECT_EQ(view.paymentMethods->size(), 1u);
    EXPECT_EQ(view.deliveryFees.size(), 1u);
}

TEST(CounterViewJson, AbsentMembersReadAsTheCounterExpects) {
    Json least = leastView();
    // A wrong type in these optional members is treated as absence: the text "3" gives the
    // fallback count of 1, and the text "true" does not switch alternatives on.
    least["branch_count"] = "3";
    least["alternatives_enabled"] = "true";
    least["pharmacy_name"] = 5;
    least["pharmacy_clock"] = "EG";
    // A fee with a blank name is dropped, while one with just a name and a price is kept, so a
    // single fee remains.
    least["delivery_fees"] = {{{"name", ""}}, {{"name", "Far"}, {"price", "9"}}};
    // A method with nothing but an id is dropped, yet the list itself was given: it reads as
    // present and empty, which differs from no list at all, as the least view shows below.
    least["payment_methods"] = {{{"id", "x"}}};
    // A points entry whose method is the ON_ACCOUNT one, with no balance beside it, reads as no
    // points.
    least["points"] = {{"method", method(sample::kTerminal.c_str(), "ON_ACCOUNT")}};
    const CounterView view = counterViewFromJson(least);
    EXPECT_TRUE(view.forceFirstExpiryFirstOut);
    EXPECT_TRUE(view.paysHere);
    EXPECT_FALSE(view.alternativesEnabled);
    EXPECT_EQ(view.branchCount, 1);
    EXPECT_FALSE(view.pharmacyName);
    EXPECT_FALSE(view.pharmacyClock) << "times then read on the till's own clock";
    EXPECT_FALSE(view.order);
    EXPECT_TRUE(view.warnings.empty());
    ASSERT_EQ(view.deliveryFees.size(), 1u);
    EXPECT_EQ(view.deliveryFees[0].name(), "Far");
    EXPECT_TRUE(view.paymentMethods && view.paymentMethods->empty());
    EXPECT_FALSE(counterViewFromJson(leastView()).paymentMethods);
    EXPECT_FALSE(view.credit);
    EXPECT_FALSE(view.points);

    // Writing fills in what was not sent: a view read from few members comes out with the same
    // full set of keys in the fixed order, with null for an absent order or credit.
    const Json written = counterViewToJson(view);
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "customers", "choices", "orders", "order", "currency", "blocked", "pharmacy_name",
                        "branch_name", "branch_count", "branch_address", "pharmacy_clock", "force_first_expiry_first_out",
                        "alternatives_enabled", "warnings_enabled", "warnings", "warnings_need_medical_data",
                        "payment_methods", "pays_here", "delivery_fees", "credit", "credit_snapshot", "points"}));
    EXPECT_EQ(written["order"], nullptr);
    EXPECT_EQ(written["payment_methods"].size(), 0u);
    EXPECT_EQ(written["credit"], nullptr);
}

TEST(CounterViewJson, RefusesWhatATillCannotShow) {
    // Each row changes the full view and names the expected message, where "accepted" means it was
    // read without refusal. The lists and the currency are required. An order may be null but not
    // a number, and warnings may be missing but not of another type. A credit that is no object is
    // let through, while one that is an object is read strictly and must have its synced_time.
    // Within a choice, a bad storage_place is tolerated and the other members tried here are not.
    expectRefusals(fullView(), counterViewFromJson, {
        {[](Json& v) { v["customers"] = {1}; }, "customers must be a list of objects"},
        {[](Json& v) { v.erase("choices"); }, "choices must be a list of objects"},
        {[](Json& v) { v["orders"] = "none"; }, "orders must be a list of objects"},
        {[](Json& v) { v["order"] = 5; }, "Expected object order"},
        {[](Json& v) { v["order"] = nullptr; }, "accepted"},
        {[](Json& v) { v["currency"] = nullptr; }, "Expected string currency"},
        {[](Json& v) { v["blocked"] = true; }, "Expected nullable string blocked"},
        {[](Json& v) { v["warnings"] = Json::object(); }, "Expected warnings"},
        {[](Json& v) { v["warnings"][0].erase("products"); }, "Expected list products"},
        {[](Json& v) { v.erase("warnings"); }, "accepted"},
        {[](Json& v) { v["credit"] = Json::object(); }, "Expected string synced_time"},
        {[](Json& v) { v["credit"] = "none"; }, "accepted"},
        {[](Json& v) { v["payment_methods"] = "none"; }, "accepted"},
        {[](Json& v) { v["delivery_fees"] = 7; }, "accepted"},
        {[](Json& v) { v["choices"][0].erase("stock_id"); }, "Expected string stock_id"},
        {[](Json& v) { v["choices"][0]["price"] = 12.5; }, "Expected string price"},
        {[](Json& v) { v["choices"][0]["available"] = nullptr; }, "Expected string available"},
        {[](Json& v) { v["choices"][0]["codes"] = "6221234567890"; }, "Expected list codes"},
        {[](Json& v) { v["choices"][0]["codes"] = {1}; }, "Expected texts in codes"},
        {[](Json& v) { v["choices"][0]["blocked"] = 1; }, "Expected nullable string blocked"},
        {[](Json& v) { v["choices"][0]["first_expiry"] = 20270131; }, "Expected nullable string first_expiry"},
        {[](Json& v) { v["choices"][0]["storage_place"] = 7; }, "accepted"},
    });
}

TEST(CounterChoice, ShowsItsNameAndPriceAfterTheLotDiscount) {
    const CounterChoice read = counterChoiceFromJson(choice());
    EXPECT_EQ(read.shownName(true), "بنادول");
    EXPECT_EQ(read.shownName(false), "Panadol");
    Json lenient = choice();
    lenient["storage_place"] = 7;
    // A name made of spaces counts as missing, so the other name is shown even when the Arabic one
    // is asked for.
    lenient["name_ar"] = "  ";
    EXPECT_FALSE(counterChoiceFromJson(lenient).storagePlace);
    EXPECT_EQ(counterChoiceFromJson(lenient).shownName(true), "Panadol");

    struct Case {
        const char* price;
        std::optional<std::string> percent;
        const char* after;
    };
    // 12.5 percent of 100 is 12.5, leaving 87.5000. A price or percentage that is no number leaves
    // the price text untouched, and a discount above 100 percent stops at zero. For the last two,
    // 0.0050 percent of 1 is 0.00005, half of the smallest unit, and rounds up to 0.0001; 0.0049
    // percent is 0.000049 and rounds to nothing.
    const Case cases[] = {
        {"100.0000", "12.5000", "87.5000"},
        {"100.0000", std::nullopt, "100.0000"},
        {"100.0000", "twelve", "100.0000"},
        {"n/a", "12.5000", "n/a"},
        {"100.0000", "150.0000", "0.0000"},
        {"1.0000", "0.0050", "0.9999"},  // a half unit of discount rounds up
        {"1.0000", "0.0049", "1.0000"},
    };
    for (const Case& c : cases) {
        // A copy per case, so one case's price and percentage cannot reach the next.
        CounterChoice priced = read;
        priced.price = c.price;
        priced.lotPercent = c.percent;
        EXPECT_EQ(priced.priceAfter(), c.after) << c.price << " less " << c.percent.value_or("none");
    }
}

TEST(CounterCustomer, KeepsTheRecordAndReadsOnlyTexts) {
    // The numeric name is not a text, so name() has no value, yet the record still holds the 5 as
    // it came.
    const CounterCustomer walkIn(Json{{"id", sample::kOther}, {"name", 5}, {"is_walk_in", true}});
    EXPECT_EQ(walkIn.id(), sample::kOther);
    EXPECT_FALSE(walkIn.name());
    EXPECT_FALSE(walkIn.status());
    EXPECT_TRUE(walkIn.walkIn());
    EXPECT_EQ(walkIn.record()["name"], 5);
    // The flag must be a JSON true; the text "true" does not make a walk-in customer.
    EXPECT_FALSE(CounterCustomer(Json{{"is_walk_in", "true"}}).walkIn());
}

}  // namespace
}  // namespace tovera::test
