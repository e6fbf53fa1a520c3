#pragma once

#include <QString>

#include <span>
#include <vector>

#include "features/accounting/common/breadcrumb.h"
#include "ui/tovera_language.h"

namespace tovera {

// The nine sections of the accounting workspace, in the sidebar's order.
enum class AccountingSection {
    home,
    salesAndMoney,
    suppliers,
    expenses,
    fixedAssets,
    banksAndCash,
    journal,
    reports,
    settings,
};

struct AccountingSectionInfo {
    AccountingSection section;
    QString route;
    Words label;
    // "accounting-nav-" and the member's name with each capital as "-" and its lower case.
    QString key;
};

std::span<const AccountingSectionInfo> accountingSections();
const AccountingSectionInfo& accountingSectionInfo(AccountingSection section);

// "Accounting" (to "/accounting"), then "Home" without a path, or the section's label to its route.
std::vector<Crumb> sectionCrumbs(AccountingSection section);

// A crumb of fixed words.
Crumb fixedCrumb(const Words& words, std::optional<QString> path = std::nullopt);

}  // namespace tovera
