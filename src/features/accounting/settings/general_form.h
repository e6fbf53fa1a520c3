#pragma once

#include <QString>

#include <optional>

#include "protocol/accounting/settings.h"
#include "protocol/core/json.h"
#include "ui/tovera_language.h"

namespace tovera::settings {

// What the General tab shows and the user changes, compared with the settings
// it last took: a save sends only the keys whose values differ.
struct GeneralForm {
    explicit GeneralForm(AccountingSettings settings) { take(std::move(settings)); }

    // The settings to compare with, and every value and text taken from them;
    // the reset day is dropped.
    void take(AccountingSettings settings);
    // The changed keys in the order the service reads them; a FormatException
    // "money" or "percent" at the first text that cannot be read.
    Json patch() const;
    // The words of the first text that cannot be read, or none.
    std::optional<Words> invalid() const;

    AccountingSettings saved;
    QString mode;
    QString salesEntries;
    bool vat = false;
    bool branchAccounts = false;
    bool supplierAccounts = true;
    int fiscalMonth = 1;
    std::optional<QString> vatSince;
    // The day the default accounts apply again, when going back to Automatic.
    std::optional<QString> resetFrom;
    QString vatNumber;
    QString approvalLimit;
    QString supplies;
    QString services;
    QString commissions;
    QString floor;
};

}  // namespace tovera::settings
