#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

namespace tovera::accounting {
class LoadedBody;
}

namespace tovera::banks {

class ReconData;
struct ReconFlash;
class ReconState;

// The page on which one imported bank statement is reconciled against the
// books, line by line, until its closing balance is explained and it can be
// finished. It reads everything again after every command.
class ReconcileScreen : public QWidget {
    Q_OBJECT
public:
    ReconcileScreen(const AccountingScope& scope, AccountingLinks links, std::string statementId,
                    QWidget* parent = nullptr);

    accounting::LoadedBody* loader() const noexcept { return loader_; }

private:
    std::shared_ptr<ReconFlash> flash_;
    accounting::LoadedBody* loader_;
};

// One reading of the reconciliation: the figures, banners and panels over a
// ReconState. A new reading makes a new body.
class ReconBody : public QWidget {
    Q_OBJECT
public:
    ReconBody(const AccountingScope& scope, AccountingLinks links, ReconData data, std::shared_ptr<ReconFlash> flash,
              std::function<void()> reload, QWidget* parent = nullptr);
    ~ReconBody() override;

    ReconState& state() const noexcept { return *state_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // What a command changes: busy, the message, the refusal, the chosen line.
    void refresh();
    QWidget* statementPanel();
    QWidget* figures();
    QWidget* finishRow();
    QWidget* banner();

    AccountingScope scope_;
    AccountingLinks links_;
    ReconState* state_;
    bool phone_ = false;
    QWidget* page_ = nullptr;
    struct Shown;
    std::unique_ptr<Shown> shown_;
};

}  // namespace tovera::banks
