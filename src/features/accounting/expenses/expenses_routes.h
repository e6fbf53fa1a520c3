#pragma once

#include <QString>

#include <string>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "router/route.h"

namespace tovera {

// "/accounting/expenses" and under it "new", "monthly" and ":expense", the
// fixed segments before the one that names an expense.
std::vector<Route> expensesRoutes(const AccountingPageBuilder& page);

// The notice the next opening of this expense's page shows once (the router
// carries no values beside the location).
void leaveExpenseNotice(const std::string& expenseId, const QString& notice);

}  // namespace tovera
