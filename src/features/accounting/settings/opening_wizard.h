#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

namespace tovera::settings {

// The choices of steps 1 and 2 before accounting is started, kept in memory
// for one workspace and never sent by themselves.
struct OpeningDraft {
    QString mode = QStringLiteral("AUTOMATIC");
    QString salesEntries = QStringLiteral("PER_DAY");
    QString openingDay = QStringLiteral("CURRENT");
    bool vatRegistered = false;
    // As typed, untrimmed.
    QString vatNumber;
    std::optional<QString> vatSince;
};

// The draft of a workspace, made with the defaults on first use; it ends with the workspace.
OpeningDraft& openingDraft(const AccountingWorkspace& workspace);

// Step 1 to 3 of starting accounting and entering the opening balances (a step
// below 1 counts as 1, above 3 as 3), beside the steps panel: how the books are
// kept, the VAT registration with "Start accounting", and the opening balances.
// Before the start nothing is sent until "Start accounting"; after it, steps 1
// and 2 send only what changed.
QWidget* openingWizard(const AccountingScope& scope, const AccountingLinks& links, int step);

}  // namespace tovera::settings
