#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/journal/journal_api.h"
#include "protocol/accounting/ledger.h"

namespace tovera {

// Where a ledger route leads: the account and whether it shows the credit side.
struct LedgerRoute {
    std::string accountId;
    bool creditSide = false;
};
inline const QString kLedgerRoute = QStringLiteral("/accounting/chart/:account/ledger");
// The account of a ledger location, on the credit side exactly for "?side=CREDIT".
LedgerRoute ledgerRouteOf(const QString& location);

// The lines of one page as the range shows them: first and last count from 1,
// all 0 for an empty period.
struct LedgerRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t total = 0;
    bool previous = false;
    bool next = false;
};
LedgerRange ledgerRange(const LedgerPage& page);

// The state of an account's ledger: the month (to today for the current
// one), the workspace's branch, the sub-accounts switch and the page asked
// for, the last page loaded and the failure of the last load. Every filter
// change goes back to page 1. Of overlapping loads the last one asked shows;
// an answer that arrives after the page is gone is dropped.
class LedgerController : public QObject {
    Q_OBJECT
public:
    LedgerController(const AccountingScope& scope, LedgerRoute route, std::string today, QObject* parent = nullptr);

    const AccountingScope& scope() const noexcept { return scope_; }
    bool creditSide() const noexcept { return route_.creditSide; }
    const std::optional<LedgerPage>& page() const noexcept { return page_; }
    const std::optional<AccountingFailure>& failure() const noexcept { return failure_; }
    const std::string& month() const noexcept { return month_; }
    bool includeSubAccounts() const noexcept { return includeSubAccounts_; }
    // The period's last day: the month's, or today in the current month.
    std::string to() const;
    // The filters of the load and the export.
    LedgerQuery query() const;

    void start();
    QCoro::Task<void> load();
    // The page a load brought.
    void show(LedgerPage page);
    void pickMonth(std::string month);
    void pickBranch(std::optional<std::string> branchId);
    void setIncludeSubAccounts(bool include);
    void previous();
    void next();

    // The amount seen from the credit side when the ledger shows it.
    std::string side(const std::string& amount) const;
    // The line's narration, or its document's words; its contact and memo after.
    QString what(const LedgerLine& line) const;
    std::vector<std::pair<std::string, QString>> monthChoices() const;
    // "Lines <first>–<last> of <total>".
    QString rangeText() const;
    // How the figures of the loaded page are reached, in the language in force.
    QString explanation() const;
    // "Account ledger <from> to <to>".
    QString exportTitle() const;

signals:
    void changed();

private:
    void change();

    AccountingScope scope_;
    LedgerRoute route_;
    std::string today_;
    std::string month_;
    bool includeSubAccounts_ = true;
    int pageAsked_ = 1;
    std::optional<LedgerPage> page_;
    std::optional<AccountingFailure> failure_;
    bool started_ = false;
    int generation_ = 0;
};

}  // namespace tovera
