#pragma once

#include <QString>

#include <utility>
#include <vector>

#include "features/accounting/shell/accounting_frame.h"

namespace tovera {

// The settings pages of the accounting route tree, each path with its page:
// the settings tabs that are built and the opening wizard's three steps, the
// only pages that open before accounting is started.
std::vector<std::pair<QString, AccountingPageSpec>> settingsPages();
// "/accounting/settings/taxes/:id/assign": the products one tax applies to.
LocatedPage assignProductsPage();

}  // namespace tovera
