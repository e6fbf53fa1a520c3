/*
 * Shows the dialog that locks one accounting month, putting beside the Lock button the facts that
 * decide whether it may be pressed. Counts of open items and statements come from the home data
 * passed in, while the depreciation preview and the profit are read from the server after the
 * dialog is laid out. Each answer returns to a coroutine that first checks the dialog still
 * exists, because closing it deletes it. Only the depreciation section is rebuilt when its answer
 * arrives, and the same pass enables or disables the Lock button. A notice about an unposted asset
 * can also close the dialog and lead to that asset.
 */
#include "features/accounting/settings/lock_month_dialog.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPointer>

#include <variant>

#include "features/accounting/assets/fixed_assets_api.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/settings/fiscal_months.h"
#include "features/accounting/settings/period_lines.h"
#include "features/accounting/settings/settings_api.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/common/accounting_page_contract.h"
#include "protocol/accounting/fixed_assets.h"
#include "protocol/accounting/home.h"
#include "protocol/accounting/ledger.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::settings {
namespace {

constexpr std::string_view kLogTag = "lock_month_dialog";

QString say(const QString& english, const QString& arabic) { return ToveraLanguage::tr(english, arabic); }
QString text(const std::string& value) { return QString::fromStdString(value); }

struct Pending {};
struct Failed {};
// A reading is in exactly one of three states, so a read that failed is never mistaken for one
// still under way or for an empty answer.
template <class T>
using Reading = std::variant<Pending, Failed, T>;

// The result ends a headline after the asset's number and name. An unlisted reason gives an empty
// string, and the caller trims the space left behind.
QString unpostedWords(const std::string& reason) {
    if (reason == "PAUSED") return say(QStringLiteral("is paused"), QStringLiteral("موقوف مؤقتاً"));
    if (reason == "NOT_POSTED") return say(QStringLiteral("has depreciation not posted yet"), QStringLiteral("له إهلاك لم يُسجل بعد"));
    if (reason == "ATTENTION") {
        return say(QStringLiteral("depreciation didn't post (Needs attention)"), QStringLiteral("لم يُسجل إهلاكه (يحتاج انتباهك)"));
    }
    return {};
}

// Returns the same chip so it can be named inside a nested layout expression.
StatusChip* keyed(StatusChip* chip, const QString& key) {
    chip->setObjectName(key);
    return chip;
}

// The dialog's state over the readings it makes while it is open.
class LockMonthDialog : public QDialog {
public:
    // Everything needed from home is copied or turned into widgets here; the reference is not
    // kept, so it need not outlive the constructor. The parent is the window around the given
    // widget, which therefore must not be null.
    LockMonthDialog(QWidget* over, const AccountingScope& scope, const AccountingLinks& links, const AccountingHome& home,
                    std::string month, std::function<void()> onDone)
        : QDialog(over->window()),
          scope_(scope),
          navigate_(links.navigate),
          assets_(fixedAssetsApiOf(scope)),
          month_(std::move(month)),
          items_(home.attention.blockingItems),
          statements_(home.attention.statementsInProgress) {
        setObjectName(QStringLiteral("lock-dialog"));
        // Accept, reject and closing the window all end in deletion, which is why callbacks and
        // coroutines reach the dialog through a QPointer.
        setAttribute(Qt::WA_DeleteOnClose);
        setModal(true);
        PeriodRow period;
        // Read month_ from here on: the month parameter was moved into it by the initializer list
        // and no longer holds a dependable value.
        period.month = month_;
        const std::string lastDay = period.lastDay();
        const QString name = monthName(month_);
        const QString title = say(QStringLiteral("Lock %1?"), QStringLiteral("قفل %1؟")).arg(monthTitle(month_));
        setWindowTitle(title);
        // Must be set before the first call to line(), which reads it for the label column. The
        // width is judged on the widget the dialog was opened from, not on the dialog itself.
        labelWidth_ = isPhone(over) ? 150 : 220;
        // The depreciation rows get a layout of their own so they can be cleared and refilled
        // without touching the rest of the content.
        depreciation_ = new QVBoxLayout;
        depreciation_->setContentsMargins(0, 0, 0, 0);
        depreciation_->setSpacing(10);
        auto* depreciation = new QWidget;
        depreciation->setLayout(depreciation_);
        // Stays at the ellipsis until readProfit() replaces the text.
        profit_ = strongValue(QStringLiteral("…"), QStringLiteral("lock-profit"));
        const CloudSettingsApi settings = settingsApiOf(scope);
        QPointer<LockMonthDialog> self(this);
        // The action captures the settings client and the month by value, so the request does not
        // read the dialog's members. An unconfirmed result runs onDone without closing the dialog
        // here; a finished lock closes it first.
        lock_ = new SubmitButton({.label = say(QStringLiteral("Lock %1"), QStringLiteral("قفل %1")).arg(name),
                                  .action = [settings, month = month_]() { return settings.lock(month); },
                                  .list = monthsListWords(),
                                  .onUnconfirmed = onDone,
                                  .onDone =
                                      [self, onDone] {
                                          // The dialog may already be gone when the answer comes.
                                          // onDone is a captured copy and runs either way, so the
                                          // opener still hears that the month was locked.
                                          if (self) self->accept();
                                          onDone();
                                      },
                                  .key = QStringLiteral("lock-confirm")});
        auto* cancel = new TvButton(actionStyle(TvButtonKind::ghost), cancelWords());
        cancel->setObjectName(QStringLiteral("lock-cancel"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        const std::optional<std::string> reconciled = bankReconciledTo(home);
        auto* content = column(
            {new TextView(title, {.size = 20, .weight = QFont::DemiBold}),
             new TextView(say(QStringLiteral("Nothing can be posted on a date in %1 after this"),
                              QStringLiteral("لا يمكن تسجيل شيء بتاريخ في %1 بعد هذا"))
                              .arg(name),
                          {.size = 14, .color = &ToveraColors::mutedText}),
             line(say(QStringLiteral("Needs attention"), QStringLiteral("يحتاج انتباهك")),
                  keyed(new StatusChip(say(QStringLiteral("%1 items"), QStringLiteral("%1 عناصر")).arg(items_),
                                       items_ != 0 ? TvTone::warn : TvTone::ok),
                        QStringLiteral("lock-items"))),
             line(say(QStringLiteral("Statements being matched"), QStringLiteral("كشوف قيد المطابقة")),
                  keyed(new StatusChip(QString::number(statements_), statements_ != 0 ? TvTone::warn : TvTone::ok),
                        QStringLiteral("lock-statements"))),
             depreciation,
             line(say(QStringLiteral("Bank reconciled to"), QStringLiteral("البنك مطابق حتى")),
                  strongValue(reconciled ? showDate(text(*reconciled))
                                         : say(QStringLiteral("No statement finished yet"), QStringLiteral("لم يكتمل أي كشف بعد")),
                              QStringLiteral("lock-bank"))),
             line(say(QStringLiteral("Profit for %1"), QStringLiteral("ربح %1")).arg(name), profit_),
             line(say(QStringLiteral("Late documents"), QStringLiteral("المستندات المتأخرة")),
                  strongValue(say(QStringLiteral("post to %1 with their real date kept"),
                                  QStringLiteral("تُقيَّد في %1 مع الاحتفاظ بتاريخها الحقيقي"))
                                  .arg(showDate(text(dayAfter(lastDay)))),
                              QStringLiteral("lock-late"))),
             noteText(say(QStringLiteral("Open bank items are carried to the next statement and do not stop the lock."),
                          QStringLiteral("البنود البنكية المفتوحة تُرحَّل إلى الكشف التالي ولا تمنع الإقفال."))),
             noteText(say(QStringLiteral("Someone with the \"Lock and close\" permission can reopen it later; that is recorded."),
                          QStringLiteral("من لديه صلاحية \"القفل والإغلاق\" يمكنه إعادة فتحه لاحقًا؛ ويُسجَّل ذلك."))),
             row({cancel, lock_}, 8, Qt::AlignTop)},
            14);
        // Needs depreciation_, labelWidth_ and lock_ to be set already. With the preview still
        // pending, this first pass shows the ellipsis and turns the Lock button off.
        showDepreciation();
        scrollingDialog(this, content, 592);
        // QCoro tasks start at once and carry on without being awaited, so dropping them here does
        // not cancel them. Both handle standard exceptions themselves, since nobody is left to
        // receive one.
        static_cast<void>(readPreview());
        static_cast<void>(readProfit(settings, lastDay));
    }

private:
    QWidget* line(const QString& label, QWidget* value) const { return labelledValue(label, value, labelWidth_); }

    QCoro::Task<void> readPreview() {
        QPointer<LockMonthDialog> self(this);
        // The coroutine frame keeps its own copy of the client, so the request does not lean on a
        // dialog that may be deleted while it is suspended.
        const CloudFixedAssetsApi assets = assets_;
        // Starts as Failed, so an exception needs only logging: the value is replaced only when
        // the read succeeds.
        Reading<LockPreview> read = Failed{};
        try {
            QCoro::Task<LockPreview> reading = assets.lockPreview(month_);
            read = co_await std::move(reading);
        } catch (const std::exception& error) {
            logFailure(kLogTag, error);
        }
        // No member may be touched after the await before this check.
        if (!self) co_return;
        preview_ = std::move(read);
        showDepreciation();
    }

    // The client and the last day are taken by value so they live in the coroutine frame across
    // the await. The result is informative only and has no say in whether the month can be locked.
    QCoro::Task<void> readProfit(CloudSettingsApi settings, std::string lastDay) {
        QPointer<LockMonthDialog> self(this);
        std::optional<std::string> profit;
        try {
            QCoro::Task<std::optional<std::string>> reading = settings.profit(month_, lastDay);
            profit = co_await std::move(reading);
        } catch (const std::exception&) {
            // A failed read and an answer without a profit are shown the same way, through the
            // empty optional.
            profit.reset();
        }
        if (!self) co_return;
        profit_->setText(moneyOrNotShown(scope_, profit));
    }

    // Rebuilds the section from preview_ alone and can be called again after any change to it.
    // Rows and button are set in the same pass, so they always describe the same reading.
    void showDepreciation() {
        clearLayout(depreciation_);
        const QString label = say(QStringLiteral("Depreciation for %1"), QStringLiteral("إهلاك %1")).arg(monthName(month_));
        const QString key = QStringLiteral("lock-depreciation");
        const auto* preview = std::get_if<LockPreview>(&preview_);
        // Locking needs a preview that was read, no unposted asset and both home counts at zero.
        // One statement in progress with no items gives 0 + 1, so the button stays off even when
        // depreciation is complete.
        const bool allowed = preview != nullptr && preview->unposted.empty() && items_ + statements_ == 0;
        if (std::holds_alternative<Pending>(preview_)) {
            depreciation_->addWidget(line(label, strongValue(QStringLiteral("…"), key)));
        } else if (preview == nullptr) {
            depreciation_->addWidget(line(label, strongValue(notShownWords(), key)));
            auto* unread = new TextView(say(QStringLiteral("Lock waits: the month's depreciation could not be read. Close "
                                                           "this and lock again when you are online."),
                                            QStringLiteral("القفل ينتظر: تعذرت قراءة إهلاك الشهر. أغلق هذا واقفل مرة أخرى "
                                                           "عند الاتصال بالإنترنت.")),
                                        {.size = 13, .color = &ToveraColors::accent});
            unread->setObjectName(QStringLiteral("lock-depreciation-unread"));
            depreciation_->addWidget(unread);
        } else if (!preview->unposted.empty()) {
            // preview->assets counts the posted assets only, so the unposted ones are added for
            // the total: 3 posted and 2 unposted read "3 of 5".
            const auto total = preview->assets + static_cast<std::int64_t>(preview->unposted.size());
            depreciation_->addWidget(
                line(label, keyed(new StatusChip(say(QStringLiteral("%1 of %2 assets posted"), QStringLiteral("%1 من %2 أصول مسجلة"))
                                                     .arg(preview->assets)
                                                     .arg(total),
                                                 TvTone::warn),
                                  key)));
            for (const UnpostedAsset& asset : preview->unposted) depreciation_->addWidget(unpostedNotice(asset));
        } else if (preview->assets > 0) {
            // The repeated %1 is deliberate: QString::arg fills every occurrence of the lowest
            // marker, so one count of 4 gives "4 of 4" and the next arg fills %2.
            depreciation_->addWidget(
                line(label, keyed(new StatusChip(say(QStringLiteral("%1 of %1 assets posted · %2"),
                                                     QStringLiteral("%1 من %1 أصول مسجلة · %2"))
                                                     .arg(preview->assets)
                                                     .arg(accounting::money(scope_, text(preview->amount))),
                                                 TvTone::ok),
                                  key)));
            depreciation_->addWidget(noteText(say(QStringLiteral("Depreciation posted = %1, one entry per asset."),
                                                  QStringLiteral("الإهلاك المسجل = %1، قيد لكل أصل."))
                                                  .arg(assets::serverText(text(preview->basis))),
                                              QStringLiteral("lock-depreciation-basis")));
        } else {
            // Reached when the preview holds neither posted nor unposted assets. That does not
            // block the lock; only the home counts still can. The chip has its own key, distinct
            // from the one used in the other branches.
            auto* none = new StatusChip(say(QStringLiteral("No charge dated in %1"), QStringLiteral("لا أقساط مؤرخة في %1"))
                                            .arg(monthName(month_)),
                                        TvTone::neutral, true);
            depreciation_->addWidget(line(label, keyed(none, QStringLiteral("lock-depreciation-none"))));
            depreciation_->addWidget(
                noteText(say(QStringLiteral("Shown when no asset has a charge dated in the month, for example when every "
                                            "asset charges yearly."),
                             QStringLiteral("يظهر عندما لا يكون لأي أصل قسط مؤرخ في الشهر، مثلًا عندما تكون أقساط كل "
                                            "الأصول سنوية."))));
        }
        lock_->button()->setEnabled(allowed);
    }

    NoticeBanner* unpostedNotice(const UnpostedAsset& asset) {
        const QString headline =
            (text(asset.number) + u' ' + text(asset.name) + u' ' + unpostedWords(asset.reason)).trimmed();
        // In Arabic the basis is isolated, so its direction follows its own first strong character
        // instead of the surrounding right-to-left text.
        const QString basis = ToveraLanguage::isArabic() ? firstStrongIsolate(text(asset.basis)) : text(asset.basis);
        auto* open = new TvButton(actionStyle(TvButtonKind::secondary, 36, 13), say(QStringLiteral("Open asset"), QStringLiteral("فتح الأصل")));
        open->setObjectName(QStringLiteral("lock-open-asset-") + text(asset.number));
        QPointer<LockMonthDialog> self(this);
        // The number is copied because asset refers into preview_, which does not outlive the
        // dialog.
        connect(open, &QPushButton::clicked, this, [self, number = asset.number] {
            if (self) static_cast<void>(self->openAsset(number));
        });
        return new NoticeBanner(TvTone::warn, headline, basis, open);
    }

    // Goes to the asset with the number, or to the register when none has it.
    QCoro::Task<void> openAsset(std::string number) {
        QPointer<LockMonthDialog> self(this);
        const CloudFixedAssetsApi assets = assets_;
        // Copied before the await, since navigation happens at the end even if the dialog has been
        // deleted by then.
        const std::function<void(const QString&)> navigate = navigate_;
        // The register is the starting target, so a failed read and an unknown number both fall
        // back to it. A match appends the asset's id, not its number: id "a7" gives
        // "/accounting/fixed-assets/a7".
        QString target = QStringLiteral("/accounting/fixed-assets");
        try {
            QCoro::Task<AssetList> reading = assets.assets();
            const AssetList list = co_await std::move(reading);
            const auto found = std::ranges::find(list.rows, number, &FixedAsset::number);
            if (found != list.rows.end()) target += u'/' + text(found->id);
        } catch (const std::exception& error) {
            logFailure(kLogTag, error);
        }
        // Accepting only closes the dialog; the month is locked solely by the action of lock_.
        if (self) self->accept();
        navigate(target);
    }

    AccountingScope scope_;
    std::function<void(const QString&)> navigate_;
    CloudFixedAssetsApi assets_;
    std::string month_;
    // Both counts are a snapshot from when the dialog opened and are not read again while it is
    // open.
    std::int64_t items_;
    std::int64_t statements_;
    int labelWidth_ = 220;
    // Pending until readPreview() stores its outcome; showDepreciation() is the only reader.
    Reading<LockPreview> preview_ = Pending{};
    QVBoxLayout* depreciation_;
    TextView* profit_;
    SubmitButton* lock_;
};

}  // namespace

// Returns the date up to which all dated bank accounts are reconciled, which is the earliest one:
// 31 March and 30 April give 31 March. Accounts of another kind or without a date are skipped, and
// the result is empty when none remain.
std::optional<std::string> bankReconciledTo(const AccountingHome& home) {
    std::optional<std::string> earliest;
    for (const HomeMoneyAccount& account : home.money.accounts) {
        if (account.kind != "BANK" || !account.reconciledTo) continue;
        // Dates are compared as text, which matches calendar order only for zero-padded,
        // year-first strings such as "2025-03-31".
        if (!earliest || *account.reconciledTo < *earliest) earliest = account.reconciledTo;
    }
    return earliest;
}

// Returns as soon as the dialog is shown, without waiting for a choice. The dialog deletes itself
// on closing, so no one else needs to hold the pointer. Cancelling does not call onDone.
void showLockMonth(QWidget* over, const AccountingScope& scope, const AccountingLinks& links, const AccountingHome& home,
                   const std::string& month, std::function<void()> onDone) {
    (new LockMonthDialog(over, scope, links, home, month, std::move(onDone)))->open();
}

}  // namespace tovera::settings
