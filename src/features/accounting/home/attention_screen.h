#pragma once

#include <QObject>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/attention.h"

class QVBoxLayout;

namespace tovera {

// The list of the "Needs attention" page: none until the first answer, then
// the last answer; a failed read takes the list's place. Loads are not
// queued: each answer replaces the list as it arrives, and one that arrives
// after the page is gone is dropped.
class AttentionController : public QObject {
    Q_OBJECT
public:
    explicit AttentionController(const AccountingScope& scope, QObject* parent = nullptr);

    const std::optional<std::vector<AttentionItem>>& items() const noexcept { return items_; }
    // The bank statements being matched, which stop the lock from outside this list.
    const std::vector<std::string>& statementsBeingMatched() const noexcept { return statements_; }
    const std::optional<AccountingFailure>& failure() const noexcept { return failure_; }

    // The first load, once.
    void start();
    QCoro::Task<void> load();

signals:
    void changed();

private:
    AccountingScope scope_;
    std::optional<std::vector<AttentionItem>> items_;
    std::vector<std::string> statements_;
    std::optional<AccountingFailure> failure_;
    bool started_ = false;
};

// "/accounting/attention": every attention item with its fixes, "Post again" and "Dismiss".
class AttentionScreen : public QWidget {
    Q_OBJECT
public:
    AttentionScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

    AttentionController& controller() const noexcept { return *controller_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    AccountingScope scope_;
    AccountingLinks links_;
    AttentionController* controller_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
};

}  // namespace tovera
