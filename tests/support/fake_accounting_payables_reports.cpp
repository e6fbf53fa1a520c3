/*
 * Works out three supplier reports afresh on each GET from the shared supplier books: a supplier's
 * statement, payables by age, and bills falling due. The statement turns bills, returns, refunds
 * and payments into dated debit and credit lines, then runs a balance over them. The other two
 * reports start from the bills still open and measure lateness against the books' own today, not
 * the clock. Advances stay off the statement's lines until a payment uses them, and are shown
 * there as a separate balance. Amounts stay big integers until they are written as text.
 */
#include "support/fake_accounting_payables_reports.h"

#include <algorithm>
#include <map>
#include <vector>

#include "protocol/accounting/withholding.h"
#include "protocol/core/calendar_months.h"
#include "protocol/core/exact_values.h"
#include "support/fake_supplier_books.h"

namespace tovera::test {
namespace {

// Paid bills count too: their credit must stay on the statement to meet the debit of the payments
// that settled them.
bool inBooks(const Json& bill) {
    const std::string status = memberText(bill, "status");
    return status == "CONFIRMED" || status == "PARTLY_PAID" || status == "PAID";
}

// Narrower than inBooks: a paid bill, or one with nothing outstanding, has no place in the ageing
// or the due list.
bool open(const Json& bill) {
    const std::string status = memberText(bill, "status");
    return (status == "CONFIRMED" || status == "PARTLY_PAID") && memberUnits(bill, "outstanding") > 0;
}

std::string supplierOf(const Json& document) {
    const auto found = document.find("supplier");
    return found != document.end() && found->is_object() ? memberText(*found, "id") : std::string();
}

// Credit left on a note that can still be used or refunded.
BigInteger unusedCredit(const Json& note) {
    const std::string status = memberText(note, "status");
    // These statuses count as nothing left, whatever "left" says.
    if (status == "REVERSED" || status == "USED" || status == "REFUNDED") return 0;
    return std::max(BigInteger(0), memberUnits(note, "left"));
}

Json orNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// One line of a supplier's statement. A debit lowers what is owed and a credit raises it.
// accountLines fills the fields by position, so their order matters.
struct Line {
    std::string date;
    std::string type;
    std::string id;
    std::string ref;
    Json narration;
    BigInteger debit;
    BigInteger credit;
};

// The supplier of a payment: its own, else that of the first bill it paid.
std::string payee(FakeSupplierBooks& books, const Json& payment) {
    std::string id = supplierOf(payment);
    if (!id.empty()) return id;
    // Bills the books do not know are passed over; the first known one decides.
    for (const Json& paid : payment.value("bills", Json::array())) {
        if (const Json* bill = books.bill(memberText(paid, "id"))) return supplierOf(*bill);
    }
    return {};
}

// Builds the supplier's whole history, with no date limit, so that statement can split it into
// opening and period.
std::vector<Line> accountLines(FakeSupplierBooks& books, const std::string& supplierId) {
    std::vector<Line> lines;
    for (const Json& bill : books.bills) {
        if (supplierOf(bill) != supplierId || !inBooks(bill)) continue;
        lines.push_back({memberText(bill, "billDate"), memberText(bill, "source") == "RECEIPT" ? "RECEIPT" : "SUPPLIER_BILL",
                         memberText(bill, "id"), memberText(bill, "number"), nullptr, 0, memberUnits(bill, "total")});
    }
    for (const Json& note : books.creditNotes) {
        // A reversed return is dropped together with its refunds, as the loop over them is skipped
        // as well.
        if (supplierOf(note) != supplierId || memberText(note, "source") == "ADVANCE" || memberText(note, "status") == "REVERSED") continue;
        const std::string date = memberText(note, "date");
        lines.push_back({date.empty() ? books.today : date, "SUPPLIER_RETURN", memberText(note, "id"), memberText(note, "number"), nullptr,
                         memberUnits(note, "amount"), 0});
        // A refund gives back credit the return had booked, so it stands on the opposite side from
        // the return's own line.
        for (const Json& refund : note.value("refunds", Json::array())) {
            const std::string day = memberText(refund, "date");
            lines.push_back({day.empty() ? books.today : day, "CREDIT_NOTE_REFUND", memberText(note, "id"), memberText(note, "number"), nullptr,
                             0, memberUnits(refund, "amount")});
        }
    }
    for (const Json& payment : books.payments) {
        if (payee(books, payment) != supplierId || memberText(payment, "kind") == "ADVANCE") continue;
        // Returns used on it were booked when they were made; advances move onto the account now.
        BigInteger returnsUsed = 0;
        for (const Json& note : payment.value("creditNotes", Json::array())) {
            if (memberText(note, "source") != "ADVANCE") returnsUsed += memberUnits(note, "amount");
        }
        // A gross of 100 that used a return of 30 and an advance of 20 is debited as 70, since the
        // return's own line already took off 30.
        const BigInteger debit = memberUnits(payment, "gross") - returnsUsed;
        // A payment covered wholly by returns moves nothing here, so it gets no line and no
        // reversal line.
        if (debit == 0) continue;
        const std::string number = memberText(payment, "number");
        lines.push_back({memberText(payment, "date"), "SUPPLIER_PAYMENT", memberText(payment, "id"), number, nullptr, debit, 0});
        if (memberText(payment, "status") == "REVERSED") {
            const std::string at = memberText(payment, "reversedAt");
            // The payment's line stays and this equal credit cancels it. The first ten characters
            // of reversedAt are its day: "2025-03-04T10:00" gives "2025-03-04".
            lines.push_back({at.empty() ? memberText(payment, "date") : at.substr(0, 10), "SUPPLIER_PAYMENT_REVERSAL", memberText(payment, "id"),
                             number, "Reversal of " + number, 0, debit});
        }
    }
    // Stable, so on one day bills come before returns and their refunds, then payments, and a
    // payment stays ahead of its own reversal.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.date < b.date; });
    return lines;
}

}  // namespace

std::optional<FakeAnswer> FakeAccountingPayablesReports::route(const RecordedRequest& request, const std::string& path) {
    if (request.method != "GET") return std::nullopt;
    if (path == "/reports/aged-payables") return aged(request);
    if (path == "/reports/bills-due") return billsDue(request);
    constexpr std::string_view prefix = "/suppliers/";
    constexpr std::string_view suffix = "/statement";
    // The length test asks for an id of at least one character. "/suppliers/statement" matches
    // both ends by sharing a slash, but has 20 characters against 11 + 10, and the subtraction
    // below would wrap.
    if (path.starts_with(prefix) && path.ends_with(suffix) && path.size() > prefix.size() + suffix.size()) {
        return statement(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
    }
    return std::nullopt;
}

FakeAnswer FakeAccountingPayablesReports::statement(const std::string& supplierId) const {
    if (books_.supplier(supplierId) == nullptr) return accountingRefusal(404, "SUPPLIER_NOT_FOUND", "No such supplier.");
    // Without a set start the statement begins on 1 January of the books' year: "2025-06-15" gives
    // "2025-01-01".
    const std::string from = statementFrom_.value_or(books_.today.substr(0, 4) + "-01-01");
    const std::vector<Line> all = accountLines(books_, supplierId);
    BigInteger opening = 0;
    for (const Line& line : all) {
        if (line.date < from) opening += line.credit - line.debit;
    }
    BigInteger balance = opening;
    Json lines = Json::array();
    for (const Line& line : all) {
        // Earlier lines are already in the opening, and lines after today count nowhere. An
        // opening of 50 with a bill of 200 and a payment of 120 runs 250, then 130, which is also
        // the closing balance.
        if (line.date < from || line.date > books_.today) continue;
        balance += line.credit - line.debit;
        lines.push_back({{"date", line.date},
                         {"documentType", line.type},
                         {"documentId", line.id},
                         {"documentRef", orNull(line.ref)},
                         {"narration", line.narration},
                         {"debit", moneyText(line.debit)},
                         {"credit", moneyText(line.credit)},
                         {"balance", moneyText(balance)},
                         {"entryNumber", "JE-" + line.ref}});
    }
    BigInteger advances = 0;
    for (const Json& note : books_.creditNotes) {
        if (supplierOf(note) == supplierId && memberText(note, "source") == "ADVANCE") advances += unusedCredit(note);
    }
    return jsonAnswer(200, {{"supplier", books_.supplierRef(supplierId)},
                            {"from", from},
                            {"to", books_.today},
                            {"basis", "Bills and refunds raise what we owe; payments and returns lower it."},
                            {"openingBalance", moneyText(opening)},
                            {"closingBalance", moneyText(balance)},
                            {"lines", std::move(lines)},
                            {"advances", {{"closingBalance", moneyText(advances)}, {"basis", "Advances not yet used or refunded."}}}});
}

FakeAnswer FakeAccountingPayablesReports::aged(const RecordedRequest& request) const {
    const std::optional<std::string> branch = queryValue(request, "branchId");
    // written reads and sums these keys alone, so a bucket named below must be listed here to
    // reach the report.
    static const std::vector<std::string> keys{"notDue", "d1_30", "d31_60", "d61_90", "over90", "noDueDate", "creditsNotUsed"};
    std::vector<std::pair<std::string, std::map<std::string, BigInteger>>> rows;
    for (const Json& supplier : books_.suppliers) {
        const std::string id = memberText(supplier, "id");
        std::map<std::string, BigInteger> amounts;
        for (const Json& bill : books_.bills) {
            // The branch narrows the bills only; the credits further down are taken for the
            // supplier as a whole.
            if (supplierOf(bill) != id || !open(bill) || (branch && memberText(bill, "branchId") != *branch)) continue;
            const std::string due = memberText(bill, "dueDate");
            const int late = due.empty() ? 0 : daysBetween(due, books_.today);
            // The missing date is tested first, because late is 0 then too and would read as not
            // due. A bill due today is not late; 30 days late falls in d1_30 and 31 in d31_60.
            const std::string bucket = due.empty() ? "noDueDate"
                                       : late <= 0 ? "notDue"
                                       : late <= 30 ? "d1_30"
                                       : late <= 60 ? "d31_60"
                                       : late <= 90 ? "d61_90"
                                                    : "over90";
            amounts[bucket] += memberUnits(bill, "outstanding");
        }
        for (const Json& note : books_.creditNotes) {
            // Credits are held as a negative amount, so the row's total is net: 100 not due and 30
            // unused give 70.
            if (supplierOf(note) == id) amounts["creditsNotUsed"] -= unusedCredit(note);
        }
        // Each bucket is tested, not the net, so a supplier with bills of 100 and credits of 100
        // still gets a row.
        if (std::ranges::any_of(amounts, [](const auto& entry) { return entry.second != 0; })) rows.emplace_back(id, std::move(amounts));
    }
    std::ranges::sort(rows, {}, [this](const auto& row) { return books_.supplierRef(row.first).value("name", ""); });
    // Fills absent buckets with zero, so supplier rows and the totals row carry the same columns.
    const auto written = [](Json row, const std::map<std::string, BigInteger>& amounts) {
        BigInteger total = 0;
        for (const std::string& key : keys) {
            const auto found = amounts.find(key);
            const BigInteger amount = found == amounts.end() ? BigInteger(0) : found->second;
            row[key] = moneyText(amount);
            total += amount;
        }
        row["total"] = moneyText(total);
        return row;
    };
    Json answered = Json::array();
    std::map<std::string, BigInteger> totals;
    for (const auto& [id, amounts] : rows) {
        answered.push_back(written({{"supplier", books_.supplierRef(id)}}, amounts));
        for (const auto& [key, amount] : amounts) totals[key] += amount;
    }
    return jsonAnswer(200, {{"asOf", books_.today},
                            {"rows", std::move(answered)},
                            {"totals", written(Json::object(), totals)},
                            {"basis",
                             {{"daysLate", "Days late = as-of day minus the due day (bill day + the supplier's payment days)."},
                              {"creditsNotUsed", "Returns and advances less what was used or refunded."}}},
                            {"ledgerCheck", {{"difference", ledgerDifference_}}}});
}

FakeAnswer FakeAccountingPayablesReports::billsDue(const RecordedRequest& request) const {
    const std::string through = queryValue(request, "through").value_or(plusDays(books_.today, kHorizonDays));
    const std::size_t pageSize = std::stoul(queryValue(request, "pageSize").value_or("200"));
    std::vector<const Json*> due;
    BigInteger noDateTotal = 0;
    int noDate = 0;
    Json waiting = Json::array();
    for (const Json& bill : books_.bills) {
        // Bills waiting for approval are listed whatever their due date; they are not open, so the
        // next check keeps them out of the sums.
        if (memberText(bill, "status") == "WAITING_APPROVAL") {
            waiting.push_back({{"number", memberText(bill, "number")},
                               {"supplier", bill.value("supplier", Json::object())},
                               {"total", memberText(bill, "total")}});
        }
        if (!open(bill)) continue;
        const std::string day = memberText(bill, "dueDate");
        // An empty day would sort before any date and pass as due, so undated bills are counted
        // apart first.
        if (day.empty()) {
            ++noDate;
            noDateTotal += memberUnits(bill, "outstanding");
        } else if (day <= through) {
            due.push_back(&bill);
        }
    }
    std::ranges::stable_sort(due, {}, [](const Json* bill) { return memberText(*bill, "dueDate"); });
    // The cut follows the sort, so the bills due latest are dropped. It also precedes the sums, so
    // the count, leftToPay and overdue cover the listed bills only.
    if (due.size() > pageSize) due.resize(pageSize);
    Json items = Json::array();
    BigInteger left = 0;
    BigInteger lateLeft = 0;
    int late = 0;
    for (const Json* bill : due) {
        const std::string day = memberText(*bill, "dueDate");
        const int daysLate = daysBetween(day, books_.today);
        Json item = {{"billId", memberText(*bill, "id")},
                     {"number", memberText(*bill, "number")},
                     {"supplier", bill->value("supplier", Json::object())},
                     {"invoiceNumber", bill->value("invoiceNumber", Json(nullptr))},
                     {"dueDate", day},
                     {"leftToPay", memberText(*bill, "outstanding")},
                     {"onHold", bill->value("onHold", false) ? Json{{"reason", bill->value("holdReason", Json(nullptr))}} : Json(nullptr)}};
        // An item carries either daysLate or dueIn. A bill due today has dueIn 0, and one due in
        // three days gives -3, written as 3.
        if (daysLate > 0) {
            item["daysLate"] = daysLate;
            ++late;
            lateLeft += memberUnits(*bill, "outstanding");
        } else {
            item["dueIn"] = -daysLate;
        }
        left += memberUnits(*bill, "outstanding");
        items.push_back(std::move(item));
    }
    // The size is read before items is moved into the answer, which would leave nothing to count.
    const auto listed = static_cast<std::int64_t>(items.size());
    return jsonAnswer(200, {{"through", through},
                            {"today", books_.today},
                            {"items", std::move(items)},
                            {"total", listed},
                            {"totals", {{"leftToPay", moneyText(left)}, {"overdue", {{"count", late}, {"leftToPay", moneyText(lateLeft)}}}}},
                            {"noDueDate", {{"count", noDate}, {"total", moneyText(noDateTotal)}}},
                            {"waitingApproval", std::move(waiting)},
                            {"basis", {{"through", "Bills due up to the day shown, and every late one."}}}});
}

}  // namespace tovera::test
