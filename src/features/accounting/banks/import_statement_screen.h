#pragma once

#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "features/accounting/banks/import_form.h"
#include "features/accounting/banks/statement_file.h"
#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/bank_statements.h"
#include "protocol/accounting/money.h"

class QVBoxLayout;

namespace tovera {
class AccountingFailure;
class HeldSlot;
class SubmitButton;
class SubmitLock;
class TextView;
class TvButton;
}

namespace tovera::banks {

class CloudBanksApi;

// What the import page reads: the statement, its bank account's saved map and the account itself.
struct ImportRead {
    std::optional<MoneyPlace> bank;
    std::optional<ColumnMap> map;
    Statement statement;
};

QCoro::Task<ImportRead> readImport(CloudBanksApi api, std::string statementId);

// The import of one statement's file: the file picked, its columns matched
// (the names of a CSV's header row offered), the upload and what it gave,
// and the balance check before matching starts. Import, Clear and Start
// share the statement's one lock: one change to it is in flight at a time.
class ImportBody : public QWidget {
    Q_OBJECT
public:
    // Told the page's title and subtitle whenever they change.
    using Retitle = std::function<void(const QString& title, const QString& subtitle)>;
    ImportBody(const AccountingScope& scope, AccountingLinks links, ImportRead read, SubmitLock* lock, std::function<void()> reload,
               Retitle retitle, QWidget* parent = nullptr);

private:
    bool possible() const;
    QString accountName() const;
    // Header names of the picked CSV at the rows above the data as typed.
    QStringList headerNames() const;
    QWidget* columnPanel();
    QWidget* columnInputs();
    QWidget* resultPart() const;
    QWidget* balancePanel() const;
    void refresh();
    void redrawColumns();
    QCoro::Task<void> pick();
    QCoro::Task<void> send();
    QCoro::Task<void> clear();
    QCoro::Task<void> start();
    void refused(const AccountingFailure& failure);

    AccountingScope scope_;
    AccountingLinks links_;
    std::function<void()> reload_;
    Retitle retitle_;
    std::optional<MoneyPlace> bank_;
    std::optional<StatementFile> file_;
    std::optional<ImportResult> result_;
    Statement statement_;
    std::optional<ColumnMap> saved_;
    bool editMap_;
    bool save_ = true;
    std::optional<QString> refusal_;
    ImportForm form_;
    QStringList shownNames_;

    QVBoxLayout* layout_;
    TextView* startedNote_ = nullptr;
    TvButton* pickButton_ = nullptr;
    SubmitButton* clearButton_ = nullptr;
    HeldSlot* columnSlot_ = nullptr;
    HeldSlot* inputsSlot_ = nullptr;
    TextView* mapProblem_ = nullptr;
    HeldSlot* resultSlot_ = nullptr;
    HeldSlot* balanceSlot_ = nullptr;
    SubmitButton* sendButton_ = nullptr;
    SubmitButton* startButton_ = nullptr;
    TvButton* openButton_ = nullptr;
    TextView* startWhy_ = nullptr;
    TextView* refusalLine_ = nullptr;
};

// "/accounting/banks/statements/<statement>/import". It keeps the
// statement's lock across every body a read builds; a lost change stays
// locked until a read begun after it has ended.
class ImportStatementScreen : public QWidget {
    Q_OBJECT
public:
    ImportStatementScreen(const AccountingScope& scope, AccountingLinks links, std::string statementId, QWidget* parent = nullptr);

};

}  // namespace tovera::banks
