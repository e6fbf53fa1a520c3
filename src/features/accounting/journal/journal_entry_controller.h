#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/ledger.h"

namespace tovera {

// One journal entry as the service holds it. A reload keeps the entry shown,
// and a reload that fails while one is shown leaves it there.
class JournalEntryController : public QObject {
    Q_OBJECT
public:
    JournalEntryController(const AccountingScope& scope, std::string id, QObject* parent = nullptr);

    const std::string& id() const noexcept { return id_; }
    const std::optional<JournalEntry>& entry() const noexcept { return entry_; }
    const std::optional<AccountingFailure>& failure() const noexcept { return failure_; }

    void start();
    QCoro::Task<void> load();
    // Whether the reversal can be started here: posted, not reversed, neither
    // a reversal nor a year close, for a user who posts.
    bool reversible() const;

signals:
    void changed();

private:
    AccountingScope scope_;
    std::string id_;
    std::optional<JournalEntry> entry_;
    std::optional<AccountingFailure> failure_;
    bool started_ = false;
};

}  // namespace tovera
