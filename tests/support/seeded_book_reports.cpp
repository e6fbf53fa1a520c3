/*
 * Answers a fake accounting service's report requests, working each figure out from the posted
 * journal and the supplier, insurance and stock records instead of from canned answers. A GET
 * request enters through route, which parses the query and hands it to one builder per path. The
 * builders filter the journal by day and account, sum exact integer amounts, and turn them into
 * money text when they fill the JSON. Several set their rows beside the ledger balance of the same
 * account, so a seeded entry that reaches one side but not the other shows up as a difference.
 */
#include "support/seeded_book_reports.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <utility>

#include "protocol/accounting/withholding.h"
#include "support/fake_accounting_companies.h"
#include "support/fake_accounting_settings.h"
#include "support/fake_supplier_books.h"
#include "support/seeded_books.h"

namespace tovera::test {
namespace {

// A parameter sent empty, as in "from=", counts as one not sent, so both take the fallback.
std::string valueOr(const ReportQuery& query, const std::string& key, const std::string& fallback) {
    const auto found = query.find(key);
    return found == query.end() || found->second.empty() ? fallback : found->second;
}

// Takes only the first ten characters, so a full timestamp such as "2024-04-15T09:30:00" parses as
// its day.
QDate dateOf(const std::string& day) { return QDate::fromString(QString::fromStdString(day.substr(0, 10)), Qt::ISODate); }
std::string iso(const QDate& day) { return day.toString(Qt::ISODate).toStdString(); }
// Accepts any day of the month: "2024-02-10" becomes 2024-02-01, a month on is 2024-03-01, and a
// day back gives "2024-02-29". Going through the first of the next month spares any table of month
// lengths.
std::string monthEnd(const std::string& day) { return iso(dateOf(day.substr(0, 8) + "01").addMonths(1).addDays(-1)); }

// Debits less credits of `account` on one posted entry.
BigInteger onAccount(const Json& entry, const char* account) {
    // The result is signed: a debit of 100 and a credit of 30 give 70, while a lone credit of 30
    // gives -30. Callers that report a credit account turn the sign round themselves. An entry
    // that does not touch the account, or whose lines on it cancel, gives 0, which the reports
    // take as nothing to show.
    BigInteger sum = 0;
    for (const Json& line : entry["lines"]) {
        if (line["accountCode"] == account) sum += amountUnits(line.value("debit", "0")) - amountUnits(line.value("credit", "0"));
    }
    return sum;
}

// Both ends are included. Comparing text works because "YYYY-MM-DD" sorts in date order; every
// argument must be in that form, without a time, or a day equal to `to` would fall outside.
bool within(const std::string& day, const std::string& from, const std::string& to) { return day >= from && day <= to; }

// What a posted entry was, as the audit trail records it: its action and the kind of record it changed.
struct Change {
    // The entry's own sourceType, matched exactly; the empty one marks the fallback row.
    const char* sourceType;
    const char* action;
    // The action shown instead of `action` when the entry's narration says it undoes another.
    const char* reversed;
    const char* targetType;
};
// The fallback row must stay last, since changeOf returns the back of the array for a type it does
// not find. The size must equal the number of rows too: a larger one would leave null pointers at
// the end, and the fallback would be one of those.
constexpr std::array<Change, 10> kChanges{{
    {"OPENING", "ACCOUNTING_SET_UP", "ACCOUNTING_SET_UP", "OPENING"},
    {"SALES_DAY", "ENTRY_POSTED", "ENTRY_REVERSED", "JOURNAL_ENTRY"},
    {"FIXED_ASSET_DEPRECIATION", "ENTRY_POSTED", "ENTRY_REVERSED", "JOURNAL_ENTRY"},
    {"SUPPLIER_BILL", "SUPPLIER_BILL_CONFIRMED", "SUPPLIER_BILL_REVERSED", "SUPPLIER_BILL"},
    {"SUPPLIER_PAYMENT", "SUPPLIER_PAYMENT_POSTED", "SUPPLIER_PAYMENT_REVERSED", "SUPPLIER_PAYMENT"},
    {"EXPENSE", "EXPENSE_POSTED", "EXPENSE_REVERSED", "EXPENSE"},
    {"MONEY_MOVE", "MONEY_MOVE_POSTED", "MONEY_MOVE_REVERSED", "MONEY_MOVE"},
    {"BANK_CHARGE", "STATEMENT_BANK_ONLY_POSTED", "STATEMENT_MATCH_UNDONE", "BANK_STATEMENT"},
    {"REVERSAL", "ENTRY_REVERSED", "ENTRY_REVERSED", "JOURNAL_ENTRY"},
    // Manual entries and customer payments.
    {"", "ENTRY_POSTED", "ENTRY_REVERSED", "JOURNAL_ENTRY"},
}};

// Never fails: an unlisted source type is recorded as a plain journal entry. The reference points
// into the constant table, so it stays valid.
const Change& changeOf(const std::string& sourceType) {
    const auto found = std::ranges::find_if(kChanges, [&sourceType](const Change& change) { return change.sourceType == sourceType; });
    return found == kChanges.end() ? kChanges.back() : *found;
}

// An undoing entry can carry the same source type as the one it undoes, so the opening words of
// the narration tell them apart. Rewording those narrations where entries are posted would make
// the audit trail show reversals as ordinary postings.
bool undoes(const Json& entry) {
    const std::string narration = entry.value("narration", "");
    return narration.starts_with("Reversal of") || narration.starts_with("Undone:");
}

}  // namespace

// Each end has its own default: the first of the current month and today. With today at 2024-04-15
// and no parameters, the period is 2024-04-01 to 2024-04-15.
SeededBookReports::Period SeededBookReports::periodOf(const ReportQuery& query) const {
    return {valueOr(query, "from", books_.today().substr(0, 8) + "01"), valueOr(query, "to", books_.today())};
}

// These books belong to one branch. No branch in the query means all of them, which includes this
// one, so only a different id returns true.
bool SeededBookReports::otherBranch(const ReportQuery& query) const {
    const std::string branch = valueOr(query, "branchId", "");
    return !branch.empty() && branch != books_.branchId();
}

// An empty result means the request is not one of these reports, and the caller may look
// elsewhere. Anything but a GET is left alone, even on a known path.
std::optional<FakeAnswer> SeededBookReports::route(const RecordedRequest& request, const std::string& path) {
    if (request.method != "GET") return std::nullopt;
    const ReportQuery query = reportQueryOf(request);
    if (path == "/home") {
        // The home's VAT card is the return of its month.
        Json home = books_.home(query);
        // A reference into `home`, so the assignments below change the answer itself.
        Json& card = home["comingUp"]["vatReturn"];
        // Asks for the month the card already names, not the home's own query, so the card and the
        // VAT return page show the same amount for that month.
        const Json shown = vatReturn({{"month", memberText(card, "month")}});
        card["netDue"] = shown["netDue"]["amount"];
        card["basis"] = shown["basis"];
        // The return carries a due day only for a registered pharmacy; otherwise the card keeps
        // what the home gave it.
        if (shown.contains("due")) card["due"] = shown["due"];
        return jsonAnswer(200, home);
    }
    if (path == "/audit") return jsonAnswer(200, auditTrail(query));
    if (path == "/reports/vat-return") return jsonAnswer(200, vatReturn(query));
    if (path == "/reports/withholding") return jsonAnswer(200, withholding(query));
    if (path == "/reports/insurance-claims") return jsonAnswer(200, insuranceClaims(query));
    if (path == "/reports/write-offs") return jsonAnswer(200, writeOffs(query));
    if (path == "/reports/cash-drawer") return jsonAnswer(200, cashDrawer(query));
    if (path == "/reports/inventory-vs-books") return jsonAnswer(200, inventoryVsBooks(query));
    return std::nullopt;
}

// `month` is the first day of a month in full, such as "2024-03-01", because it also serves as the
// start of the range. Without it the return is for the month before today's: on 2024-04-15 that is
// "2024-03-01".
Json SeededBookReports::vatReturn(const ReportQuery& query) const {
    const std::string month = valueOr(query, "month", iso(dateOf(books_.today()).addMonths(-1)).substr(0, 8) + "01");
    const std::string from = month;
    const std::string to = monthEnd(month);
    const Json& settings = settings_.settings();
    // Registration at any time up to the month's last day covers the whole month: a vatSince of
    // 2024-03-20 makes March a registered month, but not February. With no vatSince the flag alone
    // decides.
    const bool registered = settings.value("vatRegistered", false) == true && settings.value("vatSince", from) <= to;
    // The entries of the month on an account, but those of the source types the return counts by themselves.
    const auto others = [&](const char* account, std::initializer_list<const char*> counted, int sign) {
        Json listed = Json::array();
        for (const Json& entry : books_.journalEntries()) {
            // `sign` makes the account's usual side positive: -1 for the credits of 2110, 1 for
            // the debits of 1160.
            const BigInteger amount = onAccount(entry, account) * sign;
            if (amount == 0 || !within(memberText(entry, "entryDate"), from, to)) continue;
            // The counted types have figures of their own in the return; listing them here again
            // would show their VAT twice.
            if (std::ranges::any_of(counted, [&entry](const char* type) { return entry["sourceType"] == type; })) continue;
            listed.push_back({{"entryId", entry["id"]}, {"number", entry["number"]}, {"date", entry["entryDate"]},
                              {"sourceType", entry["sourceType"]}, {"amount", moneyText(amount)}, {"narration", entry["narration"]}});
        }
        return listed;
    };
    // The purchase VAT of the month's entries of one source type, the reversed apart.
    const auto deductible = [&](const char* sourceType, const char* basis) {
        // A debit on 1160 is VAT taken on and a credit is VAT given back, so the sign alone sorts
        // the entries. Bills of 140 and 60 with the 60 reversed give a count of 2, one reversed
        // with 60, and a net `vat` of 140.
        int count = 0;
        int reversedCount = 0;
        BigInteger vat = 0;
        BigInteger reversedVat = 0;
        for (const Json& entry : books_.journalEntries()) {
            const BigInteger amount = onAccount(entry, "1160");
            // Matches the entry's own source type, so a reversal posted under "REVERSAL" is not
            // counted here but appears among the other entries.
            if (amount == 0 || entry["sourceType"] != sourceType || !within(memberText(entry, "entryDate"), from, to)) continue;
            (amount > 0 ? count : reversedCount) += 1;
            (amount > 0 ? vat : reversedVat) += amount;
        }
        // reversedVat is zero or negative: adding it gives the net, and negating it shows the
        // reversed part as a positive amount.
        return Json{{"count", count}, {"vat", moneyText(vat + reversedVat)},
                    {"reversed", {{"count", reversedCount}, {"vat", moneyText(-reversedVat)}}}, {"basis", basis}};
    };
    // Negated because output VAT stands as a credit. With 700 on 2110 and 200 on 1160, 500 is due;
    // more input than output gives a negative amount. An unregistered pharmacy owes zero, though
    // both ledger figures are still shown.
    const BigInteger output = -books_.balance("2110", from, to);
    const BigInteger input = books_.balance("1160", from, to);
    Json answer = {
        {"registered", registered},
        {"month", month},
        {"from", from},
        {"to", to},
        {"output",
         {{"byRate", Json::array()},
          {"byRateBasis", "Your taxes (Settings › Taxes) as each sale and paid return charged them; returns negative."},
          {"noVat", {{"net", moneyText(books_.sales(from, to))}, {"basis", "Net sales of the month on 4100"}}},
          {"rateNotRecorded", {{"entries", 0}, {"vat", "0.0000"}, {"basis", "Entries posted before each rate was kept with them"}}},
          {"otherEntries", others("2110", {"SALES_DAY"}, -1)},
          {"ledger2110", moneyText(output)}}},
        {"input",
         {{"deductibleBills", deductible("SUPPLIER_BILL", "Supplier bills' VAT on 1160")},
          {"deductibleExpenses", deductible("EXPENSE", "Expenses' VAT on 1160")},
          {"notDeductible", Json::array()},
          {"supplierReturns", Json::array()},
          {"otherEntries", others("1160", {"SUPPLIER_BILL", "EXPENSE"}, 1)},
          {"ledger1160", moneyText(input)},
          {"basis", "Debit − credit on 1160 in the month."}}},
        {"netDue",
         {{"amount", moneyText(registered ? output - input : BigInteger(0))},
          {"basis", registered ? "Output VAT less deductible VAT" : "Not VAT-registered: nothing is due"}}},
        {"basis", registered ? "VAT of the month's posted entries."
                             : "The pharmacy is not VAT-registered in this month (Settings › Taxes), so there is no return."}};
    // A return for 2024-03-01 moves on to April and is due on 2024-04-30. An unregistered month
    // has no `due` member at all, which readers must check for.
    if (registered) {
        const std::string due = monthEnd(iso(dateOf(month).addMonths(1)));
        answer["due"] = {{"ruleDate", due}, {"dueOn", due}, {"moved", Json::array()}, {"basis", "The end of the month after the return's"}};
    }
    return answer;
}

// Lists the supplier payments that had tax withheld in the period, grouped into rows, and compares
// the total with account 2140.
Json SeededBookReports::withholding(const ReportQuery& query) const {
    const Period period = periodOf(query);
    const std::string supplier = valueOr(query, "supplierId", "");
    Json rows = Json::array();
    BigInteger paid = 0;
    BigInteger withheld = 0;
    // One row a supplier and withholding type; a payment's reversal posts back on the payment's day, on a row of its own.
    const auto add = [&](const Json& payment, bool reversal) {
        // A reversal carries both amounts negated. A payment of 1000 with 10 withheld, later
        // reversed, gives a row of 1000 and 10, another of -1000 and -10, and totals of zero.
        const BigInteger base = memberUnits(payment["withholdingBasis"], "base") * (reversal ? -1 : 1);
        const BigInteger tax = memberUnits(payment, "withholding") * (reversal ? -1 : 1);
        const Json& basis = payment["withholdingBasis"];
        const Json type = basis.value("type", Json());
        Json* row = nullptr;
        for (Json& each : rows) {
            // A reversal never matches, so it gets a new row each time and can name the one
            // payment it undoes.
            if (!reversal && each["kind"] == "PAYMENT" && each["supplier"]["id"] == payment["supplier"]["id"] && each["withholdingType"] == type) {
                row = &each;
            }
        }
        if (row == nullptr) {
            Json shown = {{"id", payment["supplier"]["id"]}, {"name", payment["supplier"]["name"]}};
            if (payment["supplier"].value("taxNumber", Json()).is_string()) shown["taxNumber"] = payment["supplier"]["taxNumber"];
            rows.push_back({{"kind", reversal ? "REVERSAL" : "PAYMENT"}, {"supplier", std::move(shown)}, {"withholdingType", type},
                            {"rates", Json::array()}, {"paid", "0.0000"}, {"withheld", "0.0000"}, {"payments", Json::array()}});
            if (reversal) {
                rows.back()["reversal"] = {{"reversedOn", memberText(payment, "reversedAt").substr(0, 10)},
                                           {"paymentNumber", payment["number"]}, {"paymentDate", payment["date"]}};
            }
            // Points into `rows`, so it holds only until the next push_back; it is looked up
            // afresh on each call.
            row = &rows.back();
        }
        (*row)["paid"] = moneyText(memberUnits(*row, "paid") + base);
        (*row)["withheld"] = moneyText(memberUnits(*row, "withheld") + tax);
        if (!reversal) (*row)["payments"].push_back(payment["number"]);
        Json& rates = (*row)["rates"];
        // Each rate is listed once, however many payments used it. A row can hold several when the
        // rate changed between payments.
        if (basis.value("rate", Json()).is_string() && std::find(rates.begin(), rates.end(), basis["rate"]) == rates.end()) {
            rates.push_back(basis["rate"]);
        }
        paid += base;
        withheld += tax;
    };
    for (const Json& payment : suppliers_.payments) {
        // Payments without withholding are left out entirely, so the `paid` total is only the base
        // that tax was taken from, not all that suppliers were paid.
        if (memberUnits(payment, "withholding") == 0 || !within(memberText(payment, "date"), period.from, period.to)) continue;
        if (!supplier.empty() && payment["supplier"]["id"] != supplier) continue;
        add(payment, false);
        // The payment's day has already passed the period test, and the reversal follows it
        // whatever day it was made, so both fall in the same period.
        if (memberText(payment, "status") == "REVERSED") add(payment, true);
    }
    // Tax withheld is a credit on 2140; negating the balance makes it comparable with the positive
    // total of the rows.
    const BigInteger books = -books_.balance("2140", period.from, period.to);
    Json due = {{"moved", Json::array()}, {"basis", "The period does not end a quarter"}};
    const QDate to = dateOf(period.to);
    // Only the end of the period is tested: it must be the last day of March, June, September or
    // December. For 2024-03-31 the next day is the first and 3 divides by 3, so the tax is due on
    // 2024-04-30.
    if (to.addDays(1).day() == 1 && to.month() % 3 == 0) {
        const std::string ruleDate = monthEnd(iso(to.addDays(1)));
        due = {{"ruleDate", ruleDate}, {"dueOn", ruleDate}, {"moved", Json::array()}, {"basis", "The end of the month after the quarter"}};
    }
    Json answer = {{"from", period.from},
                   {"to", period.to},
                   {"rows", std::move(rows)},
                   {"totals", {{"paid", moneyText(paid)}, {"withheld", moneyText(withheld)}}},
                   {"due", std::move(due)},
                   {"basis", "Paid before VAT, at the settings' rate on each payment's day."}};
    // The books hold every supplier's tax together: checked for the whole pharmacy only.
    if (supplier.empty()) {
        answer["ledgerCheck"] = {{"difference", moneyText(withheld - books)}, {"basis", "Credit − debit on 2140 against the total withheld"}};
    }
    return answer;
}

// Builds one row for each journal entry, newest posting first, then filters by period, user and
// kind of record.
Json SeededBookReports::auditTrail(const ReportQuery& query) const {
    const Period period = periodOf(query);
    const std::vector<Json> entries = books_.journalEntries();
    // Sorts positions rather than entries, because postedAt and madeBy are looked up by an entry's
    // place in the journal. Sorting the entries themselves would pair them with the wrong time and
    // maker.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t at = 0; at < order.size(); ++at) order[at] = at;
    std::ranges::stable_sort(order, [this](std::size_t left, std::size_t right) {
        // Entries posted at the same moment are ordered by journal position, the later one first,
        // so the trail has one fixed order.
        return books_.postedAt(left) != books_.postedAt(right) ? books_.postedAt(left) > books_.postedAt(right) : left > right;
    });
    Json kept = Json::array();
    for (const std::size_t at : order) {
        const Json& entry = entries[at];
        const Change& change = changeOf(memberText(entry, "sourceType"));
        const std::string& when = books_.postedAt(at);
        // Goes by the day the entry was posted, not its entryDate: an entry dated in March but
        // posted in April belongs to April's trail.
        if (!within(when.substr(0, 10), period.from, period.to)) continue;
        const std::optional<SeededBooks::Maker>& maker = books_.madeBy(at);
        // Entries without a maker are the system's and have no user id, so asking for any user
        // leaves them out.
        if (query.contains("userId") && (!maker || query.at("userId") != maker->id)) continue;
        if (query.contains("targetType") && query.at("targetType") != change.targetType) continue;
        Json row = {{"at", when}, {"who", maker ? maker->name : "System"}};
        if (maker) row["user"] = {{"id", maker->id}};
        row.update({{"action", undoes(entry) ? change.reversed : change.action},
                    {"targetType", change.targetType},
                    {"document", {{"kind", change.targetType}, {"number", entry["number"]}}},
                    {"before", nullptr},
                    {"after", {{"entryDate", entry["entryDate"]}, {"narration", entry["narration"]}, {"total", entry["totalDebit"]},
                               {"status", entry["status"]}}}});
        kept.push_back(std::move(row));
    }
    // Paging comes last, on rows already filtered and sorted; cutting pages earlier would leave
    // them short.
    return seeded_reports::auditPage(kept, query);
}

Json SeededBookReports::insuranceClaims(const ReportQuery& query) const {
    const Period period = periodOf(query);
    const std::string chosen = valueOr(query, "companyId", "");
    // What the company payments settled of each claim.
    std::map<std::string, std::pair<BigInteger, BigInteger>> settled;
    // One payment may settle several claims and one claim may be paid in parts, so the amounts add
    // up by claim id. Payment dates are not looked at: money received after the period still
    // counts towards its claims.
    for (const Json& payment : companies_.companyPayments()) {
        for (const Json& part : payment.value("claims", Json::array())) {
            auto& [received, withheld] = settled[memberText(part, "claimId")];
            received += memberUnits(part, "received");
            withheld += memberUnits(part, "withheld");
        }
    }
    // Fixes the order of the five amounts; each array passed to `sums` must follow it, or figures
    // appear under the wrong names.
    constexpr std::array<const char*, 5> kSums{"claimed", "received", "withheld", "rejected", "open"};
    const auto sums = [&kSums](const std::array<BigInteger, 5>& amounts) {
        Json shown = Json::object();
        for (std::size_t at = 0; at < kSums.size(); ++at) shown[kSums[at]] = moneyText(amounts[at]);
        return shown;
    };
    Json companies = Json::array();
    Json rows = Json::array();
    std::array<BigInteger, 5> totals{0, 0, 0, 0, 0};
    for (const Json& company : companies_.companyList()) {
        const std::string id = memberText(company, "id");
        // Added before the filter, so the list of companies stays complete when the report is for
        // one of them.
        companies.push_back({{"companyId", id}, {"name", company["nameEn"]}});
        if (!chosen.empty() && chosen != id) continue;
        std::array<BigInteger, 5> amounts{0, 0, 0, 0, 0};
        Json claims = Json::array();
        // A copy, since the claim's row is moved into `claims` afterwards. It keeps the first
        // claim with open money in the order claimIds gives, so that order decides which one
        // counts as the oldest.
        std::optional<Json> expecting;
        for (const std::string& claimId : companies_.claimIds()) {
            const Json& claim = companies_.claim(claimId);
            const std::string month = memberText(claim, "month");
            // A claim covers its whole month and is kept if any day of it falls in the period:
            // 2024-04-15 to 2024-04-20 still brings in April's claim with its full amounts.
            if (memberText(claim, "companyId") != id || month > period.to || monthEnd(month) < period.from) continue;
            const BigInteger claimed = memberUnits(claim["totals"], "claimed");
            const auto& [received, withheld] = settled[claimId];
            const BigInteger open = memberUnits(claim["settled"], "open");
            // Rejected is what remains of the claim: 1000 claimed, 800 received, 40 withheld and
            // 100 open leave 60 rejected. This keeps the report's rule for open true on every row.
            const std::array<BigInteger, 5> each{claimed, received, withheld, claimed - received - withheld - open, open};
            Json shown = sums(each);
            shown.update({{"number", claim["number"]}, {"month", month}, {"status", claim["status"]}});
            const std::string sentOn = memberText(claim, "sentOn");
            if (!sentOn.empty()) {
                shown["sentOn"] = sentOn;
                // A claim sent on 2024-04-05 to a company with 30 payment days is expected by
                // 2024-05-05. A company without that setting is expected to pay on the day of
                // sending.
                shown["expectedBy"] = iso(dateOf(sentOn).addDays(company.value("paymentDays", 0)));
            } else {
                shown["expected"] = "Not sent";
            }
            // The oldest claim with money still open says when the company's money is expected.
            if (open != 0 && !expecting) expecting = shown;
            for (std::size_t at = 0; at < each.size(); ++at) amounts[at] += each[at];
            claims.push_back(std::move(shown));
        }
        // A company with no claim in the period gets no row, though it stays in `companies`.
        if (claims.empty()) continue;
        Json row = sums(amounts);
        row.update({{"companyId", id}, {"name", company["nameEn"]}});
        // When nothing is open, the row has neither `expectedBy` nor `expected`.
        if (expecting && expecting->contains("expectedBy")) {
            row["expectedBy"] = (*expecting)["expectedBy"];
            row["expectedClaim"] = "Claim " + memberText(*expecting, "number") + " of " + memberText(*expecting, "month").substr(0, 7);
        } else if (expecting) {
            row["expected"] = "Not sent";
        }
        row["claims"] = std::move(claims);
        for (std::size_t at = 0; at < amounts.size(); ++at) totals[at] += amounts[at];
        rows.push_back(std::move(row));
    }
    Json answer = {{"from", period.from}, {"to", period.to}, {"companies", std::move(companies)}, {"rows", std::move(rows)},
                   {"totals", sums(totals)},
                   {"basis", {{"open", "Open = claimed − received − withheld − rejected."},
                              {"expected", "Expected by = sent day + the company's payment days."},
                              {"claims", "Claims of the months of the period with every payment recorded so far."}}}};
    if (!chosen.empty()) answer["companyId"] = chosen;
    return answer;
}

Json SeededBookReports::writeOffs(const ReportQuery& query) const {
    const Period period = periodOf(query);
    // The pharmacy has written nothing off: the books hold no waste.
    const Json nothing = {{"key", ""},         {"label", ""},         {"expired", "0.0000"}, {"damaged", "0.0000"},
                          {"returnedPacks", "0.0000"}, {"count", "0.0000"}, {"other", "0.0000"},   {"total", "0.0000"}};
    // The rows are fixed as empty while the ledger figures are read from the books, so the
    // difference is zero less the three balances: 50 posted to 5110 would show as -50.
    Json ledger = Json::object();
    BigInteger books = 0;
    for (const char* account : {"5110", "5111", "5112"}) {
        const BigInteger amount = books_.balance(account, period.from, period.to);
        ledger[account] = moneyText(amount);
        books += amount;
    }
    return {{"from", period.from},
            {"to", period.to},
            {"groupBy", valueOr(query, "groupBy", "branch")},
            {"rows", Json::array()},
            {"totals", nothing},
            {"ledgerCheck", {{"p_and_l", std::move(ledger)},
                             {"difference", moneyText(-books)},
                             {"basis", "Rows are the lines posted to 5110, 5111 and 5112."}}},
            {"basis", "Stock written off and count differences at cost."}};
}

Json SeededBookReports::cashDrawer(const ReportQuery& query) const {
    const Period period = periodOf(query);
    Json noCount = Json::array();
    Json days = Json::array();
    // The only drawer here is this branch's, so asking for another gives empty lists.
    if (!otherBranch(query)) {
        // Each day the drawer moved, its money in and out by what moved it.
        std::map<std::string, std::array<BigInteger, 4>> moved;
        // Gathered in a map keyed by day, so `days` comes out in date order whatever the order of
        // the journal.
        for (const Json& entry : books_.journalEntries()) {
            const BigInteger amount = onAccount(entry, "1110");
            const std::string day = memberText(entry, "entryDate");
            if (amount == 0 || !within(day, period.from, period.to)) continue;
            const std::string type = memberText(entry, "sourceType");
            // Starts a day's four sums at zero the first time it is seen and returns the existing
            // ones after that.
            std::array<BigInteger, 4>& parts = moved.try_emplace(day, std::array<BigInteger, 4>{0, 0, 0, 0}).first->second;
            // The slots are cash sales, expenses with bank charges, money moves and the rest, in
            // the order they are read below. Amounts keep their sign, so an expense of 50 paid
            // from the drawer shows as -50.
            parts[type == "SALES_DAY" ? 0 : type == "EXPENSE" || type == "BANK_CHARGE" ? 1 : type == "MONEY_MOVE" ? 2 : 3] += amount;
            // The Main sends no shift counts to these books: every cash sales day is one without a count.
            if (type == "SALES_DAY" && amount > 0) {
                noCount.push_back({{"branch", books_.branchName()}, {"businessDate", day}, {"cashSales", moneyText(amount)}});
            }
        }
        for (const auto& [day, parts] : moved) {
            // The balance has no start day, so it includes what the drawer held before the period,
            // and the day's movements alone need not add up to it.
            days.push_back({{"branch", books_.branchName()}, {"date", day}, {"cashSales", moneyText(parts[0])}, {"payouts", "0.0000"},
                            {"expenses", moneyText(parts[1])}, {"moneyMoves", moneyText(parts[2])}, {"shortOver", "0.0000"},
                            {"other", moneyText(parts[3])}, {"balanceAtEnd", moneyText(books_.balance("1110", {}, day))}});
        }
    }
    return {{"period", {{"from", period.from}, {"to", period.to}}},
            {"shifts", Json::array()},
            {"noCount", std::move(noCount)},
            {"days", std::move(days)},
            {"basis", {{"shifts", "Each shift's last count sent from Main"}, {"noCount", "A day with cash sales and no count"},
                       {"days", "Each drawer's money in and out, day by day, from the entries on 1110"}}}};
}

// Adds up boxes times cost for this branch's lots, then takes off soldFromStock_, the cost of what
// was sold. Ten boxes at 12 and five at 20 make 220; with 30 sold the stock is worth 190.
BigInteger SeededBookReports::stockAtCost() const {
    BigInteger stock = 0;
    for (const StockLot& lot : stock_) {
        if (lot.branchId == books_.branchId()) stock += lot.cost * lot.boxes;
    }
    return stock - soldFromStock_;
}

Json SeededBookReports::inventoryVsBooks(const ReportQuery& query) const {
    // `asOf` limits only the books' side; the stock value is the same whatever day is asked for.
    const std::string asOf = valueOr(query, "asOf", books_.today());
    Json branches = Json::array();
    if (!otherBranch(query)) {
        const BigInteger stock = stockAtCost();
        // Such lots add nothing to the stock value, so the count helps explain a difference from
        // the books.
        const auto withoutCost = std::ranges::count_if(
            stock_, [this](const StockLot& lot) { return lot.branchId == books_.branchId() && lot.cost == 0; });
        const BigInteger books = books_.balance("1200", {}, asOf);
        Json branch = {{"branchName", books_.branchName()}, {"stock", moneyText(stock)}, {"books", moneyText(books)},
                       {"inTransit", "0.0000"}, {"soldNotClosed", "0.0000"}, {"uncosted", 0}, {"lotsWithoutCost", withoutCost},
                       {"heldCostMissing", 0}};
        // The stock can only be taken now: a day before today has no difference.
        if (asOf >= books_.today()) branch["difference"] = moneyText(stock - books);
        branches.push_back(std::move(branch));
    }
    // Looks through the whole journal, whatever the branch or `asOf`, so it stays true even when
    // `branches` is empty.
    const bool opening = std::ranges::any_of(books_.journalEntries(), [](const Json& entry) { return entry["sourceType"] == "OPENING"; });
    return {{"asOf", asOf}, {"openingPosted", opening}, {"branches", std::move(branches)}};
}

}  // namespace tovera::test
