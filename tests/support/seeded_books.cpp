#include "support/seeded_books.h"

#include <QDate>

#include "protocol/accounting/withholding.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace tovera::test {
namespace {

struct ChartAccount {
    const char* code;
    const char* name;
    const char* nameAr;
    const char* type;
};

// The accounts the seeded entries post to, in the chart's order.
constexpr std::array<ChartAccount, 12> kChart{{
    {"1110", "Cash in drawer", "نقدية الدرج", "ASSET"},
    {"1120", "Cairo Bank", "بنك القاهرة", "ASSET"},
    {"1130", "Customers and companies", "العملاء والشركات", "ASSET"},
    {"1160", "VAT on purchases", "ضريبة المشتريات", "ASSET"},
    {"1200", "Inventory", "المخزون", "ASSET"},
    {"1210", "Equipment", "المعدات", "ASSET"},
    {"1290", "Accumulated depreciation", "مجمع الإهلاك", "ASSET"},
    {"2100", "Suppliers", "الموردون", "LIABILITY"},
    {"3100", "Owner's capital", "رأس مال المالك", "EQUITY"},
    {"4100", "Medicine sales", "مبيعات الأدوية", "REVENUE"},
    {"5100", "Cost of goods sold", "تكلفة البضاعة المباعة", "EXPENSE"},
    {"7101", "Depreciation", "الإهلاك", "EXPENSE"},
}};

// The classes the chart's codes begin with, each with its normal side.
struct ChartClass {
    const char* digit;
    const char* name;
    const char* nameAr;
    const char* side;
};
constexpr std::array<ChartClass, 6> kClasses{{
    {"1", "Assets", "الأصول", "DEBIT"},
    {"2", "Liabilities", "الخصوم", "CREDIT"},
    {"3", "Equity", "حقوق الملكية", "CREDIT"},
    {"4", "Revenue", "الإيرادات", "CREDIT"},
    {"5", "Cost of sales", "تكلفة المبيعات", "DEBIT"},
    {"7", "Expenses", "المصروفات", "DEBIT"},
}};

const ChartAccount& chartAccount(const std::string& code) {
    const auto found = std::find_if(kChart.begin(), kChart.end(), [&code](const ChartAccount& account) { return account.code == code; });
    if (found == kChart.end()) throw std::invalid_argument("no seeded account " + code);
    return *found;
}

std::string valueOr(const ReportQuery& query, const std::string& key, const std::string& fallback) {
    const auto found = query.find(key);
    return found == query.end() || found->second.empty() ? fallback : found->second;
}

QDate dateOf(const std::string& day) { return QDate::fromString(QString::fromStdString(day), Qt::ISODate); }
std::string iso(const QDate& day) { return day.toString(Qt::ISODate).toStdString(); }

// Gross profit as a percentage of sales with one decimal, rounded half up; none without sales.
std::optional<std::string> marginPercent(const BigInteger& gross, const BigInteger& sales) {
    if (sales == 0) return std::nullopt;
    const BigInteger tenths = (gross * 2000 + sales) / (sales * 2);
    const BigInteger whole = tenths / 10;
    const BigInteger rest = tenths % 10;
    return whole.str() + "." + BigInteger(rest < 0 ? -rest : rest).str();
}

Json accountLine(const char* key, const ChartAccount& account, const BigInteger& amount) {
    return {{"key", key}, {"accountId", std::string("acc-") + account.code}, {"code", account.code}, {"name", account.name},
            {"nameAr", account.nameAr}, {"amount", moneyText(amount)}};
}

}  // namespace

SeededBooks::SeededBooks(std::string today, std::string start, std::string branchId, std::string branchName)
    : today_(std::move(today)), start_(std::move(start)), branchId_(std::move(branchId)), branchName_(std::move(branchName)) {}

void SeededBooks::post(Entry entry) {
    BigInteger debit = 0;
    BigInteger credit = 0;
    for (const Line& line : entry.lines) {
        chartAccount(line.account);
        debit += line.debit;
        credit += line.credit;
    }
    if (debit != credit) throw std::invalid_argument("an unbalanced seeded entry: " + entry.narration);
    entries_.push_back(std::move(entry));
}

std::vector<Json> SeededBooks::journalEntries() const {
    std::vector<const Entry*> dated;
    for (const Entry& entry : entries_) dated.push_back(&entry);
    std::stable_sort(dated.begin(), dated.end(), [](const Entry* left, const Entry* right) { return left->day < right->day; });
    std::vector<Json> entries;
    for (std::size_t at = 0; at < dated.size(); ++at) {
        const Entry& entry = *dated[at];
        const std::string number = std::to_string(at + 1);
        Json lines = Json::array();
        BigInteger total = 0;
        for (const Line& line : entry.lines) {
            const ChartAccount& account = chartAccount(line.account);
            Json shown = {{"lineNo", lines.size() + 1}, {"accountId", std::string("acc-") + account.code}, {"accountCode", account.code},
                          {"accountName", account.name}, {"accountNameAr", account.nameAr},
                          {"branch", {{"id", branchId_}, {"name", branchName_}}}};
            if (line.debit != 0) shown["debit"] = moneyText(line.debit);
            if (line.credit != 0) shown["credit"] = moneyText(line.credit);
            lines.push_back(std::move(shown));
            total += line.debit;
        }
        entries.push_back({{"id", "je-" + number},
                           {"number", "JE-" + std::string(4 - std::min<std::size_t>(4, number.size()), '0') + number},
                           {"entryDate", entry.day},
                           {"sourceType", entry.sourceType},
                           {"status", "POSTED"},
                           {"narration", entry.narration},
                           {"totalDebit", moneyText(total)},
                           {"lines", std::move(lines)}});
    }
    return entries;
}

Json SeededBooks::chart() const {
    Json roots = Json::array();
    for (const ChartClass& group : kClasses) {
        const bool credit = std::string(group.side) == "CREDIT";
        Json children = Json::array();
        BigInteger total = 0;
        for (const ChartAccount& account : kChart) {
            if (account.code[0] != group.digit[0]) continue;
            const BigInteger held = balance(account.code, {}, today_) * (credit ? -1 : 1);
            total += held;
            children.push_back({{"id", std::string("acc-") + account.code}, {"code", account.code}, {"name", account.name},
                                {"nameAr", account.nameAr}, {"type", account.type}, {"normalSide", group.side}, {"level", 3},
                                {"allowManual", true}, {"reserved", true}, {"archived", false}, {"balance", moneyText(held)},
                                {"children", Json::array()}});
        }
        roots.push_back({{"id", std::string("acc-") + group.digit}, {"code", group.digit}, {"name", group.name},
                         {"nameAr", group.nameAr}, {"normalSide", group.side}, {"level", 1}, {"allowManual", false}, {"reserved", true},
                         {"archived", false}, {"balance", moneyText(total)}, {"children", std::move(children)}});
    }
    return roots;
}

std::vector<FakeAccountingLedger::Line> SeededBooks::ledgerLines() const {
    std::vector<FakeAccountingLedger::Line> lines;
    for (const Json& entry : journalEntries()) {
        for (const Json& line : entry["lines"]) {
            lines.push_back({.accountId = line["accountId"].get<std::string>(),
                             .entryDate = entry["entryDate"].get<std::string>(),
                             .debit = line.value("debit", "0.0000"),
                             .credit = line.value("credit", "0.0000"),
                             .number = entry["number"].get<std::string>(),
                             .sourceType = entry["sourceType"].get<std::string>(),
                             .narration = entry["narration"].get<std::string>(),
                             .branchId = branchId_,
                             .entryId = entry["id"].get<std::string>()});
        }
    }
    return lines;
}

BigInteger SeededBooks::balance(const std::string& account, const std::string& from, const std::string& to) const {
    BigInteger sum = 0;
    for (const Entry& entry : entries_) {
        if (entry.day < from || entry.day > to) continue;
        for (const Line& line : entry.lines) {
            if (line.account == account) sum += line.debit - line.credit;
        }
    }
    return sum;
}

BigInteger SeededBooks::sales(const std::string& from, const std::string& to) const { return -balance("4100", from, to); }

BigInteger SeededBooks::moneyHeld(const std::string& to) const {
    BigInteger held = 0;
    for (const auto& [code, shown] : money_) held += balance(code, {}, to);
    return held;
}

BigInteger SeededBooks::moneyMoved(const std::string& sourceType, const Period& period) const {
    BigInteger moved = 0;
    for (const Entry& entry : entries_) {
        if (entry.sourceType != sourceType || entry.day < period.from || entry.day > period.to) continue;
        for (const Line& line : entry.lines) {
            if (std::any_of(money_.begin(), money_.end(), [&line](const auto& account) { return account.first == line.account; })) {
                moved += line.debit - line.credit;
            }
        }
    }
    return moved;
}

SeededBooks::Profit SeededBooks::profit(const Period& period) const {
    return {sales(period.from, period.to), balance("5100", period.from, period.to), balance("7101", period.from, period.to)};
}

// The query's period, else the month to date.
SeededBooks::Period SeededBooks::periodOf(const ReportQuery& query) const {
    return {valueOr(query, "from", today_.substr(0, 8) + "01"), valueOr(query, "to", today_)};
}

std::optional<FakeAnswer> SeededBooks::route(const RecordedRequest& request, const std::string& path) {
    if (request.method != "GET") return std::nullopt;
    const ReportQuery query = reportQueryOf(request);
    if (path == "/home") return jsonAnswer(200, home(query));
    if (path == "/reports/profit-and-loss") return jsonAnswer(200, incomeStatement(query));
    if (path == "/reports/trial-balance") return jsonAnswer(200, trialBalance(query));
    if (path == "/reports/balance-sheet") return jsonAnswer(200, balanceSheet(query));
    if (path == "/reports/cash-flow") return jsonAnswer(200, cashFlow(query));
    if (path == "/reports/margins") return jsonAnswer(200, margins(query));
    if (path == "/reports/aged-receivables") return jsonAnswer(200, agedReceivables(query));
    const std::string statement = "/reports/customer-statement/";
    if (path == statement + "contacts") return jsonAnswer(200, statementContacts());
    if (path.starts_with(statement)) {
        // Another contact is not the pharmacy's: the service's own answer.
        const std::optional<Json> shown = customerStatement(path.substr(statement.size()), query);
        return shown ? jsonAnswer(200, *shown) : accountingRefusal(404, "ROUTE_NOT_FOUND", "No such route");
    }
    return std::nullopt;
}

Json SeededBooks::home(const ReportQuery& query) const {
    const QDate month = dateOf(valueOr(query, "month", today_.substr(0, 8) + "01"));
    const Period period{std::max(iso(month), start_), std::min(iso(month.addMonths(1).addDays(-1)), today_)};
    const Profit sold = profit(period);
    const BigInteger gross = sold.sales - sold.cost;
    const auto figure = [](const BigInteger& amount, const char* basis) { return Json{{"amount", moneyText(amount)}, {"basis", basis}}; };
    Json home = frame_;
    home["month"] = iso(month);
    home["today"] = today_;
    home["branchId"] = nullptr;
    home["profit"] = {{"from", period.from},
                      {"to", period.to},
                      {"sales", figure(sold.sales, "Sales days posted from the Main")},
                      {"grossProfit", figure(gross, "Sales less cost of sales")},
                      {"grossMarginPct", {{"amount", marginPercent(gross, sold.sales).value_or("0.0")}}},
                      {"netProfit", figure(gross - sold.expenses, "Gross profit less posted expenses")}};
    Json accounts = Json::array();
    for (const auto& [code, shown] : money_) {
        Json account = shown;
        account["balance"] = moneyText(balance(code, {}, today_));
        accounts.push_back(std::move(account));
    }
    home["money"] = {{"asOf", today_},
                     {"accounts", std::move(accounts)},
                     {"inTransit", figure(0, "Card sales waiting for the bank")},
                     {"total", figure(moneyHeld(today_), "Balances above")}};
    home["weOweSuppliers"] = figure(-balance("2100", {}, today_), "Confirmed bills less paid");
    const Json aged = agedReceivables({});
    Json names = Json::array();
    BigInteger customersOwe = 0;
    BigInteger companiesOwe = 0;
    BigInteger older = 0;
    int companies = 0;
    int olderCount = 0;
    for (const Receivable& owed : owed_) {
        (owed.kind == "Customer" ? customersOwe : companiesOwe) += owed.amount;
        if (owed.kind == "Customer") {
            names.push_back(owed.name);
        } else {
            ++companies;
        }
        if (dateOf(owed.since).daysTo(dateOf(today_)) > 60) {
            older += owed.amount;
            ++olderCount;
        }
    }
    home["customersAndCompaniesOwe"] = {
        {"amount", aged["totals"]["balance"]},
        {"basis", "Aged receivables on " + today_},
        {"parts", {{"customers", {{"amount", moneyText(customersOwe)}, {"count", names.size()}, {"names", names}}},
                   {"companies", {{"amount", moneyText(companiesOwe)}, {"count", companies}}},
                   {"olderThan60", {{"amount", moneyText(older)}, {"count", olderCount}}}}}};
    return home;
}

Json SeededBooks::profitSections(const Profit& profit, const std::optional<Profit>& compare, bool byBranch) const {
    const auto section = [&](const char* key, const char* label, const char* code, BigInteger Profit::*part) {
        const ChartAccount& account = chartAccount(code);
        const std::string amount = moneyText(profit.*part);
        Json line = {{"key", account.code}, {"label", account.name}, {"labelAr", account.nameAr},
                     {"accountCodes", Json::array({account.code})}, {"amount", amount}};
        Json shown = {{"key", key}, {"label", label}, {"total", amount}};
        if (compare) {
            line["compareAmount"] = moneyText((*compare).*part);
            shown["compareTotal"] = moneyText((*compare).*part);
        }
        if (byBranch) {
            line["branches"] = {{branchId_, amount}};
            shown["branches"] = {{branchId_, amount}};
        }
        shown["lines"] = Json::array({std::move(line)});
        return shown;
    };
    return Json::array({section("SALES", "Sales", "4100", &Profit::sales),
                        section("COST_OF_SALES", "Cost of sales", "5100", &Profit::cost),
                        section("OPERATING_EXPENSES", "Operating expenses", "7101", &Profit::expenses)});
}

Json SeededBooks::incomeStatement(const ReportQuery& query) const {
    const Period period = periodOf(query);
    const Profit now = profit(period);
    std::optional<Profit> before;
    if (query.contains("compareFrom")) before = profit({valueOr(query, "compareFrom", ""), valueOr(query, "compareTo", "")});
    const bool byBranch = valueOr(query, "columns", "") == "branch";
    const BigInteger gross = now.sales - now.cost;
    const BigInteger net = gross - now.expenses;
    Json answer = {{"period", {{"from", period.from}, {"to", period.to}}},
                   {"sections", profitSections(now, before, byBranch)},
                   {"grossProfit", moneyText(gross)}};
    if (const std::optional<std::string> margin = marginPercent(gross, now.sales)) answer["grossMarginPct"] = *margin;
    answer["netProfit"] = moneyText(net);
    Json category = {{"category", "MEDICINE"}, {"label", "Medicine"}, {"sales", moneyText(now.sales)}, {"cogs", moneyText(now.cost)},
                     {"margin", moneyText(gross)}};
    if (const std::optional<std::string> margin = marginPercent(gross, now.sales)) category["marginPct"] = *margin;
    answer["byCategory"] = Json::array({std::move(category)});
    answer["byCategoryBasis"] = "Each category's sales less the cost of its goods sold.";
    answer["basis"] = "Income statement: totals of posted journal lines in the period.";
    if (before) {
        const BigInteger beforeGross = before->sales - before->cost;
        answer["compare"] = {{"from", valueOr(query, "compareFrom", "")}, {"to", valueOr(query, "compareTo", "")},
                             {"grossProfit", moneyText(beforeGross)}, {"netProfit", moneyText(beforeGross - before->expenses)}};
        if (const std::optional<std::string> margin = marginPercent(beforeGross, before->sales)) {
            answer["compare"]["grossMarginPct"] = *margin;
        }
    }
    if (byBranch) {
        answer["branchColumns"] = Json::array({{{"key", branchId_}, {"label", branchName_}}});
        answer["netProfitBranches"] = {{branchId_, moneyText(net)}};
    }
    return answer;
}

Json SeededBooks::trialBalance(const ReportQuery& query) const {
    const Period period = periodOf(query);
    const std::string before = iso(dateOf(period.from).addDays(-1));
    Json rows = Json::array();
    BigInteger opening = 0;
    BigInteger debit = 0;
    BigInteger credit = 0;
    for (const ChartAccount& account : kChart) {
        BigInteger moved[2] = {0, 0};
        for (const Entry& entry : entries_) {
            if (entry.day < period.from || entry.day > period.to) continue;
            for (const Line& line : entry.lines) {
                if (line.account != account.code) continue;
                moved[0] += line.debit;
                moved[1] += line.credit;
            }
        }
        const BigInteger start = balance(account.code, {}, before);
        if (start == 0 && moved[0] == 0 && moved[1] == 0) continue;
        rows.push_back({{"accountId", std::string("acc-") + account.code}, {"code", account.code}, {"name", account.name},
                        {"nameAr", account.nameAr}, {"type", account.type}, {"opening", moneyText(start)}, {"debit", moneyText(moved[0])},
                        {"credit", moneyText(moved[1])}, {"closing", moneyText(start + moved[0] - moved[1])}});
        opening += start;
        debit += moved[0];
        credit += moved[1];
    }
    return {{"period", {{"from", period.from}, {"to", period.to}}},
            {"rows", std::move(rows)},
            {"totals", {{"opening", moneyText(opening)}, {"debit", moneyText(debit)}, {"credit", moneyText(credit)},
                        {"closing", moneyText(opening + debit - credit)}}}};
}

Json SeededBooks::balanceSheet(const ReportQuery& query) const {
    const std::string asOf = valueOr(query, "asOf", today_);
    const std::string yearStart = asOf.substr(0, 4) + "-01-01";
    const std::string lastYearEnd = iso(dateOf(yearStart).addDays(-1));
    Json groups[3] = {Json::array(), Json::array(), Json::array()};
    BigInteger owns = 0;
    BigInteger owes = 0;
    for (const ChartAccount& account : kChart) {
        const std::string type = account.type;
        const BigInteger closing = balance(account.code, {}, asOf);
        if (closing == 0 || type == "REVENUE" || type == "EXPENSE") continue;
        const bool asset = type == "ASSET";
        groups[asset ? 0 : type == "LIABILITY" ? 1 : 2].push_back(accountLine(account.code, account, asset ? closing : -closing));
        (asset ? owns : owes) += asset ? closing : -closing;
    }
    const auto earned = [this](const std::string& from, const std::string& to) {
        BigInteger profit = 0;
        for (const char* code : {"4100", "5100", "7101"}) profit -= balance(code, from, to);
        return profit;
    };
    const auto computed = [](const char* key, const char* name, const char* nameAr, const BigInteger& amount) {
        return Json{{"key", key}, {"name", name}, {"nameAr", nameAr}, {"amount", moneyText(amount)}, {"computed", true},
                    {"basis", "Sales and expense accounts (classes 4–7), credit − debit"}};
    };
    if (const BigInteger earlier = earned({}, lastYearEnd); earlier != 0) {
        groups[2].push_back(computed("PROFIT_EARLIER_YEARS", "Profit of earlier years", "أرباح السنوات السابقة", earlier));
        owes += earlier;
    }
    const BigInteger thisYear = earned(yearStart, asOf);
    groups[2].push_back(computed("PROFIT_THIS_YEAR", "Profit this year", "ربح هذه السنة", thisYear));
    owes += thisYear;
    const auto group = [](const char* name, const char* nameAr, Json lines) {
        return Json::array({{{"name", name}, {"nameAr", nameAr}, {"lines", std::move(lines)}}});
    };
    return {{"asOf", asOf},
            {"fiscalYearStart", yearStart},
            {"assets", group("Assets", "الأصول", std::move(groups[0]))},
            {"liabilities", group("Liabilities", "الالتزامات", std::move(groups[1]))},
            {"equity", group("Owner's equity", "حقوق الملكية", std::move(groups[2]))},
            {"totals", {{"assets", moneyText(owns)}, {"liabilitiesAndEquity", moneyText(owes)}, {"difference", moneyText(owns - owes)}}},
            {"basis", "Balances of posted journal lines from the start of the books to the day."}};
}

Json SeededBooks::cashFlow(const ReportQuery& query) const {
    struct Flow {
        Json totals;
        BigInteger customers;
        BigInteger suppliers;
    };
    const auto flow = [this](const Period& period) {
        const BigInteger start = moneyHeld(iso(dateOf(period.from).addDays(-1)));
        const BigInteger customers = moneyMoved("SALES_DAY", period);
        const BigInteger suppliers = moneyMoved("SUPPLIER_PAYMENT", period);
        const BigInteger opening = moneyMoved("OPENING", period);
        const BigInteger end = moneyHeld(period.to);
        Json totals = {{"moneyAtStart", moneyText(start)}, {"netChange", moneyText(customers + suppliers)},
                       {"openingBalancesInPeriod", moneyText(opening)}, {"moneyAtEnd", moneyText(end)},
                       {"check", {{"difference", moneyText(end - start - customers - suppliers - opening)},
                                  {"basis", "End − start − net change − opening balances; 0 means every movement is on a line"}}}};
        return Flow{std::move(totals), customers, suppliers};
    };
    const Period period = periodOf(query);
    Flow now = flow(period);
    std::optional<Flow> before;
    if (query.contains("compareFrom")) before = flow({valueOr(query, "compareFrom", ""), valueOr(query, "compareTo", "")});
    const auto line = [&before](const char* key, const char* label, const char* basis, const BigInteger& amount,
                                BigInteger Flow::*part) {
        Json shown = {{"key", key}, {"label", label}, {"basis", basis}, {"amount", moneyText(amount)}};
        if (before) shown["compareAmount"] = moneyText((*before).*part);
        return shown;
    };
    Json answer = now.totals;
    answer["period"] = {{"from", period.from}, {"to", period.to}};
    answer["sections"] = Json::array(
        {{{"key", "OPERATING"}, {"label", "Operating"},
          {"lines", Json::array({line("CUSTOMERS", "Cash from customers", "Sales reaching a money account, less cash refunds",
                                      now.customers, &Flow::customers),
                                 line("SUPPLIERS", "Paid to suppliers", "Supplier payments after withholding", now.suppliers,
                                      &Flow::suppliers)})}},
         {{"key", "INVESTING"}, {"label", "Investing"}, {"lines", Json::array()}}});
    answer["basis"] = "Direct method: every money movement shows on the cash flow line of the other accounts of its entry.";
    if (before) {
        Json compare = std::move(before->totals);
        compare["from"] = valueOr(query, "compareFrom", "");
        compare["to"] = valueOr(query, "compareTo", "");
        answer["compare"] = std::move(compare);
    }
    return answer;
}

Json SeededBooks::margins(const ReportQuery& query) const {
    const Period period = periodOf(query);
    const std::string groupBy = valueOr(query, "groupBy", "product");
    struct Row {
        std::string name;
        int boxes = 0;
        BigInteger revenue = 0;
        BigInteger cost = 0;
    };
    std::vector<Row> rows;
    Row total;
    for (const Sold& sold : sold_) {
        if (sold.day < period.from || sold.day > period.to) continue;
        const std::string name = groupBy == "product" ? sold.product : groupBy == "category" ? "Medicines" : branchName_;
        auto row = std::find_if(rows.begin(), rows.end(), [&name](const Row& each) { return each.name == name; });
        if (row == rows.end()) row = rows.insert(rows.end(), Row{name});
        for (Row* adding : {&*row, &total}) {
            adding->boxes += sold.boxes;
            adding->revenue += sold.revenue;
            adding->cost += sold.cost;
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& left, const Row& right) { return left.revenue > right.revenue; });
    const int page = std::max(1, std::stoi(valueOr(query, "page", "1")));
    const int pageSize = std::max(1, std::stoi(valueOr(query, "pageSize", "50")));
    const auto figures = [](const Row& row) {
        Json shown = {{"revenue", moneyText(row.revenue)}, {"cost", moneyText(row.cost)}};
        if (const std::optional<std::string> margin = marginPercent(row.revenue - row.cost, row.revenue)) shown["marginPct"] = *margin;
        return shown;
    };
    Json items = Json::array();
    for (std::size_t at = static_cast<std::size_t>((page - 1) * pageSize); at < rows.size() && items.size() < static_cast<std::size_t>(pageSize);
         ++at) {
        Json item = figures(rows[at]);
        item["name"] = rows[at].name;
        if (groupBy != "branch") item["category"] = "MEDICINE";
        if (groupBy == "product") item["sold"] = std::to_string(rows[at].boxes);
        items.push_back(std::move(item));
    }
    Json totals = figures(total);
    totals["margin"] = moneyText(total.revenue - total.cost);
    const BigInteger ledgerSales = sales(period.from, period.to);
    const BigInteger ledgerCogs = balance("5100", period.from, period.to);
    const auto checked = [&](Json check) {
        check.update({{"revenue", moneyText(total.revenue)}, {"ledgerSales", moneyText(ledgerSales)},
                      {"cost", moneyText(total.cost)}, {"ledgerCogs", moneyText(ledgerCogs)}});
        return check;
    };
    return {{"groupBy", groupBy},
            {"page", page},
            {"pageSize", pageSize},
            {"totalCount", rows.size()},
            {"items", std::move(items)},
            {"totals", std::move(totals)},
            {"ledgerCheck",
             {{"byCategory", Json::array({checked({{"category", "MEDICINE"}, {"label", "Medicine"},
                                                   {"revenueGap", moneyText(total.revenue - ledgerSales)},
                                                   {"costGap", moneyText(total.cost - ledgerCogs)}})})},
              {"total", checked({{"label", "Total"}, {"returnsAndDiscounts", "0.0000"}})},
              {"basis", "Revenue and cost here against 4100 and 5100 by category"}}},
            {"basis", "Revenue = order lines less tax, after discounts, returns taken off."}};
}

Json SeededBooks::agedReceivables(const ReportQuery& query) const {
    const std::string on = valueOr(query, "on", today_);
    constexpr std::array<const char*, 4> kAges{"age0_30", "age31_60", "age61_90", "ageOver90"};
    const auto row = [&kAges](const std::string& id, const std::string& name, const std::string& kind,
                              const std::array<BigInteger, 4>& ages) {
        Json shown = {{"contactId", id}, {"name", name}, {"kind", kind}};
        BigInteger balance = 0;
        for (std::size_t at = 0; at < kAges.size(); ++at) {
            shown[kAges[at]] = moneyText(ages[at]);
            balance += ages[at];
        }
        shown["paidAhead"] = "0.0000";
        shown["balance"] = moneyText(balance);
        return shown;
    };
    Json rows = Json::array();
    std::array<BigInteger, 4> totals{0, 0, 0, 0};
    for (const Receivable& owed : owed_) {
        const qint64 age = dateOf(owed.since).daysTo(dateOf(on));
        if (age < 0) continue;
        std::array<BigInteger, 4> ages{0, 0, 0, 0};
        const std::size_t bucket = age <= 30 ? 0 : age <= 60 ? 1 : age <= 90 ? 2 : 3;
        ages[bucket] = owed.amount;
        totals[bucket] += owed.amount;
        rows.push_back(row(owed.contactId, owed.name, owed.kind, ages));
    }
    Json total = row("", "", "", totals);
    const BigInteger books = balance("1130", {}, on);
    return {{"on", on},
            {"rows", std::move(rows)},
            {"ledgerCheck", {{"notPostedYet", "0.0000"}, {"difference", moneyText(books - amountUnits(total["balance"].get<std::string>()))},
                             {"basis", "Debit − credit on 1130 to " + on}}},
            {"totals", std::move(total)},
            {"basis", {{"balance", "Sales on account less payments and returns to the account."},
                       {"ages", "Age = days from the sale's business day to " + on + "; payments settle the oldest sales first."},
                       {"paidAhead", "Paid beyond the open sales shows negative."},
                       {"scope", "The whole pharmacy, whatever branch sold."}}}};
}

Json SeededBooks::statementContacts() const {
    Json contacts = Json::array();
    for (const Receivable& owed : owed_) contacts.push_back({{"contactId", owed.contactId}, {"name", owed.name}, {"kind", owed.kind}});
    return {{"contacts", std::move(contacts)}};
}

std::optional<Json> SeededBooks::customerStatement(const std::string& contactId, const ReportQuery& query) const {
    const auto owed = std::find_if(owed_.begin(), owed_.end(), [&contactId](const Receivable& each) { return each.contactId == contactId; });
    if (owed == owed_.end()) return std::nullopt;
    const Period period = periodOf(query);
    const std::string amount = moneyText(owed->amount);
    Json contact = {{"id", owed->contactId}, {"name", owed->name}, {"kind", owed->kind}};
    if (!owed->creditLimit.empty()) {
        const std::string available = moneyText(amountUnits(owed->creditLimit) - owed->amount);
        contact.update({{"phone", owed->phone}, {"creditLimit", owed->creditLimit}, {"balance", amount}, {"available", available},
                        {"basis", {{"available", "limit " + owed->creditLimit + " − balance " + amount}}}});
    }
    // What was owed is on the books from their first day.
    const bool brought = start_ < period.from;
    Json rows = Json::array();
    if (!brought && start_ <= period.to) {
        rows.push_back({{"date", start_}, {"what", "Owed when the books started"}, {"added", amount}, {"balance", amount}});
    }
    const std::string closing = brought || !rows.empty() ? amount : "0.0000";
    Json answer = {{"contact", std::move(contact)}, {"from", period.from}, {"to", period.to}, {"rows", std::move(rows)},
                   {"closingBalance", closing},
                   {"basis", {{"rows", "Balance = sales on account − payments − returns to the account, by business day"},
                              {"closingBalance", brought ? "Brought forward " + amount : "Added " + closing}}}};
    if (brought) answer["broughtForward"] = amount;
    return answer;
}

}  // namespace tovera::test
