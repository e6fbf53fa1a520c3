#pragma once

#include <QCoro/QCoroTask>

#include <optional>

#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/fixed_assets.h"

class QWidget;

namespace tovera::assets {

// How a dialog that sends its own request ended: the asset the service
// answered, or none when the reply was lost and the outcome is unknown.
struct AssetOutcome {
    std::optional<FixedAsset> asset;
};

// The reversal of the asset's newest posted charge with a reason, keyed
// "asset-reverse-dialog"; it pauses the asset. Completes with the outcome, or
// none when cancelled; a refusal stays in the dialog.
QCoro::Task<std::optional<AssetOutcome>> reverseNewestCharge(QWidget* opener, AccountingScope scope, FixedAsset asset);

}  // namespace tovera::assets
