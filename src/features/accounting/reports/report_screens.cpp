/*
 * Pairs each report's key with a function that makes its screen, so a report can be opened by key
 * without naming its class. Building the table creates no screens; one is made each time an
 * entry's function is called. The entries share one signature, and customer-statement alone uses
 * the optional third argument.
 */
#include "features/accounting/reports/aged_receivables_screen.h"
#include "features/accounting/reports/audit_trail_screen.h"
#include "features/accounting/reports/balance_sheet_screen.h"
#include "features/accounting/reports/cash_drawer_screen.h"
#include "features/accounting/reports/cash_flow_screen.h"
#include "features/accounting/reports/customer_statement_screen.h"
#include "features/accounting/reports/expenses_by_category_screen.h"
#include "features/accounting/reports/income_statement_screen.h"
#include "features/accounting/reports/insurance_claims_screen.h"
#include "features/accounting/reports/inventory_vs_books_screen.h"
#include "features/accounting/reports/margins_screen.h"
#include "features/accounting/reports/reports_routes.h"
#include "features/accounting/reports/trial_balance_screen.h"
#include "features/accounting/reports/vat_return_screen.h"
#include "features/accounting/reports/withholding_screen.h"
#include "features/accounting/reports/write_offs_screen.h"

namespace tovera::accounting {

namespace {

// Screen must derive from QWidget and be constructible from a scope and links, or the entry won't
// compile. The third argument is accepted for the common signature and ignored. No parent is
// passed, so the caller has to give the new screen an owner.
template <class Screen>
ReportScreen screenOf() {
    return [](const AccountingScope& scope, const AccountingLinks& links, std::optional<QString>) -> QWidget* {
        return new Screen(scope, links);
    };
}

}  // namespace

// Keys needn't follow class names: "profit-and-loss" makes an IncomeStatementScreen. A new report
// needs its header included above and an entry here.
ReportScreens builtReportScreens() {
    return {
        {QStringLiteral("profit-and-loss"), screenOf<IncomeStatementScreen>()},
        {QStringLiteral("balance-sheet"), screenOf<BalanceSheetScreen>()},
        {QStringLiteral("trial-balance"), screenOf<TrialBalanceScreen>()},
        {QStringLiteral("cash-flow"), screenOf<CashFlowScreen>()},
        {QStringLiteral("vat-return"), screenOf<VatReturnScreen>()},
        {QStringLiteral("withholding"), screenOf<WithholdingScreen>()},
        {QStringLiteral("aged-receivables"), screenOf<AgedReceivablesScreen>()},
        {QStringLiteral("customer-statement"),
         [](const AccountingScope& scope, const AccountingLinks& links, std::optional<QString> contact) -> QWidget* {
             // A missing contact stays missing, while an empty text is passed on as a present,
             // empty string.
             return new CustomerStatementScreen(scope, links, contact ? std::optional(contact->toStdString()) : std::nullopt);
         }},
        {QStringLiteral("insurance-claims"), screenOf<InsuranceClaimsScreen>()},
        {QStringLiteral("cash-drawer"), screenOf<CashDrawerScreen>()},
        {QStringLiteral("expenses-by-category"), screenOf<ExpensesByCategoryScreen>()},
        {QStringLiteral("inventory-vs-books"), screenOf<InventoryVsBooksScreen>()},
        {QStringLiteral("margins"), screenOf<MarginsScreen>()},
        {QStringLiteral("write-offs"), screenOf<WriteOffsScreen>()},
        {QStringLiteral("audit"), screenOf<AuditTrailScreen>()},
    };
}

}  // namespace tovera::accounting
