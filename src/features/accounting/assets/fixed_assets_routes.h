#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "router/route.h"

namespace tovera {

// The register "/accounting/fixed-assets" and its "disposed" tab,
// "/accounting/fixed-assets/new", the asset page "/accounting/fixed-assets/:asset"
// and its "edit", each under the fixed-assets section with its crumbs; the
// fixed segments before the one that names an asset.
std::vector<Route> fixedAssetsRoutes(const AccountingPageBuilder& page);

// The notice the next opening of this asset's page shows once; an empty id
// leaves it for the assets list (the router carries no values beside the location).
void leaveAssetNotice(const std::string& assetId, const QString& notice);
std::optional<QString> takeAssetNotice(const std::string& assetId);

}  // namespace tovera
