#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

class QVBoxLayout;

namespace tovera {

class AccountingPage;
class SubmitLock;
struct Expense;

// One expense: where it stands, its details, what it posts or the documents
// it became, and the actions its status and the user's rights allow, with
// its photo or PDF. Every answer of a read or an action replaces the expense
// shown; the page reads again only when an outcome is unknown.
class ExpenseScreen : public QWidget {
    Q_OBJECT
public:
    ExpenseScreen(const AccountingScope& scope, const AccountingLinks& links, std::string expenseId,
                  std::optional<QString> notice, QWidget* parent = nullptr);
    ~ExpenseScreen() override;

    QCoro::Task<void> load();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void replace(Expense expense);
    QWidget* content(bool phone);
    QWidget* details(bool phone);
    QWidget* side();
    QWidget* preview();
    QWidget* inTheBooks();
    // The action bar and the attachment section (expense_actions.cpp).
    QWidget* actionBar();
    QWidget* attachmentSection();
    QCoro::Task<void> simpleAction(std::string verb);
    QCoro::Task<void> reasonAction(std::string verb);
    QCoro::Task<void> attachFile();
    QCoro::Task<void> openAttachment();

    AccountingScope scope_;
    AccountingLinks links_;
    std::string id_;
    std::optional<QString> notice_;
    std::unique_ptr<Expense> expense_;
    std::unique_ptr<AccountingFailure> failure_;
    bool started_ = false;
    std::optional<QString> fileError_;
    std::optional<QString> actionError_;
    bool attaching_ = false;
    std::optional<bool> phone_;
    AccountingPage* page_;
    QVBoxLayout* holder_;
    QWidget* held_ = nullptr;
    // The actions' lock: a render mid-request, or after a lost reply, keeps them disarmed.
    SubmitLock* lock_;
};

}  // namespace tovera
