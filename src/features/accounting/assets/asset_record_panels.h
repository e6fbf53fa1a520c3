#pragma once

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace tovera {
class AccountingScope;
struct AccountNode;
struct FixedAsset;
namespace fixed_assets {
struct PreviewLine;
}
}  // namespace tovera

// The panels of the asset page that show what the service posted or will
// post: the approval preview, the disposal and the entry it posted.
namespace tovera::assets {

// One posting line per entry line: a debit when "debit" is above zero, else a credit.
std::vector<QWidget*> entryLines(const AccountingScope& scope, const std::vector<AccountNode>& chart,
                                 const std::vector<fixed_assets::PreviewLine>& lines);

// "Loss" below zero, "Gain" above, "No gain or loss" at zero.
QString gainOrLossWord(const std::string& gainOrLoss);
// The size of a gain or loss: its first "-" removed.
QString withoutSign(const std::string& amount);

// "Approving posts", keyed "asset-approving": the refusal, the entry and the
// charges' basis. Only for an asset with an approval preview.
QWidget* approvalPanel(const AccountingScope& scope, const FixedAsset& asset, const std::vector<AccountNode>& chart);
// "Disposal", keyed "asset-disposal"; only for an asset with a disposal.
QWidget* disposalPanel(const AccountingScope& scope, const FixedAsset& asset);
// "The entry it posted", keyed "asset-entry-posted": the first disposal
// entry, or none when the asset has no such entry.
QWidget* entryPostedPanel(const AccountingScope& scope, const FixedAsset& asset, const std::vector<AccountNode>& chart);

}  // namespace tovera::assets
