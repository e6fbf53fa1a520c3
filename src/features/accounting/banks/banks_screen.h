#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/bank_statements.h"
#include "protocol/accounting/money.h"

namespace tovera {
class TextView;
}

namespace tovera::banks {

class CloudBanksApi;

// What the banks and cash page reads: a refused transit read gives none, a
// refused statements read no statements.
struct BanksRead {
    std::vector<MoneyPlace> accounts;
    MoneyMovePage moves;
    std::vector<Statement> statements;
    std::optional<TransitList> transit;
};

QCoro::Task<BanksRead> readBanks(CloudBanksApi api);

// The accounts that are not archived, drawers first, then petty cash, then the rest.
std::vector<MoneyPlace> shownAccounts(const std::vector<MoneyPlace>& accounts);
// Where a statement opens: its import while a draft, its report once finished, else its matching.
QString statementPath(const Statement& statement);

// "/accounting/banks": every place money is kept with its balance, the money
// in transit, the bank statements and the latest money moves.
class BanksScreen : public QWidget {
    Q_OBJECT
public:
    BanksScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

private:
    QWidget* content(const BanksRead& read, std::function<void()> reload);
    QWidget* actionBar(const BanksRead& read, bool phone, std::function<void()> reload);
    QWidget* accountsPanel(const BanksRead& read, bool phone, std::function<void()> reload);
    QWidget* statementsPanel(const BanksRead& read);
    QWidget* movesPanel(const BanksRead& read, bool phone, std::function<void()> reload);
    QCoro::Task<void> editBank(std::optional<MoneyPlace> existing, std::function<void()> reload);
    QCoro::Task<void> newStatement(std::vector<MoneyPlace> banks, std::vector<Statement> statements);
    QCoro::Task<void> reverse(MoneyMove move, std::function<void()> reload);

    AccountingScope scope_;
    AccountingLinks links_;
    // The words of the last failed reversal, over the page's content.
    TextView* refusal_;
};

}  // namespace tovera::banks
