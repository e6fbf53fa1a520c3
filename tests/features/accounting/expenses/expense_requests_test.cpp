/*
 * Drives the expenses client directly, with no screen, and compares the text of its requests and
 * what it makes of the answers. Each test gets its client from api(), runs a call to its end with
 * runTask and then reads the last request recorded for the path. A check therefore has to follow
 * the call it is about, before another request to the same path.
 */
#include "features/accounting/expenses/expense_fixture.h"
#include "features/accounting/expenses/expenses_api.h"
#include "protocol/accounting/expenses.h"
#include "protocol/accounting/payments.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

class ExpenseRequests : public ExpenseFixture {
protected:
    // The sign-in comes first because the client is built from the session's login.
    CloudExpensesApi api() {
        signInOwner();
        return CloudExpensesApi(AccountingHttp(client_, session_.login()));
    }
    // Gives an empty string for a target without a '?'. At least one request to the path must have
    // been recorded, since back() needs an element.
    std::string lastQuery(const std::string& path) const {
        const std::string target = accounting_.requestsTo(path).back().target;
        const std::size_t mark = target.find('?');
        return mark == std::string::npos ? std::string() : target.substr(mark + 1);
    }
};

TEST_F(ExpenseRequests, AListReadSendsOnlyTheFiltersGiven) {
    const CloudExpensesApi expenses = api();
    runTask(expenses.expenses(std::nullopt));
    EXPECT_EQ(lastQuery("/expenses"), "pageSize=200");
    runTask(expenses.expenses(std::string("B1"), {.status = "DRAFT"}));
    EXPECT_EQ(lastQuery("/expenses"), "pageSize=200&branchId=B1&status=DRAFT");
    // The query is compared as one text, so order counts: the dates stand before branchId although
    // the branch is the first argument.
    runTask(expenses.expenses(std::string("B1"), {.from = "2026-03-01", .to = "2026-03-31", .categoryId = "C3"}));
    EXPECT_EQ(lastQuery("/expenses"), "pageSize=200&from=2026-03-01&to=2026-03-31&branchId=B1&categoryId=C3");
    runTask(expenses.suppliers());
    const RecordedRequest suppliers = cloud_.requests().back();
    EXPECT_EQ(suppliers.target, "/api/v1/inventory/suppliers?limit=200");
}

TEST_F(ExpenseRequests, AnActionCarriesItsReasonOnly) {
    const CloudExpensesApi expenses = api();
    const std::string waiting = storedExpense("WAITING_APPROVAL");
    const std::string other = storedExpense("WAITING_APPROVAL");
    // With no reason given the body is still a JSON object, an empty one.
    runTask(expenses.action(waiting, "approve"));
    EXPECT_EQ(accounting_.requestsTo("/expenses/" + waiting + "/approve").back().body, "{}");
    const Expense declined = runTask(expenses.action(other, "decline", std::string("Not ours")));
    EXPECT_EQ(accounting_.requestsTo("/expenses/" + other + "/decline").back().body, R"({"reason":"Not ours"})");
    EXPECT_EQ(declined.declineReason, "Not ours");
}

TEST_F(ExpenseRequests, APayoutTheServiceDoesNotKnowIsNoneAndOtherRefusalsPassOn) {
    const CloudExpensesApi expenses = api();
    // A 404 gives no payout whatever its code, even an empty one, while the 403 below is thrown.
    for (const char* code : {"NOT_FOUND", "", "ANYTHING"}) {
        accounting_.refuseNext("/payouts/P9", 404, code);
        EXPECT_FALSE(runTask(expenses.payout("P9")).has_value()) << code;
    }
    accounting_.refuseNext("/payouts/P9", 403, "FORBIDDEN");
    try {
        runTask(expenses.payout("P9"));
        ADD_FAILURE() << "a forbidden read must fail";
    } catch (const AccountingFailure& failure) {
        EXPECT_EQ(failure.kind(), AccountingFailure::Kind::refused);
        EXPECT_EQ(failure.code(), "FORBIDDEN");
    }
}

TEST_F(ExpenseRequests, TheMoneyAccountsListKeepsItsObjectsOnly) {
    // The number and the null are dropped, which leaves one account of three entries.
    expenses_.setMoneyAccounts({{{"id", "A"}}, Json(7), Json()});
    EXPECT_EQ(runTask(api().moneyAccounts()).size(), 1u);
}

}  // namespace
}  // namespace tovera::test
