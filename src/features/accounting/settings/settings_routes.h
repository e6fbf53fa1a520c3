#pragma once

#include <QString>

#include <utility>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"

namespace tovera {

// "/accounting/settings": the general tab.
std::vector<std::pair<QString, AccountingPageSpec>> settingsPages();
// The settings pages that read their address, in the order tried:
// "/accounting/settings/taxes/:id/assign", "/accounting/settings/:tab" and
// "/accounting/opening/:step", the wizard's steps, the only pages that open
// before accounting is started.
std::vector<LocatedPage> settingsLocatedPages();
// "/accounting/settings/taxes/:id/assign": the products one tax applies to.
LocatedPage assignProductsPage();

}  // namespace tovera
