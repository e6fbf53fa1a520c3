/*
 * Answers the GET requests of the accounting reports from fixed books of one small pharmacy, so
 * screens can be tested against figures that fit together. A request path is cut to a report key;
 * a key ending in the export suffix is served from stored sheets, any other from an answer the
 * test set or, when seeding is on, from a builder in seeded_reports. The builders are pure
 * functions of the query: they mostly echo its dates and pick rows or optional fields, while the
 * amounts stay constant. Nothing is summed at run time, so changing one amount means changing by
 * hand the totals, notes and sister reports that repeat it.
 */
#include "support/fake_accounting_reports.h"

#include <QUrlQuery>

#include "protocol/core/business_days.h"

#include <algorithm>
#include <utility>

namespace tovera::test {

// Reads the query from the raw target, since the path handed to route is only used to find the
// report key. The builders take the resulting map and treat a missing key as "use the default".
ReportQuery reportQueryOf(const RecordedRequest& request) {
    ReportQuery query;
    const std::size_t mark = request.target.find('?');
    // A target without a question mark gives an empty map, so each builder falls back to its
    // default period, page and grouping.
    if (mark == std::string::npos) return query;
    // Values are percent-decoded here, once, so builders compare plain text. QUrlQuery leaves a
    // plus sign as it is and does not turn it into a space. A key sent twice keeps its last value,
    // because each assignment overwrites the one before.
    for (const auto& [key, value] : QUrlQuery(QString::fromStdString(request.target.substr(mark + 1))).queryItems(QUrl::FullyDecoded)) {
        query[key.toStdString()] = value.toStdString();
    }
    return query;
}

namespace {

// The fallback stands in only for a key that is absent. A key sent with an empty value returns the
// empty text, so "from=" yields an empty start date and not the default one.
std::string valueOr(const ReportQuery& query, const std::string& key, const std::string& fallback) {
    const auto found = query.find(key);
    return found == query.end() ? fallback : found->second;
}

// The seeded books' period: the query's, or March 2025.
Json periodOf(const ReportQuery& query) {
    return {{"from", valueOr(query, "from", "2025-03-01")}, {"to", valueOr(query, "to", "2025-03-31")}};
}

// One line of the income statement, filled by position in incomeStatement. The fields are all
// plain C strings, so swapping two of them or adding one in the middle still compiles and silently
// shifts the seeds; keep the order and the seed rows in step.
struct PlSeed {
    const char* key;
    const char* label;
    const char* labelAr;
    const char* code;
    const char* amount;
    // None: the month before had none.
    const char* compare;
    // The line's amount split by branch, null where the branch has none. The parts given add up to
    // the amount: medicine sales are 70,000 + 50,000 = 120,000, and card fees sit wholly under no
    // branch with 1,200.
    const char* downtown;
    const char* heliopolis;
    const char* noBranch;
};

// Builds one line with its optional fields left out, not sent as null or zero, which lets a test
// see how the reader copes with a missing field. A null seed must not be written to the Json as
// text, hence the check before each optional assignment.
Json plLine(const PlSeed& seed, bool compared, bool byBranch) {
    Json line = {{"key", seed.key}, {"label", seed.label}, {"labelAr", seed.labelAr},
                 {"accountCodes", Json::array({seed.code})}, {"amount", seed.amount}};
    // Two conditions have to hold: the query asked for a comparison and the line existed in the
    // earlier period. Supplier bonuses have no earlier amount, so that line goes without
    // compareAmount even in a compared statement.
    if (compared && seed.compare) line["compareAmount"] = seed.compare;
    if (byBranch) {
        Json branches = Json::object();
        if (seed.downtown) branches["b1"] = seed.downtown;
        if (seed.heliopolis) branches["b2"] = seed.heliopolis;
        if (seed.noBranch) branches["NONE"] = seed.noBranch;
        line["branches"] = std::move(branches);
    }
    return line;
}

// Wraps the lines with a total passed in by the caller, not summed here, so a changed seed needs
// its total, compareTotal and branchTotals changed too. The optional parts follow the same two
// switches as the lines, which keeps a section and its lines in the same shape.
Json plSection(const char* key, const char* label, std::initializer_list<PlSeed> lines, const char* total,
               const char* compareTotal, Json branchTotals, bool compared, bool byBranch) {
    Json section = {{"key", key}, {"label", label}, {"total", total}, {"lines", Json::array()}};
    for (const PlSeed& seed : lines) section["lines"].push_back(plLine(seed, compared, byBranch));
    // Written for a compared statement even if no line has an earlier amount: other income then
    // shows a compareTotal of 0.0000 above a line without compareAmount.
    if (compared) section["compareTotal"] = compareTotal;
    if (byBranch) section["branches"] = std::move(branchTotals);
    return section;
}

}  // namespace

namespace seeded_reports {

// The figures chain from section to section: sales 150,500.50 less cost 95,000.25 gives the gross
// profit 55,500.25, which is 36.9 % of sales; less expenses 35,350.75 and fees 1,200.00, plus
// other income 300.00, it gives the net profit 19,249.50. The two categories split the same sales
// and cost, so their margins 44,000.00 and 11,500.25 add up to the gross profit.
Json incomeStatement(const ReportQuery& query) {
    // The presence of compareFrom alone switches the comparison on. compareTo is only echoed, and
    // comes back empty when it was not sent.
    const bool compared = query.contains("compareFrom");
    const bool byBranch = valueOr(query, "columns", "") == "branch";
    Json answer = {
        {"period", periodOf(query)},
        {"sections",
         Json::array({
             plSection("SALES", "Sales",
                       {{"4100", "Medicine sales", "مبيعات الأدوية", "4100", "120000.0000", "110000.0000", "70000.0000", "50000.0000", nullptr},
                        {"4110", "Beauty and care sales", "مبيعات التجميل والعناية", "4110", "30500.5000", "28000.0000", "20500.5000", "10000.0000", nullptr}},
                       "150500.5000", "138000.0000", {{"b1", "90500.5000"}, {"b2", "60000.0000"}}, compared, byBranch),
             plSection("COST_OF_SALES", "Cost of sales",
                       {{"5100", "Cost of goods sold", "تكلفة البضاعة المباعة", "5100", "95000.2500", "88000.0000", "55000.2500", "40000.0000", nullptr}},
                       "95000.2500", "88000.0000", {{"b1", "55000.2500"}, {"b2", "40000.0000"}}, compared, byBranch),
             plSection("OPERATING_EXPENSES", "Operating expenses",
                       {{"6100", "Rent", "الإيجار", "6100", "12500.0000", "12500.0000", "7500.0000", "5000.0000", nullptr},
                        {"6200", "Salaries", "الرواتب", "6200", "21000.0000", "20000.0000", "12000.0000", "9000.0000", nullptr},
                        {"6300", "Electricity and water", "الكهرباء والمياه", "6300", "1850.7500", "1700.0000", "1000.7500", "850.0000", nullptr}},
                       "35350.7500", "34200.0000", {{"b1", "20500.7500"}, {"b2", "14850.0000"}}, compared, byBranch),
             plSection("CARD_FEES", "Card and wallet fees",
                       {{"6500", "Card fees", "رسوم البطاقات", "6500", "1200.0000", "1100.0000", nullptr, nullptr, "1200.0000"}},
                       "1200.0000", "1100.0000", {{"NONE", "1200.0000"}}, compared, byBranch),
             plSection("OTHER_INCOME", "Other income",
                       {{"4900", "Supplier bonuses", "حوافز الموردين", "4900", "300.0000", nullptr, nullptr, nullptr, "300.0000"}},
                       "300.0000", "0.0000", {{"NONE", "300.0000"}}, compared, byBranch),
         })},
        {"grossProfit", "55500.2500"},
        {"grossMarginPct", "36.9"},
        {"netProfit", "19249.5000"},
        {"byCategory",
         Json::array({{{"category", "MEDICINE"}, {"label", "Medicine"}, {"sales", "120000.0000"}, {"cogs", "76000.0000"},
                       {"margin", "44000.0000"}, {"marginPct", "36.7"}},
                      {{"category", "SKINCARE"}, {"label", "Skincare"}, {"sales", "30500.5000"}, {"cogs", "19000.2500"},
                       {"margin", "11500.2500"}, {"marginPct", "37.7"}}})},
        {"byCategoryBasis", "Each category's sales less the cost of its goods sold."},
        {"basis", "Income statement: totals of posted journal lines in the period."},
    };
    // The earlier period's results follow from the compare totals of the sections: 138,000 -
    // 88,000 = 50,000 gross, then less 34,200 of expenses and 1,100 of fees leaves 14,700 net.
    if (compared) {
        answer["compare"] = {{"from", valueOr(query, "compareFrom", "")}, {"to", valueOr(query, "compareTo", "")},
                             {"grossProfit", "50000.0000"}, {"grossMarginPct", "36.2"}, {"netProfit", "14700.0000"}};
    }
    // The column keys must be the ones plLine and the branch totals use, or a column would find no
    // amounts. The branch results add up to the net profit: 14,999.50 + 5,150.00 - 900.00 =
    // 19,249.50, the last being 300 of bonuses less 1,200 of card fees that belong to no branch.
    if (byBranch) {
        answer["branchColumns"] = Json::array({{{"key", "b1"}, {"label", "Downtown"}},
                                               {{"key", "b2"}, {"label", "Heliopolis"}},
                                               {{"key", "NONE"}, {"label", "No branch"}}});
        answer["netProfitBranches"] = {{"b1", "14999.5000"}, {"b2", "5150.0000"}, {"NONE", "-900.0000"}};
    }
    return answer;
}

// Balances are signed debit less credit, so suppliers, capital and sales show negative. Each row
// closes at opening + debit - credit, as the drawer does with 25,000.00 + 150,500.50 - 60,000.00 =
// 115,500.50. Over the rows the openings and the closings come to zero and both movement columns
// to 395,500.75; a new row has to keep that balance.
Json trialBalance(const ReportQuery& query) {
    const auto row = [](const char* code, const char* name, const char* nameAr, const char* type, const char* opening,
                        const char* debit, const char* credit, const char* closing) {
        return Json{{"accountId", std::string("acc-") + code}, {"code", code}, {"name", name}, {"nameAr", nameAr}, {"type", type},
                    {"opening", opening}, {"debit", debit}, {"credit", credit}, {"closing", closing}};
    };
    return {{"period", periodOf(query)},
            {"rows", Json::array({row("1110", "Cash in drawer", "نقدية الدرج", "ASSET", "25000.0000", "150500.5000", "60000.0000", "115500.5000"),
                                  row("1200", "Inventory", "المخزون", "ASSET", "300000.0000", "90000.0000", "95000.2500", "294999.7500"),
                                  row("2100", "Suppliers", "الموردون", "LIABILITY", "-180000.0000", "60000.0000", "90000.0000", "-210000.0000"),
                                  row("3100", "Owner's capital", "رأس مال المالك", "EQUITY", "-145000.0000", "0.0000", "0.0000", "-145000.0000"),
                                  row("4100", "Medicine sales", "مبيعات الأدوية", "REVENUE", "0.0000", "0.0000", "150500.5000", "-150500.5000"),
                                  row("5100", "Cost of goods sold", "تكلفة البضاعة المباعة", "EXPENSE", "0.0000", "95000.2500", "0.0000", "95000.2500")})},
            {"totals", {{"opening", "0.0000"}, {"debit", "395500.7500"}, {"credit", "395500.7500"}, {"closing", "0.0000"}}}};
}

Json balanceSheet(const ReportQuery& query) {
    const auto line = [](const char* key, const char* code, const char* name, const char* nameAr, const char* amount) {
        return Json{{"key", key}, {"accountId", std::string("acc-") + code}, {"code", code}, {"name", name}, {"nameAr", nameAr},
                    {"amount", amount}};
    };
    return {{"asOf", valueOr(query, "asOf", "2025-03-31")},
            {"fiscalYearStart", "2025-01-01"},
            {"assets", Json::array({{{"name", "Current assets"}, {"nameAr", "الأصول المتداولة"},
                                     {"lines", Json::array({line("1110", "1110", "Cash in drawer", "نقدية الدرج", "115500.5000"),
                                                            line("1200", "1200", "Inventory", "المخزون", "294999.7500")})}}})},
            {"liabilities", Json::array({{{"name", "Current liabilities"}, {"nameAr", "الالتزامات المتداولة"},
                                          {"lines", Json::array({line("2100", "2100", "Suppliers", "الموردون", "210000.0000")})}}})},
            {"equity", Json::array({{{"name", "Owner's equity"}, {"nameAr", "حقوق الملكية"},
                                     {"lines", Json::array({line("3100", "3100", "Owner's capital", "رأس مال المالك", "145000.0000"),
                                                            {{"key", "PROFIT_THIS_YEAR"}, {"name", "Profit this year"},
                                                             {"nameAr", "ربح هذه السنة"}, {"amount", "55500.2500"},
                                                             {"computed", true},
                                                             {"basis", "Sales and expense accounts (classes 4–7), credit − debit"}}})}}})},
            {"totals", {{"assets", "410500.2500"}, {"liabilitiesAndEquity", "410500.2500"}, {"difference", "0.0000"}}},
            {"basis", "Balances of posted journal lines from the start of the books to the day."}};
}

// Amounts are signed by direction, money out being negative, and the lines add up to the net
// change: 150,500.50 - 60,000.00 - 35,350.75 - 1,200.00 = 53,949.75. Added to 25,000.00 at the
// start, that gives 78,949.75 at the end. The investing section is there with no lines, for a
// reader that must cope with an empty one.
Json cashFlow(const ReportQuery& query) {
    const bool compared = query.contains("compareFrom");
    const auto line = [compared](const char* key, const char* label, const char* basis, const char* amount, const char* compare) {
        Json shown = {{"key", key}, {"label", label}, {"basis", basis}, {"amount", amount}};
        // As in the income statement, a line with no earlier amount leaves the field out; the fees
        // line does so even when a comparison is asked for.
        if (compared && compare) shown["compareAmount"] = compare;
        return shown;
    };
    // Gives the period and its comparison the same shape, so the compare object carries its own
    // start, end and check besides its dates.
    const auto totals = [](const char* start, const char* net, const char* end) {
        return Json{{"moneyAtStart", start}, {"netChange", net}, {"openingBalancesInPeriod", "0.0000"}, {"moneyAtEnd", end},
                    {"check", {{"difference", "0.0000"}, {"basis", "End − start − net change − opening balances; 0 means every movement is on a line"}}}};
    };
    Json answer = totals("25000.0000", "53949.7500", "78949.7500");
    answer["period"] = periodOf(query);
    answer["sections"] = Json::array(
        {{{"key", "OPERATING"}, {"label", "Operating"},
          {"lines", Json::array({line("CUSTOMERS", "Cash from customers", "Sales reaching a money account, less cash refunds", "150500.5000", "138000.0000"),
                                 line("SUPPLIERS", "Paid to suppliers", "Supplier payments after withholding", "-60000.0000", "-58000.0000"),
                                 line("EXPENSES", "Expenses paid", "Expenses paid from a money account, VAT included", "-35350.7500", "-34200.0000"),
                                 line("FEES", "Card and wallet fees", "Kept by card and wallet companies", "-1200.0000", nullptr)})}},
         {{"key", "INVESTING"}, {"label", "Investing"}, {"lines", Json::array()}}});
    answer["basis"] = "Direct method: every money movement shows on the cash flow line of the other accounts of its entry.";
    if (compared) {
        Json compare = totals("-20200.0000", "45800.0000", "25000.0000");
        compare["from"] = valueOr(query, "compareFrom", "");
        compare["to"] = valueOr(query, "compareTo", "");
        answer["compare"] = std::move(compare);
    }
    return answer;
}

// Output and input each tie to their ledger figure. Output is 5,600 + 100 + 40 of unrecorded rate
// - 20 from the correction = 5,720; input is 1,900 + 210 - 30 given back = 2,080; the difference,
// 3,640, is the net due. The reversed 150 is shown for information and is not taken off the 1,900
// again. The net amounts, with and without VAT, add up to the 150,500.50 of sales in the income
// statement.
Json vatReturn(const ReportQuery& query) {
    const std::string month = valueOr(query, "month", "2025-03-01");
    const std::string to = month.substr(0, 8) + (month.substr(5, 2) == "02" ? "28" : "30");
    return {{"registered", true},
            {"month", month},
            {"from", month},
            {"to", to},
            {"output",
             {{"byRate", Json::array({{{"rate", "0.14"}, {"taxName", "VAT"}, {"taxNameAr", "ضريبة القيمة المضافة"},
                                       {"net", "40000.0000"}, {"vat", "5600.0000"}},
                                      {{"rate", "0.05"}, {"taxName", "Reduced VAT"}, {"net", "2000.0000"}, {"vat", "100.0000"}}})},
              {"byRateBasis", "Your taxes as each sale and paid return charged them; returns negative."},
              {"noVat", {{"net", "108500.5000"}}},
              {"rateNotRecorded", {{"entries", 2}, {"vat", "40.0000"}, {"basis", "Entries posted before VAT was kept per rate"}}},
              {"otherEntries", Json::array({{{"number", "JE-1042"}, {"narration", "VAT correction"}, {"amount", "-20.0000"}}})},
              {"ledger2110", "5720.0000"}}},
            {"input",
             {{"deductibleBills", {{"count", 12}, {"vat", "1900.0000"}, {"reversed", {{"count", 1}, {"vat", "150.0000"}}}}},
              {"deductibleExpenses", {{"count", 3}, {"vat", "210.0000"}}},
              {"supplierReturns", Json::array({{{"entryNumber", "JE-1050"}, {"vatBack", "30.0000"},
                                                {"basis", "VAT given back on a supplier return"}}})},
              {"notDeductible", Json::array({{{"number", "BILL-77"}, {"supplier", "Nile Pharma"},
                                              {"basis", "No e-invoice number: the VAT went into the cost"}}})},
              {"ledger1160", "2080.0000"},
              {"basis", "Input VAT as account 1160 holds it for the month."}}},
            {"netDue", {{"amount", "3640.0000"}}},
            {"due", {{"ruleDate", "2025-04-15"}, {"dueOn", "2025-04-15"}, {"moved", Json::array()},
                     {"basis", "The 15th of the month after the return"}}},
            {"basis", "Registered for VAT in this month."}};
}

Json withholding(const ReportQuery& query) {
    const auto row = [](const char* id, const char* name, const char* taxNumber, const char* type, const char* rate,
                        const char* paid, const char* withheld, Json payments) {
        Json supplier = {{"id", id}, {"name", name}};
        // The second supplier has no tax number, and the key is then absent, not empty.
        if (taxNumber) supplier["taxNumber"] = taxNumber;
        return Json{{"kind", "PAYMENT"}, {"supplier", supplier}, {"withholdingType", type}, {"rates", Json::array({rate})},
                    {"paid", paid}, {"withheld", withheld}, {"payments", std::move(payments)}};
    };
    // A payment of December undone in February: it comes as a row of its own with negative
    // amounts, no payments of its own and a reversal object naming the payment it undoes. It is
    // built with the same helper as a payment row and its kind is changed afterwards.
    Json reversal = row("s2", "Delta Services", nullptr, "SERVICES", "0.03", "-2000.0000", "-60.0000", Json::array());
    reversal["kind"] = "REVERSAL";
    reversal["reversal"] = {{"reversedOn", "2025-02-10"}, {"paymentNumber", "PAY-0031"}, {"paymentDate", "2024-12-20"}};
    const std::string supplier = valueOr(query, "supplierId", "");
    Json rows = Json::array();
    // Each row is taken by value because the elements of a braced list are const; the copy is what
    // can be moved into the result below.
    for (Json shown : {row("s1", "Nile Pharma", "100-200-300", "SUPPLIES", "0.01", "50000.0000", "500.0000",
                           Json::array({"PAY-0040", "PAY-0044"})),
                       row("s2", "Delta Services", nullptr, "SERVICES", "0.03", "12000.0000", "360.0000", Json::array({"PAY-0041"})),
                       reversal}) {
        // An absent or empty supplierId keeps every row. "s2" keeps two, the payment and its
        // reversal, and an unknown id leaves an empty list with an ordinary answer around it.
        if (supplier.empty() || shown["supplier"]["id"] == supplier) rows.push_back(std::move(shown));
    }
    return {{"rows", std::move(rows)},
            {"totals", {{"paid", "60000.0000"}, {"withheld", "800.0000"}}},
            {"ledgerCheck", {{"difference", "0.0000"}, {"basis", "Credit − debit on 2120 against the total withheld"}}},
            {"due", {{"ruleDate", "2025-04-30"}, {"dueOn", "2025-05-04"}, {"moved", Json::array({"2025-05-01", "2025-05-02"})},
                     {"basis", "The end of the month after the quarter"}}},
            {"basis", "Paid before VAT, at the settings' rate on each payment's day."}};
}

// In each row the four ages and the amount paid ahead add up to the balance: 6,000 + 3,000 + 1,500
// + 500 = 11,000 for the insurer. Money paid ahead is negative and stands outside the ages, so the
// third contact has a balance of -50 with nothing open. The totals use the same helper and so
// carry an empty id, name and kind; they add up the columns to 12,450.
Json agedReceivables(const ReportQuery& query) {
    const auto row = [](const char* id, const char* name, const char* kind, const char* a, const char* b, const char* c,
                        const char* d, const char* ahead, const char* balance) {
        return Json{{"contactId", id}, {"name", name},     {"kind", kind},       {"age0_30", a},      {"age31_60", b},
                    {"age61_90", c},   {"ageOver90", d},   {"paidAhead", ahead}, {"balance", balance}};
    };
    // The day is also written into two of the basis texts, so a test can tell from the wording
    // that its day reached the service. The ages themselves do not move with it.
    const std::string on = valueOr(query, "on", "2025-03-15");
    return {{"on", on},
            {"rows", Json::array({row("c-1", "Mona Adel", "Customer", "1200.0000", "300.0000", "0.0000", "0.0000", "0.0000", "1500.0000"),
                                  row("i-1", "Misr Insurance", "Insurance", "6000.0000", "3000.0000", "1500.0000", "500.0000", "0.0000", "11000.0000"),
                                  row("c-2", "Karim Samy", "Customer", "0.0000", "0.0000", "0.0000", "0.0000", "-50.0000", "-50.0000")})},
            {"totals", row("", "", "", "7200.0000", "3300.0000", "1500.0000", "500.0000", "-50.0000", "12450.0000")},
            {"ledgerCheck", {{"notPostedYet", "250.0000"}, {"difference", "0.0000"},
                             {"basis", "Debit − credit on 1130 to " + on + ", plus 250.0000 of sales days not posted yet"}}},
            {"basis", {{"balance", "Sales on account less payments and returns to the account."},
                       {"ages", "Age = days from the sale's business day to " + on + "; payments settle the oldest sales first."},
                       {"paidAhead", "Paid beyond the open sales shows negative."},
                       {"scope", "The whole pharmacy, whatever branch sold."}}}};
}

// Takes no notice of the query. Expected cash is cash taken less payouts, 5,000 - 250 = 4,750, and
// the difference is counted less expected, so short is negative. The days chain on: 5,000 - 250 -
// 100 - 4,000 - 12.50 leaves 637.50 on 3 March, and the next day 637.50 + 5,000 - 250 - 5,000 + 5
// leaves 392.50. Their shortOver repeats the difference of that day's shift.
Json cashDrawer(const ReportQuery&) {
    const auto shift = [](const char* day, const char* expected, const char* counted, const char* difference, const char* status) {
        return Json{{"branch", "Downtown"}, {"businessDate", day}, {"expected", expected}, {"counted", counted},
                    {"difference", difference}, {"status", status}, {"basis", "Cash taken less payouts · counted at shift close"},
                    {"openedAt", std::string(day) + "T09:00:00+02:00"}, {"closedAt", std::string(day) + "T21:30:00+02:00"},
                    {"cashTaken", "5000.0000"}, {"payouts", "250.0000"}};
    };
    // The one shift whose cash taken is unknown. The key is erased, not zeroed, and the basis is
    // reworded to say why, so the two edits belong together.
    Json over = shift("2025-03-04", "4750.0000", "4755.0000", "5.0000", "OVER");
    over.erase("cashTaken");
    over["basis"] = "Counted at shift close · Main sent no cash taken with this count";
    return {{"shifts", Json::array({shift("2025-03-03", "4750.0000", "4737.5000", "-12.5000", "SHORT"), over,
                                    shift("2025-03-05", "4750.0000", "4750.0000", "0.0000", "EXACT")})},
            {"noCount", Json::array({{{"branch", "Heliopolis"}, {"businessDate", "2025-03-04"}, {"cashSales", "1800.0000"}}})},
            {"days", Json::array({{{"branch", "Downtown"}, {"date", "2025-03-03"}, {"cashSales", "5000.0000"}, {"payouts", "-250.0000"},
                                   {"expenses", "-100.0000"}, {"moneyMoves", "-4000.0000"}, {"shortOver", "-12.5000"},
                                   {"balanceAtEnd", "637.5000"}},
                                  {{"branch", "Downtown"}, {"date", "2025-03-04"}, {"cashSales", "5000.0000"}, {"payouts", "-250.0000"},
                                   {"expenses", "0.0000"}, {"moneyMoves", "-5000.0000"}, {"shortOver", "5.0000"},
                                   {"balanceAtEnd", "392.5000"}}})},
            {"basis", {{"shifts", "Each shift's last count sent from Main"}, {"noCount", "A day with cash sales and no count"},
                       {"days", "Each drawer's money in and out, day by day"}}}};
}

// The four categories differ on purpose in shape: rent has all three months, salaries skip
// February, insurance has no months and no Arabic name, and the last has no account code and
// months of 100 and -100 that cancel to a zero total. The category totals add up to 37,500 +
// 41,000 = 78,500.
Json expensesByCategory(const ReportQuery&) {
    const auto months = [](const char* jan, const char* feb, const char* mar) {
        Json list = Json::array();
        // Only the first element names std::pair; the list's type is deduced from it and the two
        // braced ones are converted to it.
        for (const auto& [month, amount] : {std::pair{"2025-01", jan}, {"2025-02", feb}, {"2025-03", mar}}) {
            // A null amount drops the month from the list, so a reader has to match months by name
            // against the top-level months and not by position.
            if (amount) list.push_back({{"month", month}, {"amount", amount}});
        }
        return list;
    };
    return {{"months", Json::array({"2025-01", "2025-02", "2025-03"})},
            {"categories", Json::array({{{"name", "Rent"}, {"nameAr", "الإيجار"}, {"accountCode", "6100"}, {"total", "37500.0000"},
                                         {"months", months("12500.0000", "12500.0000", "12500.0000")}},
                                        {{"name", "Salaries"}, {"nameAr", "الرواتب"}, {"accountCode", "6200"}, {"total", "41000.0000"},
                                         {"months", months("20000.0000", nullptr, "21000.0000")}},
                                        {{"name", "Insurance"}, {"accountCode", "6400"}, {"total", "0.0000"}, {"months", Json::array()}},
                                        {{"name", "Other"}, {"nameAr", "أخرى"}, {"total", "0.0000"},
                                         {"months", months("100.0000", "-100.0000", nullptr)}}})},
            {"total", "78500.0000"},
            {"basis", "Debit − credit of each category's account from posted entries"}};
}

// Sets stock against books per branch: Heliopolis holds 120,500 against 120,000, a difference of
// 500, and is the only one with uncosted items and goods in transit. The points part balances as
// 850 in the books + 50 waiting = 900 owed.
Json inventoryVsBooks(const ReportQuery& query) {
    const std::string asOf = valueOr(query, "asOf", "2025-03-31");
    // ISO dates sort as text in date order, so a plain string comparison is enough. The day
    // todayIso() gives does not count as past.
    const bool past = asOf < todayIso();
    Json downtown = {{"branchName", "Downtown"}, {"stock", "180000.0000"}, {"books", "180000.0000"}, {"difference", "0.0000"}};
    Json heliopolis = {{"branchName", "Heliopolis"}, {"stock", "120500.0000"}, {"books", "120000.0000"}, {"difference", "500.0000"},
                       {"uncosted", 3}, {"inTransit", "1250.0000"}};
    // For a past day the branches come without a difference, while stock and books stay. A test
    // that needs the 500 must therefore ask for today or later; the default day is subject to the
    // same check. The difference under points is kept either way.
    if (past) {
        downtown.erase("difference");
        heliopolis.erase("difference");
    }
    return {{"asOf", asOf},
            {"openingPosted", true},
            {"branches", Json::array({downtown, heliopolis})},
            {"points", {{"owed", "900.0000"}, {"books", "850.0000"}, {"waiting", "50.0000"}, {"difference", "0.0000"},
                        {"basis", "Points owed against 2160 to " + asOf}}}};
}

// Makes up its rows by position, so a long product list needs no stored data. The row count
// depends on the grouping, 120 products or 3 otherwise, and the totals and ledger check stay the
// same for any grouping and page. The check shows one gap: skincare 4,000 against 4,100 in the
// ledger is -100, which the total repeats as returns and discounts. Page and pageSize must be
// numbers, as std::stoi throws on other text, and pages count from 1.
Json margins(const ReportQuery& query) {
    const std::string groupBy = valueOr(query, "groupBy", "product");
    const int page = std::stoi(valueOr(query, "page", "1"));
    const int pageSize = std::stoi(valueOr(query, "pageSize", "50"));
    const int total = groupBy == "product" ? 120 : 3;
    Json items = Json::array();
    // The upper bound is cut at the total, so the last page is short and a page past the end is
    // empty. With 50 to a page, page 3 of the products runs from 100 to 119 and gives 20 rows.
    for (int at = pageSize * (page - 1); at < std::min(total, pageSize * page); ++at) {
        if (groupBy == "product") {
            Json item = {{"name", "Product " + std::to_string(at + 1)}, {"sold", std::to_string(at % 7 + 1)},
                         {"revenue", "100.0000"}, {"cost", "75.0000"}, {"marginPct", "25.0"}};
            // Every second product has no category, which makes the key optional for the reader.
            if (at % 2 == 0) item["category"] = "MEDICINE";
            // "Product 2" alone has no margin percentage, and being at an odd position it has no
            // category either. It shows only on a page that includes position 1.
            if (at == 1) item.erase("marginPct");
            items.push_back(std::move(item));
        } else if (groupBy == "category") {
            items.push_back({{"name", at == 0 ? "Medicines" : "Skin care"}, {"category", at == 0 ? "MEDICINE" : "SKINCARE"},
                             {"revenue", "4000.0000"}, {"cost", "3000.0000"}, {"marginPct", "25.0"}});
        } else {
            items.push_back({{"name", at == 0 ? "Downtown" : "Heliopolis"}, {"revenue", "6000.0000"}, {"cost", "4500.0000"},
                             {"marginPct", "25.0"}});
        }
    }
    return {{"groupBy", groupBy},
            {"page", page},
            {"pageSize", pageSize},
            {"totalCount", total},
            {"items", std::move(items)},
            {"totals", {{"revenue", "12000.0000"}, {"cost", "9000.0000"}, {"margin", "3000.0000"}, {"marginPct", "25.0"}}},
            {"ledgerCheck",
             {{"byCategory", Json::array({{{"category", "MEDICINE"}, {"label", "Medicine"}, {"revenue", "8000.0000"},
                                           {"ledgerSales", "8000.0000"}, {"revenueGap", "0.0000"}, {"cost", "6000.0000"},
                                           {"ledgerCogs", "6000.0000"}, {"costGap", "0.0000"}},
                                          {{"category", "SKINCARE"}, {"label", "Skincare"}, {"revenue", "4000.0000"},
                                           {"ledgerSales", "4100.0000"}, {"revenueGap", "-100.0000"}, {"cost", "3000.0000"},
                                           {"ledgerCogs", "3000.0000"}, {"costGap", "0.0000"}}})},
              {"total", {{"label", "Total"}, {"revenue", "12000.0000"}, {"ledgerSales", "12100.0000"}, {"cost", "9000.0000"},
                         {"ledgerCogs", "9000.0000"}, {"returnsAndDiscounts", "-100.0000"}}},
              {"basis", "Revenue and cost here against 4100 and 5100 by category"}}},
            {"basis", "Revenue = order lines less tax, after discounts, returns taken off."}};
}

// A row's total is the sum of its columns, 600 + 100 + 40 + 200 = 940 for Downtown, and the two
// branch rows make the 1,440 of the totals. The ledger check splits that sum by account: 1,200 is
// expired plus damaged, 200 the count and 40 the returned packs.
Json writeOffs(const ReportQuery& query) {
    const std::string groupBy = valueOr(query, "groupBy", "branch");
    const auto row = [](const char* key, const char* label, const char* expired, const char* damaged, const char* packs,
                        const char* count, const char* total) {
        return Json{{"key", key},   {"label", label}, {"expired", expired}, {"damaged", damaged}, {"returnedPacks", packs},
                    {"count", count}, {"other", "0.0000"}, {"total", total}};
    };
    // Any grouping other than "category" gets the branch rows, while the answer's groupBy still
    // echoes the text that was asked for.
    Json rows = groupBy == "category"
                    ? Json::array({row("MEDICINE", "Medicine", "900.0000", "150.0000", "0.0000", "200.0000", "1250.0000"),
                                   row("BABY", "Baby care", "100.0000", "50.0000", "0.0000", "0.0000", "150.0000")})
                    : Json::array({row("b1", "Downtown", "600.0000", "100.0000", "40.0000", "200.0000", "940.0000"),
                                   row("NONE", "Without a branch", "400.0000", "100.0000", "0.0000", "0.0000", "500.0000")});
    return {{"groupBy", groupBy},
            {"rows", std::move(rows)},
            {"totals", row("", "", "1000.0000", "200.0000", "40.0000", "200.0000", "1440.0000")},
            {"ledgerCheck", {{"p_and_l", {{"5110", "1200.0000"}, {"5111", "200.0000"}, {"5112", "40.0000"}}},
                             {"difference", "0.0000"},
                             {"basis", "Rows are the lines posted to 5110, 5111 and 5112."}}}};
}

// Open is what is left of the claim: 10,000 - 6,000 - 500 - 500 = 3,000 for the first company. The
// two show the two forms of the expected payment, a date with its claim or a plain text, so a
// reader cannot count on expectedBy. The totals cover both companies even when the rows are
// filtered to one.
Json insuranceClaims(const ReportQuery& query) {
    const auto sums = [](const char* claimed, const char* received, const char* withheld, const char* rejected, const char* open) {
        return Json{{"claimed", claimed}, {"received", received}, {"withheld", withheld}, {"rejected", rejected}, {"open", open}};
    };
    Json misr = sums("10000.0000", "6000.0000", "500.0000", "500.0000", "3000.0000");
    misr.update({{"companyId", "i-1"}, {"name", "Misr Insurance"}, {"expectedBy", "2025-04-10"}, {"expectedClaim", "Claim CL-12 of March"}});
    Json nile = sums("2000.0000", "0.0000", "0.0000", "0.0000", "2000.0000");
    nile.update({{"companyId", "i-2"}, {"name", "Nile Care"}, {"expected", "Not sent"}});
    const std::string company = valueOr(query, "companyId", "");
    Json rows = Json::array();
    // Filters the rows only. The companies list stays whole, so a picker filled from it keeps its
    // choices after one was made; an unknown id gives no rows.
    for (const Json& row : {misr, nile}) {
        if (company.empty() || row["companyId"] == company) rows.push_back(row);
    }
    Json answer = {{"from", valueOr(query, "from", "2025-01-01")},
                   {"to", valueOr(query, "to", "2025-03-31")},
                   {"companies", Json::array({{{"companyId", "i-1"}, {"name", "Misr Insurance"}}, {{"companyId", "i-2"}, {"name", "Nile Care"}}})},
                   {"rows", std::move(rows)},
                   {"totals", sums("12000.0000", "6000.0000", "500.0000", "500.0000", "5000.0000")},
                   {"basis", {{"open", "Open = claimed − received − withheld − rejected."},
                              {"expected", "Expected by = sent day + the company's payment days."},
                              {"claims", "Claims of the months with every payment recorded so far."}}}};
    // Echoed only when a company was asked for, so an answer for all has no companyId at the top.
    if (!company.empty()) answer["companyId"] = company;
    return answer;
}

// The same three contacts as the rows of agedReceivables. The third can be picked here but has no
// statement in customerStatement, which gives a test a contact whose statement is not answered.
Json statementContacts() {
    const auto contact = [](const char* id, const char* name, const char* kind) {
        return Json{{"contactId", id}, {"name", name}, {"kind", kind}};
    };
    return {{"contacts", Json::array({contact("c-1", "Mona Adel", "Customer"), contact("i-1", "Misr Insurance", "Insurance"),
                                      contact("c-2", "Karim Samy", "Customer")})}};
}

// Each closing balance is the contact's balance in agedReceivables, 1,500 and 11,000, so the two
// reports agree if one is opened from the other. Rows are dated on the first and last day asked
// for, which keeps them inside whatever period the query names.
std::optional<Json> customerStatement(const std::string& contactId, const ReportQuery& query) {
    const std::string from = valueOr(query, "from", "2025-02-01");
    const std::string to = valueOr(query, "to", "2025-03-15");
    const auto line = [](const std::string& day, const char* document, const char* what, const char* added, const char* paid,
                         const char* balance) {
        Json row{{"date", day}, {"what", what}, {"balance", balance}};
        // A row holds either an added or a paid amount and may lack a document, as the payment at
        // Main does. Null means the key is left out.
        if (document) row["document"] = document;
        if (added) row["added"] = added;
        if (paid) row["paid"] = paid;
        return row;
    };
    // The full form, with credit limit and a balance brought forward. The running balance starts
    // from it: 1,000 + 800 = 1,800, then - 300 = 1,500. What is available is the limit less that,
    // 5,000 - 1,500 = 3,500.
    if (contactId == "c-1") {
        return Json{{"contact", {{"id", "c-1"}, {"name", "Mona Adel"}, {"kind", "Customer"}, {"phone", "01012345678"},
                                 {"creditLimit", "5000.0000"}, {"balance", "1500.0000"}, {"available", "3500.0000"},
                                 {"basis", {{"available", "limit 5000.0000 − balance 1500.0000"}}}}},
                    {"from", from},
                    {"to", to},
                    {"broughtForward", "1000.0000"},
                    {"rows", Json::array({line(from, "S-1001", "Sale on account · S-1001", "800.0000", nullptr, "1800.0000"),
                                          line(to, nullptr, "Payment at Main", nullptr, "300.0000", "1500.0000")})},
                    {"closingBalance", "1500.0000"},
                    {"basis", {{"rows", "Balance = sales on account − payments − returns to the account, by business day"},
                               {"closingBalance", "Brought forward 1000.0000 + added 800.0000 − paid 300.0000 = 1500.0000"}}}};
    }
    // The short form: no phone, limit or brought forward balance, so the running balance starts
    // from nothing. The payment takes off received and withheld together, 11,105 - (100 + 5) =
    // 11,000.
    if (contactId == "i-1") {
        return Json{{"contact", {{"id", "i-1"}, {"name", "Misr Insurance"}, {"kind", "Insurance"}}},
                    {"from", from},
                    {"to", to},
                    {"rows", Json::array({line(from, "ORD-7", "Insurance sale · ORD-7 (claimed part)", "11105.0000", nullptr, "11105.0000"),
                                          line(to, "CL-12", "Payment: received 100.0000, withheld 5.0000, rejected 0.0000", nullptr,
                                               "105.0000", "11000.0000")})},
                    {"closingBalance", "11000.0000"},
                    {"basis", {{"rows", "Claimed parts of insurance sales, less what the company paid, withheld and rejected"},
                               {"closingBalance", "Added 11105.0000 − paid 105.0000 = 11000.0000"}}}};
    }
    // An unknown contact yields nothing, not an empty statement, and read passes that on as no
    // answer.
    return std::nullopt;
}

// Makes 130 changes, filters them and hands the rest to auditPage, so the total and the page
// numbers count the filtered rows. The kinds differ in which of user, document, before and after
// they carry, and the expense sends before as an explicit null where others leave it out.
Json auditTrail(const ReportQuery& query) {
    // Four kinds of change in turn, two minutes apart, the newest first.
    const auto change = [](int n) {
        // Counts back from 20:00 in minutes: n = 0 is 20:00, n = 1 is 19:58 and the last, n = 129,
        // is 15:42. Being made in falling order, the rows need no sorting. Past n = 600 the
        // minutes would go below zero, so the number of rows must stay under that.
        const int minutes = 20 * 60 - 2 * n;
        const auto two = [](int value) { return std::string(value < 10 ? "0" : "") + std::to_string(value); };
        const std::string at = "2025-03-15T" + two(minutes / 60) + ":" + two(minutes % 60) + ":00Z";
        const std::string number = std::to_string(1000 + n);
        switch (n % 4) {
            case 0:
                return Json{{"at", at}, {"user", {{"id", "u-1"}}}, {"who", "Sara Nabil"}, {"action", "SUPPLIER_BILL_CONFIRMED"},
                            {"targetType", "SUPPLIER_BILL"}, {"document", {{"kind", "SUPPLIER_BILL"}, {"number", "B-" + number}}},
                            {"before", {{"status", "DRAFT"}, {"total", "1200.0000"}}}, {"after", {{"status", "CONFIRMED"}, {"total", "1234.5000"}}}};
            case 1:
                return Json{{"at", at}, {"user", {{"id", "u-2"}}}, {"who", "Omar Fathy"}, {"action", "EXPENSE_CREATED"},
                            {"targetType", "EXPENSE"}, {"document", {{"number", "E-" + number}}}, {"before", nullptr},
                            {"after", {{"id", "3f2b8c1e-9d4a-4e7b-8c21-5a6f7e8d9c0b"}, {"amount", "250.0000"}, {"paidFrom", "DRAWER"},
                                       {"date", "2025-03-10"}}}};
            case 2:
                return Json{{"at", at}, {"who", "System"}, {"action", "INVENTORY_CHECKED"}, {"targetType", "INVENTORY_CHECK"},
                            {"after", {{"difference", "0.0000"}}}};
            default:
                return Json{{"at", at}, {"user", {{"id", "u-1"}}}, {"who", "Sara Nabil"}, {"action", "ACCOUNT_CREATED"},
                            {"targetType", "ACCOUNT"}, {"document", {{"kind", "ACCOUNT"}, {"number", "1130-" + number}}},
                            {"after", {{"code", "1130-" + number}, {"name", "Customer " + number}, {"parent", "1130"}}}};
        }
    };
    Json kept = Json::array();
    for (int n = 0; n < 130; ++n) {
        Json row = change(n);
        // Rows made by the system have no user and drop out under any userId; the contains test
        // also keeps the lookup off a missing key. The filter applies once the key is present, so
        // an empty userId matches nothing, unlike the empty supplierId in withholding. "u-2" keeps
        // 33 rows, "u-1" 65.
        if (query.contains("userId") && (!row.contains("user") || row["user"]["id"] != query.at("userId"))) continue;
        // Applies on top of the user filter, so a row has to pass both.
        if (query.contains("targetType") && row["targetType"] != query.at("targetType")) continue;
        kept.push_back(std::move(row));
    }
    return auditPage(kept, query);
}

// Cuts one page out of rows that are already filtered and in order. The total is the count before
// cutting, which lets a reader work out the number of pages.
Json auditPage(const Json& kept, const ReportQuery& query) {
    // Page and size are raised to at least 1, so zero or a negative number cannot give a start
    // below the first row. Text that is not a number still makes std::stoi throw.
    const int page = std::max(1, std::stoi(valueOr(query, "page", "1")));
    const int size = std::max(1, std::stoi(valueOr(query, "pageSize", "50")));
    Json items = Json::array();
    // Stops at the end of the rows or when the page is full, whichever comes first. For 130 rows
    // at 50 to a page, page 3 starts at 100 and holds 30; page 4 starts past the end and is empty,
    // with the total unchanged.
    for (std::size_t at = static_cast<std::size_t>((page - 1) * size); at < kept.size() && items.size() < static_cast<std::size_t>(size); ++at) {
        items.push_back(kept[at]);
    }
    return {{"total", kept.size()}, {"page", page}, {"pageSize", size}, {"items", std::move(items)},
            {"basis", "Every change in the books, newest first; nothing here can be changed or deleted."}};
}

// Maps a report key to its builder. The key is the path after "/reports/", or "audit" for the
// trail, and has no query in it. A key without a builder gives nullopt, which read turns into no
// answer.
std::optional<Json> answer(const std::string& key, const ReportQuery& query) {
    const std::string statement = "customer-statement/";
    // Has to come before the prefix test below, which would take "contacts" for a contact id and
    // find no statement.
    if (key == statement + "contacts") return statementContacts();
    if (key.starts_with(statement)) return customerStatement(key.substr(statement.size()), query);
    if (key == "audit") return auditTrail(query);
    if (key == "insurance-claims") return insuranceClaims(query);
    if (key == "margins") return margins(query);
    if (key == "write-offs") return writeOffs(query);
    if (key == "expenses-by-category") return expensesByCategory(query);
    if (key == "inventory-vs-books") return inventoryVsBooks(query);
    if (key == "cash-drawer") return cashDrawer(query);
    if (key == "aged-receivables") return agedReceivables(query);
    if (key == "vat-return") return vatReturn(query);
    if (key == "withholding") return withholding(query);
    if (key == "profit-and-loss") return incomeStatement(query);
    if (key == "trial-balance") return trialBalance(query);
    if (key == "balance-sheet") return balanceSheet(query);
    if (key == "cash-flow") return cashFlow(query);
    return std::nullopt;
}

}  // namespace seeded_reports

// Takes GET requests for the audit trail and for paths under "/reports/"; for others it returns
// nullopt, meaning this family has no answer. The same comes back for a report that is neither set
// nor seeded, while an unknown export is answered with a refusal.
std::optional<FakeAnswer> FakeAccountingReports::route(const RecordedRequest& request, const std::string& path) {
    const std::string prefix = "/reports/";
    const std::string suffix = "/export.xlsx";
    if (request.method != "GET") return std::nullopt;
    if (path == "/audit") return read(request, "audit");
    if (!path.starts_with(prefix)) return std::nullopt;
    // Tested before the plain read, which would otherwise look for a report named with the suffix.
    // The key is what stands between the two: "/reports/cash-flow/export.xlsx" has 30 characters,
    // less 9 and 12 leaves the 9 of "cash-flow".
    if (path.ends_with(suffix)) return sheet(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
    return read(request, path.substr(prefix.size()));
}

// Serves the workbook stored for the key. There is no seeded fallback here, so a test has to
// supply the bytes of each sheet it exports.
std::optional<FakeAnswer> FakeAccountingReports::sheet(const std::string& key) {
    // Reading the flag also clears it, so one export is refused and a retry goes through. This
    // happens before the sheet is looked up, so an export of an unknown key uses up the refusal as
    // well.
    if (const std::optional<bool> running = std::exchange(running_, std::nullopt)) {
        // The condition above only asks whether a refusal is set; the value inside picks its form.
        // True gives the refusal with its code, false a bare 409 with a detail text, for a reader
        // that has to manage without the code.
        return *running ? accountingRefusal(409, "EXPORT_RUNNING", "An export is running")
                        : jsonAnswer(409, {{"detail", "An export is running"}});
    }
    const auto found = sheets_.find(key);
    if (found == sheets_.end()) return accountingRefusal(404, "REPORT_NOT_FOUND", "No such report");
    return FakeAnswer::text(200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", found->second);
}

// Works out a report in two steps, the test's own answer first and the seeded one second. It
// changes no state, so repeated reads of the same request agree as long as the test sets nothing
// in between.
std::optional<FakeAnswer> FakeAccountingReports::read(const RecordedRequest& request, const std::string& key) const {
    // An answer set by the test wins over the seeded one and is returned whatever the query says,
    // so filters and pages have no effect on it. It also works with seeding off.
    if (const auto set = answers_.find(key); set != answers_.end()) return jsonAnswer(200, set->second);
    // Without seeding, a report the test did not set stays unanswered even if a builder exists for
    // it.
    if (!seeded_) return std::nullopt;
    const std::optional<Json> seeded = seeded_reports::answer(key, reportQueryOf(request));
    if (!seeded) return std::nullopt;
    return jsonAnswer(200, *seeded);
}

}  // namespace tovera::test
