/*
 * Builds the canned JSON that the home tests feed to the fake accounting service. One function
 * gives a whole home answer and the other a single attention item, and both return a fresh value
 * on each call, so a test can erase or replace keys without touching another test. The figures
 * agree with one another and the tests repeat them in their expected texts, so a changed amount or
 * date here has to be changed there too.
 */
#pragma once

#include "protocol/core/json.h"

namespace tovera::test {

// A month of the fake's books as the home read answers it: figures, two money
// accounts (one bank balance withheld), the owe card with its parts and what is coming up.
inline Json sampleHome() {
    // Amounts are strings, not numbers, so no digits are lost to floating point. The sums hold:
    // 4200 in the drawer plus 800 in transit is the total of 5000, and 3000 plus 6000 owed is
    // 9000. The bank account is withheld by having no "balance" key at all, while "withheld" under
    // withholding is present but null.
    return {{"month", "2026-03-01"},
            {"today", "2026-03-14"},
            {"branchId", nullptr},
            {"profit",
             {{"from", "2026-03-01"},
              {"to", "2026-03-14"},
              {"sales", {{"amount", "125000.5000"}, {"basis", "Income statement sales, net of VAT"}}},
              {"grossProfit", {{"amount", "38000.0000"}, {"basis", "Sales less cost of sales"}}},
              {"grossMarginPct", {{"amount", "30.4"}}},
              {"netProfit", {{"amount", "-1250.5000"}, {"basis", "Gross profit less expenses"}}}}},
            {"money",
             {{"asOf", "2026-03-14"},
              {"accounts",
               {{{"id", "drawer"}, {"kind", "DRAWER"}, {"name", "Main drawer"}, {"balance", "4200.0000"}, {"basis", "Book balance"}},
                {{"id", "bank"}, {"kind", "BANK"}, {"name", "National Bank"}, {"basis", "Hidden for this user"},
                 {"reconciledTo", "2026-03-10"}, {"reconciledBasis", "Matched to 2026-03-10"}}}},
              {"inTransit", {{"amount", "800.0000"}, {"basis", "Card sales waiting for the bank"}}},
              {"total", {{"amount", "5000.0000"}, {"basis", "Balances above plus payments in transit; 1 bank balance not shown"}}}}},
            {"weOweSuppliers", {{"amount", "64000.0000"}, {"basis", "Confirmed bills less paid"}}},
            {"customersAndCompaniesOwe",
             {{"amount", "9000.0000"},
              {"basis", "Aged receivables on 2026-03-31"},
              {"parts",
               {{"customers", {{"amount", "3000.0000"}, {"count", 5}, {"names", {"Mona", "Omar", "Sara Ltd"}}}},
                {"companies", {{"amount", "6000.0000"}, {"count", 2}, {"basis", "  "}}},
                {"olderThan60", {{"amount", "0.0001"}, {"count", 1}, {"names", {"Omar"}}}}}}}},
            {"comingUp",
             {{"billsDue", {{"from", "2026-03-14"}, {"to", "2026-03-28"}, {"total", "12000.0000"}, {"count", 1}, {"basis", "Due bills"}}},
              {"vatReturn",
               {{"month", "2026-03-01"},
                {"netDue", "2100.0000"},
                {"due", {{"ruleDate", "2026-04-10"}, {"dueOn", "2026-04-12"}, {"moved", Json::array()}, {"basis", "Moved to a bank day"}}},
                {"basis", "Net VAT of the return"}}},
              {"withholding", {{"from", "2026-01-01"}, {"to", "2026-03-31"}, {"withheld", nullptr}, {"basis", "Shown for the whole pharmacy only"}}}}},
            {"attention", {{"month", "2026-03-01"}, {"blockingItems", 1}, {"statementsInProgress", 2}, {"blockingLock", 3}}}};
}

// Keys in `extra` win over the defaults, and new keys are added. The replacement is shallow: a
// "detail" given in `extra` takes the place of the whole empty object.
inline Json attentionItem(const std::string& id, const std::string& reason, Json extra = Json::object()) {
    // The source id follows from the id, so "a1" gets "s-a1" and items with different ids never
    // share a source.
    Json item = {{"id", id}, {"sourceId", "s-" + id}, {"sourceType", "ORDER"}, {"entryDate", "2025-03-04"},
                 {"reason", reason}, {"detail", Json::object()}};
    for (auto it = extra.begin(); it != extra.end(); ++it) item[it.key()] = it.value();
    return item;
}

}  // namespace tovera::test
