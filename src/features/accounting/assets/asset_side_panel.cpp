/*
 * Draws the panel beside the asset form that tells what saving will do. Each call to show reduces
 * the form state and the preview asker to one string, and a new panel replaces the held one only
 * when that string changes. An asset being edited gets a fixed text. A new asset gets a flat list
 * of widgets, first a status line and then the preview's figures, put into one column at the end.
 * Amounts and their explanations are taken from the preview; here they are only worded and
 * formatted.
 */
#include "features/accounting/assets/asset_side_panel.h"

#include <QVBoxLayout>

#include "features/accounting/assets/asset_form_state.h"
#include "features/accounting/assets/asset_preview.h"
#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/expenses/expense_controls.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "protocol/accounting/ledger.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::assets {
namespace {

using expenses::qtext;
using expenses::say;

// Amounts arrive as text, so the comparison is made on their parsed units and not on the string.
bool aboveZero(const std::string& amount) { return accounting::units(qtext(amount)) > 0; }

// In Arabic the basis is wrapped in a first-strong isolate, so that its own direction does not
// reorder the right-to-left text around it.
QString basisOf(const std::string& basis) {
    return ToveraLanguage::isArabic() ? firstStrongIsolate(qtext(basis)) : qtext(basis);
}

}  // namespace

// The chart is kept by reference, so the caller's vector must outlive the panel. Nothing is drawn
// until the first call to show.
AssetSidePanel::AssetSidePanel(const AccountingScope& scope, const std::vector<AccountNode>& chart, bool phone,
                               QWidget* parent)
    : QWidget(parent), scope_(scope), chart_(chart), phone_(phone), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
}

void AssetSidePanel::show(const AssetFormState& state, const AssetPreviewAsker& asker) {
    // The key of what is drawn: whatever decides the panel's look has to be part of it. A failure
    // or the preview's figures are not in it themselves, so they are drawn again only when
    // answers() or stale() moves along with them. The language is included because the wording is
    // fixed when the widgets are built.
    const QString shown = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                              .arg(state.editing())
                              .arg(state.opening)
                              .arg(state.previewReady())
                              .arg(asker.answers())
                              .arg(asker.stale())
                              .arg(ToveraLanguage::isArabic())
                              .arg(qtext(state.booksStart()));
    // Returning here keeps the present widgets, so an edit that moves none of the parts above
    // rebuilds nothing.
    if (shown == shown_ && held_ != nullptr) return;
    shown_ = shown;
    replaceHeld(layout_, held_, state.editing() ? editPanel(state) : previewPanel(state, asker));
}

// Reads data().asset without a check, so it may run only for a form that has an asset; show calls
// it only when editing() holds.
QWidget* AssetSidePanel::editPanel(const AssetFormState& state) const {
    const bool paused = state.data().asset->status == "PAUSED";
    auto* text = new TextView(paused ? say(u"The asset stays paused. Resume posts the reversed charge again with these fields; nothing posted before changes.",
                                           u"يبقى الأصل موقوفًا. الاستئناف يعيد تسجيل القسط المعكوس بهذه البيانات؛ لا يتغير شيء سُجل من قبل.")
                                     : say(u"The coming charges are worked out again from these fields; nothing posted before changes.",
                                           u"تُحسب الأقساط القادمة من جديد بهذه البيانات؛ لا يتغير شيء سُجل من قبل."),
                              {14, QFont::Normal, &ToveraColors::text});
    auto* panel = new TitledPanel({.title = say(u"After you save", u"بعد الحفظ"), .child = text, .phone = phone_});
    panel->setObjectName(QStringLiteral("asset-after-save"));
    return panel;
}

// Appends to the caller's list in reading order: the heading, one line for each posting, then the
// basis if there is one.
void AssetSidePanel::addEntry(std::vector<QWidget*>& into, const PreviewEntry& entry, const QString& heading) const {
    into.push_back(subheading(heading));
    for (const fixed_assets::PreviewLine& line : entry.lines) {
        // The side is chosen by the debit alone: debit 0 with credit 250 gives a credit line of
        // 250, and a line with zero on both sides is shown as a credit of zero.
        const bool debit = aboveZero(line.debit);
        const QString account = accountText(chart_, line.account.code, line.account.name);
        into.push_back(expenses::postLine(scope_, account, qtext(debit ? line.debit : line.credit), debit));
    }
    if (!entry.basis.empty()) into.push_back(noteText(serverText(qtext(entry.basis))));
}

QWidget* AssetSidePanel::previewPanel(const AssetFormState& state, const AssetPreviewAsker& asker) const {
    const std::optional<AssetPreview>& preview = asker.preview();
    std::vector<QWidget*> parts;
    // At most one status line is added. A failure comes first, even over an earlier preview, and
    // the stale mark is reached only when a preview exists, whose figures still follow below it.
    if (asker.failure()) {
        parts.push_back(expenses::hiddenErrorLine(QStringLiteral("asset-preview-failure")));
        // The cast relies on hiddenErrorLine having made a TextView; the line starts hidden and is
        // filled and shown here.
        expenses::showLine(static_cast<TextView*>(parts.back()), previewFailureText(*asker.failure()));
    } else if (!preview && state.previewReady()) {
        parts.push_back(noteText(say(u"Working it out…", u"جارٍ الحساب…"), QStringLiteral("asset-preview-working")));
    } else if (!preview) {
        // An opening asset is not asked where it was paid from, so for it the %1 in the sentence
        // becomes empty.
        const QString part = state.opening ? QString() : say(u" and pick where it was paid from", u" واختر مصدر الدفع");
        parts.push_back(noteText(say(u"Pick the type and the accounts, type the cost%1 to see what saving does.",
                                     u"اختر النوع والحسابات، واكتب التكلفة%1 لترى ما يفعله الحفظ.")
                                     .arg(part),
                                 QStringLiteral("asset-preview-waiting")));
    } else if (asker.stale()) {
        // The lines below are of an older body until the newer answer comes.
        parts.push_back(noteText(say(u"Working it out…", u"جارٍ الحساب…"), QStringLiteral("asset-preview-working")));
    }
    const QString books = accounting::day(qtext(state.booksStart()));
    // Both branches use this at their own place in the order. It dereferences the preview, so call
    // it only where one is known to exist; a count of zero adds no line.
    const auto dueLine = [this, &preview, &parts] {
        if (preview->dueNowCount == 0) return;
        parts.push_back(amountLine(say(u"Due now · posts on save", u"مستحق الآن · يُسجل عند الحفظ"),
                                   accounting::money(scope_, qtext(preview->dueNowAmount)), false,
                                   serverText(qtext(preview->dueNowBasis)), QStringLiteral("asset-preview-due")));
    };
    // Title and object name are set even without a preview, so the panel keeps its identity while
    // the answer is awaited.
    QString title;
    std::optional<QString> subtitle;
    QString key;
    if (state.opening) {
        title = say(u"Up to the opening balances day", u"حتى يوم الأرصدة الافتتاحية");
        key = QStringLiteral("asset-opening-panel");
        if (preview) {
            subtitle = serverText(qtext(preview->openingBasis));
            for (const OpeningYear& year : preview->openingYears) {
                parts.push_back(amountLine(say(u"Year %1 · %2", u"السنة %1 · %2").arg(year.year).arg(basisOf(year.basis)),
                                           accounting::money(scope_, qtext(year.amount))));
            }
            parts.push_back(amountLine(say(u"Depreciation to %1", u"الإهلاك حتى %1").arg(books),
                                       accounting::money(scope_, qtext(preview->openingDepreciation)), true, std::nullopt,
                                       QStringLiteral("asset-preview-opening")));
            // Left out when the preview gives no such value; a value without a basis is shown with
            // an empty one.
            if (preview->bookValueAtOpening) {
                parts.push_back(amountLine(say(u"Book value on %1", u"القيمة الدفترية في %1").arg(books),
                                           accounting::money(scope_, qtext(*preview->bookValueAtOpening)), true,
                                           serverText(qtext(preview->bookValueAtOpeningBasis.value_or("")))));
            }
            if (preview->openingEntry) {
                addEntry(parts, *preview->openingEntry,
                         say(u"Posts one entry dated %1", u"يُسجل قيداً واحداً بتاريخ %1").arg(accounting::day(qtext(preview->openingEntry->date))));
            }
            dueLine();
        }
    } else {
        title = say(u"First charges", u"الأقساط الأولى");
        key = QStringLiteral("asset-charges-panel");
        if (preview) {
            subtitle = qtext(preview->methodWords);
            // The index goes into the object name, so three charges are named
            // asset-preview-charge-0 to asset-preview-charge-2.
            for (std::size_t at = 0; at < preview->firstCharges.size(); ++at) {
                const FirstCharge& charge = preview->firstCharges[at];
                parts.push_back(amountLine(accounting::day(qtext(charge.date)), accounting::money(scope_, qtext(charge.amount)), false,
                                           basisOf(charge.basis), QStringLiteral("asset-preview-charge-%1").arg(at)));
            }
            if (!preview->firstChargesBasis.empty()) parts.push_back(noteText(serverText(qtext(preview->firstChargesBasis))));
            dueLine();
            // The same basis text serves two cases: in a banner when approval is needed, as a
            // plain note when it is not but the preview still gives a reason.
            if (preview->waitsForApproval) {
                auto* banner = new NoticeBanner(TvTone::info, say(u"Waits for approval", u"ينتظر الموافقة"),
                                                serverText(qtext(preview->waitsForApprovalBasis)));
                banner->setObjectName(QStringLiteral("asset-approval-banner"));
                parts.push_back(banner);
            } else if (!preview->waitsForApprovalBasis.empty()) {
                parts.push_back(noteText(serverText(qtext(preview->waitsForApprovalBasis)), QStringLiteral("asset-limit")));
            }
            if (preview->entry) addEntry(parts, *preview->entry, say(u"The entry", u"القيد"));
        }
    }
    auto* panel = new TitledPanel({.title = title, .subtitle = subtitle, .child = column(parts, 10), .phone = phone_});
    panel->setObjectName(key);
    return panel;
}

}  // namespace tovera::assets
