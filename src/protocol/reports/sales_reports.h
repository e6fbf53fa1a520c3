/*
 * Holds decoded report answers as value objects: a static fromJson on each class takes the Json,
 * and const accessors read the result. Small records nest by value inside larger ones, so points
 * sit in a series, series in a report, and the report owns them. The sales classes also have
 * public constructors and can be built without JSON, while the profit, overview and loyalty
 * classes keep their constructors private and are created through fromJson. Money has two forms:
 * ReportAmount in the sales and profitability records, plain text in the overview and loyalty
 * records.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/reports/report_amount.h"
#include "protocol/core/json.h"

// The answers of the sales, profitability, seven-day overview and loyalty
// reports. The Main builds the sales records from its own orders too.
namespace tovera {

// Links a branch id to a name. SalesSeries carries the id alone, so a reader that wants a name for
// a series has to look up the ReportBranch with the same branchId().
class ReportBranch {
public:
    ReportBranch(std::string branchId, std::string branchName);
    static ReportBranch fromJson(const Json& object);

    const std::string& branchId() const noexcept { return branchId_; }
    const std::string& branchName() const noexcept { return branchName_; }

private:
    std::string branchId_;
    std::string branchName_;
};

class SalesPoint {
public:
    // The label comes in by value, so a caller that no longer needs its string can move it in; the
    // amount is passed as a plain copy.
    SalesPoint(std::string period, ReportAmount sales);
    static SalesPoint fromJson(const Json& object);

    // The period's label as received.
    const std::string& period() const noexcept { return period_; }
    ReportAmount sales() const noexcept { return sales_; }

private:
    std::string period_;
    ReportAmount sales_;
};

// One branch's run of sales points. The points are a plain vector that may be empty, so test
// points() before calling front() or back() on it.
class SalesSeries {
public:
    SalesSeries(std::string branchId, std::vector<SalesPoint> points);
    static SalesSeries fromJson(const Json& object);

    const std::string& branchId() const noexcept { return branchId_; }
    const std::vector<SalesPoint>& points() const noexcept { return points_; }

private:
    std::string branchId_;
    std::vector<SalesPoint> points_;
};

// An amount with its split by branch, branches in the order received.
class BranchAmount {
public:
    using ByBranch = std::vector<std::pair<std::string, ReportAmount>>;

    // The total and its split are passed separately. amount() returns the stored total and does
    // not add up byBranch(), so code that builds one by hand must supply a total that fits its
    // split.
    BranchAmount(ReportAmount amount, ByBranch byBranch);
    static BranchAmount fromJson(const Json& object);

    ReportAmount amount() const noexcept { return amount_; }
    // A vector of pairs keeps its order, but finding one branch means scanning it, and the
    // container itself does not stop the same key from appearing twice.
    const ByBranch& byBranch() const noexcept { return byBranch_; }

private:
    ReportAmount amount_;
    ByBranch byBranch_;
};

// One payment method or order type with its amounts.
class ShareRow {
public:
    // BranchAmount has no default constructor, so a row cannot exist without its amounts; they
    // must be ready before the row is built.
    ShareRow(std::string name, BranchAmount amounts);
    static ShareRow fromJson(const Json& object);

    const std::string& name() const noexcept { return name_; }
    const BranchAmount& amounts() const noexcept { return amounts_; }

private:
    std::string name_;
    BranchAmount amounts_;
};

// The sales answer as a whole. Its BranchAmount members cannot be default-constructed, which is
// why the parts are gathered first and handed over in one constructor call instead of being filled
// in afterwards.
class SalesReport {
public:
    // Argument order matters because neighbours share a type: the first two amounts, the two
    // ShareRow lists, and tax, discount, returns and grossProfit can each be swapped among
    // themselves and still compile. Check the order at each call when adding a parameter.
    SalesReport(ReportAmount totalSales, ReportAmount grossSales, std::vector<ReportBranch> branches,
                std::vector<SalesSeries> series, std::vector<ShareRow> paymentMethods,
                std::vector<ShareRow> orderTypes, BranchAmount tax, BranchAmount discount, BranchAmount returns,
                BranchAmount grossProfit, std::optional<BranchAmount> deliveryFees);
    static SalesReport fromJson(const Json& answer);

    ReportAmount totalSales() const noexcept { return totalSales_; }
    ReportAmount grossSales() const noexcept { return grossSales_; }
    // The list accessors return references into the report, valid only while it lives. Keep the
    // report in a variable first: a reference taken from SalesReport::fromJson(answer).branches()
    // dangles once that statement ends.
    const std::vector<ReportBranch>& branches() const noexcept { return branches_; }
    const std::vector<SalesSeries>& series() const noexcept { return series_; }
    const std::vector<ShareRow>& paymentMethods() const noexcept { return paymentMethods_; }
    const std::vector<ShareRow>& orderTypes() const noexcept { return orderTypes_; }
    const BranchAmount& tax() const noexcept { return tax_; }
    const BranchAmount& discount() const noexcept { return discount_; }
    const BranchAmount& returns() const noexcept { return returns_; }
    const BranchAmount& grossProfit() const noexcept { return grossProfit_; }
    // May hold nothing, which is different from holding an amount of zero, so test it before
    // dereferencing.
    const std::optional<BranchAmount>& deliveryFees() const noexcept { return deliveryFees_; }

private:
    ReportAmount totalSales_;
    ReportAmount grossSales_;
    std::vector<ReportBranch> branches_;
    std::vector<SalesSeries> series_;
    std::vector<ShareRow> paymentMethods_;
    std::vector<ShareRow> orderTypes_;
    BranchAmount tax_;
    BranchAmount discount_;
    BranchAmount returns_;
    BranchAmount grossProfit_;
    std::optional<BranchAmount> deliveryFees_;
};

// Cost, profit and margin for one period. Unlike SalesPoint it has no public constructor, so code
// outside the class gets one from fromJson or by copying.
class ProfitPoint {
public:
    static ProfitPoint fromJson(const Json& object);

    const std::string& period() const noexcept { return period_; }
    ReportAmount cost() const noexcept { return cost_; }
    ReportAmount profit() const noexcept { return profit_; }
    // Returns the stored figure; it is not worked out from cost() and profit() at the call.
    double marginPercent() const noexcept { return marginPercent_; }

private:
    // Private so that a blank point, with an empty period and zero amounts, cannot be made outside
    // the class.
    ProfitPoint() = default;

    std::string period_;
    ReportAmount cost_ = ReportAmount::zero();
    ReportAmount profit_ = ReportAmount::zero();
    double marginPercent_ = 0;
};

// One product's line in the profitability answer. Quantity stays text while prices and totals are
// ReportAmount, so multiplying quantity by averagePrice() needs a conversion first.
class ProfitProduct {
public:
    static ProfitProduct fromJson(const Json& object);

    const std::string& name() const noexcept { return name_; }
    const std::string& unitName() const noexcept { return unitName_; }
    const std::string& category() const noexcept { return category_; }
    // The quantity text as received.
    const std::string& quantity() const noexcept { return quantity_; }
    ReportAmount averagePrice() const noexcept { return averagePrice_; }
    ReportAmount averageCost() const noexcept { return averageCost_; }
    ReportAmount sales() const noexcept { return sales_; }
    ReportAmount tax() const noexcept { return tax_; }
    ReportAmount cost() const noexcept { return cost_; }
    ReportAmount profit() const noexcept { return profit_; }
    double costPercent() const noexcept { return costPercent_; }
    // Empty means there is no growth figure. A growth of 0.0 is still a value, so has_value() is
    // true for it; compare the content, not the optional, to detect zero growth.
    const std::optional<double>& growthPercent() const noexcept { return growthPercent_; }

private:
    ProfitProduct() = default;

    std::string name_;
    std::string unitName_;
    std::string category_;
    std::string quantity_;
    // The zero starting values keep every amount defined from construction until the field is
    // filled.
    ReportAmount averagePrice_ = ReportAmount::zero();
    ReportAmount averageCost_ = ReportAmount::zero();
    ReportAmount sales_ = ReportAmount::zero();
    ReportAmount tax_ = ReportAmount::zero();
    ReportAmount cost_ = ReportAmount::zero();
    ReportAmount profit_ = ReportAmount::zero();
    double costPercent_ = 0;
    std::optional<double> growthPercent_;
};

// Report-wide figures next to the per-period series and the per-product rows. The accessors return
// the figures as stored and do not add up series() or products().
class ProfitabilityReport {
public:
    static ProfitabilityReport fromJson(const Json& answer);

    ReportAmount sales() const noexcept { return sales_; }
    ReportAmount cost() const noexcept { return cost_; }
    ReportAmount profit() const noexcept { return profit_; }
    ReportAmount tax() const noexcept { return tax_; }
    double marginPercent() const noexcept { return marginPercent_; }
    double costPercent() const noexcept { return costPercent_; }
    const std::vector<ProfitPoint>& series() const noexcept { return series_; }
    const std::vector<ProfitProduct>& products() const noexcept { return products_; }

private:
    ProfitabilityReport() = default;

    ReportAmount sales_ = ReportAmount::zero();
    ReportAmount cost_ = ReportAmount::zero();
    ReportAmount profit_ = ReportAmount::zero();
    ReportAmount tax_ = ReportAmount::zero();
    double marginPercent_ = 0;
    double costPercent_ = 0;
    std::vector<ProfitPoint> series_;
    std::vector<ProfitProduct> products_;
};

// The overview keeps money as the texts received.
struct OverviewDay {
    std::string date;
    // The count has no initial value of its own, so give every member when creating a day, in
    // declaration order: date, orders, gross, returns.
    std::int64_t orders;
    std::string gross;
    std::string returns;
};

// A plain aggregate like OverviewDay: transactions is undefined unless set, and quantity is text,
// not a number.
struct OverviewMovement {
    std::string type;
    std::int64_t transactions;
    std::string quantity;
};

struct OverviewRecent {
    std::string type;
    std::string at;
    // May be empty, so test it before use. It is a separate member from the integer products
    // below, and the struct does not tie the two together.
    std::optional<std::string> product;
    std::int64_t products;
    std::string quantity;
};

// The seven-day overview of the user workspace's home page.
class OverviewReport {
public:
    static OverviewReport fromJson(const Json& answer);

    const std::string& fromDate() const noexcept { return fromDate_; }
    const std::string& toDate() const noexcept { return toDate_; }
    std::int64_t ordersCount() const noexcept { return ordersCount_; }
    std::int64_t returnsCount() const noexcept { return returnsCount_; }
    // Being text, these amounts must be converted before they are compared or added: as strings,
    // "9.50" sorts after "10.00".
    const std::string& returnsTotal() const noexcept { return returnsTotal_; }
    const std::string& netSales() const noexcept { return netSales_; }
    const std::vector<OverviewDay>& salesByDay() const noexcept { return salesByDay_; }
    const std::vector<OverviewMovement>& inventory() const noexcept { return inventory_; }
    const std::vector<OverviewRecent>& recent() const noexcept { return recent_; }

private:
    OverviewReport() = default;

    std::string fromDate_;
    std::string toDate_;
    std::int64_t ordersCount_ = 0;
    std::int64_t returnsCount_ = 0;
    std::string returnsTotal_;
    std::string netSales_;
    std::vector<OverviewDay> salesByDay_;
    std::vector<OverviewMovement> inventory_;
    std::vector<OverviewRecent> recent_;
};

// Points with their money values (texts as received).
class LoyaltyFigures {
public:
    static LoyaltyFigures fromJson(const Json& object);

    // Points are integers and their money values are text. Earned, spent and expired points have a
    // matching value; the two returned counts have none.
    std::int64_t earned() const noexcept { return earned_; }
    std::int64_t spent() const noexcept { return spent_; }
    std::int64_t returnedSpent() const noexcept { return returnedSpent_; }
    std::int64_t returnedEarned() const noexcept { return returnedEarned_; }
    std::int64_t expired() const noexcept { return expired_; }
    const std::string& earnedValue() const noexcept { return earnedValue_; }
    const std::string& spentValue() const noexcept { return spentValue_; }
    const std::string& expiredValue() const noexcept { return expiredValue_; }

private:
    // Because this is private, the row and report classes below cannot start with blank figures
    // and take finished ones in their constructors.
    LoyaltyFigures() = default;

    std::int64_t earned_ = 0;
    std::int64_t spent_ = 0;
    std::int64_t returnedSpent_ = 0;
    std::int64_t returnedEarned_ = 0;
    std::int64_t expired_ = 0;
    std::string earnedValue_;
    std::string spentValue_;
    std::string expiredValue_;
};

// One line of the loyalty report, with the same LoyaltyFigures type that the report uses for its
// totals.
class LoyaltyReportRow {
public:
    static LoyaltyReportRow fromJson(const Json& value);

    // The id is optional while the name is a plain string, so a missing id shows as an empty
    // optional and a missing name as empty text.
    const std::optional<std::string>& branchId() const noexcept { return branchId_; }
    // Empty when the answer names no branch.
    const std::string& branchName() const noexcept { return branchName_; }
    const LoyaltyFigures& figures() const noexcept { return figures_; }

private:
    LoyaltyReportRow(std::optional<std::string> branchId, std::string branchName, LoyaltyFigures figures);

    std::optional<std::string> branchId_;
    std::string branchName_;
    LoyaltyFigures figures_;
};

// Rows, their totals and an open balance given both as points and as a text value. totals() is
// stored, not summed from rows() at the call.
class LoyaltyReport {
public:
    static LoyaltyReport fromJson(const Json& answer);

    const std::vector<LoyaltyReportRow>& rows() const noexcept { return rows_; }
    const LoyaltyFigures& totals() const noexcept { return totals_; }
    std::int64_t openBalancePoints() const noexcept { return openBalancePoints_; }
    const std::string& openBalanceValue() const noexcept { return openBalanceValue_; }
    const std::string& asOf() const noexcept { return asOf_; }

private:
    LoyaltyReport(std::vector<LoyaltyReportRow> rows, LoyaltyFigures totals, std::int64_t openBalancePoints,
                  std::string openBalanceValue, std::string asOf);

    std::vector<LoyaltyReportRow> rows_;
    LoyaltyFigures totals_;
    // Has no default value, so the constructor must set it; a new constructor would have to do the
    // same.
    std::int64_t openBalancePoints_;
    std::string openBalanceValue_;
    std::string asOf_;
};

}  // namespace tovera
