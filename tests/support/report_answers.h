/*
 * Builds sample report answers as JSON values, one builder for each kind of answer plus smaller
 * builders for the rows and points inside them. A test makes the rows first and passes them to the
 * outer builder, which moves them in beside its totals. Those totals are fixed and are never
 * summed from the rows, so a test that needs the two to agree must choose matching rows. Nothing
 * is shared between calls, and arguments are written as given, without checks.
 */
#pragma once

#include <cstdint>
#include <string>

#include "protocol/core/json.h"

// Report answers as the cloud service writes them, for the report source,
// view tests and benchmarks; every figure is money text or an integer.
namespace tovera::test::report_answers {

// Turns hundredths into text with two decimals using whole numbers only, so no rounding enters:
// 150050 gives "1500.50".
inline std::string cents(std::int64_t hundredths) {
    const bool negative = hundredths < 0;
    // The sign is kept apart because whole division would lose it on small amounts: -5 has
    // magnitude 5, fraction "05", and gives "-0.05". Subtracting from an unsigned zero is also
    // defined for the smallest 64-bit value, which a plain negation would overflow.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(hundredths) : hundredths;
    std::string fraction = std::to_string(magnitude % 100);
    if (fraction.size() < 2) fraction.insert(0, "0");
    return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

// The whole amount and the amount of its only branch are the same text, so the two agree.
inline Json branchAmount(const std::string& branchId, const std::string& amount) {
    return Json{{"amount", amount}, {"by_branch", {{branchId, amount}}}};
}

inline Json sales(const std::string& branchId) {
    Json answer{{"granularity", "DAY"}, {"from", "2024-03-01"}, {"to", "2024-03-31"}, {"total_sales", "1500.50"},
                {"gross_sales", "1600"}};
    answer["breakdown"] = {{"tax", branchAmount(branchId, "10.00")},
                           {"discount", branchAmount(branchId, "5.00")},
                           {"returns", branchAmount(branchId, "20.00")},
                           {"gross_profit", branchAmount(branchId, "300.00")}};
    answer["branches"] = Json::array({{{"branch_id", branchId}, {"branch_name", "Downtown"}}});
    // The only point carries the same "1500.50" as total_sales, so the series adds up to the
    // total.
    answer["series"] = Json::array(
        {{{"branch_id", branchId}, {"points", Json::array({{{"period", "2024-03-01"}, {"sales", "1500.50"}}})}}});
    answer["payment_methods"] = Json::array();
    answer["order_types"] = Json::array();
    return answer;
}

// A product of a profitability answer; growth none leaves the key out.
inline Json profitProduct(const std::string& name, std::int64_t sales, std::int64_t tax, std::int64_t cost,
                          const char* growth = "4.25", const std::string& category = "MEDICINE") {
    // Profit is what remains of sales after tax and cost: 10000, 1400 and 6000 give "26.00", and a
    // larger cost gives a negative amount. The averages are plain halves with the odd hundredth
    // dropped, so sales of 1001 give "5.00". The percentages are constants and do not follow the
    // arguments.
    Json product{{"product_id", "p"},
                 {"name", name},
                 {"unit_name", "Box"},
                 {"category", category},
                 {"quantity", "2.500000"},
                 {"average_price", cents(sales / 2)},
                 {"average_cost", cents(cost / 2)},
                 {"sales", cents(sales)},
                 {"tax", cents(tax)},
                 {"cost", cents(cost)},
                 {"profit", cents(sales - tax - cost)},
                 {"margin_percent", "40"},
                 {"cost_percent", "60.5"}};
    // The default is a real figure, so a product without growth needs an explicit nullptr.
    if (growth != nullptr) product["growth_percent"] = growth;
    return product;
}

// Sales are worked out from the other two amounts, with no tax: cost 6000 and profit -1000 give
// sales "50.00". The margin is taken as written and must not be null, since it is not tested here.
inline Json profitPoint(const std::string& period, std::int64_t cost, std::int64_t profit, const char* margin) {
    return Json{{"period", period}, {"sales", cents(cost + profit)}, {"cost", cents(cost)}, {"profit", cents(profit)},
                {"margin_percent", margin}};
}

inline Json profitability(Json series = Json::array(), Json products = Json::array()) {
    return Json{{"granularity", "DAY"},
                {"totals",
                 {{"sales", "100"}, {"cost", "60"}, {"profit", "40"}, {"margin_percent", "40"},
                  {"cost_percent", "60"}, {"tax", "14"}}},
                {"series", std::move(series)},
                {"products", std::move(products)}};
}

// Both arguments are text of the same type, so swapping them still compiles.
inline Json quantityValue(const std::string& quantity, const std::string& value) {
    return Json{{"quantity", quantity}, {"value", value}};
}

inline Json transferLine(const std::string& number, const std::string& from, const std::string& to,
                         const std::string& difference = "0", const std::string& onTheWay = "0") {
    Json line{{"transfer_number", number}, {"date", "2024-03-02"}, {"name", "Aspirin"}, {"unit_name", "Box"},
              {"from_branch", from},       {"to_branch", to}};
    // The four stages share one quantity and value; only the amounts on the way and in difference
    // can be varied, and their quantities stay "1" and "-1.5" even when the value is "0".
    for (const char* key : {"requested", "approved", "received", "returned"}) line[key] = quantityValue("2", "10.00");
    line["on_the_way"] = quantityValue("1", onTheWay);
    line["difference"] = quantityValue("-1.5", difference);
    return line;
}

inline Json transferRoute(const std::string& from, const std::string& to, const std::string& approved,
                          const std::string& received) {
    return Json{{"from_branch", from},         {"to_branch", to},          {"approved_value", approved},
                {"received_value", received}, {"approved_quantity", "1"}, {"received_quantity", "1"}};
}

// The default difference is received less approved, 90 - 100 = -10; another one changes neither of
// those totals.
inline Json transfers(Json routes = Json::array(), Json lines = Json::array(), const std::string& difference = "-10") {
    return Json{{"totals", {{"approved_value", "100"}, {"received_value", "90"}, {"difference_value", difference}}},
                {"routes", std::move(routes)},
                {"lines", std::move(lines)}};
}

inline Json receivedProduct(const std::string& productId, const std::string& name) {
    return Json{{"product_id", productId}, {"name", name},         {"unit_name", "Box"},     {"category", "VITAMIN"},
                {"quantity", "40.000000"}, {"average_cost", "12.5"}, {"total_value", "1500"}};
}

inline Json receiving(const std::string& source, Json products = Json::array()) {
    return Json{{"totals", {{"total_value", "500"}, {"average_cost", "12.5"}}},
                {"source", source},
                {"products", std::move(products)}};
}

// The fixed figures agree with each other: 10 units at 2.5 cost 25.
inline Json receivingEntry(const std::string& reference, const std::string& receivedBy) {
    return Json{{"reference", reference}, {"date", "2024-03-05"}, {"received_by", receivedBy},
                {"from_name", "Pharma Co"}, {"unit_name", "Box"},   {"quantity", "10.000000"},
                {"unit_cost", "2.5"},      {"total_cost", "25"}};
}

inline Json receivingEntries(const std::string& productName, Json entries = Json::array()) {
    return Json{{"product", {{"name", productName}}}, {"entries", std::move(entries)}};
}

// An answer with nothing in it still has its three groups, with zero lots. The day is fixed, so
// lots added by a test need dates chosen around 2024-03-15.
inline Json expiration() {
    return Json{{"today", "2024-03-15"},
                {"groups",
                 {{"expired", {{"lots", 0}, {"value", "0"}}},
                  {"at_risk", {{"lots", 0}, {"value", "0"}}},
                  {"expiry_soon", {{"lots", 0}, {"value", "0"}}}}},
                {"weeks", Json::array()},
                {"lots", Json::array()}};
}

// Five counts of one type follow each other, so their order matters: givenBack fills
// returned_spent and takenBack fills returned_earned. The money values stay the same whatever the
// points are.
inline Json loyaltyFigures(std::int64_t earned, std::int64_t spent, std::int64_t givenBack, std::int64_t takenBack,
                           std::int64_t expired) {
    return Json{{"earned", earned},         {"spent", spent},        {"returned_spent", givenBack},
                {"returned_earned", takenBack}, {"expired", expired}, {"earned_value", "125.5"},
                {"spent_value", "40"},      {"returned_spent_value", "0.5"},
                {"returned_earned_value", "0.25"}, {"expired_value", "0"}};
}

// A by-branch row; a none branch id is the whole pharmacy's row.
inline Json loyaltyRow(const char* branchId, const char* branchName, Json figures) {
    // The figures are this function's own copy, so adding keys leaves the caller's value alone. Id
    // and name are tested separately, and a row may have just one of them.
    if (branchId != nullptr) figures["branch_id"] = branchId;
    if (branchName != nullptr) figures["branch_name"] = branchName;
    return figures;
}

// Only the points of the open balance follow openPoints; its value stays "62.5", with 500 points
// as with 250.
inline Json loyalty(Json rows = Json::array(), std::int64_t openPoints = 250) {
    return Json{{"rows", std::move(rows)},
                {"totals", loyaltyFigures(1250, 400, 3, 2, 0)},
                {"open_balance", {{"points", openPoints}, {"value", "62.5"}, {"as_of", "2024-03-31"}}},
                {"from", "2024-03-01"},
                {"to", "2024-03-31"}};
}

}  // namespace tovera::test::report_answers
