/*
 * Loads an asset with its chart, money accounts and suppliers, shows the disposal form, and asks
 * the service to preview what was typed. DisposeScreen hands the loaded data to DisposeFlow, which
 * keeps it. Inputs write into state_: a change of kind or date calls render, which rebuilds the
 * step, while an amount or a destination calls refreshReadiness alone. preview sends state_ and
 * stores the answer in review_, and the render that follows shows the review step instead of the
 * form.
 */
#include "features/accounting/assets/dispose_screen.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "features/accounting/assets/dispose_flow.h"
#include "features/accounting/assets/fixed_assets_api.h"
#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/submit_lock.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/settings/settings_parts.h"
#include "protocol/core/business_days.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"
#include "ui/widget_stacks.h"

namespace tovera {
namespace {

using namespace assets;
using expenses::qtext;
using expenses::say;

// Reads one thing after another. Only the supplier read may fail with an AccountingFailure and
// leave the page usable; a failure of the asset, money accounts or chart leaves this function.
// Both parameters are taken by value because the coroutine goes on after its caller has returned.
QCoro::Task<DisposeData> readDisposeData(CloudFixedAssetsApi api, std::string id) {
    DisposeData data;
    try {
        QCoro::Task<std::vector<SupplierTerms>> suppliers = api.suppliers();
        data.suppliers = co_await std::move(suppliers);
    } catch (const AccountingFailure&) {
        // Without the suppliers a trade-in offers the money accounts only.
    }
    QCoro::Task<FixedAsset> asset = api.asset(id);
    data.asset = co_await std::move(asset);
    QCoro::Task<std::vector<MoneyAccount>> money = api.moneyAccounts();
    data.money = co_await std::move(money);
    QCoro::Task<std::vector<AccountNode>> chart = api.accounts();
    data.chart = co_await std::move(chart);
    co_return data;
}

// One line of the "Up to" panel: a muted label over its value.
QWidget* upToLine(const QString& label, const QString& value, const QString& key = {}) {
    auto* shown = new TextView(value, {15, QFont::Normal, &ToveraColors::text});
    if (!key.isEmpty()) shown->setObjectName(key);
    return column({new TextView(label, {14, QFont::Normal, &ToveraColors::mutedText}), shown}, 2);
}

// Two fields sharing a row, or one under the other on a phone.
QWidget* fieldPair(QWidget* first, QWidget* second, bool phone) { return panelColumns({{1, first}, {1, second}}, !phone, 0); }

}  // namespace

namespace assets {

// leaves_ holds pointers into data_.chart, so data_ must stay declared before it and the chart
// must not change while the flow lives. The page arrives with a general title and gets the asset's
// name and figures here, unless it is already gone.
DisposeFlow::DisposeFlow(const AccountingScope& scope, const AccountingLinks& links, DisposeData data, QPointer<AccountingPage> page)
    : scope_(scope), links_(links), data_(std::move(data)), leaves_(leafAccounts(data_.chart)), state_(todayIso()),
      layout_(new QVBoxLayout(this)), lock_(new SubmitLock(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    const FixedAsset& asset = data_.asset;
    if (page) {
        page->setTitle(qtext(asset.name) + QStringLiteral(" · ") + qtext(asset.number));
        page->setSubtitle(say(u"%1 · cost %2 · book value %3 on %4", u"%1 · التكلفة %2 · القيمة الدفترية %3 في %4")
                              .arg(qtext(asset.branchName), accounting::money(scope_, qtext(asset.cost)),
                                   accounting::money(scope_, qtext(asset.bookValue)), accounting::day(qtext(todayIso()))));
    }
    // Runs from the event loop once construction is over, on its own copy of the asset. Being tied
    // to this widget, it is dropped if the flow is destroyed first.
    QTimer::singleShot(0, this, [asset] { rememberAsset(asset); });
    render();
}

// Rebuilds only when the width crosses between phone and wide layout; other resizes leave the
// inputs alone.
void DisposeFlow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (phone_ != phoneLayout(this)) render();
}

// Rebuilds the whole step from the members. phone_ is set first because several panels read it.
// The two pointers are cleared because they point into the step being replaced; formStep sets them
// again, while the review step leaves them null.
void DisposeFlow::render() {
    phone_ = phoneLayout(this);
    reviewButton_ = nullptr;
    notReady_ = nullptr;
    rebuildPage(layout_, held_, review_ ? reviewStep(*phone_) : formStep(*phone_));
    refreshReadiness();
}

// Does nothing on the review step, where reviewButton_ is null. notReady_ needs no check of its
// own, as formStep sets both pointers together. The button has an action only when the state is
// ready and no preview is running.
void DisposeFlow::refreshReadiness() {
    if (reviewButton_ == nullptr) return;
    const QPointer<DisposeFlow> self(this);
    BusyButton::Action action;
    if (state_.ready() && !busy_) {
        action = [self]() -> QCoro::Task<void> {
            if (!self) co_return;
            QCoro::Task<void> asking = self->preview();
            co_await std::move(asking);
        };
    }
    reviewButton_->setOnPressed(std::move(action));
    reviewButton_->setBusy(busy_);
    // Follows readiness alone, so the hint stays hidden during a preview of a complete form.
    notReady_->setVisible(!state_.ready());
}

QWidget* DisposeFlow::kindButtons(bool phone) {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(12);
    // Position comes from the running index: the third button (index 2) lands in row 1, column 0
    // on a phone, and in row 0, column 2 on a wide page.
    const int perRow = phone ? 2 : 4;
    int at = 0;
    for (const auto& [kind, named] : disposalKindWords()) {
        ToggleButton* button = toggleButton(state_.kind == kind, QStringLiteral("dispose-method-") + qtext(kind),
                                            words(disposalKindWords(), kind),
                                            [this, kind] {
                                                // The kind is stored before rendering, since it
                                                // decides the labels, whether the amount is enabled,
                                                // and the destinations offered.
                                                state_.choose(kind);
                                                render();
                                            },
                                            0);
        layout->addWidget(button, at / perRow, at % perRow);
        ++at;
    }
    for (int column = 0; column < perRow; ++column) layout->setColumnStretch(column, 1);
    return grid;
}

// Offers money accounts that are not archived, and suppliers for a trade-in. The "m:" and "s:"
// prefixes keep the two sorts of id apart in one list, and DisposalState reads them back, so both
// sides must change together.
QWidget* DisposeFlow::receivedPicker() {
    const bool arabic = ToveraLanguage::isArabic();
    PickField<std::string>::Choices choices;
    for (const MoneyAccount& account : data_.money) {
        if (!account.archived) choices.emplace_back("m:" + account.id, qtext(account.label(arabic)));
    }
    if (state_.kind == "TRADE_IN" && data_.suppliers) {
        for (const SupplierTerms& supplier : *data_.suppliers) {
            choices.emplace_back("s:" + supplier.id, say(u"Supplier credit · %1", u"رصيد لدى المورد · %1").arg(qtext(supplier.name)));
        }
    }
    std::function<void(const std::string&)> onPick;
    // A free kind receives nothing, so the field gets no handler and state_.received stays as
    // choose cleared it.
    if (!state_.free()) {
        onPick = [this](const std::string& choice) {
            state_.received = choice;
            refreshReadiness();
        };
    }
    return labeledField(say(u"Received in", u"استُلم في"),
                        new PickField<std::string>(state_.received, std::move(choices), std::move(onPick), QStringLiteral("dispose-received")));
}

QWidget* DisposeFlow::formStep(bool phone) {
    const QString currency = scope_.workspace().currency();
    const bool tradeIn = state_.kind == "TRADE_IN";
    // A new date renders again because the "Up to" panel depends on it.
    auto* date = new settings::DateBox({.label = say(u"Disposal date", u"تاريخ الاستبعاد"),
                                        .key = QStringLiteral("dispose-date"),
                                        .value = qtext(state_.date),
                                        .onPick = [this](const QString& iso) {
                                            state_.date = iso.toStdString();
                                            render();
                                        },
                                        .first = QDate(2000, 1, 1),
                                        .last = QDate::currentDate()});
    // For a free kind the field is shown empty and disabled, but state_.amount is kept, so the
    // typed amount returns when the user goes back to a sale or trade-in.
    settings::SettingsField amount = settings::settingsField(
        tradeIn ? say(u"Credit from the supplier (%1)", u"الرصيد من المورد (%1)").arg(currency)
                : say(u"Amount received (%1)", u"المبلغ المستلم (%1)").arg(currency),
        state_.free() ? QString() : state_.amount,
        {.key = QStringLiteral("dispose-amount"),
         .hint = state_.free() ? QStringLiteral("0.00") : QString(),
         .enabled = !state_.free(),
         .leftToRight = true,
         .onChanged = [this](const QString& text) {
             state_.amount = text;
             refreshReadiness();
         }});
    amount.edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    settings::SettingsField note = settings::settingsField(
        state_.kind == "SALE" ? say(u"Buyer or note", u"المشتري أو ملاحظة") : say(u"Note", u"ملاحظة"), state_.note,
        {.key = QStringLiteral("dispose-note"), .onChanged = [this](const QString& text) { state_.note = text; }});
    note.edit->setMaxLength(500);

    auto* review = new BusyButton(say(u"Review disposal", u"مراجعة الاستبعاد"), TvButtonKind::primary);
    review->setButtonKey(QStringLiteral("dispose-review"));
    // Made without an action here; render calls refreshReadiness once the form is built, and that
    // arms the button.
    reviewButton_ = review;
    auto* cancel = new TvButton(actionStyle(TvButtonKind::secondary, 48), say(u"Cancel", u"إلغاء"));
    cancel->setObjectName(QStringLiteral("dispose-cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { links_.navigate(assetPagePath(data_.asset.id)); });
    notReady_ = noteText(say(u"Type the amount received and pick where it went.", u"اكتب المبلغ المستلم واختر أين ذهب."),
                         QStringLiteral("dispose-not-ready"));

    std::vector<QWidget*> parts{
        column({new TextView(say(u"How", u"الطريقة"), fieldLabelStyle()), kindButtons(phone)}, 8),
        fieldPair(date, amount.view, phone),
        // A whole row: where the money went names an account and often its holder.
        receivedPicker(),
        note.view,
    };
    if (tradeIn) {
        parts.push_back(noteText(say(u"A trade-in lowers what we owe that supplier (its payables account) instead of bringing money in.",
                                     u"الاستبدال يخفض ما ندين به لذلك المورد (حساب مستحقاته) بدلًا من إدخال مال.")));
    }
    parts.push_back(noteText(say(u"Donation and Scrapping receive nothing. A trade-in can go to the supplier it was credited with. No VAT on an asset sale.",
                                 u"التبرع والتكهين لا يُستلم عنهما شيء. الاستبدال يمكن أن يُقيد للمورد الذي احتسبه. لا ضريبة قيمة مضافة على بيع الأصل.")));
    if (problem_) parts.push_back(settings::errorLine(*problem_, QStringLiteral("dispose-problem")));
    parts.push_back(row({review, cancel}, 12, Qt::AlignTop | Qt::AlignLeft));
    parts.push_back(notReady_);
    auto* form = new TitledPanel({.title = say(u"Dispose or sell", u"استبعاد أو بيع"),
                                  .subtitle = say(u"Charges due up to the disposal date post first; no part-period charge",
                                                  u"تُسجل الأقساط المستحقة حتى تاريخ الاستبعاد أولاً؛ لا قسط لجزء من فترة"),
                                  .child = column(parts, 16),
                                  .phone = phone});
    form->setObjectName(QStringLiteral("dispose-form"));
    return expenses::twoColumns(form, upToPanel(), phone);
}

// Sums up which charges are posted and what happens to the next one at the chosen date, from the
// loaded asset alone; no request is made.
QWidget* DisposeFlow::upToPanel() const {
    const FixedAsset& asset = data_.asset;
    std::vector<const ScheduleRow*> posted;
    for (const ScheduleRow& charge : asset.schedule) {
        if (charge.state == "POSTED") posted.push_back(&charge);
    }
    // The "last on" date is that of the last posted row in schedule order, so it relies on the
    // schedule running from oldest to newest.
    std::vector<QWidget*> lines{upToLine(
        say(u"Charges posted", u"الأقساط المسجلة"),
        posted.empty() ? say(u"None yet", u"لا شيء بعد")
                       : say(u"%1 · last on %2", u"%1 · آخرها %2").arg(posted.size()).arg(accounting::shortDay(qtext(posted.back()->date))))};
    if (const std::optional<NextCharge>& next = asset.nextCharge) {
        const QString date = accounting::shortDay(qtext(next->date));
        // Dates are compared as text, which orders them rightly in YYYY-MM-DD form: "2025-03-31"
        // is not after "2025-04-10", so that charge posts first. A charge due on the disposal date
        // itself counts as due. Only the next charge is weighed here; the review lists all that
        // post first.
        if (next->date <= state_.date) {
            lines.push_back(upToLine(say(u"Due by the disposal date", u"مستحق بحلول تاريخ الاستبعاد"),
                                     say(u"%1 · %2 · posts first", u"%1 · %2 · يُسجل أولاً").arg(date, accountingAmount(qtext(next->amount))),
                                     QStringLiteral("dispose-next")));
        } else {
            lines.push_back(upToLine(say(u"Next charge", u"القسط التالي"),
                                     say(u"%1 · after the disposal date: not posted", u"%1 · بعد تاريخ الاستبعاد: لا يُسجل").arg(date),
                                     QStringLiteral("dispose-next")));
        }
    }
    lines.push_back(noteText(say(u"No part-month charge after the last period.", u"لا قسط لجزء من شهر بعد آخر فترة.")));
    auto* panel = new TitledPanel(
        {.title = say(u"Up to %1", u"حتى %1").arg(accounting::day(qtext(state_.date))), .child = column(lines, 12), .phone = phone_.value_or(false)});
    panel->setObjectName(QStringLiteral("dispose-up-to"));
    return panel;
}

// Asks for a review of state_, from the form's button or after an account pick on the review step.
// It renders twice: at the start to show the busy state, and at the end to show the review or the
// problem.
QCoro::Task<void> DisposeFlow::preview() {
    const QPointer<DisposeFlow> self(this);
    busy_ = true;
    problem_.reset();
    // A review already held stays, so the user remains on the review step, but its figures are
    // hidden until the new answer comes.
    if (review_) stale_ = true;
    render();
    const CloudFixedAssetsApi api = fixedAssetsApiOf(scope_);
    try {
        QCoro::Task<DisposalReview> asking = api.previewDisposal(data_.asset.id, state_.body());
        DisposalReview answer = co_await std::move(asking);
        if (self) {
            self->review_ = std::move(answer);
            self->stale_ = false;
        }
    } catch (const AccountingFailure& failure) {
        // On a first preview review_ is still empty, so the form returns with the problem on it.
        // On a later one the old review is kept and stale_ stays true, so its figures and the
        // disposal remain withheld.
        if (self) self->problem_ = previewFailureText(failure);
    }
    // The widget may have gone during the wait; from here on members are reached through self.
    if (!self) co_return;
    self->busy_ = false;
    self->render();
}

}  // namespace assets

// Sets up a page that asks for the post permission and fills it once the data is read. The page is
// passed on as a QPointer so that the flow can retitle it without keeping it alive.
DisposeScreen::DisposeScreen(const AccountingScope& scope, const AccountingLinks& links, std::string assetId, QWidget* parent)
    : QWidget(parent) {
    const CloudFixedAssetsApi api = fixedAssetsApiOf(scope);
    auto* content = new QVBoxLayout;
    const QPointer<AccountingPage> page = recordPage(
        this, scope,
        {.title = say(u"Dispose or sell", u"استبعاد أو بيع"), .permissions = {"post"}, .titleKey = QStringLiteral("dispose-title")},
        content);
    // The loader captures copies of api and the id, so it does not depend on the constructor's
    // arguments. Each build makes a new DisposeFlow, which starts with an empty disposal dated
    // today.
    content->addWidget(accounting::loaded<DisposeData>(
        [api, assetId]() { return readDisposeData(api, assetId); },
        [scope, links, page](const DisposeData& data, accounting::LoadedBody::Reload) -> QWidget* {
            return new DisposeFlow(scope, links, data, page);
        }));
}

}  // namespace tovera
