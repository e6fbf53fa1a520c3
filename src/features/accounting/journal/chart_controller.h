#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/journal/chart_tree.h"
#include "protocol/accounting/ledger.h"

namespace tovera {


// The state of the chart of accounts: the tree of the last load with the
// balances as of the day the page opened, the failure of the last load, the
// expanded accounts and the search. The first tree opens its level 1 and 2
// groups; after that only the user opens and closes. A failure hides the
// tree until a load succeeds. Of overlapping loads the last one asked shows,
// so a reload after a change is never overtaken by an older tree; an answer
// that arrives after the page is gone is dropped.
class ChartController : public QObject {
    Q_OBJECT
public:
    ChartController(const AccountingScope& scope, std::string asOf, QObject* parent = nullptr);

    const AccountingScope& scope() const noexcept { return scope_; }
    const std::string& asOf() const noexcept { return asOf_; }
    const std::optional<std::vector<AccountNode>>& roots() const noexcept { return roots_; }
    const std::optional<AccountingFailure>& failure() const noexcept { return failure_; }
    bool searching() const;
    std::vector<ChartRow> rows() const;

    // The first load, once.
    void start();
    QCoro::Task<void> load();
    // The tree of a successful load; the first one opens its level 1 and 2 groups.
    void show(std::vector<AccountNode> roots);
    void setSearch(const QString& text);
    // Opens or closes an account's children; nothing while searching.
    void toggle(const std::string& id);
    // What a tap on the row does: the ledger of an account of level 3 or
    // deeper, none for a group while searching or without children, else it opens or closes.
    std::optional<QString> tap(const AccountNode& account);

    bool custom() const;
    bool mayArchive(const AccountNode& account) const;
    // The add button shows with the setup right once a tree is loaded.
    bool mayAdd() const;

    QString heading() const;
    QString subtitle() const;
    QString archiveRule() const;

signals:
    void changed();

private:
    AccountingScope scope_;
    std::string asOf_;
    std::optional<std::vector<AccountNode>> roots_;
    std::optional<AccountingFailure> failure_;
    bool started_ = false;
    bool everLoaded_ = false;
    int generation_ = 0;
    QSet<QString> expanded_;
    QString search_;
};

}  // namespace tovera
