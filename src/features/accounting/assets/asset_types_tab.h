#pragma once

#include <QString>

#include <optional>
#include <string>

#include "features/accounting/common/accounting_page_contract.h"
#include "protocol/core/json.h"

class QWidget;

namespace tovera {
class AccountingScope;
}

namespace tovera::assets {

// What the add-type dialog has typed and chosen.
struct TypeDraft {
    QString name;
    QString nameAr;
    QString rate;
    QString life;
    std::optional<std::string> assetAccountId;
    std::string method = "DECLINING";
    std::string setBy = "RATE";
    std::string charges = "MONTHS";
};
// Both names, an account, and a rate or life that reads for the method.
bool typeReady(const TypeDraft& draft);
// The body of a new type: the rate or the life only when the method depreciates.
Json typeBody(const TypeDraft& draft);

// "/accounting/settings/asset-types": every asset type with its asset
// account, depreciation, hint and use, added and archived (never deleted).
QWidget* assetTypesTab(const AccountingScope& scope, const AccountingLinks& links);

}  // namespace tovera::assets
