#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/core/json.h"

// The four financial statements as the accounting reports answer them. The
// service works out every figure; amounts stay the texts it sent. Nothing is
// refused: a missing or mistyped member takes its default, an amount that is
// not a text reads "0.0000", and a list keeps only its object elements.
namespace tovera {

// An amount of the report answers: the member's text as received, "0.0000"
// unless a text.
std::string reportAmount(const Json& object, std::string_view key);

// Amount texts by key in the answer's order.
using AmountMap = std::vector<std::pair<std::string, std::string>>;

struct BranchColumn {
    std::string key;
    std::string label;

    // The column of amounts that belong to no branch.
    bool noBranch() const { return key == "NONE"; }

    static BranchColumn fromJson(const Json& value);
};

struct PlLine {
    std::string key;
    std::string label;
    std::string amount;
    std::optional<std::string> labelAr;
    std::optional<std::string> compareAmount;
    // The chart codes of the accounts that make up the line.
    std::vector<std::string> accountCodes;
    AmountMap branches;

    static PlLine fromJson(const Json& value);
};

struct PlSection {
    // "SALES", "COST_OF_SALES", "OPERATING_EXPENSES" among others.
    std::string key;
    std::string label;
    std::string total;
    std::optional<std::string> compareTotal;
    std::vector<PlLine> lines;
    AmountMap branches;

    static PlSection fromJson(const Json& value);
};

struct PlCategory {
    std::string category;
    std::string label;
    std::string sales;
    std::string cogs;
    std::string margin;
    std::optional<std::string> marginPct;

    static PlCategory fromJson(const Json& value);
};

struct IncomeStatement {
    std::string from;
    std::string to;
    std::string grossProfit;
    std::string netProfit;
    std::string byCategoryBasis;
    std::string basis;
    // A percentage without its sign.
    std::optional<std::string> grossMarginPct;
    std::optional<std::string> compareFrom;
    std::optional<std::string> compareTo;
    std::optional<std::string> compareGrossProfit;
    std::optional<std::string> compareGrossMarginPct;
    std::optional<std::string> compareNetProfit;
    // None unless the answer holds a list; an empty list stays empty.
    std::optional<std::vector<BranchColumn>> branchColumns;
    std::vector<PlSection> sections;
    AmountMap netProfitBranches;
    std::vector<PlCategory> byCategory;

    bool compared() const { return compareFrom.has_value(); }

    static IncomeStatement fromJson(const Json& value);
};

struct BsLine {
    std::string key;
    std::string name;
    std::string amount;
    std::optional<std::string> accountId;
    std::optional<std::string> code;
    std::optional<std::string> nameAr;
    std::optional<std::string> basis;
    // Worked out by the service, not posted to an account.
    bool computed = false;

    static BsLine fromJson(const Json& value);
};

struct BsGroup {
    std::string name;
    std::optional<std::string> nameAr;
    std::vector<BsLine> lines;

    static BsGroup fromJson(const Json& value);
};

struct BalanceSheet {
    std::string asOf;
    std::string fiscalYearStart;
    std::string totalAssets;
    std::string totalLiabilitiesAndEquity;
    std::string difference;
    std::string basis;
    std::vector<BsGroup> assets;
    std::vector<BsGroup> liabilities;
    std::vector<BsGroup> equity;

    static BalanceSheet fromJson(const Json& value);
};

struct CashFlowTotals {
    std::string moneyAtStart;
    std::string netChange;
    std::string openingBalancesInPeriod;
    std::string moneyAtEnd;
    std::string checkDifference;
    std::string checkBasis;

    static CashFlowTotals fromJson(const Json& value);
};

struct CashFlowLine {
    std::string key;
    std::string label;
    std::string basis;
    std::string amount;
    std::optional<std::string> compareAmount;

    static CashFlowLine fromJson(const Json& value);
};

struct CashFlowSection {
    std::string key;
    std::string label;
    std::vector<CashFlowLine> lines;

    static CashFlowSection fromJson(const Json& value);
};

struct CashFlow {
    std::string basis;
    std::optional<std::string> compareFrom;
    std::optional<std::string> compareTo;
    // From the answer's own top-level members.
    CashFlowTotals totals;
    // None unless "compare" is an object.
    std::optional<CashFlowTotals> compare;
    std::vector<CashFlowSection> sections;

    static CashFlow fromJson(const Json& value);
};

struct TrialRow {
    std::string accountId;
    std::string code;
    std::string name;
    std::string type;
    std::string opening;
    std::string debit;
    std::string credit;
    std::string closing;
    std::optional<std::string> nameAr;

    static TrialRow fromJson(const Json& value);
};

struct TrialBalance {
    std::string opening;
    std::string debit;
    std::string credit;
    std::string closing;
    std::vector<TrialRow> rows;

    static TrialBalance fromJson(const Json& value);
};

}  // namespace tovera
