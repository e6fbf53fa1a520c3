/*
 * Plays the expense side of the accounting service: expenses, monthly templates, attachments and
 * payout categories. Accounting requests arrive at route, while handle sits in front of the
 * cloud's earlier handler to catch the category change of a branch payout. An expense is checked
 * and filled by fill, then send either leaves it waiting for approval or has post book it; act
 * moves it on from there. Entries go to the shared books when there are any, otherwise they are
 * just numbered. Both new and changed templates pass through changeTemplate, and makeDrafts turns
 * the active ones into draft expenses.
 */
#include "support/fake_accounting_expenses.h"

#include <algorithm>
#include <utility>

#include "support/fake_accounting_service.h"
#include "support/fake_human_people.h"
#include "support/fake_human_service.h"

namespace tovera::test {
namespace {

constexpr char kPos[] = "/api/v1/pos/branches/";

// Two-decimal amounts of the requests as cents; none when not a positive amount with at most two decimals.
std::optional<long long> cents(const Json& value) {
    // Only text is read, so a JSON number is refused. A sign fails the digit check, while zero
    // passes; callers that need more than zero check that themselves.
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    const std::size_t dot = text.find('.');
    // Without a dot, find gives npos and the whole text is taken, so "12" reads as 12 with no
    // fraction.
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    const auto digits = [](const std::string& part) { return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }); };
    if (whole.empty() || fraction.size() > 4 || !digits(whole) || !digits(fraction)) return std::nullopt;
    // The fraction is padded to four places and the last two must be zero. "12.5" becomes "5000"
    // and gives 1250 cents, "12.3400" gives 1234, and "12.3450" is refused because of its "50".
    std::string padded = fraction + std::string(4 - fraction.size(), '0');
    if (padded.substr(2) != "00") return std::nullopt;
    return std::stoll(whole) * 100 + std::stoll(padded.substr(0, 2));
}

// Turns cents back into four-place text: 1205 gives 12, then the remainder 5 padded to "05", then
// "00", so "12.0500". The amount must be zero or more, since a negative remainder would put a sign
// inside the fraction.
std::string wire(long long amount) {
    const std::string fraction = std::to_string(amount % 100);
    return std::to_string(amount / 100) + "." + (fraction.size() < 2 ? "0" : "") + fraction + "00";
}

// The pointer leads into the given vector, so it holds only until that vector grows or is
// replaced. With a repeated id the first row wins.
const Json* withId(const std::vector<Json>& rows, const std::string& id) {
    const auto found = std::find_if(rows.begin(), rows.end(), [&id](const Json& row) { return row.value("id", "") == id; });
    return found == rows.end() ? nullptr : &*found;
}

// A supplier row's name: its display name, else its legal name.
std::string supplierName(const Json& row) {
    // A display name that is null or empty counts as missing.
    const auto shown = row.find("display_name");
    return shown != row.end() && shown->is_string() && !shown->get<std::string>().empty() ? shown->get<std::string>()
                                                                                           : row.value("legal_name", "");
}

}  // namespace

// The earlier handler is saved in next_ before this one takes its place, so it can be called for
// other requests and put back at the end. The installed function holds `this`, so the object must
// stay at its address, and the cloud, the people service and the accounting service must outlive
// it.
FakeAccountingExpenses::FakeAccountingExpenses(FakeCloud& cloud, const FakeHumanService& humans, FakeAccountingService& service)
    : cloud_(cloud),
      humans_(humans),
      service_(service),
      next_(cloud.handler()),
      suppliers_([&humans](const std::string& id) { return withId(humans.people().suppliers(), id); }) {
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

// Puts back the handler found at construction. Anything installed on the cloud after this object
// would be dropped too, so such layers have to be taken down in reverse order.
FakeAccountingExpenses::~FakeAccountingExpenses() { cloud_.handleWith(next_); }

std::string FakeAccountingExpenses::addExpense(Json members) {
    // Ids and numbers come from the count: the first expense is exp-1 with EXP-1001, the second
    // exp-2 with EXP-1002. Discarded expenses stay in the list with their status, which keeps the
    // count from giving a number twice.
    Json expense = {{"id", "exp-" + std::to_string(expenses_.size() + 1)},
                    {"number", "EXP-" + std::to_string(1001 + expenses_.size())},
                    {"status", "DRAFT"},
                    {"vat", "0.0000"},
                    {"hasAttachment", false},
                    {"statusBasis", Json::object()}};
    // The given members win over the defaults, including id and status, and are not checked. A
    // test can so place an expense in any state, but must give the members the later steps read,
    // such as "total" before a submit.
    for (auto& [key, value] : members.items()) expense[key] = value;
    expenses_.push_back(expense);
    return expense["id"];
}

const Json* FakeAccountingExpenses::expense(const std::string& id) const { return withId(expenses_, id); }

// The cast is sound because expenses_ belongs to this object and is not const here. Do not keep
// the pointer across an added expense, which may move the rows.
Json* FakeAccountingExpenses::storedExpense(const std::string& id) { return const_cast<Json*>(withId(expenses_, id)); }

void FakeAccountingExpenses::setAttachment(const std::string& id, std::string bytes, std::string) {
    attachments_[id] = std::move(bytes);
    // The bytes are kept even when no expense has this id, but the flag is set only on one that
    // exists, so add the expense first.
    if (Json* stored = storedExpense(id)) (*stored)["hasAttachment"] = true;
}

std::optional<std::string> FakeAccountingExpenses::attachmentOf(const std::string& id) const {
    const auto found = attachments_.find(id);
    if (found == attachments_.end()) return std::nullopt;
    return found->second;
}

// Stores the members as given, without the checks createTemplate makes on a request.
std::string FakeAccountingExpenses::addTemplate(Json members) {
    Json stored = {{"id", "tpl-" + std::to_string(templates_.size() + 1)}, {"status", "ACTIVE"}, {"dayOfMonth", 1}, {"vat", "0.0000"}};
    for (auto& [key, value] : members.items()) stored[key] = value;
    templates_.push_back(stored);
    return stored["id"];
}

void FakeAccountingExpenses::makeDrafts(const std::string& day) {
    for (const Json& stored : templates_) {
        // Paused and ended templates make nothing. The day is not compared with "dayOfMonth", so
        // each call makes one more draft of every active template.
        if (stored.value("status", "") != "ACTIVE") continue;
        Json draft = stored;
        // addExpense lets members win over its defaults, so the template's own id would replace
        // the new expense's if it stayed. For the same reason the status is set to DRAFT below,
        // over the template's ACTIVE. What is not removed, such as category, amounts and payer,
        // carries over.
        draft.erase("id");
        draft.erase("name");
        draft.erase("dayOfMonth");
        draft.erase("nextDraftOn");
        draft["date"] = day;
        draft["createdAt"] = day + "T06:00:00Z";
        draft["status"] = "DRAFT";
        draft["statusBasis"] = {{"source", "MONTHLY_EXPENSE"}};
        addExpense(draft);
    }
}

const Json* FakeAccountingExpenses::category(const std::string& id) const { return withId(categories_, id); }

std::string FakeAccountingExpenses::callerName(const RecordedRequest& request) const { return humans_.callerName(request); }

// A request without a known caller has no permission at all.
bool FakeAccountingExpenses::callerMay(const RecordedRequest& request, const std::string& permission) const {
    const FakeHumanService::Account* caller = humans_.caller(request);
    return caller != nullptr && FakeHumanService::opens(*caller, permission);
}

std::optional<FakeAnswer> FakeAccountingExpenses::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    if (path.starts_with(kPos) && path.ends_with("/category") && request.method == "PATCH") {
        // sizeof counts the closing zero of the array, hence the minus one.
        const std::string rest = path.substr(sizeof kPos - 1);
        const std::string marker = "/management-payouts/";
        const std::size_t at = rest.find(marker);
        if (at != std::string::npos) {
            // The 9 is the length of "/category". In "b1/management-payouts/p7/category" the
            // marker starts at 2 and is 20 long, so 33 - 2 - 20 - 9 leaves the 2 characters "p7";
            // the part before the marker, "b1", is the branch.
            const std::string payout = rest.substr(at + marker.size(), rest.size() - at - marker.size() - 9);
            return classify(request, rest.substr(0, at), payout);
        }
    }
    // Everything else goes to the handler that was there before, and stays unanswered if there was
    // none.
    return next_ ? next_(request) : std::nullopt;
}

FakeAnswer FakeAccountingExpenses::classify(const RecordedRequest& request, const std::string& branchId, const std::string& payoutId) {
    const FakeHumanService::Account* caller = humans_.caller(request);
    if (caller == nullptr) return FakeAnswer::problem(401, "UNAUTHORIZED", "Bearer token required");
    if (!FakeHumanService::opens(*caller, "management_payouts")) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Management payouts section required");
    }
    const Json* payout = withId(payouts_, payoutId);
    // A payout of another branch is answered just like one that does not exist.
    if (payout == nullptr || payout->value("branchId", "") != branchId) return FakeAnswer::problem(404, "NOT_FOUND", "No such payout");
    // A payout takes a category once; a second request is refused even with the same category.
    if (classified_.contains(payoutId)) return FakeAnswer::problem(409, "PAYOUT_ALREADY_CLASSIFIED", "Already classified");
    const std::optional<Json> body = objectBody(request);
    if (!body || !body->contains("category_id") || !(*body)["category_id"].is_string() || !category((*body)["category_id"])) {
        return FakeAnswer::problem(400, "VALIDATION", "category_id required");
    }
    classified_[payoutId] = (*body)["category_id"];
    std::vector<Json> open;
    for (const Json& item : service_.attention()) {
        // An attention item is settled when it waits for a category and its detail names this
        // payout, or, where the detail has no "payoutId", when its "sourceId" does. An item
        // without a detail stays open.
        const bool settled = item.value("reason", "") == "NO_CATEGORY" &&
                             (item.contains("detail") && item["detail"].value("payoutId", item.value("sourceId", "")) == payoutId);
        if (!settled) open.push_back(item);
    }
    // The service takes the list as a whole, so the items still open were gathered in their order
    // first.
    service_.setAttention(std::move(open));
    return jsonAnswer(200, {{"id", payoutId}, {"category_id", (*body)["category_id"]}});
}

std::optional<FakeAnswer> FakeAccountingExpenses::route(const RecordedRequest& request, const std::string& path) {
    const std::string& method = request.method;
    if (path == "/expense-categories" && method == "GET") return jsonAnswer(200, {{"items", Json(categories_)}});
    if (path == "/money-accounts" && method == "GET") return jsonAnswer(200, {{"items", Json(accounts_)}});
    if (path == "/expenses" && method == "GET") return list(request);
    if (path == "/expenses" && method == "POST") return create(request);
    if (path == "/expense-templates" && method == "GET") return jsonAnswer(200, {{"items", Json(templates_)}});
    if (path == "/expense-templates" && method == "POST") return createTemplate(request);
    const std::string templates = "/expense-templates/";
    if (path.starts_with(templates) && method == "PATCH") {
        // The row is changed in place, which is possible because templates_ belongs to this object
        // and is not const here.
        Json* stored = const_cast<Json*>(withId(templates_, path.substr(templates.size())));
        if (stored == nullptr) return accountingRefusal(404, "EXPENSE_TEMPLATE_NOT_FOUND", "No such monthly expense");
        return changeTemplate(request, *stored);
    }
    const std::string payouts = "/payouts/";
    if (path.starts_with(payouts) && method == "GET") {
        const Json* payout = withId(payouts_, path.substr(payouts.size()));
        if (payout == nullptr) return accountingRefusal(404, "NOT_FOUND", "No such payout");
        return jsonAnswer(200, *payout);
    }
    const std::string prefix = "/expenses/";
    if (!path.starts_with(prefix)) return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    const std::size_t slash = rest.find('/');
    // For "/expenses/exp-3/submit" the rest is "exp-3/submit", split at the slash into the id
    // "exp-3" and the verb "submit". Without a slash the whole rest is the id and the verb is
    // empty.
    Json* stored = storedExpense(rest.substr(0, slash));
    // The expense is looked up before the verb, so an unknown id gives this answer whatever was
    // asked of it.
    if (stored == nullptr) return accountingRefusal(404, "EXPENSE_NOT_FOUND", "No such expense");
    const std::string verb = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    if (verb.empty() && method == "GET") return jsonAnswer(200, *stored);
    if (verb == "attachment" && method == "GET") {
        const std::optional<std::string> bytes = attachmentOf((*stored)["id"]);
        if (!bytes) return accountingRefusal(404, "EXPENSE_ATTACHMENT_NOT_FOUND", "No attachment");
        return FakeAnswer::text(200, "application/octet-stream", *bytes);
    }
    // This has to stand before the line for other POSTs, since act does not know "attachment" and
    // would answer that there is no such action.
    if (verb == "attachment" && method == "POST") return attach(request, *stored);
    if (method == "POST") return act(request, *stored, verb);
    return std::nullopt;
}

FakeAnswer FakeAccountingExpenses::list(const RecordedRequest& request) const {
    const std::string from = queryValue(request, "from").value_or("");
    const std::string to = queryValue(request, "to").value_or("");
    const std::string branch = queryValue(request, "branchId").value_or("");
    const std::string category = queryValue(request, "categoryId").value_or("");
    const std::string status = queryValue(request, "status").value_or("");
    const std::string size = queryValue(request, "pageSize").value_or("");
    // Only the size of the page is read, not a page number, so the answer is always the start of
    // the list, 50 rows unless asked otherwise.
    const std::size_t pageSize = size.empty() ? 50 : std::stoul(size);
    std::vector<Json> matching;
    // An empty filter lets every row through, and both end dates are included. Rows are gathered
    // in the order they were added, which the stable sort keeps among rows of the same date.
    for (const Json& row : expenses_) {
        const std::string date = row.value("date", "");
        if ((!from.empty() && date < from) || (!to.empty() && date > to)) continue;
        if (!branch.empty() && row.value("branchId", "") != branch) continue;
        if (!category.empty() && (!row.contains("category") || row["category"].value("id", "") != category)) continue;
        if (!status.empty() && row.value("status", "") != status) continue;
        matching.push_back(row);
    }
    // Newest first, as the service lists them.
    std::stable_sort(matching.begin(), matching.end(),
                     [](const Json& a, const Json& b) { return a.value("date", "") > b.value("date", ""); });
    // The total is taken before the cut: with 60 matches and a page of 50 the answer has 50 items
    // and a total of 60.
    const std::size_t total = matching.size();
    if (matching.size() > pageSize) matching.resize(pageSize);
    return jsonAnswer(200, {{"items", Json(matching)}, {"total", total}});
}

// Checks a request body and writes its category, amounts and payer into `expense`, returning the
// refusal or nothing when it fits. A refusal can come after some members are already written, so
// callers must pass a row that is not stored yet: create passes a new one, changeTemplate a copy.
std::optional<FakeAnswer> FakeAccountingExpenses::fill(Json& expense, const Json& body) const {
    const Json* chosen = body.contains("categoryId") && body["categoryId"].is_string() ? category(body["categoryId"]) : nullptr;
    // Archived categories and those with a "systemKey" are listed by the categories route but
    // cannot be chosen for an expense.
    if (chosen == nullptr || chosen->value("archived", false) || chosen->contains("systemKey")) {
        return accountingRefusal(400, "EXPENSE_CATEGORY_INVALID", "Category cannot be used here");
    }
    const std::optional<long long> net = cents(body.value("amountNet", Json()));
    // Missing VAT means zero, whereas VAT that is present but unreadable makes the whole body
    // invalid.
    const std::optional<long long> vat = body.contains("vat") ? cents(body["vat"]) : std::optional<long long>(0);
    if (!net || *net <= 0 || !vat || !body.contains("branchId")) return accountingRefusal(400, "EXPENSE_INVALID", "Amounts or branch");
    expense["branchId"] = body["branchId"];
    // Name and account code are copied into the expense; linesOf later takes the code from this
    // copy, not from the category list.
    expense["category"] = {{"id", (*chosen)["id"]}, {"name", chosen->value("name", "")}, {"nameAr", chosen->value("nameAr", "")},
                           {"accountCode", chosen->value("accountCode", "")}};
    expense["amountNet"] = wire(*net);
    expense["vat"] = wire(*vat);
    // A net of 100 with VAT of 14 gives a total of 114. The entry balances because the total is
    // made here from the same two amounts.
    expense["total"] = wire(*net + *vat);
    const std::string paidFrom = body.value("paidFrom", "");
    expense["paidFrom"] = paidFrom;
    // A template may have been filled before with another way of paying, so its old money account
    // or supplier must go before the new one is set.
    expense.erase("moneyAccount");
    expense.erase("supplier");
    if (paidFrom == "MONEY_ACCOUNT") {
        // The type is tested first because value() with a text default throws when the member
        // holds another type. Anything but text is looked up as an empty id.
        const Json* account = withId(accounts_, body.value("moneyAccountId", Json()).is_string() ? body.value("moneyAccountId", "") : "");
        if (account == nullptr) return accountingRefusal(400, "EXPENSE_INVALID", "Unknown money account");
        expense["moneyAccount"] = {{"id", (*account)["id"]}, {"name", account->value("name", "")}};
    } else if (paidFrom == "PAY_LATER") {
        // A supplier is optional for an expense paid later, but one that is named must exist.
        if (body.contains("supplierId") && body["supplierId"].is_string()) {
            const Json* supplier = suppliers_(body["supplierId"].get<std::string>());
            if (supplier == nullptr) return accountingRefusal(400, "EXPENSE_INVALID", "Unknown supplier");
            expense["supplier"] = {{"id", body["supplierId"]}, {"name", supplierName(*supplier)}};
        }
    } else if (paidFrom != "OWNER") {
        return accountingRefusal(400, "EXPENSE_INVALID", "paidFrom");
    }
    return std::nullopt;
}

// Debit the category's account (and the VAT paid), credit what paid: a drawer or bank, the supplier, or the owner's capital.
std::vector<FakeAccountingPostings::Line> FakeAccountingExpenses::linesOf(const Json& expense) const {
    // Needs postings_ to be set, which entryOf has checked. Net 100 with VAT 14 gives debits of
    // 100 to the category's account and 14 to 1160, and a credit of 114 to what paid.
    const std::string paidFrom = expense.value("paidFrom", "");
    const std::string paying = paidFrom == "MONEY_ACCOUNT" ? postings_->moneyAccountCode(expense["moneyAccount"].value("id", "")).value_or("")
                               : paidFrom == "PAY_LATER"   ? "2101"
                                                           : "3101";
    std::vector<FakeAccountingPostings::Line> lines{{expense["category"].value("accountCode", ""), memberUnits(expense, "amountNet"), 0}};
    // Without VAT the entry has just the two other lines.
    if (const BigInteger vat = memberUnits(expense, "vat"); vat != 0) lines.push_back({"1160", vat, 0});
    lines.push_back({paying, 0, memberUnits(expense, "total")});
    return lines;
}

Json FakeAccountingExpenses::entryOf(const Json& expense, bool reversal) {
    if (postings_ == nullptr) {
        // Without shared books an entry is just a number: the first is je-1 with JE-2001. Postings
        // and reversals share the counter.
        ++entries_;
        return {{"id", "je-" + std::to_string(entries_)}, {"number", "JE-" + std::to_string(2000 + entries_)}};
    }
    std::vector<FakeAccountingPostings::Line> lines = linesOf(expense);
    if (reversal) {
        // The reversal is built from the same lines with debit and credit swapped, so the two
        // entries cancel out on every account. It is dated with the expense's own date, like the
        // entry it undoes.
        for (FakeAccountingPostings::Line& line : lines) std::swap(line.debit, line.credit);
    }
    const std::string what = "Expense " + expense.value("number", "") + " · " + expense["category"].value("name", "");
    return postings_->post(expense.value("date", ""), "EXPENSE", reversal ? "Reversal of " + what : what, std::move(lines));
}

// Books the expense without any check of its own; send and act decide beforehand whether it may be
// posted.
void FakeAccountingExpenses::post(Json& expense) {
    expense["status"] = "POSTED";
    expense["entry"] = entryOf(expense, false);
    if (expense.value("paidFrom", "") == "MONEY_ACCOUNT") {
        const std::string account = expense["moneyAccount"]["id"];
        // Only accounts that were given a balance are tracked; for others nothing is lowered.
        if (const auto balance = balances_.find(account); balance != balances_.end()) {
            // A balance of "500.0000" less a total of "114.0000" is 50000 - 11400 = 38600 cents,
            // written back as "386.0000".
            balance->second = wire(*cents(Json(balance->second)) - *cents(expense["total"]));
        }
    }
}

// Either posts the expense, leaves it waiting for approval, or returns a refusal with the status
// unchanged. The total must be readable text, as fill writes it.
std::optional<FakeAnswer> FakeAccountingExpenses::send(Json& expense) {
    const long long total = *cents(expense["total"]);
    if (limit_) expense["statusBasis"]["approval"] = {{"approvalLimit", *limit_}};
    // Only a total above the limit waits: with a limit of 500, 500.00 goes on to posting and
    // 500.01 needs approval. Without a limit nothing waits.
    if (limit_ && total > *cents(Json(*limit_))) {
        expense["status"] = "WAITING_APPROVAL";
        return std::nullopt;
    }
    // The balance matters only for an expense that would be posted at once, which is why the
    // approval case returns first. Spending exactly the whole balance is allowed, and an account
    // without a tracked balance is not checked.
    if (expense.value("paidFrom", "") == "MONEY_ACCOUNT") {
        const auto balance = balances_.find(expense["moneyAccount"]["id"]);
        if (balance != balances_.end() && total > *cents(Json(balance->second))) {
            return accountingRefusal(409, "INSUFFICIENT_BALANCE", "Not enough money",
                                     {{"balance", balance->second}, {"amount", expense["total"]}});
        }
    }
    post(expense);
    return std::nullopt;
}

FakeAnswer FakeAccountingExpenses::create(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    if (!body) return accountingRefusal(400, "EXPENSE_INVALID", "Object required");
    // The id and number are taken from the count but used up only when the expense is stored at
    // the end, so a refused request leaves no gap.
    Json expense = {{"id", "exp-" + std::to_string(expenses_.size() + 1)},
                    {"number", "EXP-" + std::to_string(1001 + expenses_.size())},
                    {"status", "DRAFT"},
                    {"hasAttachment", false},
                    {"statusBasis", Json::object()},
                    {"date", body->value("date", "")},
                    {"createdAt", body->value("date", "") + "T09:00:00Z"},
                    {"createdByName", callerName(request)}};
    if (std::optional<FakeAnswer> refused = fill(expense, *body)) return *refused;
    for (const char* key : {"note", "invoiceNumber"}) {
        if (body->contains(key)) expense[key] = (*body)[key];
    }
    if (body->value("submit", false)) {
        // A refused submit drops the whole request: the expense is not kept as a draft either.
        if (std::optional<FakeAnswer> refused = send(expense)) return *refused;
    }
    expenses_.push_back(expense);
    return jsonAnswer(201, expense);
}

// A draft can be submitted or discarded, a waiting expense approved or declined, and a posted one
// reversed. The other states allow none of these steps. `expense` is the stored row, so changes
// take effect directly.
FakeAnswer FakeAccountingExpenses::act(const RecordedRequest& request, Json& expense, const std::string& verb) {
    const std::optional<Json> body = objectBody(request);
    const std::string status = expense.value("status", "");
    const auto wrongStatus = [] { return accountingRefusal(409, "EXPENSE_STATUS", "Status does not allow this"); };
    // The body is optional here, because just declining and reversing need something from it.
    const std::string reason = body ? body->value("reason", "") : std::string();
    // A reason of nothing but spaces, tabs or line breaks counts as none. This is checked before
    // permission and status, so a decline without a reason gets this answer first.
    if ((verb == "decline" || verb == "reverse") && reason.find_first_not_of(" \t\n") == std::string::npos) {
        return accountingRefusal(400, "REASON_REQUIRED", "Reason required");
    }
    const std::string name = callerName(request);
    if (verb == "submit" || verb == "discard") {
        if (status != "DRAFT") return wrongStatus();
        if (verb == "discard") {
            expense["status"] = "DISCARDED";
        } else if (std::optional<FakeAnswer> refused = send(expense)) {
            return *refused;
        }
    } else if (verb == "approve" || verb == "decline") {
        // Permission comes before status: a caller who may not approve gets 403 even for an
        // expense that is not waiting.
        if (!callerMay(request, "accounting_approve")) return accountingRefusal(403, "FORBIDDEN", "Approve permission required");
        if (status != "WAITING_APPROVAL") return wrongStatus();
        if (verb == "approve") {
            // Approval goes straight to post and not through send, which would find the total
            // above the limit again and leave it waiting.
            post(expense);
            expense["approvedAt"] = expense.value("date", "") + "T12:00:00Z";
            expense["approvedByName"] = name;
        } else {
            expense["status"] = "DECLINED";
            expense["declineReason"] = reason;
            expense["declinedByName"] = name;
        }
    } else if (verb == "reverse") {
        if (status != "POSTED") return wrongStatus();
        expense["status"] = "REVERSED";
        expense["reverseReason"] = reason;
        expense["reversedByName"] = name;
        // Kept beside "entry", so the expense shows both the posting and what undid it.
        expense["reversalEntry"] = entryOf(expense, true);
    } else {
        return accountingRefusal(404, "NOT_FOUND", "No such action");
    }
    return jsonAnswer(200, expense);
}

FakeAnswer FakeAccountingExpenses::attach(const RecordedRequest& request, Json& expense) {
    // An attachment can be added or replaced in every other state, also after posting.
    if (expense.value("status", "") == "DISCARDED") return accountingRefusal(409, "EXPENSE_STATUS", "Discarded");
    const std::vector<Json> parts = formParts(request);
    const auto file = std::find_if(parts.begin(), parts.end(), [](const Json& part) { return part.value("name", "") == "file"; });
    // The form must consist of exactly one part, named "file"; an extra field beside it is refused
    // too.
    if (parts.size() != 1 || file == parts.end()) return accountingRefusal(400, "ATTACHMENT_INVALID", "One file part");
    const std::string type = file->value("type", "");
    const std::string content = (*file)["content"];
    // The type is the one declared in the form part. Comparing just its start lets through
    // parameters that follow it.
    const bool known = type.starts_with("application/pdf") || type.starts_with("image/png") || type.starts_with("image/jpeg");
    // A file of exactly the limit is still accepted.
    if (!known || content.size() > static_cast<std::size_t>(kAttachmentLimit)) {
        return accountingRefusal(400, "ATTACHMENT_INVALID", "JPG, PNG or PDF of up to 5 MB");
    }
    // Replaces any bytes kept before, so an expense has at most one attachment.
    attachments_[expense["id"]] = content;
    expense["hasAttachment"] = true;
    return jsonAnswer(200, expense);
}

FakeAnswer FakeAccountingExpenses::createTemplate(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    if (!body) return accountingRefusal(400, "EXPENSE_TEMPLATE_INVALID", "Object required");
    Json stored = {{"id", "tpl-" + std::to_string(templates_.size() + 1)}, {"status", "ACTIVE"}, {"createdByName", callerName(request)}};
    // The new template is filled by the same code as a change. Any status but 200 is a refusal and
    // nothing is stored; on success that answer is dropped in favour of the 201 below.
    if (FakeAnswer refused = changeTemplate(request, stored); refused.status != 200) return refused;
    templates_.push_back(stored);
    return jsonAnswer(201, stored);
}

FakeAnswer FakeAccountingExpenses::changeTemplate(const RecordedRequest& request, Json& stored) {
    const std::optional<Json> body = objectBody(request);
    if (!body) return accountingRefusal(400, "EXPENSE_TEMPLATE_INVALID", "Object required");
    // Ending is final: neither a new status nor new details are taken afterwards.
    if (stored.value("status", "") == "ENDED") return accountingRefusal(409, "EXPENSE_TEMPLATE_STATUS", "Ended");
    // A body with a status changes just that, and any other members in it are ignored. Leaving the
    // paused state also removes the name of who paused it.
    if (body->contains("status")) {
        const std::string status = body->value("status", "");
        if (status != "ACTIVE" && status != "PAUSED" && status != "ENDED") return accountingRefusal(400, "EXPENSE_TEMPLATE_INVALID", "status");
        stored["status"] = status;
        if (status == "PAUSED") stored["pausedByName"] = callerName(request);
        if (status != "PAUSED") stored.erase("pausedByName");
        return jsonAnswer(200, stored);
    }
    const Json day = body->value("dayOfMonth", Json());
    // Days stop at 28 because every month has them.
    if (!day.is_number_integer() || day.get<int>() < 1 || day.get<int>() > 28 || body->value("name", "").empty()) {
        return accountingRefusal(400, "EXPENSE_TEMPLATE_INVALID", "Name and day");
    }
    // fill may write some members before it refuses, so it works on a copy and the stored template
    // changes only once everything has passed.
    Json changed = stored;
    if (std::optional<FakeAnswer> refused = fill(changed, *body)) {
        // Whatever fill objected to, the caller gets the template's own error code instead of an
        // expense one.
        return accountingRefusal(400, "EXPENSE_TEMPLATE_INVALID", "Does not fit");
    }
    changed["name"] = (*body)["name"];
    changed["dayOfMonth"] = day;
    stored = changed;
    return jsonAnswer(200, stored);
}

}  // namespace tovera::test
