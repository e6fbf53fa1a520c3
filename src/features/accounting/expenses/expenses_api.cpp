/*
 * Turns each expense operation into a request on client_ and its JSON answer into a typed record.
 * Lists go through readItems(), which unpacks the "items" member, and single records through
 * readOne(), which takes a request already made. Failures raised by the client reach whoever
 * awaits the task; payout() is the exception, turning "not found" into an empty result.
 */
#include "features/accounting/expenses/expenses_api.h"

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/expenses.h"
#include "protocol/accounting/payments.h"
#include "protocol/accounting/settings_choices.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

// The client, path and query are taken by value because a coroutine copies its parameters into its
// frame. The read can then outlast the CloudExpensesApi that started it; references could dangle
// after the first wait.
template <class Record>
QCoro::Task<std::vector<Record>> readItems(AccountingHttp client, std::string path, AccountingQuery query = {}) {
    QCoro::Task<Json> reading = client.get(std::move(path), std::move(query));
    const Json answer = co_await std::move(reading);
    co_return objectRecordsInList<Record>(answer, "items");
}

// Takes the request instead of a path, so the same parsing serves get, post, patch and upload.
template <class Record>
QCoro::Task<Record> readOne(QCoro::Task<Json> request) {
    const Json answer = co_await std::move(request);
    co_return Record::fromJson(answer);
}

}  // namespace

QCoro::Task<std::vector<MoneyAccount>> CloudExpensesApi::moneyAccounts() const {
    return readItems<MoneyAccount>(client_, "/money-accounts");
}

QCoro::Task<std::vector<settings::ExpenseCategory>> CloudExpensesApi::categories() const {
    return readItems<settings::ExpenseCategory>(client_, "/expense-categories");
}

QCoro::Task<std::vector<SupplierTerms>> CloudExpensesApi::suppliers() const {
    return readItems<SupplierTerms>(client_, "/api/v1/inventory/suppliers", {{"limit", "200"}});
}

// Starts from the fixed page size and adds the filters that are present. With only from
// "2025-03-01" and branch "b1" the query holds pageSize, from and branchId. A present but empty
// filter is still sent, as only absence is tested.
QCoro::Task<ExpensePage> CloudExpensesApi::expenses(std::optional<std::string> branchId, ExpenseFilter filter) const {
    AccountingQuery query{{"pageSize", "200"}};
    const auto add = [&query](const char* name, const std::optional<std::string>& value) {
        if (value) query.emplace_back(name, *value);
    };
    add("from", filter.from);
    add("to", filter.to);
    add("branchId", branchId);
    add("categoryId", filter.categoryId);
    add("status", filter.status);
    return readOne<ExpensePage>(client_.get("/expenses", std::move(query)));
}

QCoro::Task<Expense> CloudExpensesApi::expense(std::string id) const {
    return readOne<Expense>(client_.get("/expenses/" + id));
}

QCoro::Task<Expense> CloudExpensesApi::create(Json body) const {
    return readOne<Expense>(client_.post("/expenses", std::move(body)));
}

// The verb is the last part of the path: id "e7" with "decline" posts to /expenses/e7/decline.
QCoro::Task<Expense> CloudExpensesApi::action(std::string id, std::string verb, std::optional<std::string> reason) const {
    // Starts as an object so that a call without a reason sends {} and not null.
    Json body = Json::object();
    if (reason) body["reason"] = *reason;
    return readOne<Expense>(client_.post("/expenses/" + id + "/" + verb, std::move(body)));
}

// The answer is the whole expense, so a caller can show it in place of the old one without another
// read.
QCoro::Task<Expense> CloudExpensesApi::attach(std::string id, std::string bytes, std::string contentType,
                                              std::string fileName) const {
    return readOne<Expense>(
        client_.upload("/expenses/" + id + "/attachment", std::move(bytes), std::move(contentType), std::move(fileName)));
}

// The answer is the raw file and not JSON, so it skips readOne(). The string holds just the bytes;
// attachmentKind() can tell the type from them.
QCoro::Task<std::string> CloudExpensesApi::attachment(std::string id) const {
    return client_.download("/expenses/" + id + "/attachment");
}

QCoro::Task<std::vector<ExpenseTemplate>> CloudExpensesApi::templates() const {
    return readItems<ExpenseTemplate>(client_, "/expense-templates");
}

QCoro::Task<ExpenseTemplate> CloudExpensesApi::createTemplate(Json body) const {
    return readOne<ExpenseTemplate>(client_.post("/expense-templates", std::move(body)));
}

QCoro::Task<ExpenseTemplate> CloudExpensesApi::updateTemplate(std::string id, Json body) const {
    return readOne<ExpenseTemplate>(client_.patch("/expense-templates/" + id, std::move(body)));
}

QCoro::Task<std::optional<PayoutToClassify>> CloudExpensesApi::payout(std::string payoutId) const {
    try {
        QCoro::Task<Json> reading = client_.get("/payouts/" + payoutId);
        const Json answer = co_await std::move(reading);
        co_return PayoutToClassify::fromJson(answer);
    } catch (const AccountingFailure& failure) {
        // "Not found" comes in two forms: the notAvailable kind, or a refusal with status 404. A
        // refusal with 403 is neither and is thrown on.
        const bool notFound = failure.kind() == AccountingFailure::Kind::notAvailable ||
                              (failure.kind() == AccountingFailure::Kind::refused && failure.statusCode() == 404);
        // A bare throw passes on the same failure, so the caller still sees its kind and status.
        if (!notFound) throw;
    }
    co_return std::nullopt;
}

// The answer's content is not used, but it is awaited so that a failure reaches the caller and the
// task ends only when the request has.
QCoro::Task<void> CloudExpensesApi::classifyPayout(std::string branchId, std::string payoutId, std::string categoryId) const {
    QCoro::Task<Json> sending = client_.patch(
        "/api/v1/pos/branches/" + branchId + "/management-payouts/" + payoutId + "/category", Json{{"category_id", categoryId}});
    co_await std::move(sending);
}

CloudExpensesApi expensesApiOf(const AccountingScope& scope) { return CloudExpensesApi(scope.workspace().client()); }

}  // namespace tovera
