#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "features/accounting/common/accounting_device.h"

namespace tovera {

class CreditApi;
class OwnerBranch;

// What every credit page and dialog is handed: the client of the signed-in
// login, the currency amounts are shown in, the pharmacy's branches as (id,
// name) and the user's name for the foot of printed slips. A dialog gets a
// copy of its opener's scope. The device is the app's receipt printer.
struct CreditScope {
    std::shared_ptr<CreditApi> api;
    QString currency = QStringLiteral("EGP");
    std::vector<std::pair<QString, QString>> branches;
    QString userName;
    AccountingDevice device;
    // Replaces the location (a tab, a statement).
    std::function<void(const QString&)> navigate;
};

// The currency of the first branch whose country gives one, else "EGP".
QString creditCurrency(const std::vector<OwnerBranch>& branches);

}  // namespace tovera
