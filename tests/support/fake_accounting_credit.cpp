/*
 * Keeps customer accounts in memory and answers the credit routes from them. A request comes in at
 * route, which records it and hands it to the method for its path. Payments from pay and from
 * takeBranchPayment meet in receive, which lowers the balance, adds the statement line, posts to
 * the shared books where it can and lists the payment. Every balance change goes through owe, so
 * the room under the limit and the aged amount follow the balance. order_ holds the listing order
 * and customers_ the accounts, and both must hold the same ids.
 */
#include "support/fake_accounting_credit.h"

#include "protocol/accounting/withholding.h"
#include "protocol/core/exact_values.h"

namespace tovera::test {

// Give each id once: order_ takes the id at every call while customers_ has one entry for it, so a
// second call would list the customer twice. ageByOldestSale has to come before this call, because
// the bucket is chosen here and owe later writes to the bucket chosen by the setting of that
// moment.
void FakeAccountingCredit::addCustomer(std::string id, std::string name, std::string phone, std::string limit,
                                       std::string balance, int oldestDays) {
    // An account that starts at zero gets no opening line, so its statement is empty until a sale
    // or payment arrives.
    const BigInteger owed = amountUnits(balance);
    Json ages{{"d0_30", "0"}, {"d31_60", "0"}, {"d61_90", "0"}, {"over90", "0"}, {"oldestDays", oldestDays}};
    ages[ageBucket(oldestDays)] = balance;
    Json row{{"customerId", id},
             {"name", name},
             {"phone", phone},
             {"creditLimit", limit},
             {"balance", balance},
             {"available", nullptr},
             {"ages", std::move(ages)},
             {"basis", {{"balance", "sales on account − payments"}}}};
    // The row was built with a null "available"; this fills it and adds "overLimit" if the opening
    // balance is already above the limit.
    refigure(row);
    Customer customer{.row = row};
    if (owed > 0) {
        customer.lines.push_back(
            {{"date", today_}, {"document", "S-1001"}, {"what", "Sale on account"}, {"added", balance}, {"balance", balance}});
    }
    order_.push_back(id);
    customers_[id] = std::move(customer);
}

// What is left of the limit, and what is owed beyond it only while there is.
void FakeAccountingCredit::refigure(Json& row) {
    // With a limit of 500 and a balance of 620 the room is -120: "available" becomes 0 and
    // "overLimit" 120. With a balance of 450 "available" is 50 and there is no "overLimit".
    const BigInteger room = memberUnits(row, "creditLimit") - memberUnits(row, "balance");
    row["available"] = moneyText(room > 0 ? room : BigInteger(0));
    if (room < 0) {
        row["overLimit"] = moneyText(-room);
    } else {
        // The row lives on between calls, so an excess from before a payment or a raised limit has
        // to be taken out; statement copies the member whenever it is present.
        row.erase("overLimit");
    }
}

void FakeAccountingCredit::keepAccount(const Json& customer) {
    const std::string id = customer.at("id").get<std::string>();
    const auto found = customers_.find(id);
    // A missing "on_account" counts as false and closes the account, along with its balance and
    // lines.
    if (customer.value("on_account", false) != true) {
        if (found == customers_.end()) return;
        customers_.erase(found);
        // The id must leave order_ too, since accounts and accountRows look up every id in it with
        // at(), which throws for one that is gone.
        std::erase(order_, id);
        return;
    }
    const Json& limit = customer.at("credit_limit");
    // A new account starts owing nothing, with name, phone and limit filled in just below. An
    // existing one keeps its balance and lines. The row is looked up afresh afterwards because
    // `found` still points to the end.
    if (found == customers_.end()) addCustomer(id, "", "", "0.0000", "0.0000");
    Json& row = customers_.at(id).row;
    row["name"] = customer.at("name");
    row["phone"] = customer.at("phone_normalized");
    // A limit that is not text, such as null, becomes zero, so any balance above zero then counts
    // as over the limit.
    row["creditLimit"] = limit.is_string() ? limit : Json("0.0000");
    refigure(row);
}

// Each bucket includes its upper edge: 30 days is "d0_30", 31 and 60 are "d31_60", 90 is "d61_90"
// and 91 is "over90". Until ageing is switched on the days are ignored.
const char* FakeAccountingCredit::ageBucket(int oldestDays) const {
    if (!agedByOldestSale_ || oldestDays <= 30) return "d0_30";
    return oldestDays <= 60 ? "d31_60" : oldestDays <= 90 ? "d61_90" : "over90";
}

// Empty text means there is no account, which a test can tell from an account that owes zero.
std::string FakeAccountingCredit::balanceOf(const std::string& customerId) const {
    const auto found = customers_.find(customerId);
    return found == customers_.end() ? std::string() : memberText(found->second.row, "balance");
}

std::optional<FakeAnswer> FakeAccountingCredit::route(const RecordedRequest& request, const std::string& path) {
    const std::string root = "/api/v1/pos/credit";
    if (path == "/api/v1/pos/payment-methods" && request.method == "GET") {
        requests_.push_back(request);
        return jsonAnswer(200, Json(methods_));
    }
    // Paths outside the credit root are passed on without being recorded. Those under it are
    // recorded before they are matched, so requests() also holds the ones that no route here
    // answers.
    if (!path.starts_with(root + "/")) return std::nullopt;
    requests_.push_back(request);
    const std::string rest = path.substr(root.size());
    if (rest == "/accounts" && request.method == "GET") return accounts();
    if (rest == "/money-places" && request.method == "GET") return jsonAnswer(200, places_);
    if (rest == "/payments" && request.method == "GET") return payments(request);
    if (rest == "/customer-payments" && request.method == "POST") return pay(request);
    const std::string customers = "/customers/";
    if (rest.starts_with(customers) && rest.ends_with("/statement") && request.method == "GET") {
        // The 10 is the length of "/statement". For "/customers/c1/statement", 23 characters long,
        // 23 - 11 - 10 leaves the 2 characters "c1".
        return statement(request, rest.substr(customers.size(), rest.size() - customers.size() - 10));
    }
    return std::nullopt;
}

FakeAnswer FakeAccountingCredit::accounts() const {
    Json customers = Json::array();
    for (const std::string& id : order_) customers.push_back(customers_.at(id).row);
    // A reader set by readCompaniesFrom wins over the fixed list and is called at every request,
    // so what the companies owe is current.
    return jsonAnswer(200, {{"customers", customers}, {"companies", Json(companiesFrom_ ? companiesFrom_() : companies_)}});
}

FakeAnswer FakeAccountingCredit::statement(const RecordedRequest& request, const std::string& id) const {
    const auto found = customers_.find(id);
    if (found == customers_.end()) return accountingRefusal(404, "NOT_FOUND", "No such customer");
    const Json& row = found->second.row;
    const std::optional<std::string> from = queryValue(request, "from");
    const std::optional<std::string> to = queryValue(request, "to");
    Json lines = Json::array();
    BigInteger forward = 0;
    bool before = false;
    for (const Json& line : found->second.lines) {
        const std::string day = memberText(line, "date");
        // Days are compared as text, which gives calendar order as long as they are all written
        // year first with padded month and day.
        if (from && day < *from) {
            // Each earlier line overwrites the last, so what remains is the running balance just
            // before the period. If lines before `from` end at 100 and then 70, 70 is brought
            // forward.
            forward = memberUnits(line, "balance");
            before = true;
            continue;
        }
        // Lines after `to` are left out of the rows, but "balance", "available" and "ages" below
        // still describe the account as it stands now.
        if (to && day > *to) continue;
        lines.push_back(line);
    }
    Json answer{{"customer",
                 {{"id", id}, {"name", row["name"]}, {"phone", row["phone"]}, {"creditLimit", row["creditLimit"]}}},
                {"from", from ? Json(*from) : Json(nullptr)},
                {"to", to ? Json(*to) : Json(nullptr)},
                {"today", today_},
                {"balance", row["balance"]},
                {"available", row["available"]},
                {"ages", row["ages"]},
                {"rows", lines},
                {"basis", {{"available", "limit − balance"}, {"balance", "what the customer owes now"}, {"ages", "by sale day"}}}};
    // Once a start day is asked for, the amount brought forward is given even when no line is
    // older, and is then zero.
    if (before || from) answer["broughtForward"] = moneyText(forward);
    if (row.contains("overLimit")) answer["overLimit"] = row["overLimit"];
    const long long oldest = row["ages"]["oldestDays"].get<long long>();
    if (oldest > 0) answer["oldestUnpaid"] = {{"document", "S-1001"}, {"days", oldest}};
    return jsonAnswer(200, answer);
}

FakeAnswer FakeAccountingCredit::payments(const RecordedRequest& request) const {
    const std::optional<std::string> kind = queryValue(request, "kind");
    const std::optional<std::string> from = queryValue(request, "from");
    const std::optional<std::string> to = queryValue(request, "to");
    Json items = Json::array();
    // Newest first.
    for (auto payment = payments_.rbegin(); payment != payments_.rend(); ++payment) {
        // The order comes from walking payments_ backwards, so the payment listed last comes first
        // whatever its date. Both end days are included.
        const std::string day = memberText(*payment, "date");
        if (kind && memberText(*payment, "kind") != *kind) continue;
        if ((from && day < *from) || (to && day > *to)) continue;
        items.push_back(*payment);
    }
    return jsonAnswer(200, {{"items", items}});
}

void FakeAccountingCredit::listCompanyPayment(const Json& body, const Json& booked) {
    std::string claims;
    // Joins the claim numbers with ", ", so claims C1 and C2 read "C1, C2". A booking without
    // claims gives empty text.
    for (const Json& claim : booked.value("claims", Json::array())) claims += (claims.empty() ? "" : ", ") + memberText(claim, "number");
    // Only the list of payments grows here; no customer account changes. The members read from
    // `booked` with [] must all be present, as it is const and cannot gain them.
    payments_.push_back({{"id", "pay-" + memberText(booked, "number")},
                         {"date", booked["receivedOn"]},
                         {"number", booked["number"]},
                         {"kind", "COMPANY"},
                         {"from", booked["companyName"]},
                         {"paid", claims},
                         {"into", intoLabel(body)},
                         {"received", booked["received"]},
                         {"withheld", booked["withheld"]},
                         {"rejected", booked["rejected"]}});
}

// The money place a payment went into, as the places list names it; cash without the books.
std::string FakeAccountingCredit::intoLabel(const Json& body) const { return placeLabel(memberText(body, "moneyAccountId")); }

std::string FakeAccountingCredit::placeLabel(const std::string& moneyAccountId) const {
    if (places_.contains("moneyAccounts")) {
        for (const Json& place : places_["moneyAccounts"]) {
            if (memberText(place, "id") == moneyAccountId) return memberText(place, "label");
        }
    }
    return "Cash";
}

// All checks come before receive, so a refused payment leaves the account, the list and the books
// as they were.
FakeAnswer FakeAccountingCredit::pay(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    if (!body) return accountingRefusal(400, "VALIDATION_ERROR", "body required");
    const auto found = customers_.find(memberText(*body, "customerId"));
    if (found == customers_.end()) return accountingRefusal(404, "NOT_FOUND", "No such customer");
    const BigInteger amount = memberUnits(*body, "amount");
    const Json& row = found->second.row;
    const BigInteger before = memberUnits(row, "balance");
    if (amount <= 0) return accountingRefusal(400, "VALIDATION_ERROR", "amount must be above 0");
    // Paying exactly the open balance is allowed and brings it to zero.
    if (amount > before) return accountingRefusal(409, "MORE_THAN_OPEN", "");
    const bool accounting = places_.value("accounting", false);
    // The money place is tied to the "accounting" flag of the places both ways: required when it
    // is on, refused when it is off.
    if (accounting && !body->contains("moneyAccountId")) return accountingRefusal(400, "MONEY_ACCOUNT_REQUIRED", "");
    if (!accounting && body->contains("moneyAccountId")) return accountingRefusal(400, "MONEY_ACCOUNTS_NEED_ACCOUNTING", "");
    // With shared books the money goes into one of their drawers or banks.
    std::optional<std::string> into;
    if (postings_ != nullptr && body->contains("moneyAccountId")) {
        into = postings_->moneyAccountCode(memberText(*body, "moneyAccountId"));
        if (!into) return accountingRefusal(404, "NOT_FOUND", "No such money account");
    }
    const BigInteger after = before - amount;
    // The first payment is CP-1001 with id pay-1, the second CP-1002 with pay-2. The count is of
    // applied_, so the body may be added there only after both texts are made; branch payments
    // bring their own numbers and do not move it.
    const std::string number = "CP-" + std::to_string(1000 + applied_.size() + 1);
    const std::string day = memberText(*body, "receivedOn");
    receive(found->first, found->second,
            {amount, day, number, "pay-" + std::to_string(applied_.size() + 1), into, intoLabel(*body),
             "Payment in the user account"});
    applied_.push_back(*body);
    return jsonAnswer(201, {{"number", number},
                            {"customerName", row["name"]},
                            {"receivedOn", day},
                            {"amount", moneyText(amount)},
                            {"balanceBefore", moneyText(before)},
                            {"balanceAfter", moneyText(after)},
                            {"basis", {{"balanceAfter", "before − paid"}}}});
}

void FakeAccountingCredit::owe(Json& row, const BigInteger& balance) const {
    row["balance"] = moneyText(balance);
    refigure(row);
    // Writes the whole balance into one bucket and leaves "oldestDays" alone, so neither a payment
    // nor a new sale changes the age of the account.
    row["ages"][ageBucket(row["ages"]["oldestDays"].get<int>())] = moneyText(balance);
}

void FakeAccountingCredit::receive(const std::string& customerId, Customer& customer, const Received& received) {
    Json& row = customer.row;
    const BigInteger after = memberUnits(row, "balance") - received.amount;
    owe(row, after);
    customer.lines.push_back({{"date", received.day},
                              {"document", received.number},
                              {"what", "Payment"},
                              {"paid", moneyText(received.amount)},
                              {"balance", moneyText(after)}});
    // Without a books account the customer still owes less and the payment is still listed; just
    // the posting is skipped. `into` may be set only while postings_ is, as it is used here
    // without a check.
    if (received.into) {
        // A payment of 40 debits the drawer or bank with 40 and credits 1130 with 40, so the entry
        // balances.
        postings_->post(received.day, "CUSTOMER_PAYMENT", "Payment " + received.number + " from " + memberText(row, "name"),
                        {{*received.into, received.amount, 0}, {"1130", 0, received.amount}});
        postings_->settled(customerId, {received.day, received.amount, received.settledWhat, received.number});
    }
    payments_.push_back({{"id", received.id},
                         {"date", received.day},
                         {"number", received.number},
                         {"kind", "CUSTOMER"},
                         {"from", row["name"]},
                         {"into", received.intoLabel},
                         {"received", moneyText(received.amount)}});
}

// The amount is not compared with the open balance as pay does, and the payment stays out of
// customerPayments(). An unknown money account does not stop it: the entry is left out and the
// label falls back to "Cash".
bool FakeAccountingCredit::takeBranchPayment(const BranchPayment& payment) {
    const auto found = customers_.find(payment.customerId);
    if (found == customers_.end()) return false;
    std::optional<std::string> into;
    if (postings_ != nullptr) into = postings_->moneyAccountCode(payment.moneyAccountId);
    receive(found->first, found->second,
            {amountUnits(payment.amount), payment.day, payment.number, "pay-" + payment.number, into,
             placeLabel(payment.moneyAccountId), "Payment at the branch"});
    return true;
}

// The limit does not block the sale; it shows afterwards as an excess. With a limit of 150 and a
// balance of 100, a sale of 80 leaves 180 owed and 30 over the limit. Nothing is posted to the
// books from here.
bool FakeAccountingCredit::takeSaleOnAccount(const std::string& customerId, const std::string& amount,
                                             const std::string& day, const std::string& document) {
    const auto found = customers_.find(customerId);
    if (found == customers_.end()) return false;
    Json& row = found->second.row;
    const BigInteger added = amountUnits(amount);
    const BigInteger after = memberUnits(row, "balance") + added;
    owe(row, after);
    found->second.lines.push_back({{"date", day},
                                   {"document", document},
                                   {"what", "Sale on account"},
                                   {"added", moneyText(added)},
                                   {"balance", moneyText(after)}});
    return true;
}

std::vector<Json> FakeAccountingCredit::accountRows() const {
    std::vector<Json> rows;
    for (const std::string& id : order_) rows.push_back(customers_.at(id).row);
    return rows;
}

}  // namespace tovera::test
