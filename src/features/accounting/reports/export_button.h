#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "features/accounting/common/accounting_http.h"
#include "features/accounting/common/accounting_scope.h"

namespace tovera {
class AccountingFailure;
class BusyButton;
class TextView;
}  // namespace tovera

namespace tovera::accounting {


// The service refusing to start an export while another one is being made:
// a refusal coded "EXPORT_RUNNING" or answered with status 409.
bool exportBusy(const AccountingFailure& failure);

// "Export" ("report-export-<key>"): downloads the service's spreadsheet of a
// report, the journal, a ledger or a list, and saves it where the user
// chooses under `fileName` and ".xlsx". One export at a time; a press while
// one runs does nothing. Under it the outcome ("report-export-message"): the
// path saved, or why nothing was, until the next press.
class ExportButton : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        QString reportKey;
        AccountingQuery query;
        QString fileName;
        // Fill the width (phone toolbars) rather than sit at the end.
        bool stretch = false;
    };

    ExportButton(const AccountingScope& scope, Setup setup, QWidget* parent = nullptr);

    QCoro::Task<void> press();
    bool busy() const;
    // The filters shown changed, for a button kept across its page's redraws;
    // an export already running keeps what it was started with.
    void setRequest(AccountingQuery query, QString fileName, bool stretch);

private:
    QCoro::Task<void> run();
    void showMessage(const QString& text, bool failed);
    void align();

    AccountingScope scope_;
    Setup setup_;
    BusyButton* button_;
    TextView* message_;
};

}  // namespace tovera::accounting
