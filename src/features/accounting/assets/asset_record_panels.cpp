/*
 * Builds the widgets that show what approving an asset posts, how its disposal came out and the
 * entry that disposal posted. approvalPanel and entryPostedPanel both turn entry lines into rows
 * through entryLines, while disposalPanel names its result with gainOrLossWord and shows the
 * amount without its sign. The amounts and the notes explaining them come with the asset; the code
 * here works out only the side of a line and the word for a result.
 */
#include "features/accounting/assets/asset_record_panels.h"

#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/expenses/expense_controls.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/common/page.h"
#include "protocol/accounting/fixed_assets.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::assets {
namespace {

using expenses::qtext;
using expenses::say;

// An empty basis means there is nothing to explain, so the amount line gets no note.
std::optional<QString> noteOf(const std::string& basis) {
    if (basis.empty()) return std::nullopt;
    return serverText(qtext(basis));
}

}  // namespace

// The rows come back in the order of the entry's lines and are not yet in a layout; the caller has
// to place them.
std::vector<QWidget*> entryLines(const AccountingScope& scope, const std::vector<AccountNode>& chart,
                                 const std::vector<fixed_assets::PreviewLine>& lines) {
    std::vector<QWidget*> shown;
    for (const fixed_assets::PreviewLine& line : lines) {
        // The side follows from which amount is above zero: a line with debit "0.00" and credit
        // "250.00" shows 250.00 as a credit.
        const bool debit = accounting::units(qtext(line.debit)) > BigInteger(0);
        shown.push_back(expenses::postLine(scope, accountText(chart, line.account.code, line.account.name),
                                           qtext(debit ? line.debit : line.credit), debit));
    }
    return shown;
}

QString gainOrLossWord(const std::string& gainOrLoss) {
    // The minus is cut off before the value is read, so "-0.00" counts as zero and gives no gain
    // or loss. "-120.50" is not zero, and its sign then makes it a loss.
    const BigInteger units = accounting::units(qtext(gainOrLoss.starts_with('-') ? gainOrLoss.substr(1) : gainOrLoss));
    if (units == BigInteger(0)) return say(u"No gain or loss", u"لا ربح ولا خسارة");
    return gainOrLoss.starts_with('-') ? say(u"Loss", u"الخسارة") : say(u"Gain", u"الربح");
}

// Meant for amounts whose word already tells the direction: "-120.50" is shown as 120.50 beside
// the word for a loss.
QString withoutSign(const std::string& amount) {
    QString text = qtext(amount);
    const qsizetype minus = text.indexOf(u'-');
    if (minus >= 0) text.remove(minus, 1);
    return text;
}

// The asset must carry an approval preview, as it is read without a test.
QWidget* approvalPanel(const AccountingScope& scope, const FixedAsset& asset, const std::vector<AccountNode>& chart) {
    const ApprovalPreview& preview = *asset.approvalPreview;
    std::vector<QWidget*> parts;
    // A refusal does not replace the entry: when the preview holds both, the refusal stands first
    // and the entry's lines follow.
    if (preview.refusal) parts.push_back(settings::errorLine(serverText(qtext(*preview.refusal)), QStringLiteral("asset-approving-refusal")));
    if (preview.entry) {
        for (QWidget* line : entryLines(scope, chart, preview.entry->lines)) parts.push_back(line);
        if (!preview.entry->basis.empty()) parts.push_back(noteText(serverText(qtext(preview.entry->basis))));
    }
    if (!preview.chargesBasis.empty()) parts.push_back(noteText(serverText(qtext(preview.chargesBasis))));
    auto* panel = new TitledPanel(
        {.title = say(u"Approving posts", u"الموافقة تُسجل"), .subtitle = whoCanApproveText(), .child = column(parts, 8)});
    panel->setObjectName(QStringLiteral("asset-approving"));
    return panel;
}

// The asset must carry a disposal, as it is read without a test.
QWidget* disposalPanel(const AccountingScope& scope, const FixedAsset& asset) {
    const AssetDisposal& disposal = *asset.disposal;
    const auto money = [&scope](const std::string& amount) { return accounting::money(scope, qtext(amount)); };
    const QString date = accounting::day(qtext(disposal.date));
    QString subtitle = words(disposalKindWords(), disposal.method) + QStringLiteral(" · ") + date;
    if (disposal.entryNumber) subtitle += say(u" · entry %1", u" · القيد %1").arg(qtext(*disposal.entryNumber));
    // The lines read as a calculation, though each figure is taken as given. With a cost of 1,000
    // and accumulated depreciation of 400 the book value is 600, and 650 received makes a gain of
    // 50.
    std::vector<QWidget*> lines{
        amountLine(say(u"Cost", u"التكلفة"), money(asset.cost)),
        amountLine(say(u"Accumulated depreciation", u"مجمع الإهلاك"), accounting::minusMoney(scope, qtext(asset.accumulated)), false,
                   noteOf(asset.accumulatedBasis)),
        amountLine(say(u"Book value on %1", u"القيمة الدفترية في %1").arg(date), money(asset.bookValue), true,
                   noteOf(asset.bookValueBasis)),
        amountLine(say(u"Amount received", u"المبلغ المستلم"), money(disposal.amount)),
        amountLine(gainOrLossWord(disposal.gainOrLoss), accounting::money(scope, withoutSign(disposal.gainOrLoss)), true,
                   noteOf(disposal.gainOrLossBasis), QStringLiteral("asset-disposal-result")),
        noteText(say(u"Undo disposal posts the opposite entry and makes the asset active again; its charges carry on.",
                     u"إلغاء الاستبعاد يُسجل القيد المقابل ويعيد الأصل قائمًا؛ وتستمر أقساطه.")),
    };
    auto* panel = new TitledPanel({.title = say(u"Disposal", u"الاستبعاد"), .subtitle = subtitle, .child = column(lines, 12)});
    panel->setObjectName(QStringLiteral("asset-disposal"));
    return panel;
}

QWidget* entryPostedPanel(const AccountingScope& scope, const FixedAsset& asset, const std::vector<AccountNode>& chart) {
    const auto found = std::find_if(asset.entries.begin(), asset.entries.end(),
                                    [](const AssetEntry& entry) { return entry.kind == "DISPOSAL"; });
    // Without a disposal entry there is no panel, so callers must test for null before placing it.
    if (found == asset.entries.end()) return nullptr;
    auto* panel = new TitledPanel({.title = say(u"The entry it posted", u"القيد الذي سجله"),
                                   .subtitle = qtext(found->number) + QStringLiteral(" · ") + accounting::day(qtext(found->date)),
                                   .child = column(entryLines(scope, chart, found->lines), 8)});
    panel->setObjectName(QStringLiteral("asset-entry-posted"));
    return panel;
}

}  // namespace tovera::assets
