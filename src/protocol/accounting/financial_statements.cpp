/*
 * Turns the parsed answers of the accounting reports into income statement, balance sheet, cash
 * flow and trial balance records. A statement's fromJson reads its own members and hands nested
 * lists to the fromJson of the line, group or section type, so one call at the top builds the
 * whole tree. The braced lists fill the structs by position: their order must follow the field
 * order, and swapping two neighbouring texts would still compile. Totals are copied from the
 * answer, not added up from the lines.
 */
#include "protocol/accounting/financial_statements.h"

#include "protocol/core/members.h"

namespace tovera {

namespace {

// The entries of an object member whose values are texts, in order.
AmountMap amountMapAt(const Json& object, std::string_view key) {
    AmountMap amounts;
    for (const auto& [name, amount] : objAt(object, key).items()) {
        // A value that is not a text is left out, not read as zero: {"b1": "10.0000", "b2": 5}
        // gives one pair, for b1. Code that looks up a branch must expect its key to be absent.
        if (amount.is_string()) amounts.emplace_back(name, amount.get<std::string>());
    }
    return amounts;
}

}  // namespace

// A JSON number is not converted: 12.5 reads "0.0000", just like a missing member, so the result
// can't be told from a real zero. Figures whose absence matters, such as the compare amounts, go
// through textOrNone instead.
std::string reportAmount(const Json& object, std::string_view key) { return textOr(object, key, "0.0000"); }

BranchColumn BranchColumn::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "key"), textMemberOrEmpty(value, "label")};
}

PlLine PlLine::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "key"),   textMemberOrEmpty(value, "label"),
            reportAmount(value, "amount"),     textOrNone(value, "labelAr"),
            textOrNone(value, "compareAmount"), textsIn(value, "accountCodes"),
            amountMapAt(value, "branches")};
}

PlSection PlSection::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "key"),
            textMemberOrEmpty(value, "label"),
            reportAmount(value, "total"),
            textOrNone(value, "compareTotal"),
            objectRecordsAt<PlLine>(value, "lines"),
            amountMapAt(value, "branches")};
}

PlCategory PlCategory::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "category"), textMemberOrEmpty(value, "label"), reportAmount(value, "sales"),
            reportAmount(value, "cogs"),          reportAmount(value, "margin"),     textOrNone(value, "marginPct")};
}

IncomeStatement IncomeStatement::fromJson(const Json& value) {
    const Json& period = objAt(value, "period");
    // Without this object the five compare fields stay none. compared() looks at "from" alone, so
    // an object with a "netProfit" but no "from" still counts as not compared.
    const Json& compare = objAt(value, "compare");
    // Looked up by hand because the list reader alone would give an empty list for a missing
    // member too. Here [] becomes an empty list, while null or a missing member becomes none.
    const Json* columns = findMember(value, "branchColumns");
    return {textMemberOrEmpty(period, "from"),
            textMemberOrEmpty(period, "to"),
            reportAmount(value, "grossProfit"),
            reportAmount(value, "netProfit"),
            textMemberOrEmpty(value, "byCategoryBasis"),
            textMemberOrEmpty(value, "basis"),
            textOrNone(value, "grossMarginPct"),
            textOrNone(compare, "from"),
            textOrNone(compare, "to"),
            textOrNone(compare, "grossProfit"),
            textOrNone(compare, "grossMarginPct"),
            textOrNone(compare, "netProfit"),
            columns != nullptr && columns->is_array()
                ? std::optional(objectRecordsAt<BranchColumn>(value, "branchColumns"))
                : std::nullopt,
            objectRecordsAt<PlSection>(value, "sections"),
            amountMapAt(value, "netProfitBranches"),
            objectRecordsAt<PlCategory>(value, "byCategory")};
}

BsLine BsLine::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "key"), textMemberOrEmpty(value, "name"), reportAmount(value, "amount"),
            textOrNone(value, "accountId"),  textOrNone(value, "code"),        textOrNone(value, "nameAr"),
            textOrNone(value, "basis"),      memberIsTrue(value, "computed")};
}

BsGroup BsGroup::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "name"), textOrNone(value, "nameAr"), objectRecordsAt<BsLine>(value, "lines")};
}

BalanceSheet BalanceSheet::fromJson(const Json& value) {
    // The same key has two meanings: "assets" is an amount text inside "totals" and a list of
    // groups at the top level.
    const Json& totals = objAt(value, "totals");
    return {textMemberOrEmpty(value, "asOf"),
            textMemberOrEmpty(value, "fiscalYearStart"),
            reportAmount(totals, "assets"),
            reportAmount(totals, "liabilitiesAndEquity"),
            reportAmount(totals, "difference"),
            textMemberOrEmpty(value, "basis"),
            objectRecordsAt<BsGroup>(value, "assets"),
            objectRecordsAt<BsGroup>(value, "liabilities"),
            objectRecordsAt<BsGroup>(value, "equity")};
}

// Reads both the answer itself and its "compare" object for CashFlow, so the two must keep the
// same member names, each with its own "check".
CashFlowTotals CashFlowTotals::fromJson(const Json& value) {
    const Json& check = objAt(value, "check");
    return {reportAmount(value, "moneyAtStart"),
            reportAmount(value, "netChange"),
            reportAmount(value, "openingBalancesInPeriod"),
            reportAmount(value, "moneyAtEnd"),
            reportAmount(check, "difference"),
            textMemberOrEmpty(check, "basis")};
}

CashFlowLine CashFlowLine::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "key"), textMemberOrEmpty(value, "label"), textMemberOrEmpty(value, "basis"),
            reportAmount(value, "amount"), textOrNone(value, "compareAmount")};
}

CashFlowSection CashFlowSection::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "key"), textMemberOrEmpty(value, "label"),
            objectRecordsAt<CashFlowLine>(value, "lines")};
}

CashFlow CashFlow::fromJson(const Json& value) {
    // "compare" is read twice, here for its dates and below for its totals. An object without
    // dates therefore gives compare totals while compareFrom stays none.
    const Json& compare = objAt(value, "compare");
    return {textMemberOrEmpty(value, "basis"),
            textOrNone(compare, "from"),
            textOrNone(compare, "to"),
            CashFlowTotals::fromJson(obj(value)),
            recordAt<CashFlowTotals>(value, "compare"),
            objectRecordsAt<CashFlowSection>(value, "sections")};
}

TrialRow TrialRow::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "accountId"), textMemberOrEmpty(value, "code"),
            textMemberOrEmpty(value, "name"),      textMemberOrEmpty(value, "type"),
            reportAmount(value, "opening"),        reportAmount(value, "debit"),
            reportAmount(value, "credit"),         reportAmount(value, "closing"),
            textOrNone(value, "nameAr")};
}

TrialBalance TrialBalance::fromJson(const Json& value) {
    const Json& totals = objAt(value, "totals");
    return {reportAmount(totals, "opening"), reportAmount(totals, "debit"), reportAmount(totals, "credit"),
            reportAmount(totals, "closing"), objectRecordsAt<TrialRow>(value, "rows")};
}

}  // namespace tovera
