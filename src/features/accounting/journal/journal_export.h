#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "features/accounting/common/accounting_http.h"
#include "features/accounting/common/accounting_scope.h"

namespace tovera {

class AccountingFailure;
class FileSelector;
class TextView;
class BusyButton;

// Whether the service refused because another export is still being made.
bool exportBusy(const AccountingFailure& failure);

// The service's spreadsheet of a report key for a query, saved where the
// user picks under a suggested name: "Export", "Exporting…" while it runs (a
// press then does nothing), and under it what became of it, keyed
// "report-export-message". Without a file selector it is off.
class ExportSpreadsheet : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        QString reportKey;
        AccountingQuery query;
        // Without ".xlsx".
        QString fileName;
        FileSelector* files = nullptr;
        bool stretch = false;
    };

    ExportSpreadsheet(const AccountingScope& scope, Setup setup, QWidget* parent = nullptr);

    // The filters shown changed; an export already running keeps its own.
    void setRequest(AccountingQuery query, QString fileName, bool stretch);

private:
    QCoro::Task<void> run();
    void tell(const QString& message, bool failed);
    void align();

    AccountingScope scope_;
    Setup setup_;
    BusyButton* button_;
    TextView* message_;
};

}  // namespace tovera
