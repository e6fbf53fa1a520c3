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
#include "features/accounting/common/branch_choices.h"
#include "protocol/accounting/attention.h"
#include "protocol/accounting/home.h"

namespace tovera {

// The state of the accounting home page: the last answer with its attention
// items, or the failure of the last load, for the month picked (none: the
// server's) and the workspace's branch. A load keeps the answer on screen
// until its own arrives; an answer that arrives after the page is gone is dropped.
class HomeController : public QObject {
    Q_OBJECT
public:
    using MonthChoices = std::vector<std::pair<std::string, QString>>;
    using BranchChoices = tovera::BranchChoices;

    explicit HomeController(const AccountingScope& scope, QObject* parent = nullptr);

    const std::optional<AccountingHome>& home() const noexcept { return home_; }
    const std::vector<AttentionItem>& items() const noexcept { return items_; }
    // The bank statements being matched, read while the home counts some.
    const std::vector<std::string>& statementsBeingMatched() const noexcept { return statements_; }
    const std::optional<AccountingFailure>& failure() const noexcept { return failure_; }
    const std::optional<std::string>& month() const noexcept { return month_; }
    // Counts the answers and failures held, so a screen redraws only for a new one.
    int revision() const noexcept { return revision_; }

    // The first load, once: a staff user with branches gets the first branch chosen before it.
    void start();
    QCoro::Task<void> load();
    void pickMonth(std::string month);
    void pickBranch(std::optional<std::string> branchId);

    // Newest first, from the answer's today down to the start of the books, at most 24.
    MonthChoices monthChoices() const;
    // "All branches" first for an owner or a user without branches, then the user's branches.
    BranchChoices branchChoices() const;
    // "<month> · <branch> · the books post themselves ...".
    QString subtitle() const;

signals:
    void changed();

private:
    AccountingScope scope_;
    std::optional<AccountingHome> home_;
    std::vector<AttentionItem> items_;
    std::vector<std::string> statements_;
    std::optional<AccountingFailure> failure_;
    std::optional<std::string> month_;
    bool started_ = false;
    int revision_ = 0;
};

// The month choices for a start text and a today, as the page offers them.
HomeController::MonthChoices homeMonths(const std::string& start, const std::string& today);

}  // namespace tovera
