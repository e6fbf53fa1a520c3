/*
 * Turns JSON answers into sales, profitability, overview and loyalty report objects. Decoding goes
 * top down: a report's fromJson fetches the nested objects and lists, and decodeEach applies a row
 * decoder to the list elements. An exception from any reader passes straight through, so a caller
 * gets a complete report or none. Several members are read only to check them, and their values
 * are dropped. Sales and profitability money becomes ReportAmount, while the overview keeps its
 * figures as text.
 */
#include "protocol/reports/sales_reports.h"

#include "protocol/core/business_days.h"
#include "protocol/core/members.h"
#include "protocol/sales/loyalty_records.h"
#include "protocol/core/failures.h"

namespace tovera {

namespace {

// Differs from reportIntegerField only in its message, so replacing one with the other changes the
// error text callers see.
std::int64_t wholeNumber(const Json& object, std::string_view key) {
    const auto integer = jsonInt64Member(object, key);
    if (!integer) {
        throw FormatException("Expected whole number " + std::string(key));
    }
    return *integer;
}

// Returns a reference into answer, which must outlive its use. A missing key, a value that is not
// an array and a single non-object element all give the same message; an empty array passes.
const Json& overviewList(const Json& answer, std::string_view key) {
    const Json* value = findMember(answer, key);
    bool allObjects = value != nullptr && value->is_array();
    // allObjects is tested first, so value is not dereferenced when the key is missing, and the
    // loop ends at the first element that is not an object.
    for (std::size_t at = 0; allObjects && at < value->size(); ++at) {
        allObjects = (*value)[at].is_object();
    }
    if (!allObjects) {
        throw FormatException(std::string(key) + " must be a list of objects");
    }
    return *value;
}

// Members are read one by one in a fixed order, so with several bad members the first in this
// order is the one reported. The braced return keeps that order, since its items are evaluated
// from left to right.
OverviewDay overviewDay(const Json& day) {
    std::string date = stringField(day, "business_date");
    const std::int64_t orders = wholeNumber(day, "orders_count");
    std::string gross = stringField(day, "gross_sales");
    return {std::move(date), orders, std::move(gross), stringField(day, "returns_total")};
}

// base_quantity is taken as plain text; unlike reportQuantityField, nothing here checks that it
// has the form of a number.
OverviewMovement overviewMovement(const Json& movement) {
    std::string type = stringField(movement, "movement_type");
    const std::int64_t transactions = wholeNumber(movement, "transactions");
    return {std::move(type), transactions, stringField(movement, "base_quantity")};
}

// The product name is the one optional value here, so code using it must allow for a movement
// without a name.
OverviewRecent overviewRecent(const Json& recent) {
    std::string type = stringField(recent, "movement_type");
    std::string at = stringField(recent, "occurred_at");
    std::optional<std::string> product = nullableString(recent, "product_name");
    const std::int64_t products = wholeNumber(recent, "products");
    return {std::move(type), std::move(at), std::move(product), products, stringField(recent, "base_quantity")};
}

}  // namespace

ReportBranch::ReportBranch(std::string branchId, std::string branchName)
    : branchId_(std::move(branchId)), branchName_(std::move(branchName)) {}

ReportBranch ReportBranch::fromJson(const Json& object) {
    // Read in its own statement because the order in which constructor arguments are evaluated is
    // not fixed. This way a bad branch_id is reported before a bad branch_name. The other decoders
    // below that call a constructor do the same.
    std::string branchId = uuidField(object, "branch_id");
    return ReportBranch(std::move(branchId), stringField(object, "branch_name"));
}

SalesPoint::SalesPoint(std::string period, ReportAmount sales) : period_(std::move(period)), sales_(sales) {}

SalesPoint SalesPoint::fromJson(const Json& object) {
    std::string period = stringField(object, "period");
    return SalesPoint(std::move(period), reportAmountField(object, "sales"));
}

SalesSeries::SalesSeries(std::string branchId, std::vector<SalesPoint> points)
    : branchId_(std::move(branchId)), points_(std::move(points)) {}

SalesSeries SalesSeries::fromJson(const Json& object) {
    std::string branchId = uuidField(object, "branch_id");
    return SalesSeries(std::move(branchId), decodeEach(objectListField(object, "points"), SalesPoint::fromJson));
}

BranchAmount::BranchAmount(ReportAmount amount, ByBranch byBranch) : amount_(amount), byBranch_(std::move(byBranch)) {}

// Reads a total and its split by branch, for example "amount": "30.00" with "by_branch": {"a":
// "10.00", "b": "20.00"}. The keys are taken as they stand, and the split is not added up against
// the total, so do not rely on the two being equal.
BranchAmount BranchAmount::fromJson(const Json& object) {
    const Json& split = objectField(object, "by_branch");
    const ReportAmount amount = reportAmountField(object, "amount");
    ByBranch byBranch;
    for (const auto& [branch, value] : split.items()) {
        // The check comes before get_ref so that a number or null is reported as a
        // FormatException. The message names only the member, not the branch.
        if (!value.is_string()) {
            throw FormatException("by_branch");
        }
        byBranch.emplace_back(branch, ReportAmount::parse(value.get_ref<const std::string&>()));
    }
    return BranchAmount(amount, std::move(byBranch));
}

ShareRow::ShareRow(std::string name, BranchAmount amounts) : name_(std::move(name)), amounts_(std::move(amounts)) {}

// The name sits beside "amount" and "by_branch" in one object, so the same object is passed on to
// BranchAmount.
ShareRow ShareRow::fromJson(const Json& object) {
    std::string name = stringField(object, "name");
    return ShareRow(std::move(name), BranchAmount::fromJson(object));
}

SalesReport::SalesReport(ReportAmount totalSales, ReportAmount grossSales, std::vector<ReportBranch> branches,
                         std::vector<SalesSeries> series, std::vector<ShareRow> paymentMethods,
                         std::vector<ShareRow> orderTypes, BranchAmount tax, BranchAmount discount,
                         BranchAmount returns, BranchAmount grossProfit, std::optional<BranchAmount> deliveryFees)
    : totalSales_(totalSales),
      grossSales_(grossSales),
      branches_(std::move(branches)),
      series_(std::move(series)),
      paymentMethods_(std::move(paymentMethods)),
      orderTypes_(std::move(orderTypes)),
      tax_(std::move(tax)),
      discount_(std::move(discount)),
      returns_(std::move(returns)),
      grossProfit_(std::move(grossProfit)),
      deliveryFees_(std::move(deliveryFees)) {}

// Everything is decoded into locals first and the report is built in one step at the end. The
// order of the statements decides which error is seen: an answer without "breakdown" fails on that
// before its granularity is looked at.
SalesReport SalesReport::fromJson(const Json& answer) {
    const Json& breakdown = objectField(answer, "breakdown");
    // The granularity and the two days are only checked; the report does not carry them, so a
    // caller that needs them must keep them from its own request.
    const std::string granularity = stringField(answer, "granularity");
    if (granularity != "DAY" && granularity != "MONTH") {
        throw FormatException("Expected DAY or MONTH");
    }
    calendarDate(stringField(answer, "from"));
    calendarDate(stringField(answer, "to"));
    const ReportAmount totalSales = reportAmountField(answer, "total_sales");
    const ReportAmount grossSales = reportAmountField(answer, "gross_sales");
    auto branches = decodeEach(objectListField(answer, "branches"), ReportBranch::fromJson);
    auto series = decodeEach(objectListField(answer, "series"), SalesSeries::fromJson);
    auto paymentMethods = decodeEach(objectListField(answer, "payment_methods"), ShareRow::fromJson);
    auto orderTypes = decodeEach(objectListField(answer, "order_types"), ShareRow::fromJson);
    BranchAmount tax = BranchAmount::fromJson(objectField(breakdown, "tax"));
    BranchAmount discount = BranchAmount::fromJson(objectField(breakdown, "discount"));
    BranchAmount returns = BranchAmount::fromJson(objectField(breakdown, "returns"));
    BranchAmount grossProfit = BranchAmount::fromJson(objectField(breakdown, "gross_profit"));
    std::optional<BranchAmount> deliveryFees;
    const Json* fees = findMember(breakdown, "delivery_fees");
    // Fees that are absent, null or of another type leave the value empty, which is different from
    // fees of zero. An object, however, must decode fully: a malformed amount inside it still
    // fails the whole report.
    if (fees != nullptr && fees->is_object()) {
        deliveryFees = BranchAmount::fromJson(*fees);
    }
    return SalesReport(totalSales, grossSales, std::move(branches), std::move(series), std::move(paymentMethods),
                       std::move(orderTypes), std::move(tax), std::move(discount), std::move(returns),
                       std::move(grossProfit), std::move(deliveryFees));
}

ProfitPoint ProfitPoint::fromJson(const Json& object) {
    ProfitPoint point;
    point.period_ = stringField(object, "period");
    // Checked but not kept. Removing the line would let points with missing or malformed sales
    // through.
    reportAmountField(object, "sales");
    point.cost_ = reportAmountField(object, "cost");
    point.profit_ = reportAmountField(object, "profit");
    point.marginPercent_ = reportPercentField(object, "margin_percent");
    return point;
}

// Fills a default-constructed product member by member. product_id and margin_percent must be
// present and well formed, but their values are dropped, so a product cannot be traced back to its
// identifier from here.
ProfitProduct ProfitProduct::fromJson(const Json& object) {
    ProfitProduct product;
    stringField(object, "product_id");
    product.name_ = stringField(object, "name");
    product.unitName_ = stringField(object, "unit_name");
    product.category_ = stringField(object, "category");
    product.quantity_ = reportQuantityField(object, "quantity");
    product.averagePrice_ = reportAmountField(object, "average_price");
    product.averageCost_ = reportAmountField(object, "average_cost");
    product.sales_ = reportAmountField(object, "sales");
    product.tax_ = reportAmountField(object, "tax");
    product.cost_ = reportAmountField(object, "cost");
    product.profit_ = reportAmountField(object, "profit");
    reportPercentField(object, "margin_percent");
    product.costPercent_ = reportPercentField(object, "cost_percent");
    // Growth may be absent or null, and the member then stays as the default constructor left it.
    // A value that is present must have quantity form like the other percentages.
    if (!isAbsentOrNull(object, "growth_percent")) {
        product.growthPercent_ = reportPercentField(object, "growth_percent");
    }
    return product;
}

// The totals are taken from the answer and not recomputed from the series or the products, so the
// three parts are only as consistent as the answer itself.
ProfitabilityReport ProfitabilityReport::fromJson(const Json& answer) {
    const Json& totals = objectField(answer, "totals");
    stringField(answer, "granularity");
    ProfitabilityReport report;
    report.sales_ = reportAmountField(totals, "sales");
    report.cost_ = reportAmountField(totals, "cost");
    report.profit_ = reportAmountField(totals, "profit");
    report.marginPercent_ = reportPercentField(totals, "margin_percent");
    report.costPercent_ = reportPercentField(totals, "cost_percent");
    report.tax_ = reportAmountField(totals, "tax");
    report.series_ = decodeEach(objectListField(answer, "series"), ProfitPoint::fromJson);
    report.products_ = decodeEach(objectListField(answer, "products"), ProfitProduct::fromJson);
    return report;
}

// Money such as net_sales stays text here: a value that is not a number passes, and net sales are
// not derived from gross sales and returns. Code that calculates with these figures must parse
// them first.
OverviewReport OverviewReport::fromJson(const Json& answer) {
    OverviewReport report;
    nullableString(answer, "branch_id");
    report.fromDate_ = stringField(answer, "from_date");
    report.toDate_ = stringField(answer, "to_date");
    const Json& sales = objectField(answer, "sales");
    report.ordersCount_ = wholeNumber(sales, "orders_count");
    stringField(sales, "gross_sales");
    report.returnsCount_ = wholeNumber(sales, "returns_count");
    report.returnsTotal_ = stringField(sales, "returns_total");
    report.netSales_ = stringField(sales, "net_sales");
    // These lists go through overviewList and not objectListField, which gives them the "must be a
    // list of objects" message.
    report.salesByDay_ = decodeEach(overviewList(answer, "sales_by_day"), overviewDay);
    report.inventory_ = decodeEach(overviewList(answer, "inventory"), overviewMovement);
    report.recent_ = decodeEach(overviewList(answer, "recent"), overviewRecent);
    return report;
}

// Used for the branch rows and for the totals alike, so a member required here is required in both
// places.
LoyaltyFigures LoyaltyFigures::fromJson(const Json& object) {
    LoyaltyFigures figures;
    figures.earned_ = loyaltyPoints(object, "earned");
    figures.spent_ = loyaltyPoints(object, "spent");
    figures.returnedSpent_ = loyaltyPoints(object, "returned_spent");
    figures.returnedEarned_ = loyaltyPoints(object, "returned_earned");
    figures.expired_ = loyaltyPoints(object, "expired");
    figures.earnedValue_ = loyaltyAmount(object, "earned_value");
    figures.spentValue_ = loyaltyAmount(object, "spent_value");
    // The values of returned points are checked but not stored, although the returned point counts
    // above are.
    loyaltyAmount(object, "returned_spent_value");
    loyaltyAmount(object, "returned_earned_value");
    figures.expiredValue_ = loyaltyAmount(object, "expired_value");
    return figures;
}

LoyaltyReportRow::LoyaltyReportRow(std::optional<std::string> branchId, std::string branchName,
                                   LoyaltyFigures figures)
    : branchId_(std::move(branchId)), branchName_(std::move(branchName)), figures_(std::move(figures)) {}

// Tests the type itself because the caller passes on array elements after checking only that
// "rows" is an array.
LoyaltyReportRow LoyaltyReportRow::fromJson(const Json& value) {
    if (!value.is_object()) {
        throw FormatException("Loyalty report row expected");
    }
    std::optional<std::string> branchId = loyaltyOptionalText(value, "branch_id");
    // A missing name becomes an empty text, so later code cannot tell it from a name that was sent
    // empty. The identifier stays optional and keeps that difference.
    std::string branchName = loyaltyOptionalText(value, "branch_name").value_or("");
    return LoyaltyReportRow(std::move(branchId), std::move(branchName), LoyaltyFigures::fromJson(value));
}

LoyaltyReport::LoyaltyReport(std::vector<LoyaltyReportRow> rows, LoyaltyFigures totals,
                             std::int64_t openBalancePoints, std::string openBalanceValue, std::string asOf)
    : rows_(std::move(rows)),
      totals_(std::move(totals)),
      openBalancePoints_(openBalancePoints),
      openBalanceValue_(std::move(openBalanceValue)),
      asOf_(std::move(asOf)) {}

LoyaltyReport LoyaltyReport::fromJson(const Json& answer) {
    const Json* rows = findMember(answer, "rows");
    const Json* totals = findMember(answer, "totals");
    const Json* openBalance = findMember(answer, "open_balance");
    // Each null test stands before the use of its pointer, and || stops at the first true part, so
    // a missing member is never dereferenced. All six conditions share one message.
    if (rows == nullptr || !rows->is_array() || totals == nullptr || !totals->is_object() ||
        openBalance == nullptr || !openBalance->is_object()) {
        throw FormatException("Loyalty report expected");
    }
    // The period is required as text but not stored, and unlike in the sales report it is not
    // checked here as calendar dates.
    loyaltyText(answer, "from");
    loyaltyText(answer, "to");
    auto decodedRows = decodeEach(*rows, LoyaltyReportRow::fromJson);
    LoyaltyFigures totalFigures = LoyaltyFigures::fromJson(*totals);
    const std::int64_t points = loyaltyPoints(*openBalance, "points");
    std::string value = loyaltyText(*openBalance, "value");
    // Reading as_of inside the argument list is harmless: it touches none of the moved locals, so
    // the evaluation order does not matter.
    return LoyaltyReport(std::move(decodedRows), std::move(totalFigures), points, std::move(value),
                         loyaltyText(*openBalance, "as_of"));
}

}  // namespace tovera
