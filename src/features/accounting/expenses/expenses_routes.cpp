/*
 * Maps the expense locations to their pages and hands a one-time notice from one page to the next.
 * Each route ends in the page builder passed in, which gets the accounting section, a crumb trail
 * and a function that makes the screen. leaveExpenseNotice stores a text under an expense id in a
 * process-wide map, and the route of a single expense removes it while building that page, so the
 * notice must be left before navigating there.
 */
#include "features/accounting/expenses/expenses_routes.h"

#include <map>
#include <optional>

#include "features/accounting/common/accounting_section.h"
#include "features/accounting/expenses/expense_screen.h"
#include "features/accounting/expenses/expenses_screen.h"
#include "features/accounting/expenses/monthly_expenses_screen.h"
#include "features/accounting/expenses/new_expense_screen.h"
#include "router/router.h"

namespace tovera {
namespace {

// Created on first use and kept for the life of the process, so a notice waits here until its
// expense is opened.
std::map<std::string, QString>& notices() {
    static std::map<std::string, QString> left;
    return left;
}

// Copies the text before erasing, because erase destroys the element that found points to. A
// second call for the same id finds nothing.
std::optional<QString> takeNotice(const std::string& expenseId) {
    const auto found = notices().find(expenseId);
    if (found == notices().end()) return std::nullopt;
    QString notice = found->second;
    notices().erase(found);
    return notice;
}

}  // namespace

// Leaving another notice for the same id replaces the first, so at most one waits per expense.
void leaveExpenseNotice(const std::string& expenseId, const QString& notice) { notices()[expenseId] = notice; }

std::vector<Route> expensesRoutes(const AccountingPageBuilder& page) {
    const Crumb accounting = fixedCrumb({QStringLiteral("Accounting"), QStringLiteral("المحاسبة")}, QStringLiteral("/accounting"));
    const Words expenses{QStringLiteral("Expenses"), QStringLiteral("المصروفات")};
    const Crumb toExpenses = fixedCrumb(expenses, QStringLiteral("/accounting/expenses"));
    const QString expensePath = QStringLiteral("/accounting/expenses/:expense");
    // Captures by value, since the returned builder runs after this function's locals are gone.
    const auto child = [page, accounting, toExpenses](Words words, AccountingPageSpec::Content content) {
        return [page, accounting, toExpenses, words, content](Router& router) {
            return page(router, {.section = AccountingSection::expenses,
                                 .crumbs = {accounting, toExpenses, fixedCrumb(words)},
                                 .content = content});
        };
    };
    return {
        {.path = QStringLiteral("/accounting/expenses"),
         .page = [page, accounting, expenses](Router& router) {
             return page(router, {.section = AccountingSection::expenses,
                                  .crumbs = {accounting, fixedCrumb(expenses)},
                                  .content = [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new ExpensesScreen(scope, links);
                                  }});
         }},
        {.path = QStringLiteral("/accounting/expenses/new"),
         .page = child({QStringLiteral("New expense"), QStringLiteral("مصروف جديد")},
                       [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                           return new NewExpenseScreen(scope, links);
                       })},
        {.path = QStringLiteral("/accounting/expenses/monthly"),
         .page = child({QStringLiteral("Monthly expenses"), QStringLiteral("المصروفات الشهرية")},
                       [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                           return new MonthlyExpensesScreen(scope, links);
                       })},
        {.path = expensePath,
         .page = [child, expensePath](Router& router) {
             // Matched against the same pattern the route is registered under; without a match the
             // id is an empty string.
             const std::string id =
                 routeParameter(expensePath, router.location(), QStringLiteral("expense")).value_or(QString()).toStdString();
             // Taken while the route builds, not inside the content function, which holds its own
             // copy and so gives the same notice however often it runs.
             const std::optional<QString> notice = takeNotice(id);
             return child({QStringLiteral("Expense"), QStringLiteral("مصروف")},
                          [id, notice](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                              return new ExpenseScreen(scope, links, id, notice);
                          })(router);
         }},
    };
}

}  // namespace tovera
