/*
 * Shows what reversing one depreciation charge will post, asks for a reason and sends the request
 * from inside the dialog. reverseNewestCharge picks the charge, copies it and opens the dialog;
 * ReverseForm fills it and reports the end through the close function it was given. Three endings
 * must be kept apart: an empty result when there was nothing to reverse or the user cancelled, an
 * outcome with the answered asset, and an outcome without an asset when the reply was not
 * confirmed.
 */
#include "features/accounting/assets/asset_reverse_dialog.h"

#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/assets/asset_reason_dialog.h"
#include "features/accounting/assets/fixed_assets_api.h"
#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "protocol/core/business_days.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::assets {
namespace {

using expenses::qtext;
using expenses::say;

// The rows, the warning, the reason and the confirm button of one reversal.
class ReverseForm : public QWidget {
public:
    // The asset and the charge are needed only while the form is built: their texts go into the
    // rows and their ids are copied for the button. The scope is kept as a copy because the
    // request is sent later.
    ReverseForm(const AccountingScope& scope, const FixedAsset& asset, const ScheduleRow& charge,
                std::function<void(AssetOutcome)> close)
        : scope_(scope) {
        const QString amount = accounting::money(scope_, qtext(charge.amount));
        auto* subtitle = new TextView(say(u"%1 · %2 · entry %3", u"%1 · %2 · القيد %3")
                                          .arg(qtext(asset.number), amount, qtext(charge.entryNumber.value_or(""))),
                                      {14, QFont::Normal, &ToveraColors::mutedText});
        QStringList chargeParts;
        // Empty parts are skipped so that the joined text has no separator without a neighbour.
        for (const std::string& part : {charge.period, charge.basis}) {
            if (!part.empty()) chargeParts << qtext(part);
        }
        std::vector<KeyValueRows::Row> rows{
            {say(u"Reversal posts", u"يُسجل العكس"),
             rowValue(say(u"Dr %1 · Cr %2 · %3", u"مدين %1 · دائن %2 · %3")
                          .arg(qtext(asset.accumulatedAccount.code), qtext(asset.expenseAccount.code), amount))},
            {say(u"Dated", u"التاريخ"),
             rowValue(say(u"Today, %1; in a locked month it posts on the first open day",
                          u"اليوم، %1؛ في شهر مقفل يُسجل في أول يوم مفتوح")
                          .arg(accounting::day(qtext(todayIso()))))},
            {say(u"Charge", u"القسط"), rowValue(chargeParts.join(QStringLiteral(" · ")))}};
        // The row exists only when the charge carries the figure; it is not worked out here. Its
        // basis is shown as a note below it, never without the figure.
        if (charge.bookValueIfReversed) {
            std::vector<QWidget*> after{rowValue(accounting::money(scope_, qtext(*charge.bookValueIfReversed)))};
            if (charge.bookValueIfReversedBasis) after.push_back(noteText(qtext(*charge.bookValueIfReversedBasis)));
            QWidget* value = column(after, 2);
            value->setObjectName(QStringLiteral("asset-reverse-book-after"));
            rows.push_back({say(u"Book value after", u"القيمة الدفترية بعده"), value});
        }
        auto* banner = new NoticeBanner(
            TvTone::warn, say(u"This pauses the asset", u"هذا يوقف الأصل مؤقتاً"),
            say(u"No charge posts until you press Resume. Fix the asset first; Resume posts the reversed period again with the fields as they are then. Its month cannot be locked while it is paused.",
                u"لا يُسجل أي قسط حتى تضغط استئناف. صحّح الأصل أولاً؛ الاستئناف يعيد تسجيل الفترة المعكوسة بالبيانات كما هي وقتها. لا يمكن قفل شهرها وهو موقوف."));
        // The reason is created before the button, so this callback may run while confirm_ is
        // still null; the test makes such an early call harmless.
        reason_ = new ReasonInput([this](bool blank) {
            if (confirm_) confirm_->button()->setEnabled(!blank);
        });
        const QPointer<ReverseForm> self(this);
        const std::string assetId = asset.id;
        const std::string chargeId = charge.chargeId.value_or("");
        // The reason is read at the moment of sending, not when the form is built. A request that
        // throws does not reach the close call, so the dialog stays open with the typed reason.
        confirm_ = new SubmitButton({.label = say(u"Reverse the charge", u"عكس القسط"),
                                     .action = [self, assetId, chargeId, close]() -> QCoro::Task<void> {
                                         if (!self) co_return;
                                         const CloudFixedAssetsApi api = fixedAssetsApiOf(self->scope_);
                                         QCoro::Task<FixedAsset> reversing =
                                             api.reverseCharge(assetId, chargeId, self->reason_->reason().toStdString());
                                         FixedAsset answer = co_await std::move(reversing);
                                         close({std::move(answer)});
                                     },
                                     .list = say(u"this asset", u"هذا الأصل"),
                                     .onUnconfirmed = [close] { close({}); },
                                     .kind = TvButtonKind::delete_,
                                     .key = QStringLiteral("asset-reverse-confirm")});
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        // The order of this list is the order on the screen. The layout makes the form the parent
        // of each part, and from then on the form deletes them.
        for (QWidget* part : std::vector<QWidget*>{subtitle, new KeyValueRows(std::move(rows), 170, 360, true), banner,
                                                   reason_, confirm_}) {
            layout->addWidget(part);
        }
        // Sets the button's starting state, since calls of the reason's callback from before the
        // button existed had no effect.
        confirm_->button()->setEnabled(!reason_->blank());
    }

private:
    AccountingScope scope_;
    ReasonInput* reason_;
    SubmitButton* confirm_ = nullptr;
};

}  // namespace

// The scope and the asset are taken by value, so they live as long as the coroutine waits,
// whatever the caller does with its own. With no posted charge it completes at once and no dialog
// opens.
QCoro::Task<std::optional<AssetOutcome>> reverseNewestCharge(QWidget* opener, AccountingScope scope, FixedAsset asset) {
    const ScheduleRow* newest = asset.newestPosted();
    if (newest == nullptr) co_return std::nullopt;
    // Copied out of the pointer, so what is shown and what is sent stay the same charge for as
    // long as the dialog is open.
    const ScheduleRow charge = *newest;
    SendingDialog look{.title = say(u"Reverse the charge of %1?", u"عكس قسط %1؟").arg(accounting::day(qtext(charge.date))),
                       .width = 572,
                       .key = QStringLiteral("asset-reverse-dialog"),
                       .cancelKey = QStringLiteral("asset-reverse-cancel")};
    // The function that builds the form holds its own copies of the asset and the charge and uses
    // the scope it is handed, as the local one has been moved away.
    QCoro::Task<std::optional<AssetOutcome>> shown = showSendingDialog(
        opener, std::move(scope), std::move(look),
        [asset, charge](const AccountingScope& inner, std::function<void(AssetOutcome)> close) {
            return new ReverseForm(inner, asset, charge, std::move(close));
        });
    co_return co_await std::move(shown);
}

}  // namespace tovera::assets
