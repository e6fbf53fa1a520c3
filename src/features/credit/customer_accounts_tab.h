#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "protocol/core/json.h"
#include "ui/design/tv_tone.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {

class CreditTable;
class TextView;
class TvRowsTable;
struct CreditScope;

// What customers and insurance companies owe, summed exactly over the whole
// answer whatever the search.
struct AccountFigures {
    QString customersOwe;
    QString companiesOwe;
    QString older;
    std::size_t customers = 0;
    std::size_t companies = 0;
};

AccountFigures accountFigures(const Json& accounts);
// The customers whose name holds the query (lower-cased) or whose phone holds it, in the answer's order.
std::vector<const Json*> matchingCustomers(const Json& accounts, const QString& query);
// "Over the limit by", else "Oldest <n> days" from 1 day, else none.
std::optional<std::pair<QString, TvTone>> customerChip(const CreditScope& scope, const Json& customer);

// The first credit tab: every customer who buys on account with limit,
// balance, available credit and ages; search, statement and payment.
class CustomerAccountsTab : public QWidget {
    Q_OBJECT
public:
    explicit CustomerAccountsTab(const CreditScope& scope, QWidget* parent = nullptr);
};

// The loaded tab's page over one accounts answer; the search filters in place.
class CustomerAccountsView : public QWidget {
    Q_OBJECT
public:
    CustomerAccountsView(const CreditScope& scope, Json accounts, std::function<QCoro::Task<void>()> reload,
                         QWidget* parent = nullptr);

    // Filters the table or the cards by the search text.
    void search(const QString& text);

private:
    QWidget* searchField();
    void showMatches();

    const CreditScope& scope_;
    Json accounts_;
    AccountFigures figures_;
    std::function<QCoro::Task<void>()> reload_;
    std::shared_ptr<bool> recording_ = std::make_shared<bool>(false);
    QString query_;
    QString typed_;
    bool phone_ = false;
    CreditTable* table_ = nullptr;
    // The phone layout's cards: one painted row a customer.
    TvRowsTable* cards_ = nullptr;
    TextView* empty_ = nullptr;
    QVBoxLayout* shown_ = nullptr;
};

}  // namespace tovera
