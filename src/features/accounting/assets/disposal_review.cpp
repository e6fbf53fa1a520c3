// The review step of the disposal page: what the service will post, the gain
// and loss accounts, and the disposal sent from the review on show.
#include <QVBoxLayout>

#include "features/accounting/assets/asset_record_panels.h"
#include "features/accounting/assets/dispose_flow.h"
#include "features/accounting/assets/fixed_assets_api.h"
#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/assets/fixed_assets_routes.h"
#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/expenses/expense_controls.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/settings/settings_parts.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"
#include "ui/widget_stacks.h"

namespace tovera::assets {
namespace {

using expenses::qtext;
using expenses::say;

QString thisAsset() { return say(u"this asset", u"هذا الأصل"); }

// An empty basis gives no note at all, so amountLine is handed nullopt and not a blank string.
std::optional<QString> noteOf(const std::string& basis) {
    if (basis.empty()) return std::nullopt;
    return serverText(qtext(basis));
}

// A charge's basis, isolated in Arabic.
QString chargeBasis(const std::string& basis) {
    // In Arabic the basis is wrapped in a first-strong isolate: its own first letter sets its
    // direction, and it cannot reorder the Arabic text around it.
    return ToveraLanguage::isArabic() ? firstStrongIsolate(qtext(basis)) : qtext(basis);
}

bool fromSupplier(const DisposalReview& review) { return review.receivedKind == "SUPPLIER"; }

}  // namespace

// reviewPanel and accountsPanel dereference review_, so this may run only while a review is held;
// render comes here only when review_ has a value.
QWidget* DisposeFlow::reviewStep(bool phone) {
    QWidget* side = column({accountsPanel(), actionsPanel()}, 16);
    return expenses::twoColumns(reviewPanel(phone), side, phone);
}

// Lists the earlier charges posted ahead of the disposal's own entry: amount lines on a phone, a
// table otherwise. Both layouts name row N dispose-first-N. The heading is added regardless of the
// rows, so the caller skips this when postsFirst is empty.
QWidget* DisposeFlow::postsFirst(bool phone) const {
    const DisposalReview& review = *review_;
    const bool arabic = ToveraLanguage::isArabic();
    const QString currency = scope_.workspace().currency();
    const auto money = [&currency, arabic](const std::string& amount) { return accountingMoney(currency, qtext(amount), arabic); };
    TextView* heading = subheading(say(u"Posts first", u"يُسجل أولاً"));
    heading->setObjectName(QStringLiteral("dispose-posts-first"));
    std::vector<QWidget*> parts{heading};
    if (phone) {
        for (std::size_t at = 0; at < review.postsFirst.size(); ++at) {
            const EarlierCharge& charge = review.postsFirst[at];
            QString label = formatBusinessDate(qtext(charge.date), arabic);
            if (!charge.period.empty()) label += QStringLiteral(" · ") + qtext(charge.period);
            // Basis and running total are each optional; those present are joined by a dot, and
            // with neither the line gets no note.
            QStringList note;
            if (charge.basis) note << chargeBasis(*charge.basis);
            if (charge.accumulatedAfter) {
                note << say(u"accumulated after %1", u"المجمع بعده %1").arg(accountingAmount(qtext(*charge.accumulatedAfter)));
            }
            QWidget* line = amountLine(label, money(charge.amount), false,
                                       note.isEmpty() ? std::nullopt : std::optional<QString>(note.join(QStringLiteral(" · "))));
            line->setObjectName(QStringLiteral("dispose-first-%1").arg(at));
            parts.push_back(line);
        }
        return column(parts, 8);
    }
    const auto cell = [](const QString& text, bool amount) {
        auto* shown = new TextView(text, {.size = 14});
        if (amount) shown->setTextDirection(moneyDirection());
        return shown;
    };
    std::vector<TvTableRow> rows;
    for (std::size_t at = 0; at < review.postsFirst.size(); ++at) {
        const EarlierCharge& charge = review.postsFirst[at];
        // A charge without a running total still gets an empty cell, as the row needs one for each
        // of the four columns.
        TextView* after = cell(charge.accumulatedAfter ? money(*charge.accumulatedAfter) : QString(), true);
        after->setObjectName(QStringLiteral("dispose-first-after-%1").arg(at));
        rows.push_back({.key = QStringLiteral("dispose-first-%1").arg(at),
                        .cells = {cell(formatBusinessDate(qtext(charge.date), arabic), false),
                                  cell(charge.basis ? chargeBasis(*charge.basis) : qtext(charge.period), false),
                                  cell(money(charge.amount), true), after}});
    }
    parts.push_back(new TvTable({{say(u"Date", u"التاريخ"), 140},
                                 {say(u"How it is worked out", u"طريقة الحساب"), 300},
                                 {say(u"Charge", u"القسط"), 120, true},
                                 {say(u"Accumulated after", u"المجمع بعده"), 150, true}},
                                std::move(rows)));
    return column(parts, 8);
}

// Shows the service's figures as they came; nothing is added up here. While stale_ is set, one
// note replaces the figures and entry lines, because they were worked out for the accounts picked
// before.
QWidget* DisposeFlow::reviewPanel(bool phone) const {
    const DisposalReview& review = *review_;
    const auto money = [this](const std::string& amount) { return accounting::money(scope_, qtext(amount)); };
    const QString date = accounting::day(qtext(review.date));
    QString received;
    if (review.receivedName) {
        received = fromSupplier(review) ? say(u" · credit from %1", u" · رصيد من %1").arg(qtext(*review.receivedName))
                                        : say(u" into %1", u" في %1").arg(qtext(*review.receivedName));
    }
    const QString subtitle = words(disposalKindWords(), review.method) + QStringLiteral(" · ") + date + QStringLiteral(" · ") +
                             money(review.amount) + received;
    std::vector<QWidget*> parts;
    // busy_ separates the two stale cases: an answer is on its way, or the last preview failed and
    // picking an account is what asks again.
    if (stale_) {
        parts.push_back(noteText(busy_ ? say(u"Working it out…", u"جارٍ الحساب…")
                                       : say(u"Pick the account again to see the entry before you dispose.",
                                             u"اختر الحساب مرة أخرى لترى القيد قبل الاستبعاد."),
                                 QStringLiteral("dispose-review-stale")));
    } else {
        if (!review.postsFirst.empty()) parts.push_back(postsFirst(phone));
        // The name is checked along with the kind because the label below dereferences it; without
        // one the line reads "Amount received".
        const bool supplierCredit = fromSupplier(review) && review.receivedName;
        // The lines read as a sum: cost 12,000 less depreciation 4,500 leaves book value 7,500,
        // and 8,000 received makes a gain of 500. Whether it is a gain or a loss is told by the
        // word, chosen from the signed figure, so the amount beside it drops its sign.
        for (QWidget* line : {
                 amountLine(say(u"Cost", u"التكلفة"), money(review.cost), false, noteOf(review.costBasis)),
                 amountLine(say(u"Accumulated depreciation", u"مجمع الإهلاك"), accounting::minusMoney(scope_, qtext(review.accumulated)),
                            false, noteOf(review.accumulatedBasis)),
                 amountLine(say(u"Book value on %1", u"القيمة الدفترية في %1").arg(date), money(review.bookValue), true,
                            noteOf(review.bookValueBasis)),
                 amountLine(supplierCredit ? say(u"Credit from %1", u"الرصيد من %1").arg(qtext(*review.receivedName))
                                           : say(u"Amount received", u"المبلغ المستلم"),
                            money(review.amount), false, std::nullopt, QStringLiteral("dispose-received-amount")),
                 amountLine(gainOrLossWord(review.gainOrLoss), accounting::money(scope_, withoutSign(review.gainOrLoss)), true,
                            noteOf(review.gainOrLossBasis), QStringLiteral("dispose-gain-loss")),
             }) {
            parts.push_back(line);
        }
        TextView* sentence = subheading(review.postsFirst.empty()
                                            ? say(u"Posts one entry dated %1", u"يُسجل قيداً واحداً بتاريخ %1").arg(date)
                                            : say(u"Then posts one entry dated %1", u"ثم يُسجل قيداً واحداً بتاريخ %1").arg(date));
        sentence->setObjectName(QStringLiteral("dispose-entry-heading"));
        // 16 above the entry: the column's 12 and 4 of its own.
        QWidget* spaced = column({sentence}, 0);
        spaced->setContentsMargins(0, 4, 0, 0);
        parts.push_back(spaced);
        for (const ReviewLine& line : review.lines) {
            // A line carries an account code, so its label is looked up among the leaf accounts; a
            // code not found there is shown bare instead of losing the line.
            const AccountNode* account = accountByCode(leaves_, line.accountCode);
            // The debit is used when present, then the credit, then 0. A debit of "500.00" gives
            // 500.00 with the flag true; a credit of "500.00" alone gives the same amount with the
            // flag false.
            parts.push_back(expenses::postLine(scope_, account ? accountLabel(*account) : qtext(line.accountCode),
                                               qtext(line.debit.value_or(line.credit.value_or("0"))), line.debit.has_value()));
        }
    }
    auto* panel = new TitledPanel({.title = say(u"Review disposal", u"مراجعة الاستبعاد"),
                                   .subtitle = subtitle,
                                   .child = column(parts, 12),
                                   .phone = phone});
    panel->setObjectName(QStringLiteral("dispose-review-panel"));
    return panel;
}

// Offers leaf accounts only: revenue for a gain, expense or other expense for a loss. Each pick is
// previewed again, so the entry on show follows the accounts chosen.
QWidget* DisposeFlow::accountsPanel() {
    const DisposalReview& review = *review_;
    PickField<std::string>::Choices gains;
    PickField<std::string>::Choices losses;
    for (const AccountNode* account : leaves_) {
        if (account->type == "REVENUE") gains.emplace_back(account->id, accountLabel(*account));
        if (account->type == "EXPENSE" || account->type == "OTHER_EXPENSE") losses.emplace_back(account->id, accountLabel(*account));
    }
    // One factory serves both fields by taking a pointer to the DisposalState member to fill.
    // While a preview runs it returns an empty handler, so a pick here does not start a second
    // request alongside the first.
    const auto picked = [this](std::optional<std::string> DisposalState::*chosen) -> std::function<void(const std::string&)> {
        if (busy_) return {};
        return [this, chosen](const std::string& id) {
            // Stored before preview, which reads state_ into its request body. The dropped task
            // keeps running, and preview itself turns an AccountingFailure into problem_.
            state_.*chosen = id;
            static_cast<void>(preview());
        };
    };
    // The user's own pick wins over the account named in the review, so it stays selected through
    // the renders preview causes.
    auto* gain = new PickField<std::string>(state_.gainAccount.value_or(review.gainAccount.id), std::move(gains),
                                            picked(&DisposalState::gainAccount), QStringLiteral("dispose-gain"));
    auto* loss = new PickField<std::string>(state_.lossAccount.value_or(review.lossAccount.id), std::move(losses),
                                            picked(&DisposalState::lossAccount), QStringLiteral("dispose-loss"));
    auto* panel = new TitledPanel({.title = say(u"Accounts", u"الحسابات"),
                                   .subtitle = say(u"Change them if your accountant uses others", u"غيّرها إذا كان محاسبك يستخدم غيرها"),
                                   .child = column({labeledField(say(u"Gain goes to", u"الربح يذهب إلى"), gain),
                                                    labeledField(say(u"Loss goes to", u"الخسارة تذهب إلى"), loss)},
                                                   12),
                                   .phone = phone_.value_or(false)});
    panel->setObjectName(QStringLiteral("dispose-accounts"));
    return panel;
}

QWidget* DisposeFlow::actionsPanel() {
    const QPointer<DisposeFlow> self(this);
    SubmitButton::Action action;
    // Without the post permission, or while the review is stale, action stays empty and the button
    // has nothing to run. preview marks a held review stale before it renders, so disposal is
    // withheld from the moment an account is picked until a fresh review arrives.
    if (scope_.workspace().can("post") && !stale_) {
        action = [self]() -> QCoro::Task<void> {
            if (!self) co_return;
            QCoro::Task<void> disposing = self->dispose();
            co_await std::move(disposing);
        };
    }
    const std::string assetId = data_.asset.id;
    auto* confirm = new SubmitButton({.label = say(u"Dispose asset", u"استبعاد الأصل"),
                                      .action = std::move(action),
                                      .list = thisAsset(),
                                      .onUnconfirmed =
                                          [self, assetId] {
                                              // The outcome is unknown at this point, so the user
                                              // is taken to the asset's page. The notice is left
                                              // before navigating, so that it is already there
                                              // when that page opens.
                                              if (!self) return;
                                              leaveAssetNotice(assetId, unconfirmedText(thisAsset()));
                                              self->links_.navigate(assetPagePath(assetId));
                                          },
                                      .key = QStringLiteral("dispose-confirm"),
                                      .lock = lock_});
    auto* back = new TvButton(actionStyle(TvButtonKind::secondary, 48), say(u"Back", u"رجوع"));
    back->setObjectName(QStringLiteral("dispose-back"));
    connect(back, &QPushButton::clicked, this, [this] {
        // render picks the step by review_ alone, so it is cleared first, and stale_ goes with the
        // review it describes. state_ is untouched, so accounts picked here are sent with the next
        // preview too.
        review_.reset();
        stale_ = false;
        render();
    });
    std::vector<QWidget*> parts{confirm, back};
    if (problem_) parts.push_back(settings::errorLine(*problem_, QStringLiteral("dispose-problem")));
    auto* panel = new TitledPanel({.child = column(parts, 12), .phone = phone_.value_or(false)});
    panel->setObjectName(QStringLiteral("dispose-actions"));
    return panel;
}

// Sends the body the preview was made from, plus the version the asset had when the page loaded.
// The only inputs on the review step are the two accounts, and each pick previews again, so body
// and review agree. A failure is not caught here: it passes through the awaiting action to the
// submit button.
QCoro::Task<void> DisposeFlow::dispose() {
    const QPointer<DisposeFlow> self(this);
    Json body = state_.body();
    body["version"] = data_.asset.version;
    const CloudFixedAssetsApi api = fixedAssetsApiOf(scope_);
    QCoro::Task<FixedAsset> disposing = api.dispose(data_.asset.id, std::move(body));
    const FixedAsset answer = co_await std::move(disposing);
    // The flow may be destroyed while the reply is awaited, so nothing after co_await touches
    // members except through self.
    if (self) self->links_.navigate(assetPagePath(answer.id));
}

}  // namespace tovera::assets
