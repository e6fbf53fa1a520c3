/*
 * Keeps one set of double-entry books for a fake pharmacy in memory and works the accounting
 * answers out from it. Entries come in through post, which checks them before storing, and the
 * reports add up the stored lines again on each request, so a new entry shows in the next answer.
 * Amounts are held as debit less credit, and the reports turn the sign where a credit balance
 * reads as a positive figure. Receivables and boxes sold are kept in lists beside the entries, and
 * their reports show the difference from the ledger. After copyTo, each new entry is also passed
 * on to the attached journal and ledger.
 */
#include "support/seeded_books.h"

#include <QDate>
#include <QDateTime>

#include "protocol/accounting/withholding.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <array>
#include <stdexcept>
#include <utility>

namespace tovera::test {
namespace {

// The first digit of the code places an account in its class and decides whether it is a running
// cost. The type decides its balance sheet group and whether a year close empties it. A new
// account needs both to agree.
struct ChartAccount {
    const char* code;
    const char* name;
    const char* nameAr;
    const char* type;
};

// The accounts the books post to, in the chart's order.
constexpr std::array<ChartAccount, 20> kChart{{
    {"1110", "Cash in drawer", "نقدية الدرج", "ASSET"},
    {"1120", "Cairo Bank", "بنك القاهرة", "ASSET"},
    {"1130", "Customer receivables", "ذمم العملاء", "ASSET"},
    {"1160", "VAT on purchases", "ضريبة المشتريات", "ASSET"},
    {"1170", "Tax withheld by insurance companies", "ضريبة خصمتها شركات التأمين", "ASSET"},
    {"1200", "Inventory", "المخزون", "ASSET"},
    {"1210", "Equipment", "المعدات", "ASSET"},
    {"1290", "Accumulated depreciation", "مجمع الإهلاك", "ASSET"},
    {"2101", "Suppliers", "الموردون", "LIABILITY"},
    {"2140", "Withholding tax payable", "ضريبة الخصم المستحقة", "LIABILITY"},
    {"3101", "Owner's capital", "رأس مال المالك", "EQUITY"},
    {"3102", "Owner withdrawals", "مسحوبات المالك", "EQUITY"},
    {"3201", "Retained earnings", "الأرباح المحتجزة", "EQUITY"},
    {"4100", "Medicine sales", "مبيعات الأدوية", "REVENUE"},
    {"4205", "Bank interest received", "فوائد بنكية مستلمة", "REVENUE"},
    {"5100", "Cost of goods sold", "تكلفة البضاعة المباعة", "EXPENSE"},
    {"6110", "Rent", "الإيجار", "EXPENSE"},
    {"6150", "Bank charges", "مصاريف بنكية", "EXPENSE"},
    {"6190", "Rejected insurance claims", "مطالبات تأمين مرفوضة", "EXPENSE"},
    {"7101", "Depreciation", "الإهلاك", "EXPENSE"},
}};

// The classes the chart's codes begin with, each with its normal side.
struct ChartClass {
    // Compared with the first character of each account's code, so a class takes in its accounts
    // by code alone.
    const char* digit;
    const char* name;
    const char* nameAr;
    // The accounts under the class are sent with this side too.
    const char* side;
};
// An account whose code begins with a digit not listed here would be left out of chart(), though
// post would still accept it.
constexpr std::array<ChartClass, 7> kClasses{{
    {"1", "Assets", "الأصول", "DEBIT"},
    {"2", "Liabilities", "الخصوم", "CREDIT"},
    {"3", "Equity", "حقوق الملكية", "CREDIT"},
    {"4", "Revenue", "الإيرادات", "CREDIT"},
    {"5", "Cost of sales", "تكلفة المبيعات", "DEBIT"},
    {"6", "Running costs", "مصروفات التشغيل", "DEBIT"},
    {"7", "Depreciation and other costs", "الإهلاك ومصروفات أخرى", "DEBIT"},
}};

// The running costs the net profit takes off the gross: classes 6 and 7.
bool runningCost(const ChartAccount& account) { return account.code[0] == '6' || account.code[0] == '7'; }

// Finds the account or throws, which is how post refuses unknown codes. The reference points into
// the constant table, so it and its strings stay valid for the whole run.
const ChartAccount& chartAccount(const std::string& code) {
    const auto found = std::find_if(kChart.begin(), kChart.end(), [&code](const ChartAccount& account) { return account.code == code; });
    if (found == kChart.end()) throw std::invalid_argument("no seeded account " + code);
    return *found;
}

// A key sent with no value counts as not sent, so "from=" gives the fallback just as a query
// without "from" does.
std::string valueOr(const ReportQuery& query, const std::string& key, const std::string& fallback) {
    const auto found = query.find(key);
    return found == query.end() || found->second.empty() ? fallback : found->second;
}

// A text that is not an ISO date gives an invalid QDate, and iso turns that back into an empty
// string. Days are otherwise kept as "2026-03-01" strings, whose text order is their date order,
// and become dates only for calendar steps.
QDate dateOf(const std::string& day) { return QDate::fromString(QString::fromStdString(day), Qt::ISODate); }
std::string iso(const QDate& day) { return day.toString(Qt::ISODate).toStdString(); }
// The first day of the fiscal year the day falls in: the pharmacy's year starts in January.
std::string yearStartOf(const std::string& day) { return day.substr(0, 4) + "-01-01"; }
// Revenue and expenses: what a year close moves to retained earnings.
bool yearly(const char* type) { return std::string(type) == "REVENUE" || std::string(type) == "EXPENSE"; }
// The entry a year close posts: it moves the year's result, it is none of the year's business.
constexpr const char* kYearClose = "YEAR_CLOSE";

// Which entries a report of the days `from` (empty: the start) to `to` holds, for every figure: those dated in
// them; a year close comes after the business of its day, the year's last, so only a report going on past that
// day holds it. The closed year's reports read its result where it was earned; what the days before a period
// left, its opening, holds the close of the year before.
bool holds(const SeededBooks::Entry& entry, const std::string& from, const std::string& to) {
    // Plain string comparison is enough for ISO days, and an empty `from` sorts before all of
    // them, so it sets no lower limit.
    if (entry.day < from || entry.day > to) return false;
    // A close dated 2025-12-31 is left out of a report to 2025-12-31 and is in one to 2026-01-01.
    return entry.sourceType != kYearClose || entry.day < to;
}

// The amount is shown as given, so the caller turns the sign of a credit balance before passing
// it.
Json accountLine(const char* key, const ChartAccount& account, const BigInteger& amount) {
    return {{"key", key}, {"accountId", std::string("acc-") + account.code}, {"code", account.code}, {"name", account.name},
            {"nameAr", account.nameAr}, {"amount", moneyText(amount)}};
}

}  // namespace

// Gross profit as a percentage of sales with one decimal, rounded half up; none without sales.
std::optional<std::string> marginPercent(const BigInteger& gross, const BigInteger& sales) {
    // Keeps the division below from dividing by zero. Callers choose what to show instead: home
    // falls back to "0.0", the other reports leave the margin out.
    if (sales == 0) return std::nullopt;
    // Adding half the divisor before an integer division rounds half up. With gross 1 and sales 3
    // this is (2000 + 3) / 6 = 333 tenths, shown as "33.3". With gross 1 and sales 2000 it is 4000
    // / 4000 = 1 tenth, so 0.05 percent shows as "0.1".
    const BigInteger tenths = (gross * 2000 + sales) / (sales * 2);
    const BigInteger whole = tenths / 10;
    const BigInteger rest = tenths % 10;
    return whole.str() + "." + BigInteger(rest < 0 ? -rest : rest).str();
}

// Reads an amount out of an answer, where money is sent as text, back into the whole units the
// sums are made in.
BigInteger answerUnits(const Json& amount) { return amountUnits(amount.get<std::string>()); }

// Sets only the days and the branch, with no entries yet. `today` is the default end of the
// reports, so they do not depend on the machine's date, and `start` is the day on which customer
// statements open.
SeededBooks::SeededBooks(std::string today, std::string start, std::string branchId, std::string branchName)
    : today_(std::move(today)), start_(std::move(start)), branchId_(std::move(branchId)), branchName_(std::move(branchName)) {}

// Both checks run before anything is stored, so an entry that throws leaves the books, the posting
// times and the attached fakes as they were.
void SeededBooks::post(Entry entry) {
    BigInteger debit = 0;
    BigInteger credit = 0;
    for (const Line& line : entry.lines) {
        // The result is dropped on purpose: the call is here for its throw on a code the chart
        // does not have.
        chartAccount(line.account);
        debit += line.debit;
        credit += line.credit;
    }
    // The reports lean on this rule: the trial balance totals and the balance sheet difference
    // come to zero only because each entry's debits equal its credits.
    if (debit != credit) throw std::invalid_argument("an unbalanced entry: " + entry.narration);
    // postedAt_ runs beside entries_, one time for each entry at the same index. It is filled
    // before the entry is moved away because it reads the entry's day.
    postedAt_.push_back(entry.day + "T19:00:00Z");
    entries_.push_back(std::move(entry));
    // Comes last because it copies the entry at the end of the list.
    copyLast();
}

// The way in for changes made while a test runs. It records who is signed in, if a callback for
// that is set, and answers with the id and number the entry got.
Json SeededBooks::post(const std::string& day, const std::string& sourceType, const std::string& narration,
                       std::vector<FakeAccountingPostings::Line> lines) {
    Entry entry{day, sourceType, narration, {}, signedIn_ ? signedIn_() : std::nullopt};
    for (FakeAccountingPostings::Line& line : lines) {
        entry.lines.push_back({std::move(line.account), std::move(line.debit), std::move(line.credit)});
    }
    post(std::move(entry));
    // Replaces the 19:00 time the other post has just added, so it must come after that call. The
    // date is the books' own today and only the time of day comes from the real clock. An entry
    // dated earlier thus still shows as posted today.
    postedAt_.back() = today_ + QDateTime::currentDateTimeUtc().toString("'T'HH:mm:ss'Z'").toStdString();
    const Json posted = entryJson(entries_.size() - 1);
    return {{"id", posted["id"]}, {"number", posted["number"]}};
}

// money_ holds each money account's ledger code with the JSON shown for it. The outside id is
// found inside that JSON, and an unknown id gives no code instead of throwing.
std::optional<std::string> SeededBooks::moneyAccountCode(const std::string& moneyAccountId) const {
    for (const auto& [code, shown] : money_) {
        if (shown.value("id", "") == moneyAccountId) return code;
    }
    return std::nullopt;
}

// Only notes the payment on the contact's receivable and posts nothing. The journal entry is a
// separate post, and without it aged receivables would differ from account 1130. An unknown
// contact changes nothing.
void SeededBooks::settled(const std::string& contactId, Settled settled) {
    for (Receivable& owed : owed_) {
        if (owed.contactId == contactId) owed.settled.push_back(settled);
    }
}

// Takes off what was settled up to and including the day. With 500 owed and 200 paid on the 10th,
// it gives 500 on the 9th and 300 on the 10th. It does not look at `since`, so a caller for whom
// an earlier day matters must check that itself.
BigInteger SeededBooks::Receivable::owedOn(const std::string& day) const {
    BigInteger owed = amount;
    for (const Settled& off : settled) {
        if (off.day <= day) owed -= off.amount;
    }
    return owed;
}

// The question without the throw, for callers that want to refuse an unknown code themselves.
bool SeededBooks::hasAccount(const std::string& code) const {
    return std::ranges::any_of(kChart, [&code](const ChartAccount& account) { return account.code == code; });
}

// Moves the "reconciled to" mark on a money account's shown JSON, or puts the seeded mark back
// when no day is given. No entry or balance changes.
void SeededBooks::setReconciledTo(const std::string& moneyAccountId, const std::optional<std::string>& endsOn) {
    for (auto& [code, shown] : money_) {
        if (shown.value("id", "") != moneyAccountId) continue;
        // try_emplace stores the values only on the first call for an account, before they are
        // overwritten below. Later calls get that first copy back, so undoing after several
        // statements still returns to the seeded state and not to the statement before.
        Json& seeded = reconciledAtSeed_.try_emplace(moneyAccountId, Json{{"reconciledTo", shown.value("reconciledTo", Json())},
                                                                         {"reconciledBasis", shown.value("reconciledBasis", Json())}})
                           .first->second;
        shown["reconciledTo"] = endsOn ? Json(*endsOn) : seeded["reconciledTo"];
        shown["reconciledBasis"] = endsOn ? Json("Statement finished to " + *endsOn) : seeded["reconciledBasis"];
    }
}

// Hands over what is posted so far and keeps both pointers, so the journal and the ledger must
// outlive any later post. A second call would send all entries again.
void SeededBooks::copyTo(FakeAccountingJournal& journal, FakeAccountingLedger& ledger) {
    journal_ = &journal;
    ledger_ = &ledger;
    for (std::size_t at = 0; at < entries_.size(); ++at) journal_->addEntry(entryJson(at));
    ledger_->setAccounts(chart());
    ledger_->setLines(ledgerLines());
}

// Does nothing until copyTo has attached the fakes, so books can be seeded first. The journal gets
// the one new entry, while the ledger gets its whole list again, because an entry dated in the
// past belongs among the earlier lines and not at the end.
void SeededBooks::copyLast() {
    if (journal_ == nullptr) return;
    journal_->addEntry(entryJson(entries_.size() - 1));
    ledger_->setLines(ledgerLines());
}

// The id and number come from the entry's place in the list: the first is "je-1" and "JE-0001".
// Entries must therefore only be added at the end, since removing or reordering them would change
// the ids already given out.
Json SeededBooks::entryJson(std::size_t at) const {
    const Entry& entry = entries_.at(at);
    std::string number = std::to_string(at + 1);
    // Pads to four digits: "12" becomes "0012", and "12345" stays as it is. The size test comes
    // first because the subtraction is unsigned and would wrap round for longer numbers.
    number.insert(0, number.size() < 4 ? 4 - number.size() : 0, '0');
    Json lines = Json::array();
    BigInteger total = 0;
    for (const Line& line : entry.lines) {
        const ChartAccount& account = chartAccount(line.account);
        // Line numbers start at 1, as the array still holds just the lines before this one.
        Json shown = {{"lineNo", lines.size() + 1}, {"accountId", std::string("acc-") + account.code}, {"accountCode", account.code},
                      {"accountName", account.name}, {"accountNameAr", account.nameAr},
                      {"branch", {{"id", branchId_}, {"name", branchName_}}}};
        // Only the side that holds an amount is written. ledgerLines relies on this and fills the
        // missing side with "0.0000".
        if (line.debit != 0) shown["debit"] = moneyText(line.debit);
        if (line.credit != 0) shown["credit"] = moneyText(line.credit);
        lines.push_back(std::move(shown));
        // Adding the debits alone is enough, because post let in only entries whose two sides are
        // equal.
        total += line.debit;
    }
    return {{"id", "je-" + std::to_string(at + 1)},
            {"number", "JE-" + number},
            {"entryDate", entry.day},
            {"sourceType", entry.sourceType},
            {"status", "POSTED"},
            {"narration", entry.narration},
            {"totalDebit", moneyText(total)},
            {"lines", std::move(lines)}};
}

// In the order of posting, which is not the order of days once an entry is dated back.
std::vector<Json> SeededBooks::journalEntries() const {
    std::vector<Json> entries;
    for (std::size_t at = 0; at < entries_.size(); ++at) entries.push_back(entryJson(at));
    return entries;
}

// Builds two levels, the classes and their accounts, with balances at the end of the given day or
// of today. An account without movements is still listed, with a zero balance.
Json SeededBooks::chart(const std::optional<std::string>& asOf) const {
    const std::string day = asOf.value_or(today_);
    const auto node = [](const std::string& code, const char* name, const char* nameAr, const char* type, const char* side,
                         bool manual, const BigInteger& held) {
        return Json{{"id", "acc-" + code}, {"code", code}, {"name", name}, {"nameAr", nameAr}, {"type", type},
                    {"normalSide", side}, {"level", 3}, {"allowManual", manual}, {"reserved", true}, {"archived", false},
                    {"balance", moneyText(held)}, {"children", Json::array()}};
    };
    Json roots = Json::array();
    // Balances are debit − credit, as the service sends them; the page shows each on its own side.
    for (const ChartClass& group : kClasses) {
        Json children = Json::array();
        BigInteger total = 0;
        for (const ChartAccount& account : kChart) {
            if (account.code[0] != group.digit[0]) continue;
            // Asked on the last day of a closed year, revenue and expenses still show that year's
            // result, because balance leaves out a close dated on the end day itself.
            const BigInteger held = balance(account.code, {}, day);
            total += held;
            children.push_back(node(account.code, account.name, account.nameAr, account.type, group.side, true, held));
        }
        // A class is only a heading: its balance is the sum of its accounts, and manual entries
        // are allowed on the accounts, not on it.
        roots.push_back({{"id", std::string("acc-") + group.digit}, {"code", group.digit}, {"name", group.name},
                         {"nameAr", group.nameAr}, {"normalSide", group.side}, {"level", 1}, {"allowManual", false}, {"reserved", true},
                         {"archived", false}, {"balance", moneyText(total)}, {"children", std::move(children)}});
    }
    return roots;
}

std::vector<FakeAccountingLedger::Line> SeededBooks::ledgerLines() const {
    std::vector<FakeAccountingLedger::Line> lines;
    std::vector<Json> dated = journalEntries();
    // The sort has to be stable so that entries of one day keep their posting order. A year close
    // then stays after the business of its day that was posted before it.
    std::ranges::stable_sort(dated, [](const Json& left, const Json& right) { return left["entryDate"] < right["entryDate"]; });
    for (const Json& entry : dated) {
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

// Debit less credit, so sales and debts to suppliers come out negative. An empty `from` counts
// from the start of the books. An account without lines, or one that does not exist, gives zero.
BigInteger SeededBooks::balance(const std::string& account, const std::string& from, const std::string& to) const {
    BigInteger sum = 0;
    for (const Entry& entry : entries_) {
        if (!holds(entry, from, to)) continue;
        for (const Line& line : entry.lines) {
            if (line.account == account) sum += line.debit - line.credit;
        }
    }
    return sum;
}

// Counts everything dated before the day, year closes included. Calling balance up to the day
// before would not do: for 2026-01-01 it would end on 2025-12-31 and leave out the close dated
// that day, so last year's sales would open the new year.
BigInteger SeededBooks::openingBalance(const std::string& account, const std::string& day) const {
    BigInteger sum = 0;
    for (const Entry& entry : entries_) {
        if (entry.day >= day) continue;
        for (const Line& line : entry.lines) {
            if (line.account == account) sum += line.debit - line.credit;
        }
    }
    return sum;
}

// Like balance, but with no year closes at all, for figures that ask what was earned. Take sales
// of 100 in December and a close on 2025-12-31: from December to the end of January, balance gives
// 0 for 4100, as the close cancels the sales, while earned gives -100.
BigInteger SeededBooks::earned(const std::string& account, const std::string& from, const std::string& to) const {
    BigInteger sum = 0;
    for (const Entry& entry : entries_) {
        if (!holds(entry, from, to) || entry.sourceType == kYearClose) continue;
        for (const Line& line : entry.lines) {
            if (line.account == account) sum += line.debit - line.credit;
        }
    }
    return sum;
}

// Sales sit on the credit side, so the sign is turned to make them a positive figure.
BigInteger SeededBooks::sales(const std::string& from, const std::string& to) const { return -earned("4100", from, to); }

// Adds up the month's depreciation entries and writes out how the sum is made, one part for each
// entry. `month` must be the month's first day, since the last day is counted from it.
Json SeededBooks::depreciationOf(const std::string& month) const {
    // One month on and one day back finds the last day whatever the month's length: 2026-02-01
    // goes to 2026-03-01 and then to 2026-02-28.
    const std::string lastDay = iso(dateOf(month).addMonths(1).addDays(-1));
    BigInteger amount = 0;
    int assets = 0;
    std::string basis;
    for (const Entry& entry : entries_) {
        if (entry.sourceType != "FIXED_ASSET_DEPRECIATION" || !holds(entry, month, lastDay)) continue;
        // The debit side alone is the charge; adding the credits as well would count it twice.
        BigInteger charge = 0;
        for (const Line& line : entry.lines) charge += line.debit;
        amount += charge;
        ++assets;
        const std::string prefix = "Depreciation of ";
        // The asset's name is read from the narration, so the words used when posting matter.
        // "Depreciation of Fridge" gives "Fridge", and a narration that begins otherwise is shown
        // whole.
        const std::string asset = entry.narration.starts_with(prefix) ? entry.narration.substr(prefix.size()) : entry.narration;
        // Only the text is rounded to two decimals. The amount in the answer is the sum of the
        // unrounded charges, so the parts as written can differ from it slightly.
        const BigInteger hundredths = roundUnits(charge, Money::kScale, 2, Rounding::halfAwayFromZero);
        // The remainder loses its leading zero, which is put back below: 1205 hundredths give 12
        // and "5", written as "12.05".
        const std::string cents = BigInteger(hundredths % 100).str();
        basis += (basis.empty() ? "" : " + ") + asset + " " + BigInteger(hundredths / 100).str() + "." +
                 (cents.size() == 1 ? "0" : "") + cents;
    }
    return {{"amount", moneyText(amount)}, {"basis", basis}, {"assets", assets}};
}

// Empties the revenue and expense accounts into retained earnings with one entry. It is to be
// called once for a given last day, because the balances it reads leave out a close dated on that
// same day and a second call would find them full again.
void SeededBooks::closeYear(const std::string& lastDay) {
    std::vector<FakeAccountingPostings::Line> lines;
    BigInteger result = 0;
    for (const ChartAccount& account : kChart) {
        if (!yearly(account.type)) continue;
        // Counts from the start of the books, so earlier closes have already taken out their years
        // and only what is not closed yet remains.
        const BigInteger held = balance(account.code, {}, lastDay);
        if (held == 0) continue;
        // Posts each balance on the opposite side, which brings the account to zero.
        lines.push_back({account.code, held < 0 ? -held : BigInteger(0), held > 0 ? held : BigInteger(0)});
        result += held;
    }
    // A year with nothing on these accounts gets no entry, instead of one with a single zero line.
    if (lines.empty()) return;
    // Takes the other side of the entry. With sales of -1000 and rent of 300 the result is -700:
    // sales are debited 1000, rent is credited 300, and 3201 is credited the profit of 700. A loss
    // goes to the debit side.
    lines.push_back({"3201", result > 0 ? result : BigInteger(0), result < 0 ? -result : BigInteger(0)});
    post(lastDay, kYearClose, "Closing the year " + lastDay.substr(0, 4), std::move(lines));
}

// Adds the balances of all money accounts at the end of the day. Moves between two of them cancel
// out.
BigInteger SeededBooks::moneyHeld(const std::string& to) const {
    BigInteger held = 0;
    for (const auto& [code, shown] : money_) held += balance(code, {}, to);
    return held;
}

// Gives an entry exactly one line of the cash flow, so its money is never split or counted twice.
// The source type decides if it is listed, otherwise the first line that is not on a money account
// does. For such entries the order of the lines matters.
std::string SeededBooks::flowLine(const Entry& entry) const {
    static const std::map<std::string, std::string> bySource{
        {"SALES_DAY", "CUSTOMERS"}, {"CUSTOMER_PAYMENT", "CUSTOMERS"}, {"INSURANCE_PAYMENT", "CUSTOMERS"},
        {"SUPPLIER_PAYMENT", "SUPPLIERS"}, {"EXPENSE", "EXPENSES"}, {"BANK_CHARGE", "EXPENSES"},
        // Moves between drawers and banks net to nothing; what is left is the owner's.
        {"MONEY_MOVE", "OWNER"}, {"OPENING", "OPENING"}};
    if (const auto known = bySource.find(entry.sourceType); known != bySource.end()) return known->second;
    for (const Line& line : entry.lines) {
        // The money side only says that money moved. The account on the other side says what it
        // was for.
        if (std::ranges::any_of(money_, [&line](const auto& account) { return account.first == line.account; })) continue;
        // By the account's class, which a branch sub-account shares with its parent.
        const char group = line.account.front();
        // Codes are tested by their beginning. An entry that pays for equipment has a line on 1210
        // and falls to INVESTING, while 1160, 1200, 2101 and 2140 match none of the tests and fall
        // through to SUPPLIERS.
        if (group == '3') return "OWNER";
        if (group == '4' || line.account.starts_with("113") || line.account.starts_with("117")) return "CUSTOMERS";
        if (group >= '5') return "EXPENSES";
        if (line.account.starts_with("121") || line.account.starts_with("129")) return "INVESTING";
        return "SUPPLIERS";
    }
    // Reached when all lines are on money accounts, such as a transfer under another source type.
    // It joins MONEY_MOVE, where the two sides net to nothing.
    return "OWNER";
}

// Positive when money came in and negative when it went out, as money accounts are debited on
// receipt.
BigInteger SeededBooks::moneyMoved(const std::string& flowLine, const Period& period) const {
    BigInteger moved = 0;
    for (const Entry& entry : entries_) {
        // Compares the days directly, without the year-close rule of holds: closeYear posts to
        // revenue, expense and 3201 accounts, so a close moves no money. `this->` is needed
        // because the parameter has the method's name.
        if (entry.day < period.from || entry.day > period.to || this->flowLine(entry) != flowLine) continue;
        for (const Line& line : entry.lines) {
            if (std::any_of(money_.begin(), money_.end(), [&line](const auto& account) { return account.first == line.account; })) {
                moved += line.debit - line.credit;
            }
        }
    }
    return moved;
}

namespace {
BigInteger sumOf(const std::vector<std::pair<std::string, BigInteger>>& amounts) {
    BigInteger total = 0;
    for (const auto& [code, amount] : amounts) total += amount;
    return total;
}
}  // namespace

// Covers classes 6 and 7 as profit() collected them; the cost of goods sold is kept apart in
// `cost`.
BigInteger SeededBooks::Profit::expenses() const { return sumOf(costs); }
BigInteger SeededBooks::Profit::otherIncome() const { return sumOf(income); }

// Gathers the period's result from what was earned, with costs and other income turned so that a
// normal figure is positive. Accounts without movement are kept in both lists, so two profits have
// the same accounts at the same positions. profitSections pairs them by index.
SeededBooks::Profit SeededBooks::profit(const Period& period) const {
    Profit profit{sales(period.from, period.to), earned("5100", period.from, period.to), {}};
    for (const ChartAccount& account : kChart) {
        if (runningCost(account)) profit.costs.emplace_back(account.code, earned(account.code, period.from, period.to));
        // Other income is revenue outside 4100, which already stands in `sales` and would be
        // counted twice here.
        if (std::string(account.type) == "REVENUE" && std::string(account.code) != "4100") {
            profit.income.emplace_back(account.code, -earned(account.code, period.from, period.to));
        }
    }
    return profit;
}

// The query's period, else the month to date.
SeededBooks::Period SeededBooks::periodOf(const ReportQuery& query) const {
    // Each end falls back by itself, so a query with only "from" runs to today. The first eight
    // characters of today are the year and month with their dashes: "2026-03-12" gives
    // "2026-03-01".
    return {valueOr(query, "from", today_.substr(0, 8) + "01"), valueOr(query, "to", today_)};
}

// Answers GET requests for the paths below from the books as they stand. Any other method or path
// gives no answer at all, which is different from the 404 for an unknown contact.
std::optional<FakeAnswer> SeededBooks::route(const RecordedRequest& request, const std::string& path) {
    if (request.method != "GET") return std::nullopt;
    const ReportQuery query = reportQueryOf(request);
    if (path == "/home") return jsonAnswer(200, home(query));
    if (path == "/accounts") return jsonAnswer(200, {{"items", chart(valueOr(query, "asOf", today_))}});
    if (path == "/reports/profit-and-loss") return jsonAnswer(200, incomeStatement(query));
    if (path == "/reports/trial-balance") return jsonAnswer(200, trialBalance(query));
    if (path == "/reports/balance-sheet") return jsonAnswer(200, balanceSheet(query));
    if (path == "/reports/cash-flow") return jsonAnswer(200, cashFlow(query));
    if (path == "/reports/margins") return jsonAnswer(200, margins(query));
    if (path == "/reports/expenses-by-category") return jsonAnswer(200, expensesByCategory(query));
    if (path == "/reports/aged-receivables") return jsonAnswer(200, agedReceivables(query));
    const std::string statement = "/reports/customer-statement/";
    // Must be tested before the prefix below, which would take "contacts" for a contact id and
    // answer 404.
    if (path == statement + "contacts") return jsonAnswer(200, statementContacts());
    if (path.starts_with(statement)) {
        // Another contact is not the pharmacy's: the service's own answer.
        const std::optional<Json> shown = customerStatement(path.substr(statement.size()), query);
        return shown ? jsonAnswer(200, *shown) : accountingRefusal(404, "ROUTE_NOT_FOUND", "No such route");
    }
    return std::nullopt;
}

// Starts from a copy of the seeded frame and writes the worked-out parts over it, so whatever the
// books do not set stays as seeded. The profit follows the month asked for, while money and debts
// are those of today.
Json SeededBooks::home(const ReportQuery& query) const {
    // The query is expected to give the first day of the month. The end is counted from it, so a
    // day in the middle would make the period run into the next month.
    const QDate month = dateOf(valueOr(query, "month", today_.substr(0, 8) + "01"));
    // Cut to the days the books cover: with today on 2026-03-12, March runs from 2026-03-01 to
    // 2026-03-12. For a month before the books began, `from` lands after `to`, no entry fits, and
    // the figures are zero.
    const Period period{std::max(iso(month), start_), std::min(iso(month.addMonths(1).addDays(-1)), today_)};
    const Profit sold = profit(period);
    const BigInteger gross = sold.sales - sold.cost;
    const auto figure = [](const BigInteger& amount, const char* basis) { return Json{{"amount", moneyText(amount)}, {"basis", basis}}; };
    Json home = frame_;
    // A frame without this part gets none. Each callback is optional, and without it the seeded
    // number stays.
    if (home.contains("attention")) {
        Json& attention = home["attention"];
        if (openAttention_) attention["blockingItems"] = openAttention_();
        if (monthAtStake_) attention["month"] = monthAtStake_();
        if (statementsInProgress_) {
            const int statements = statementsInProgress_();
            attention["statementsInProgress"] = statements;
            // Adds the items and the unfinished statements, so it must follow the update of
            // blockingItems above: 3 items and 2 statements give 5.
            attention["blockingLock"] = attention.value("blockingItems", 0) + statements;
        }
    }
    home["month"] = iso(month);
    home["today"] = today_;
    home["branchId"] = nullptr;
    // The margin is always present here, as "0.0" in a month without sales, while the income
    // statement leaves it out.
    home["profit"] = {{"from", period.from},
                      {"to", period.to},
                      {"sales", figure(sold.sales, "Sales days posted from the Main")},
                      {"grossProfit", figure(gross, "Sales less cost of sales")},
                      {"grossMarginPct", {{"amount", marginPercent(gross, sold.sales).value_or("0.0")}}},
                      {"netProfit", figure(sold.net(), "Gross profit less posted expenses")}};
    Json accounts = Json::array();
    // The balance is written into a copy, so the seeded JSON never carries one that a later entry
    // would make stale.
    for (const auto& [code, shown] : money_) {
        Json account = shown;
        account["balance"] = moneyText(balance(code, {}, today_));
        accounts.push_back(std::move(account));
    }
    home["money"] = {{"asOf", today_},
                     {"accounts", std::move(accounts)},
                     {"inTransit", figure(0, "Card sales waiting for the bank")},
                     {"total", figure(moneyHeld(today_), "Balances above")}};
    // Account 2101 is negative while money is owed, so the sign is turned to show the debt as
    // positive.
    home["weOweSuppliers"] = figure(-balance("2101", {}, today_), "Confirmed bills less paid");
    // An empty query means today, so the headline amount is the same total that the aged
    // receivables report shows.
    const Json aged = agedReceivables({});
    Json names = Json::array();
    BigInteger customersOwe = 0;
    BigInteger companiesOwe = 0;
    BigInteger older = 0;
    int companies = 0;
    int olderCount = 0;
    for (const Receivable& owed : owed_) {
        (owed.kind == "Customer" ? customersOwe : companiesOwe) += owed.owedOn(today_);
        // Any kind other than "Customer" counts as a company. Contacts that have paid everything
        // still count, here and in the names.
        if (owed.kind == "Customer") {
            names.push_back(owed.name);
        } else {
            ++companies;
        }
        // Cuts the same debts another way, so this part overlaps the customers and companies and
        // must not be added to them. Day 60 is not older and day 61 is, in line with the limits of
        // the aged receivables.
        if (dateOf(owed.since).daysTo(dateOf(today_)) > 60) {
            older += owed.owedOn(today_);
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

// Builds the sections of the income statement from one profit, or from two side by side. `compare`
// must come from profit() as well, because accounts are matched by their position in the lists.
Json SeededBooks::profitSections(const Profit& profit, const std::optional<Profit>& compare, bool byBranch) const {
    // Each section's total is the sum of the lines it shows.
    struct Shown {
        // A bare pointer is enough because it points to a literal or into the constant chart, not
        // into the strings of a Profit.
        const char* code;
        BigInteger amount;
        std::optional<BigInteger> compared;
    };
    // Adds the total while writing the lines, so the two cannot disagree. The comparison fields
    // are written only when there is something to compare with.
    const auto section = [&](const char* key, const char* label, const std::vector<Shown>& parts) {
        Json lines = Json::array();
        BigInteger total = 0;
        BigInteger compareTotal = 0;
        for (const Shown& part : parts) {
            const ChartAccount& account = chartAccount(part.code);
            Json line = {{"key", account.code}, {"label", account.name}, {"labelAr", account.nameAr},
                         {"accountCodes", Json::array({account.code})}, {"amount", moneyText(part.amount)}};
            if (part.compared) line["compareAmount"] = moneyText(*part.compared);
            // The books have a single branch, so its column repeats the full amount.
            if (byBranch) line["branches"] = {{branchId_, moneyText(part.amount)}};
            lines.push_back(std::move(line));
            total += part.amount;
            compareTotal += part.compared.value_or(0);
        }
        Json shown = {{"key", key}, {"label", label}, {"total", moneyText(total)}};
        if (compare) shown["compareTotal"] = moneyText(compareTotal);
        if (byBranch) shown["branches"] = {{branchId_, moneyText(total)}};
        shown["lines"] = std::move(lines);
        return shown;
    };
    // Picks the same member out of the comparison, or nothing when there is none.
    const auto compared = [&compare](BigInteger Profit::*part) {
        return compare ? std::optional<BigInteger>((*compare).*part) : std::nullopt;
    };
    // An account shows when it moved in either period; depreciation always does.
    const auto moved = [&compare](std::vector<std::pair<std::string, BigInteger>> Profit::*list, const Profit& now) {
        std::vector<Shown> shown;
        for (std::size_t at = 0; at < (now.*list).size(); ++at) {
            const auto& [code, amount] = (now.*list)[at];
            const std::optional<BigInteger> before = compare ? std::optional<BigInteger>(((*compare).*list).at(at).second) : std::nullopt;
            // Rent of 0 now and 500 before keeps its line, so the earlier 500 is still seen and
            // still counted in the comparison total.
            if (amount == 0 && before.value_or(0) == 0 && code != "7101") continue;
            shown.push_back({chartAccount(code).code, amount, before});
        }
        return shown;
    };
    Json sections = Json::array({section("SALES", "Sales", {{"4100", profit.sales, compared(&Profit::sales)}}),
                                 section("COST_OF_SALES", "Cost of sales", {{"5100", profit.cost, compared(&Profit::cost)}}),
                                 section("OPERATING_EXPENSES", "Operating expenses", moved(&Profit::costs, profit))});
    // This section appears only when it has a line, unlike the three above, which are there even
    // in a period without business.
    if (const std::vector<Shown> income = moved(&Profit::income, profit); !income.empty()) {
        sections.push_back(section("OTHER_INCOME", "Other income", income));
    }
    return sections;
}

Json SeededBooks::incomeStatement(const ReportQuery& query) const {
    const Period period = periodOf(query);
    const Profit now = profit(period);
    std::optional<Profit> before;
    // "compareFrom" turns the comparison on, and "compareTo" must come with it. An empty end day
    // sorts before all entries, so the comparison would be all zeros.
    if (query.contains("compareFrom")) before = profit({valueOr(query, "compareFrom", ""), valueOr(query, "compareTo", "")});
    const bool byBranch = valueOr(query, "columns", "") == "branch";
    const BigInteger gross = now.sales - now.cost;
    const BigInteger net = now.net();
    Json answer = {{"period", {{"from", period.from}, {"to", period.to}}},
                   {"sections", profitSections(now, before, byBranch)},
                   {"grossProfit", moneyText(gross)}};
    // Without sales there is no margin, and the field is left out instead of sent as zero.
    if (const std::optional<std::string> margin = marginPercent(gross, now.sales)) answer["grossMarginPct"] = *margin;
    answer["netProfit"] = moneyText(net);
    // Medicine is the only category, so its row carries the same sales, cost and gross profit as
    // the whole statement.
    Json category = {{"category", "MEDICINE"}, {"label", "Medicine"}, {"sales", moneyText(now.sales)}, {"cogs", moneyText(now.cost)},
                     {"margin", moneyText(gross)}};
    if (const std::optional<std::string> margin = marginPercent(gross, now.sales)) category["marginPct"] = *margin;
    answer["byCategory"] = Json::array({std::move(category)});
    answer["byCategoryBasis"] = "Each category's sales less the cost of its goods sold.";
    answer["basis"] = "Income statement: totals of posted journal lines in the period.";
    if (before) {
        const BigInteger beforeGross = before->sales - before->cost;
        answer["compare"] = {{"from", valueOr(query, "compareFrom", "")}, {"to", valueOr(query, "compareTo", "")},
                             {"grossProfit", moneyText(beforeGross)}, {"netProfit", moneyText(before->net())}};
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

// Shows each account's opening, movements and closing, where closing is opening plus debit less
// credit.
Json SeededBooks::trialBalance(const ReportQuery& query) const {
    const Period period = periodOf(query);
    Json rows = Json::array();
    BigInteger opening = 0;
    BigInteger debit = 0;
    BigInteger credit = 0;
    // Every account opens with the posted entries before the first day: a year not closed yet still holds its
    // result on revenue and expenses, and its close moves it to retained earnings.
    for (const ChartAccount& account : kChart) {
        BigInteger moved[2] = {0, 0};
        for (const Entry& entry : entries_) {
            // A close dated on the last day is left out here but counts in the next period's
            // opening. With sales of 1000 closed on 2025-12-31, 4100 closes 2025 at -1000 and
            // opens 2026 at 0.
            if (!holds(entry, period.from, period.to)) continue;
            for (const Line& line : entry.lines) {
                if (line.account != account.code) continue;
                moved[0] += line.debit;
                moved[1] += line.credit;
            }
        }
        const BigInteger start = openingBalance(account.code, period.from);
        // Leaves out only accounts with neither an opening nor movements. One whose movements
        // cancel out keeps its row, since both sides are checked.
        if (start == 0 && moved[0] == 0 && moved[1] == 0) continue;
        rows.push_back({{"accountId", std::string("acc-") + account.code}, {"code", account.code}, {"name", account.name},
                        {"nameAr", account.nameAr}, {"type", account.type}, {"opening", moneyText(start)}, {"debit", moneyText(moved[0])},
                        {"credit", moneyText(moved[1])}, {"closing", moneyText(start + moved[0] - moved[1])}});
        // As entries balance, the openings and closings each add up to zero over the whole chart,
        // and total debit equals total credit.
        opening += start;
        debit += moved[0];
        credit += moved[1];
    }
    return {{"period", {{"from", period.from}, {"to", period.to}}},
            {"rows", std::move(rows)},
            {"totals", {{"opening", moneyText(opening)}, {"debit", moneyText(debit)}, {"credit", moneyText(credit)},
                        {"closing", moneyText(opening + debit - credit)}}}};
}

// Revenue and expense accounts are not listed by themselves. Their result goes under equity as
// computed lines, without which the two sides would not meet.
Json SeededBooks::balanceSheet(const ReportQuery& query) const {
    const std::string asOf = valueOr(query, "asOf", today_);
    const std::string yearStart = yearStartOf(asOf);
    Json groups[3] = {Json::array(), Json::array(), Json::array()};
    BigInteger owns = 0;
    BigInteger owes = 0;
    for (const ChartAccount& account : kChart) {
        const std::string type = account.type;
        const BigInteger closing = balance(account.code, {}, asOf);
        if (closing == 0 || type == "REVENUE" || type == "EXPENSE") continue;
        const bool asset = type == "ASSET";
        // Index 0 holds assets, 1 liabilities and 2 equity. The sign is turned for the last two,
        // so an account there with a debit balance, such as owner withdrawals, shows as negative
        // and lowers its side.
        groups[asset ? 0 : type == "LIABILITY" ? 1 : 2].push_back(accountLine(account.code, account, asset ? closing : -closing));
        (asset ? owns : owes) += asset ? closing : -closing;
    }
    // What revenue and expenses hold on the day: this year's business, and what no year close moved yet.
    BigInteger unmoved = 0;
    BigInteger thisYear = 0;
    for (const ChartAccount& account : kChart) {
        if (!yearly(account.type)) continue;
        // Take a profit of 700 for 2025 and 200 so far in 2026. Before the close, `unmoved` is 900
        // and `thisYear` 200, which leaves 700 for earlier years. After the close that 700 is on
        // 3201, `unmoved` is 200, and the line for earlier years goes away.
        unmoved -= balance(account.code, {}, asOf);
        thisYear -= earned(account.code, yearStart, asOf);
    }
    const auto computed = [](const char* key, const char* name, const char* nameAr, const BigInteger& amount) {
        return Json{{"key", key}, {"name", name}, {"nameAr", nameAr}, {"amount", moneyText(amount)}, {"computed", true},
                    {"basis", "Sales and expense accounts (classes 4–7), credit − debit"}};
    };
    // What a year not closed yet earned stays on revenue and expenses; its close moves it to 3201.
    if (const BigInteger earlier = unmoved - thisYear; earlier != 0) {
        groups[2].push_back(computed("PROFIT_EARLIER_YEARS", "Profit of earlier years", "أرباح السنوات السابقة", earlier));
        owes += earlier;
    }
    // Shown even when it is zero, unlike the line for earlier years.
    groups[2].push_back(computed("PROFIT_THIS_YEAR", "Profit this year", "ربح هذه السنة", thisYear));
    owes += thisYear;
    const auto group = [](const char* name, const char* nameAr, Json lines) {
        return Json::array({{{"name", name}, {"nameAr", nameAr}, {"lines", std::move(lines)}}});
    };
    // The difference is zero because each entry balances and is either wholly in or wholly out of
    // the day's figures. An account type that none of the branches above handles correctly would
    // show up here.
    return {{"asOf", asOf},
            {"fiscalYearStart", yearStart},
            {"assets", group("Assets", "الأصول", std::move(groups[0]))},
            {"liabilities", group("Liabilities", "الالتزامات", std::move(groups[1]))},
            {"equity", group("Owner's equity", "حقوق الملكية", std::move(groups[2]))},
            {"totals", {{"assets", moneyText(owns)}, {"liabilitiesAndEquity", moneyText(owes)}, {"difference", moneyText(owns - owes)}}},
            {"basis", "Balances of posted journal lines from the start of the books to the day."}};
}

// Sorts the movements of the money accounts onto lines by what they were for, then checks that
// opening money and movements lead to the closing money.
Json SeededBooks::cashFlow(const ReportQuery& query) const {
    // Keeps the plain amounts beside the finished totals, so the lines can pick the comparison
    // figure by member.
    struct Flow {
        Json totals;
        BigInteger customers;
        BigInteger suppliers;
        BigInteger costs;
        BigInteger assets;
        BigInteger owner;
    };
    const auto flow = [this](const Period& period) {
        // Money at the start is what was held at the end of the day before: for 2026-03-01 that is
        // 2026-02-28.
        const BigInteger start = moneyHeld(iso(dateOf(period.from).addDays(-1)));
        const BigInteger customers = moneyMoved("CUSTOMERS", period);
        const BigInteger suppliers = moneyMoved("SUPPLIERS", period);
        const BigInteger costs = moneyMoved("EXPENSES", period);
        const BigInteger assets = moneyMoved("INVESTING", period);
        const BigInteger owner = moneyMoved("OWNER", period);
        const BigInteger opening = moneyMoved("OPENING", period);
        const BigInteger end = moneyHeld(period.to);
        // Opening balances are left out because entering them is not business of the period. They
        // have their own figure and are part of the check.
        const BigInteger change = customers + suppliers + costs + assets + owner;
        // The check is zero while the six names summed above are all that flowLine can return. A
        // new name there needs its own sum here, or its money shows up as the difference.
        Json totals = {{"moneyAtStart", moneyText(start)}, {"netChange", moneyText(change)},
                       {"openingBalancesInPeriod", moneyText(opening)}, {"moneyAtEnd", moneyText(end)},
                       {"check", {{"difference", moneyText(end - start - change - opening)},
                                  {"basis", "End − start − net change − opening balances; 0 means every movement is on a line"}}}};
        return Flow{std::move(totals), customers, suppliers, costs, assets, owner};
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
                                      &Flow::suppliers),
                                 line("EXPENSES", "Paid for running costs", "Expenses and bank charges paid from a money account",
                                      now.costs, &Flow::costs)})}},
         {{"key", "INVESTING"}, {"label", "Investing"},
          {"lines", Json::array({line("INVESTING", "Equipment bought and sold", "Fixed assets paid for or sold for money",
                                      now.assets, &Flow::assets)})}},
         {{"key", "FINANCING"}, {"label", "Financing"},
          {"lines", Json::array({line("OWNER", "Owner's money in and out", "Capital brought in less withdrawals", now.owner,
                                      &Flow::owner)})}}});
    answer["basis"] = "Direct method: every money movement shows on the cash flow line of the other accounts of its entry.";
    if (before) {
        // The comparison carries the same total fields as the top of the answer, so they are moved
        // over whole.
        Json compare = std::move(before->totals);
        compare["from"] = valueOr(query, "compareFrom", "");
        compare["to"] = valueOr(query, "compareTo", "");
        answer["compare"] = std::move(compare);
    }
    return answer;
}

// Works from the list of boxes sold, not from the entries, and then sets its totals against what
// the ledger holds for 4100 and 5100.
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
        // Any grouping other than "product" or "category" counts as the branch. Both of those put
        // all sales in one row, as there is one category and one branch.
        const std::string name = groupBy == "product" ? sold.product : groupBy == "category" ? "Medicines" : branchName_;
        auto row = std::find_if(rows.begin(), rows.end(), [&name](const Row& each) { return each.name == name; });
        // Inserting may move the vector's storage and make the old iterator invalid, so the one
        // that insert returns is used.
        if (row == rows.end()) row = rows.insert(rows.end(), Row{name});
        // Each sale goes to its row and to the total together, so the totals cover all rows and
        // not just the page shown.
        for (Row* adding : {&*row, &total}) {
            adding->boxes += sold.boxes;
            adding->revenue += sold.revenue;
            adding->cost += sold.cost;
        }
    }
    // Highest revenue first. Rows of equal revenue keep the order in which they first appeared, so
    // paging stays the same from one request to the next.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& left, const Row& right) { return left.revenue > right.revenue; });
    // Zero and negative numbers are raised to 1, which keeps the start index from going below
    // zero. Text that is not a number makes std::stoi throw.
    const int page = std::max(1, std::stoi(valueOr(query, "page", "1")));
    const int pageSize = std::max(1, std::stoi(valueOr(query, "pageSize", "50")));
    const auto figures = [](const Row& row) {
        Json shown = {{"revenue", moneyText(row.revenue)}, {"cost", moneyText(row.cost)}};
        if (const std::optional<std::string> margin = marginPercent(row.revenue - row.cost, row.revenue)) shown["marginPct"] = *margin;
        return shown;
    };
    Json items = Json::array();
    // Page 2 of 50 starts at index 50 and stops at 99 or at the last row. A page past the end has
    // no items but still gives the full count.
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
    // These come from the posted entries, so a gap appears when a sale is in one place and not in
    // the other.
    const BigInteger ledgerSales = sales(period.from, period.to);
    const BigInteger ledgerCogs = earned("5100", period.from, period.to);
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

// Lists all class 6 and 7 accounts, even those without costs, with their amounts split by calendar
// month.
Json SeededBooks::expensesByCategory(const ReportQuery& query) const {
    const Period period = periodOf(query);
    Json months = Json::array();
    // Starts at the first day of the month of `from`, so a period from 2026-01-15 to 2026-03-10
    // gives January, February and March.
    for (QDate month = dateOf(period.from.substr(0, 8) + "01"); iso(month) <= period.to; month = month.addMonths(1)) {
        months.push_back(iso(month).substr(0, 7));
    }
    Json categories = Json::array();
    BigInteger total = 0;
    for (const ChartAccount& account : kChart) {
        if (!runningCost(account)) continue;
        Json byMonth = Json::array();
        BigInteger sum = 0;
        for (const Json& month : months) {
            const std::string first = month.get<std::string>() + "-01";
            const std::string last = iso(dateOf(first).addMonths(1).addDays(-1));
            // Cuts the first and last month to the period: for the same example 15 to 31 January,
            // all of February, and 1 to 10 March. The months then add up to exactly the period's
            // costs.
            const BigInteger amount = earned(account.code, std::max(first, period.from), std::min(last, period.to));
            // A month without costs is missing from the category but stays in the report's list of
            // months.
            if (amount != 0) byMonth.push_back({{"month", month}, {"amount", moneyText(amount)}});
            sum += amount;
        }
        categories.push_back({{"name", account.name}, {"nameAr", account.nameAr}, {"accountCode", account.code},
                              {"total", moneyText(sum)}, {"months", std::move(byMonth)}});
        total += sum;
    }
    return {{"months", std::move(months)},
            {"categories", std::move(categories)},
            {"total", moneyText(total)},
            {"basis", "Debit − credit of each category's account from posted entries"}};
}

// Shows what each contact owed on the day and how old the debt is, then sets the sum against
// account 1130.
Json SeededBooks::agedReceivables(const ReportQuery& query) const {
    const std::string on = valueOr(query, "on", today_);
    constexpr std::array<const char*, 4> kAges{"age0_30", "age31_60", "age61_90", "ageOver90"};
    // Makes both the contact rows and the totals row, so a balance is the sum of its ages in
    // either.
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
        // A debt that began after the day asked for did not exist yet, so the contact gets no row.
        if (age < 0) continue;
        std::array<BigInteger, 4> ages{0, 0, 0, 0};
        // A receivable has one starting day, so all that is left of it falls into one age: 30 days
        // is in the first, 31 in the second, 91 in the last.
        const std::size_t bucket = age <= 30 ? 0 : age <= 60 ? 1 : age <= 90 ? 2 : 3;
        ages[bucket] = owed.owedOn(on);
        totals[bucket] += ages[bucket];
        rows.push_back(row(owed.contactId, owed.name, owed.kind, ages));
    }
    Json total = row("", "", "", totals);
    const BigInteger books = balance("1130", {}, on);
    // The parts of a braced list are built from left to right. The ledger check must stay above
    // "totals", because it reads the total's balance and "totals" then moves that object away.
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

// Gives the ids that customerStatement accepts, including contacts who have paid everything.
Json SeededBooks::statementContacts() const {
    Json contacts = Json::array();
    for (const Receivable& owed : owed_) contacts.push_back({{"contactId", owed.contactId}, {"name", owed.name}, {"kind", owed.kind}});
    return {{"contacts", std::move(contacts)}};
}

// Lists what a contact was charged and paid in the period with a running balance, or gives nothing
// for an unknown id, which route turns into a 404.
std::optional<Json> SeededBooks::customerStatement(const std::string& contactId, const ReportQuery& query) const {
    const auto owed = std::find_if(owed_.begin(), owed_.end(), [&contactId](const Receivable& each) { return each.contactId == contactId; });
    if (owed == owed_.end()) return std::nullopt;
    const Period period = periodOf(query);
    // This is the balance of today whatever period is asked for; the closing balance further down
    // is that of the period's last day.
    const std::string now = moneyText(owed->owedOn(today_));
    Json contact = {{"id", owed->contactId}, {"name", owed->name}, {"kind", owed->kind}};
    // Only a contact with a credit limit gets these fields. A limit of 1000 with 300 owed today
    // leaves 700 available.
    if (!owed->creditLimit.empty()) {
        const std::string available = moneyText(amountUnits(owed->creditLimit) - owed->owedOn(today_));
        contact.update({{"phone", owed->phone}, {"creditLimit", owed->creditLimit}, {"balance", now}, {"available", available},
                        {"basis", {{"available", "limit " + owed->creditLimit + " − balance " + now}}}});
    }
    // What was owed is on the books from their first day; each payment takes off it on its day.
    struct Moved {
        std::string day;
        std::string what;
        // Signed: positive adds to the debt, negative takes off it.
        BigInteger amount;
        std::string document;
    };
    std::vector<Moved> moved{{start_, "Owed when the books started", owed->amount}};
    for (const Settled& off : owed->settled) moved.push_back({off.day, off.what, -off.amount, off.document});
    // The opening debt was put in first, and a stable sort keeps it ahead of a payment made on the
    // books' first day.
    std::ranges::stable_sort(moved, [](const Moved& left, const Moved& right) { return left.day < right.day; });
    BigInteger running = 0;
    bool brought = false;
    Json rows = Json::array();
    for (const Moved& each : moved) {
        // Stopping here is right only because the list is sorted by day.
        if (each.day > period.to) break;
        // Added before the check on `from`, so the first row shown already counts the movements
        // that were skipped.
        running += each.amount;
        if (each.day < period.from) {
            brought = true;
            continue;
        }
        Json row = {{"date", each.day}};
        if (!each.document.empty()) row["document"] = each.document;
        row.update({{"what", each.what}, {"balance", moneyText(running)}});
        // The sign chooses the field and the amount is sent as positive: -200 becomes "paid" 200.
        row[each.amount < 0 ? "paid" : "added"] = moneyText(each.amount < 0 ? BigInteger(-each.amount) : each.amount);
        rows.push_back(std::move(row));
    }
    // What was owed at the end of the day before the period. With no movement before the period
    // nothing is brought forward, and the answer leaves the field out.
    const BigInteger broughtForward = brought ? owed->owedOn(iso(dateOf(period.from).addDays(-1))) : BigInteger(0);
    const std::string closing = moneyText(running);
    Json answer = {{"contact", std::move(contact)}, {"from", period.from}, {"to", period.to}, {"rows", std::move(rows)},
                   {"closingBalance", closing},
                   {"basis", {{"rows", "Balance = sales on account − payments − returns to the account, by business day"},
                              {"closingBalance", brought ? "Brought forward " + moneyText(broughtForward) + " and the rows"
                                                         : "The rows"}}}};
    if (brought) answer["broughtForward"] = moneyText(broughtForward);
    return answer;
}

}  // namespace tovera::test
