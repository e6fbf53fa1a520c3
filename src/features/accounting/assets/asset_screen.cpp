/*
 * Shows one fixed asset with its figures, details and charge schedule, and offers the actions its
 * status allows. The first show event starts load(), and each asset that arrives, whether read,
 * returned by an action or answered by the file part, goes through replace(), which stores it and
 * redraws. render() builds the widgets anew from asset_, so whatever must outlast a redraw, such
 * as the notices, the opened runs and the submit lock, is kept in members. Resume and Approve are
 * sent through act(), the dialog actions end in apply(), and Edit and Dispose only navigate. The
 * coroutines hold a QPointer to the page and test it after each wait, because the page can be
 * destroyed meanwhile.
 */
#include "features/accounting/assets/asset_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/assets/asset_file.h"
#include "features/accounting/assets/asset_form_state.h"
#include "features/accounting/assets/asset_reason_dialog.h"
#include "features/accounting/assets/asset_record_panels.h"
#include "features/accounting/assets/asset_reverse_dialog.h"
#include "features/accounting/assets/fixed_assets_api.h"
#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/settings/settings_parts.h"
#include "protocol/accounting/fixed_assets.h"
#include "protocol/accounting/ledger.h"
#include "protocol/core/business_days.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {
namespace {

using namespace assets;
using expenses::qtext;
using expenses::say;

QString thisAsset() { return say(u"this asset", u"هذا الأصل"); }

// Statuses not named here, such as DISPOSED and FULLY_DEPRECIATED, fall through to neutral.
TvTone statusTone(const std::string& status) {
    if (status == "ACTIVE") return TvTone::ok;
    if (status == "WAITING_APPROVAL") return TvTone::info;
    if (status == "PAUSED") return TvTone::warn;
    if (status == "DECLINED") return TvTone::error;
    return TvTone::neutral;
}

// Makes the last part of the page subtitle. The origin is tested before the bill, so an OPENING or
// PAID asset never shows bill words here, even if it carries one. An asset with neither origin and
// no bill gets the general supplier wording.
QString cameInText(const FixedAsset& asset) {
    if (asset.origin == "OPENING") {
        QString text = say(u"in the opening balances", u"ضمن الأرصدة الافتتاحية");
        if (asset.entry) text += say(u" on %1", u" في %1").arg(accounting::day(qtext(asset.entry->date)));
        return text;
    }
    if (asset.origin == "PAID") {
        if (!asset.moneyAccountName) return say(u"paid from a money account", u"مدفوع من حساب أموال");
        return say(u"paid from %1", u"مدفوع من %1").arg(qtext(*asset.moneyAccountName));
    }
    if (asset.bill) {
        // The invoice number is preferred, and the bill's own number stands in when there is none.
        const QString bill = qtext(asset.bill->invoiceNumber.value_or(asset.bill->number));
        // Both values go into one arg() call, which fills the markers in a single pass. With
        // chained calls, a bill number containing "%2" would have the supplier name put inside it.
        return say(u"from bill %1 (%2)", u"من الفاتورة %1 (%2)").arg(bill, qtext(asset.bill->supplierName));
    }
    return say(u"from a supplier bill", u"من فاتورة مورد");
}

// Turns an empty basis into no value, so that an amount line is given no basis at all instead of
// blank text.
std::optional<QString> basisOf(const std::string& basis) {
    if (basis.empty()) return std::nullopt;
    return serverText(qtext(basis));
}

// Only builds the button. The caller connects the click and places the widget, and the key becomes
// the object name by which the button can be found.
TvButton* actionButton(const QString& label, TvButtonKind kind, const QString& key, bool enabled) {
    auto* button = new TvButton(actionStyle(kind, 48), label);
    button->setObjectName(key);
    button->setEnabled(enabled);
    return button;
}

}  // namespace

// file_ is built from scope_ and id_, so both must be declared before it in the class, as members
// are initialised in declaration order. Neither asset_ nor failure_ is set yet, so the closing
// render() shows the spinner.
AssetScreen::AssetScreen(const AccountingScope& scope, const AccountingLinks& links, std::string assetId,
                         std::optional<QString> notice, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(links), id_(std::move(assetId)), notice_(std::move(notice)),
      file_(new AssetFile(scope_, id_, this)), holder_(new QVBoxLayout), lock_(new SubmitLock(this)) {
    // The three signals need different work: changed only redraws what is held, answered brings a
    // new asset that replaces the old one, and unconfirmed leaves the result unknown, so the asset
    // is read again.
    connect(file_, &AssetFile::changed, this, [this] { render(); });
    connect(file_, &AssetFile::answered, this, [this](const FixedAsset& asset) { replace(asset); });
    // A QCoro task starts running when it is called, so dropping the returned task does not stop
    // the read. The cast only marks the result as left unused on purpose.
    connect(file_, &AssetFile::unconfirmed, this, [this] { static_cast<void>(load()); });
    page_ = recordPage(this, scope_,
                       {.title = say(u"Fixed asset", u"أصل ثابت"), .permissions = {"post"}, .titleKey = QStringLiteral("asset-title")},
                       holder_);
    render();
}

// Defaulted in this source file, where the included headers make the owned FixedAsset and
// AccountingFailure complete types, as deleting them requires.
AssetScreen::~AssetScreen() = default;

// Qt sends a show event each time the page becomes visible again. started_ limits the automatic
// read to the first one; later reads come from a retry or an unconfirmed change.
void AssetScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    static_cast<void>(load());
}

// Redraws only when the width crosses between the phone and wide layouts, not on each resize step.
// Without an asset there is just a spinner or a failure panel, and neither is built from phone_.
void AssetScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (asset_ && phone_ != phoneLayout(this)) render();
}

// Reads the asset, then the chart of accounts if it is not held yet, and draws once both reads
// have ended. A failure of the asset read takes the outer catch, while a failure of the chart is
// only logged and the asset is still shown.
QCoro::Task<void> AssetScreen::load() {
    const QPointer<AssetScreen> self(this);
    const CloudFixedAssetsApi api = fixedAssetsApiOf(scope_);
    // Nothing redraws at this point. What is on screen stays until replace() or the catch below
    // draws again.
    failure_.reset();
    try {
        QCoro::Task<FixedAsset> reading = api.asset(id_);
        FixedAsset read = co_await std::move(reading);
        // Once filled, the chart is kept for later loads. After a failed or empty answer accounts_
        // is still empty, so the next load() asks again.
        if (self && self->accounts_.empty()) {
            try {
                QCoro::Task<std::vector<AccountNode>> chart = api.accounts();
                std::vector<AccountNode> accounts = co_await std::move(chart);
                if (self) self->accounts_ = std::move(accounts);
            } catch (const AccountingFailure& failure) {
                // The accounts are named from the record alone.
                logFailure("asset_screen", failure);
            }
        }
        // Comes after the chart so that the first drawing can already use the account names.
        if (self) self->replace(std::move(read));
    } catch (const AccountingFailure& failure) {
        // A failed reload leaves the asset shown on screen.
        if (self && !self->asset_) {
            // Copied to the heap because the caught exception ends with this block, while render()
            // needs the failure on later redraws too.
            self->failure_ = std::make_unique<AccountingFailure>(failure);
            self->render();
        }
    }
}

// The one place where asset_ is set. It takes a whole asset, never a part of one, so the figures,
// buttons and schedule drawn next all come from the same answer.
void AssetScreen::replace(FixedAsset asset) {
    // Must come before the move below, which leaves the parameter without its contents.
    rememberAsset(asset);
    // The previous FixedAsset is destroyed here, so a reference taken from *asset_ must not be
    // used across a call to replace().
    asset_ = std::make_unique<FixedAsset>(std::move(asset));
    // What the service holds now settles a change whose reply was lost.
    lock_->settle();
    render();
}

// Picks one of three states: a held asset wins over a failure, and the spinner is shown when there
// is neither. The title and subtitle are set only with an asset, since their words come from it.
void AssetScreen::render() {
    QWidget* next = nullptr;
    if (asset_) {
        // Remembered for resizeEvent(), which compares the current layout with the one drawn last.
        phone_ = phoneLayout(this);
        const FixedAsset& asset = *asset_;
        page_->setTitle(accounting::dotted({qtext(asset.name), qtext(asset.number)}));
        page_->setSubtitle(accounting::dotted(
            {qtext(asset.typeLabel(ToveraLanguage::isArabic()).value_or("")), qtext(asset.branchName), cameInText(asset)}));
        next = content(*phone_);
    } else if (failure_) {
        next = accountingFailurePanel(*failure_, [this] { static_cast<void>(load()); });
    } else {
        next = new TvSpinner;
    }
    rebuildPage(holder_, held_, next);
}

// Sets the order of the parts. A phone gets a single column with figure cards, and the action
// buttons placed among the parts; a wide window pairs panels side by side and has the buttons in
// the header.
QWidget* AssetScreen::content(bool phone) {
    const FixedAsset& asset = *asset_;
    std::vector<QWidget*> parts;
    if (notice_) parts.push_back(settings::errorLine(*notice_, QStringLiteral("asset-notice")));
    parts.push_back(header(phone));
    if (actionNotice_) parts.push_back(settings::errorLine(*actionNotice_, QStringLiteral("asset-action-error")));
    if (QWidget* banner = statusBanner()) parts.push_back(banner);
    // These three panels are built only when the asset carries the matching data. The null
    // pointers that result are passed on to column() in the phone branch, so that list can hold
    // null entries.
    QWidget* disposal = asset.disposal ? disposalPanel(scope_, asset) : nullptr;
    QWidget* entryPosted = asset.disposal ? entryPostedPanel(scope_, asset, accounts_) : nullptr;
    QWidget* approval = asset.approvalPreview ? approvalPanel(scope_, asset, accounts_) : nullptr;
    if (phone) {
        std::vector<QWidget*> buttons = actionButtons();
        // actionButtons() puts the main action last, at the end of the wide header. Stacked on a
        // phone it should come first: Edit, Reverse a charge, Dispose / sell becomes Dispose /
        // sell, Reverse a charge, Edit.
        std::reverse(buttons.begin(), buttons.end());
        QWidget* actions = buttons.empty() ? nullptr : column(buttons, 8);
        if (disposal) {
            for (QWidget* part : {disposal, actions, entryPosted, schedule(true)}) parts.push_back(part);
        } else {
            for (QWidget* part : {approval, figureCards(), schedule(true), actions}) parts.push_back(part);
        }
        parts.push_back(detailsPanel(true));
    } else {
        // An empty widget fills the second column when there is no entry panel, because that side
        // is always given a widget.
        if (disposal) parts.push_back(expenses::twoColumns(disposal, entryPosted ? entryPosted : new QWidget, false));
        // A disposed asset has its details across the full width, without the book value panel.
        // For other statuses the approval panel, if there is one, takes the place of the book
        // value beside the details.
        if (asset.status == "DISPOSED") {
            parts.push_back(detailsPanel(false));
        } else {
            parts.push_back(expenses::twoColumns(detailsPanel(false), approval ? approval : bookValuePanel(), false));
        }
        parts.push_back(schedule(false));
    }
    return column(parts, 16);
}

// Shows the status chip and, on a wide window, the actions. On a phone content() places the
// actions itself, so one drawing calls actionButtons() once and leaves no unplaced buttons behind.
QWidget* AssetScreen::header(bool phone) {
    const FixedAsset& asset = *asset_;
    auto* chip = new StatusChip(assetChipText(asset, true), statusTone(asset.status), true);
    chip->setObjectName(QStringLiteral("asset-status"));
    std::vector<QWidget*> chipParts{chip};
    // These three statuses get a banner from statusBanner() that already holds the basis, so it is
    // not repeated under the chip. A status given a banner there should be added here as well.
    if (asset.status != "PAUSED" && asset.status != "WAITING_APPROVAL" && asset.status != "DECLINED") {
        chipParts.push_back(noteText(serverText(qtext(asset.statusBasis)), QStringLiteral("asset-status-basis")));
    }
    auto* bar = new QWidget;
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // The stretch of 1 gives the chip column the spare width and so pushes the buttons to the far
    // end of the row.
    line->addWidget(column(chipParts, 6), 1, Qt::AlignTop);
    if (!phone) {
        for (QWidget* button : actionButtons()) line->addWidget(button, 0, Qt::AlignTop);
    }
    return bar;
}

// Chooses the buttons by status and then by permission. Without "post" a button is normally still
// shown but disabled, while Decline and Approve are left out entirely without "approve". A
// FULLY_DEPRECIATED asset gets only Dispose / sell, and a DECLINED one only Edit.
std::vector<QWidget*> AssetScreen::actionButtons() {
    const FixedAsset& asset = *asset_;
    const std::string& status = asset.status;
    const bool post = scope_.workspace().can("post");
    const QPointer<AssetScreen> self(this);
    std::vector<QWidget*> buttons;
    if (status == "ACTIVE" || status == "PAUSED" || status == "DECLINED") {
        TvButton* edit = actionButton(say(u"Edit", u"تعديل"), TvButtonKind::secondary, QStringLiteral("asset-edit"), post);
        connect(edit, &QPushButton::clicked, this, [this] { links_.navigate(assetPagePath(id_) + QStringLiteral("/edit")); });
        buttons.push_back(edit);
    }
    // Needs a posted charge to act on, so an ACTIVE asset with nothing posted has no such button.
    if ((status == "ACTIVE" || status == "PAUSED") && asset.newestPosted() != nullptr) {
        TvButton* reverseButton =
            actionButton(say(u"Reverse a charge", u"عكس قسط"), TvButtonKind::secondary, QStringLiteral("asset-reverse"), post);
        connect(reverseButton, &QPushButton::clicked, this, [this] { static_cast<void>(reverse()); });
        buttons.push_back(reverseButton);
    }
    if (status == "PAUSED") {
        SubmitButton::Action action;
        // Without the permission the action stays an empty function, though the button is still
        // added.
        if (post) {
            // The captures of a coroutine lambda live in the lambda object, not in the coroutine's
            // frame. self is read only before the wait, so nothing here depends on that object
            // once the answer has come.
            action = [self]() -> QCoro::Task<void> {
                if (!self) co_return;
                QCoro::Task<void> resuming =
                    self->act([id = self->id_](const CloudFixedAssetsApi& api) { return api.resume(id); });
                co_await std::move(resuming);
            };
        }
        // The lock belongs to the page and not to the button, so a button built by a later redraw
        // shares the same lock, until replace() settles it.
        buttons.push_back(new SubmitButton({.label = say(u"Resume", u"استئناف"),
                                            .action = std::move(action),
                                            .list = thisAsset(),
                                            .onUnconfirmed = [self] {
                                                if (self) static_cast<void>(self->load());
                                            },
                                            .key = QStringLiteral("asset-resume"),
                                            .lock = lock_}));
    }
    const QString disposePath = assetPagePath(id_) + QStringLiteral("/dispose");
    if (status == "ACTIVE" || status == "FULLY_DEPRECIATED") {
        // Enabled only if the user may post and the links can lead to the dispose page, so a click
        // always has somewhere to go.
        TvButton* dispose = actionButton(say(u"Dispose / sell", u"استبعاد / بيع"), TvButtonKind::primary, QStringLiteral("asset-dispose"),
                                         post && links_.leadsTo(disposePath));
        connect(dispose, &QPushButton::clicked, this, [this, disposePath] { links_.navigate(disposePath); });
        buttons.push_back(dispose);
    }
    // Copied into the send functions below, together with the id, so that sending does not reach
    // back into the page.
    const CloudFixedAssetsApi api = fixedAssetsApiOf(scope_);
    const QString number = qtext(asset.number);
    const auto reasonButton = [this](const QString& label, const QString& key, bool enabled, ReasonAction action) {
        TvButton* button = actionButton(label, TvButtonKind::secondary, key, enabled);
        // The action is captured by value because this helper's parameter is gone once the button
        // is built. Each click passes on a fresh copy, so the dialog can be opened again after it
        // was closed.
        connect(button, &QPushButton::clicked, this, [this, action] { static_cast<void>(withReason(action)); });
        return button;
    };
    // Decline asks for a reason and ends in apply(), while Approve needs none and goes through
    // act(). Approve is added second, so it is the upper one on a phone.
    if (status == "WAITING_APPROVAL" && scope_.workspace().can("approve")) {
        buttons.push_back(reasonButton(
            say(u"Decline", u"رفض"), QStringLiteral("asset-decline"), true,
            {.title = say(u"Decline %1?", u"رفض %1؟").arg(number),
             .body = say(u"Nothing posts. The asset stays in the list as Declined with your reason.",
                         u"لا يُسجل شيء. يبقى الأصل في القائمة مرفوضًا مع سببك."),
             .confirmLabel = say(u"Decline", u"رفض"),
             .kind = TvButtonKind::decline,
             .send = [api, id = id_](std::string reason) { return api.decline(id, std::move(reason)); }}));
        buttons.push_back(new SubmitButton({.label = say(u"Approve", u"موافقة"),
                                            .action = [self]() -> QCoro::Task<void> {
                                                if (!self) co_return;
                                                QCoro::Task<void> approving = self->act(
                                                    [id = self->id_](const CloudFixedAssetsApi& api) { return api.approve(id); });
                                                co_await std::move(approving);
                                            },
                                            .list = thisAsset(),
                                            .onUnconfirmed = [self] {
                                                if (self) static_cast<void>(self->load());
                                            },
                                            .key = QStringLiteral("asset-approve"),
                                            .lock = lock_}));
    }
    if (status == "DISPOSED") {
        buttons.push_back(reasonButton(
            say(u"Undo disposal", u"إلغاء الاستبعاد"), QStringLiteral("asset-undo-disposal"), post,
            {.title = say(u"Undo the disposal of %1?", u"إلغاء استبعاد %1؟").arg(number),
             .body = say(u"The disposal entry is reversed with its mirror, dated like it; the asset returns to Active and the charges due since post.",
                         u"يُعكس قيد الاستبعاد بقيد مقابل بنفس تاريخه؛ يعود الأصل قائمًا وتُسجل الأقساط المستحقة منذ ذلك."),
             .confirmLabel = say(u"Undo disposal", u"إلغاء الاستبعاد"),
             .send = [api, id = id_](std::string reason) { return api.undoDisposal(id, std::move(reason)); }}));
    }
    return buttons;
}

// Returns null for a status that needs no banner, and content() then adds nothing. The object name
// is shared by the three banners, as at most one of them exists in a drawing.
QWidget* AssetScreen::statusBanner() const {
    const FixedAsset& asset = *asset_;
    const QString basis = qtext(asset.statusBasis);
    NoticeBanner* banner = nullptr;
    if (asset.status == "PAUSED") {
        banner = new NoticeBanner(TvTone::warn, say(u"No charge posts while the asset is paused", u"لا يُسجل أي قسط والأصل موقوف"),
                                  sentences({basis, QString(),
                                             say(u"Resume posts the reversed charge again with the fields as they are then. Its month cannot be locked until then.",
                                                 u"الاستئناف يعيد تسجيل القسط المعكوس بالبيانات كما هي وقتها. لا يمكن قفل شهره حتى ذلك.")}));
    } else if (asset.status == "WAITING_APPROVAL") {
        banner = new NoticeBanner(TvTone::info, say(u"Nothing posts until it is approved", u"لا يُسجل شيء حتى تتم الموافقة"),
                                  sentences({basis, whoCanApproveText()}));
    } else if (asset.status == "DECLINED") {
        banner = new NoticeBanner(TvTone::error, say(u"Declined · nothing was posted", u"مرفوض · لم يُسجل شيء"),
                                  sentences({basis, say(u"Edit it and save to send it for approval again.",
                                                        u"عدّله واحفظه لإرساله للموافقة مرة أخرى.")}));
    }
    if (banner) banner->setObjectName(QStringLiteral("asset-status-banner"));
    return banner;
}

// Lists how cost leads to book value, for a wide window. Nothing is added up here: the amounts
// come ready from the asset, and minus only changes how a deduction is shown. figureCards() shows
// nearly the same figures on a phone, so a change to one usually belongs in both.
QWidget* AssetScreen::bookValuePanel() const {
    const FixedAsset& asset = *asset_;
    const auto money = [this](const std::string& amount) { return accounting::money(scope_, qtext(amount)); };
    const auto minus = [this](const std::string& amount) { return accounting::minusMoney(scope_, qtext(amount)); };
    std::vector<QWidget*> lines{amountLine(say(u"Cost", u"التكلفة"), money(asset.cost))};
    if (asset.origin == "OPENING") {
        lines.push_back(amountLine(say(u"Depreciation to the opening balances day", u"الإهلاك حتى يوم الأرصدة الافتتاحية"),
                                   minus(asset.openingDepreciation), false, basisOf(asset.openingDepreciationBasis)));
    }
    // When the asset has figures for the year, they take the place of the accumulated total; the
    // two lines never appear together.
    if (const std::optional<PostedThisYear>& year = asset.postedThisYear) {
        // For year 2025 with 3 charges the label reads "Charges posted in 2025 · 3". A
        // reversedCount of 1 or more adds " after the reversal" to it.
        QString label = say(u"Charges posted in %1 · %2", u"الأقساط المسجلة في %1 · %2").arg(year->year).arg(year->count);
        if (year->reversedCount >= 1) label += say(u" after the reversal", u" بعد العكس");
        lines.push_back(amountLine(label, minus(year->amount), false, basisOf(year->basis), QStringLiteral("asset-posted-year")));
    } else {
        lines.push_back(amountLine(say(u"Accumulated depreciation", u"مجمع الإهلاك"), minus(asset.accumulated), false,
                                   basisOf(asset.accumulatedBasis)));
    }
    lines.push_back(amountLine(say(u"Book value on %1", u"القيمة الدفترية في %1").arg(accounting::day(qtext(todayIso()))),
                               money(asset.bookValue), true, basisOf(asset.bookValueBasis), QStringLiteral("asset-book-value")));
    if (asset.status == "FULLY_DEPRECIATED") {
        lines.push_back(noteText(say(u"It stays in the register at cost until it is disposed.", u"يبقى في السجل بالتكلفة حتى يُستبعد.")));
    }
    if (const std::optional<NextCharge>& next = asset.nextCharge) {
        lines.push_back(amountLine(say(u"Next charge · %1", u"القسط التالي · %1").arg(accounting::day(qtext(next->date))), money(next->amount),
                                   false, basisOf(next->basis)));
    }
    auto* panel = new TitledPanel({.title = say(u"Book value", u"القيمة الدفترية"), .child = column(lines, 12)});
    panel->setObjectName(QStringLiteral("asset-book-panel"));
    return panel;
}

// The phone form of the book value figures, one card for each, with the basis as the card's second
// line.
QWidget* AssetScreen::figureCards() const {
    const FixedAsset& asset = *asset_;
    const auto card = [](const QString& key, const QString& title, const std::string& basis, const QString& amount) {
        auto* figure = new TextView(amount, {15, QFont::Bold, &ToveraColors::text});
        // Amounts get their own text direction, so that they do not simply follow that of the
        // words around them.
        figure->setTextDirection(moneyDirection());
        auto* shown = new ListItemCard(title, serverText(qtext(basis)), figure);
        shown->setObjectName(key);
        return shown;
    };
    const auto money = [this](const std::string& amount) { return accounting::money(scope_, qtext(amount)); };
    const auto minus = [this](const std::string& amount) { return accounting::minusMoney(scope_, qtext(amount)); };
    std::vector<QWidget*> cards{card(QStringLiteral("asset-card-cost"), say(u"Cost", u"التكلفة"), asset.costBasis, money(asset.cost))};
    if (asset.origin == "OPENING") {
        cards.push_back(card(QStringLiteral("asset-card-opening"), say(u"Opening depreciation", u"الإهلاك الافتتاحي"),
                             asset.openingDepreciationBasis, minus(asset.openingDepreciation)));
    }
    if (const std::optional<PostedThisYear>& year = asset.postedThisYear) {
        // With a last date the card shows the count and that day, for example "3 charges · last"
        // and the short date; without one it shows the basis. The text returns to std::string
        // because card() takes its second line in that form.
        const std::string line = year->lastDate ? say(u"%1 charges · last %2", u"%1 أقساط · آخرها %2")
                                                      .arg(year->count)
                                                      .arg(accounting::shortDay(qtext(*year->lastDate)))
                                                      .toStdString()
                                                : year->basis;
        cards.push_back(card(QStringLiteral("asset-card-posted-year"), say(u"Posted in %1", u"المسجل في %1").arg(year->year), line,
                             minus(year->amount)));
    } else {
        cards.push_back(card(QStringLiteral("asset-card-accumulated"), say(u"Accumulated depreciation", u"مجمع الإهلاك"),
                             asset.accumulatedBasis, minus(asset.accumulated)));
    }
    cards.push_back(card(QStringLiteral("asset-card-book-value"), say(u"Book value", u"القيمة الدفترية"), asset.bookValueBasis,
                         money(asset.bookValue)));
    if (const std::optional<NextCharge>& next = asset.nextCharge) {
        cards.push_back(card(QStringLiteral("asset-card-next"),
                             say(u"Next charge · %1", u"القسط التالي · %1").arg(accounting::day(qtext(next->date))), next->basis,
                             money(next->amount)));
    }
    return column(cards, 8);
}

// Builds the table of the asset's recorded facts. Rows without a value are handled in two ways: a
// missing serial number shows a dash, while a missing description leaves its row out.
QWidget* AssetScreen::detailsPanel(bool phone) const {
    const FixedAsset& asset = *asset_;
    const auto plain = rowValue;
    QStringList came;
    if (asset.bill) {
        came << say(u"Bill %1 · line %2", u"فاتورة %1 · السطر %2")
                    .arg(qtext(asset.bill->invoiceNumber.value_or(asset.bill->number)), QString::number(asset.bill->lineNo));
    } else {
        came << originWords(asset.origin);
    }
    if (asset.entry) {
        came << say(u"%1 on %2", u"%1 في %2").arg(qtext(asset.entry->number), accounting::day(qtext(asset.entry->date)));
    }
    // The words sent with the asset win. Only when there are none is the line put together here
    // from the charges, life, method and rate.
    const QString method = asset.methodWords ? qtext(*asset.methodWords)
                                             : methodLine(asset.charges, asset.lifeMonths, asset.method,
                                                          shortRate(asset.ratePercent).toStdString(), asset.setBy);
    TextView* scrap = rowValue(accounting::money(scope_, qtext(asset.scrapValue)));
    scrap->setTextDirection(moneyDirection());
    // accounts_ is empty when the chart could not be read, so the code and name held in the asset
    // are passed along too.
    const auto account = [this](const AssetAccountRef& ref) { return accountText(accounts_, ref.code, ref.name); };
    std::vector<KeyValueRows::Row> rows{
        {say(u"Bought", u"تاريخ الشراء"),
         basisValue(say(u"%1 · cost %2", u"%1 · التكلفة %2")
                        .arg(accounting::day(qtext(asset.purchaseDate)), accounting::money(scope_, qtext(asset.cost))),
                    basisOf(asset.costBasis))},
        {say(u"Came in", u"طريقة الدخول"), plain(came.join(QStringLiteral(" · ")))},
        {say(u"Method", u"الطريقة"), basisValue(method, basisOf(asset.methodBasis))},
        {say(u"Depreciation starts", u"بداية الإهلاك"), plain(accounting::day(qtext(asset.depreciationStart)))},
        {say(u"Scrap value", u"قيمة الخردة"), scrap},
        {say(u"Accounts", u"الحسابات"),
         plain(account(asset.assetAccount) + QStringLiteral(" · ") + account(asset.expenseAccount) + QStringLiteral(" · ") +
               account(asset.accumulatedAccount))},
        {say(u"Serial number", u"الرقم التسلسلي"), plain(qtext(asset.serialNumber.value_or("—")))},
    };
    if (asset.description) rows.push_back({say(u"Description", u"الوصف"), plain(qtext(*asset.description))});
    // file_ lives as long as the page and supplies a button for this drawing. Its notice line is
    // added below the table.
    rows.push_back({say(u"Photo or file", u"صورة أو ملف"), row({file_->button(asset)}, 0, Qt::AlignLeft)});
    std::vector<QWidget*> parts{new KeyValueRows(std::move(rows), 200, 360, true)};
    if (asset.hint) parts.push_back(new StatusChip(qtext(*asset.hint), TvTone::info, true));
    parts.push_back(file_->noticeLine());
    auto* panel = new TitledPanel({.title = say(u"Asset", u"الأصل"), .child = column(parts, 12), .phone = phone});
    panel->setObjectName(QStringLiteral("asset-details"));
    return panel;
}

// Both callbacks change view_ and redraw, and the section is then built from the new view. As
// view_ belongs to the page, opened runs and the full list of coming charges stay open after a
// reload. Nothing here closes a run again, and telling the same start date twice changes nothing,
// since openedRuns is a set.
QWidget* AssetScreen::schedule(bool phone) {
    const QPointer<AssetScreen> self(this);
    return scheduleSection(
        scope_, *asset_, view_, phone,
        [self](const std::string& from) {
            if (!self) return;
            self->view_.openedRuns.insert(from);
            self->render();
        },
        [self] {
            if (!self) return;
            self->view_.allComing = true;
            self->render();
        });
}

// Used when an action was sent but its result is not known. The notice is drawn first so the user
// sees it during the read; if that read fails, the asset shown so far stays on screen beneath it.
void AssetScreen::unconfirmed() {
    actionNotice_ = unconfirmedText(thisAsset());
    render();
    static_cast<void>(load());
}

// Waits for the dialog and leaves its result to apply(), in the same way as withReason().
QCoro::Task<void> AssetScreen::reverse() {
    const QPointer<AssetScreen> self(this);
    QCoro::Task<std::optional<AssetOutcome>> asking = reverseNewestCharge(this, scope_, *asset_);
    std::optional<AssetOutcome> outcome = co_await std::move(asking);
    if (self) self->apply(std::move(outcome));
}

// An outcome has three cases: none at all, which changes nothing; one with an asset, which is the
// new state; and one without an asset, which means the change could not be confirmed.
void AssetScreen::apply(std::optional<AssetOutcome> outcome) {
    if (!outcome) return;
    if (outcome->asset) {
        replace(std::move(*outcome->asset));
    } else {
        unconfirmed();
    }
}

// The action is taken by value because render() rebuilds the buttons, including the one clicked,
// before the dialog is asked. This copy is kept in the coroutine's frame.
QCoro::Task<void> AssetScreen::withReason(ReasonAction action) {
    const QPointer<AssetScreen> self(this);
    // Removes the line left by an earlier unconfirmed action, so that it is not read as belonging
    // to the one now starting.
    actionNotice_.reset();
    render();
    QCoro::Task<std::optional<AssetOutcome>> asking = askWithReason(this, scope_, std::move(action));
    std::optional<AssetOutcome> outcome = co_await std::move(asking);
    if (self) self->apply(std::move(outcome));
}

// Sends a change that needs no dialog. request and api stay in this coroutine's frame until the
// answer comes, so whatever the call refers to in them remains valid. There is no catch here: a
// failure passes to the submit button's action that awaits this, and asset_ is left as it was.
QCoro::Task<void> AssetScreen::act(std::function<QCoro::Task<FixedAsset>(const CloudFixedAssetsApi&)> request) {
    const QPointer<AssetScreen> self(this);
    const CloudFixedAssetsApi api = fixedAssetsApiOf(scope_);
    QCoro::Task<FixedAsset> acting = request(api);
    FixedAsset answer = co_await std::move(acting);
    // The answer is the whole asset after the change, so no second read is needed.
    if (self) self->replace(std::move(answer));
}

}  // namespace tovera
