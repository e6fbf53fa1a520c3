/*
 * Turns each supplier operation into one HTTP request and its answer into a typed record. Most
 * methods build a path and a query or body, start the request on client_ and hand the task to
 * answerRecord or answerItems for reading. Calls whose answer doesn't matter go through unread,
 * and the chart of accounts is filtered here into the accounts a bill line can use. Optional
 * filters are left out of a query when not given, whereas optional supplier terms are sent as
 * null.
 */
#include "features/accounting/suppliers/suppliers_api.h"

#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/answer_records.h"
#include "protocol/accounting/bills.h"
#include "protocol/accounting/payments.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

// Starts by climbing one level, since the supplier rows belong to the inventory and not to the
// accounting paths used elsewhere here.
constexpr char kSuppliers[] = "/../inventory/suppliers";

// Waits for the request and drops its answer. An exception from the request still reaches the
// caller, so a failed write isn't mistaken for a finished one.
QCoro::Task<void> unread(QCoro::Task<Json> request) { co_await std::move(request); }

// A text member, empty when absent; present but not text fails the read.
std::string textOrEmpty(const Json& object, const char* key) { return lenientNullableText(object, key).value_or(""); }

// Bill lines post to leaves of the expense kinds whose code's first part
// has at least three characters (the headings' codes are shorter).
bool takesBillLines(const Json& account) {
    // Only a literal true counts as archived; an absent flag leaves the account usable.
    if (account.value("archived", Json(false)) == Json(true)) return false;
    const std::string code = textOrEmpty(account, "code");
    // "511-02" has the first part "511" and passes, while "51-02" stops at two characters. Without
    // a dash, find gives npos and the whole code is measured; a missing code is empty and is
    // turned down.
    if (code.substr(0, code.find('-')).size() < 3) return false;
    const Json type = account.value("type", Json());
    return type == "EXPENSE" || type == "OTHER_EXPENSE";
}

// Walks the tree depth first, adding to `taken` in the order met, which keeps the chart's order. A
// parent is never taken itself, and its own code or type doesn't filter its children.
void walkBillAccounts(const Json& list, std::vector<BillAccount>& taken) {
    if (!list.is_array()) return;
    for (const Json& account : list) {
        if (!account.is_object()) continue;
        const auto children = account.find("children");
        // Absent, non-array and empty children all make a leaf.
        const bool leaf = children == account.end() || !children->is_array() || children->empty();
        if (leaf && takesBillLines(account)) {
            taken.push_back({lenientText(account, "id"), textOrEmpty(account, "name"),
                             textOrEmpty(account, "nameAr")});
        }
        // Anything that isn't an array returns at once from the nested call, so only presence is
        // checked here.
        if (children != account.end()) walkBillAccounts(*children, taken);
    }
}

QCoro::Task<std::vector<BillAccount>> billAccountsOf(QCoro::Task<Json> request) {
    const Json answer = co_await std::move(request);
    std::vector<BillAccount> taken;
    // An answer without "items" passes null to the walk and gives an empty list.
    walkBillAccounts(answer.value("items", Json()), taken);
    co_return taken;
}

void addWhenGiven(AccountingQuery& query, const char* name, const std::optional<std::string>& value) {
    // Tests presence, not content: an empty string that was given is still sent as a parameter.
    if (value) query.emplace_back(name, *value);
}

// Keeps the key in the body with an explicit null, where leaving it out would say nothing about
// the field.
Json orNull(const auto& value) { return value ? Json(*value) : Json(nullptr); }

std::string billPath(const std::string& id) { return "/bills/" + id; }

}  // namespace

QCoro::Task<std::vector<SupplierTerms>> CloudSuppliersApi::suppliers() const {
    return answerItems<SupplierTerms>(client_.get(kSuppliers, {{"limit", "200"}}));
}

QCoro::Task<std::vector<BillAccount>> CloudSuppliersApi::billAccounts() const {
    return billAccountsOf(client_.get("/accounts"));
}

QCoro::Task<std::vector<MoneyAccount>> CloudSuppliersApi::moneyAccounts() const {
    return answerItems<MoneyAccount>(client_.get("/money-accounts"));
}

QCoro::Task<BillPage> CloudSuppliersApi::bills(std::optional<std::string> supplierId,
                                               std::optional<std::string> status) const {
    AccountingQuery query{{"pageSize", "100"}};
    addWhenGiven(query, "status", status);
    addWhenGiven(query, "supplierId", supplierId);
    return answerRecord<BillPage>(client_.get("/bills", std::move(query)));
}

QCoro::Task<Bill> CloudSuppliersApi::bill(std::string id) const { return answerRecord<Bill>(client_.get(billPath(id))); }

QCoro::Task<PaymentPage> CloudSuppliersApi::payments(std::optional<std::string> supplierId) const {
    AccountingQuery query{{"pageSize", "100"}};
    addWhenGiven(query, "supplierId", supplierId);
    return answerRecord<PaymentPage>(client_.get("/payments", std::move(query)));
}

QCoro::Task<Payment> CloudSuppliersApi::payment(std::string id) const {
    return answerRecord<Payment>(client_.get("/payments/" + id));
}

QCoro::Task<std::vector<CreditNote>> CloudSuppliersApi::creditNotes(std::optional<std::string> supplierId) const {
    AccountingQuery query{{"pageSize", "100"}};
    addWhenGiven(query, "supplierId", supplierId);
    // This method is a coroutine itself because the list is parsed from the whole answer. The
    // arguments are taken by value, so they live in the coroutine while it waits.
    const Json answer = co_await client_.get("/credit-notes", std::move(query));
    co_return CreditNote::listFromJson(answer);
}

QCoro::Task<SupplierStatement> CloudSuppliersApi::statement(std::string supplierId) const {
    return answerRecord<SupplierStatement>(client_.get("/suppliers/" + supplierId + "/statement"));
}

QCoro::Task<AgedPayables> CloudSuppliersApi::agedPayables(std::optional<std::string> branchId) const {
    AccountingQuery query;
    addWhenGiven(query, "branchId", branchId);
    return answerRecord<AgedPayables>(client_.get("/reports/aged-payables", std::move(query)));
}

QCoro::Task<BillsDue> CloudSuppliersApi::billsDue(std::optional<std::string> through) const {
    AccountingQuery query{{"pageSize", "200"}};
    addWhenGiven(query, "through", through);
    return answerRecord<BillsDue>(client_.get("/reports/bills-due", std::move(query)));
}

QCoro::Task<Bill> CloudSuppliersApi::createBill(Json body) const {
    return answerRecord<Bill>(client_.post("/bills", std::move(body)));
}

QCoro::Task<Bill> CloudSuppliersApi::billAction(std::string id, std::string action,
                                                std::optional<std::string> reason) const {
    // Without a reason the body is an empty object, not null. Id "7", action "hold" and reason
    // "price" post {"reason":"price"} to /bills/7/hold.
    Json body = reason ? Json{{"reason", *reason}} : Json::object();
    return answerRecord<Bill>(client_.post(billPath(id) + "/" + action, std::move(body)));
}

QCoro::Task<Bill> CloudSuppliersApi::typeInvoice(std::string id, std::string invoiceNumber,
                                                 std::string invoiceDate) const {
    Json body{{"invoiceNumber", std::move(invoiceNumber)}, {"invoiceDate", std::move(invoiceDate)}};
    return answerRecord<Bill>(client_.post(billPath(id) + "/invoice", std::move(body)));
}

QCoro::Task<Payment> CloudSuppliersApi::pay(Json body) const {
    return answerRecord<Payment>(client_.post("/payments", std::move(body)));
}

QCoro::Task<Payment> CloudSuppliersApi::reversePayment(std::string id, std::string reason) const {
    return answerRecord<Payment>(client_.post("/payments/" + id + "/reverse", Json{{"reason", std::move(reason)}}));
}

QCoro::Task<void> CloudSuppliersApi::refund(std::string creditNoteId, BigInteger amount, std::string date,
                                            std::string moneyAccountId) const {
    // The amount travels as text made from the exact integer, so it never passes through a
    // floating-point number.
    Json body{{"moneyAccountId", std::move(moneyAccountId)}, {"amount", moneyText(amount)}, {"date", std::move(date)}};
    return unread(client_.post("/credit-notes/" + creditNoteId + "/refund", std::move(body)));
}

QCoro::Task<void> CloudSuppliersApi::changeTerms(std::string supplierId, std::optional<std::int64_t> paymentDays,
                                                 std::optional<std::string> withholdingType) const {
    // With 30 days and no type the body is {"payment_days":30,"withholding_type":null}. A caller
    // changing one term must therefore pass the current value of the other, or it is cleared.
    Json body{{"payment_days", orNull(paymentDays)}, {"withholding_type", orNull(withholdingType)}};
    return unread(client_.patch(std::string(kSuppliers) + "/" + supplierId, std::move(body)));
}

CloudSuppliersApi suppliersApiOf(const AccountingScope& scope) { return CloudSuppliersApi(scope.workspace().client()); }

}  // namespace tovera
