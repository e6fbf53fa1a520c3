#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/ledger.h"

namespace tovera {

// The journal of one month, one page of 50 at a time, for the workspace's
// branch and a kind of source document. A filter goes back to page 1 and
// drops the page shown; paging keeps it until its own arrives. Only the
// answer of the latest load is kept.
class JournalListController : public QObject {
    Q_OBJECT
public:
    JournalListController(const AccountingScope& scope, std::string today, QObject* parent = nullptr);

    const std::string& month() const noexcept { return month_; }
    std::string monthLast() const;
    const std::optional<std::string>& kind() const noexcept { return kind_; }
    int page() const noexcept { return page_; }
    const std::optional<JournalPage>& loaded() const noexcept { return loaded_; }
    const std::optional<AccountingFailure>& failure() const noexcept { return failure_; }

    // The first load, once.
    void start();
    QCoro::Task<void> load();
    void pickMonth(std::string month);
    void pickBranch(std::optional<std::string> branchId);
    void pickKind(std::optional<std::string> kind);
    void previous();
    void next();
    bool hasPrevious() const { return page_ > 1; }
    bool hasNext() const;

    // The places of the first and last entries shown, both 0 for none.
    std::pair<std::int64_t, std::int64_t> range() const;
    // "120 entries in Mar 2025 · showing 101–120".
    QString countLine() const;
    // "Dated 1 Mar 2025 to 31 Mar 2025, newest first. …".
    QString explanation() const;

signals:
    void changed();

private:
    void filtered();

    AccountingScope scope_;
    std::string today_;
    std::string month_;
    std::optional<std::string> kind_;
    int page_ = 1;
    std::optional<JournalPage> loaded_;
    std::optional<AccountingFailure> failure_;
    bool started_ = false;
    int generation_ = 0;
};

}  // namespace tovera
