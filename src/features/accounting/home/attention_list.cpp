/*
 * Builds the panel of attention items, the card for each item and the dialog that asks why an item
 * is dismissed. The panel makes the cards; a card looks up its kind and the user's rights once,
 * while it is built, and from them decides which buttons exist. A fix either opens the classify
 * dialog or navigates, while posting again and dismissing send requests through the home API. Each
 * action that did or may have changed the item ends in the onChanged callback given by the owner.
 * That callback can lead to the cards being rebuilt, so code that runs after a wait uses its own
 * copies and not the card's members.
 */
#include "features/accounting/home/attention_list.h"

#include <QBoxLayout>
#include <QPainter>
#include <QLineEdit>

#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/breadcrumb.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/expenses/classify_payout_screen.h"
#include "features/accounting/home/attention_kinds.h"
#include "features/accounting/home/home_api.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/panel_shadow.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls/wrap_layout.h"
#include "ui/counted_words.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

// Serves both as the heading of a limited list and as the list name handed to the submit buttons,
// so the two always agree.
QString needsAttention() { return ToveraLanguage::tr(QStringLiteral("Needs attention"), QStringLiteral("يحتاج انتباهك")); }

// Returns the same view so that it can be named inside an addWidget call; the layout's widget
// becomes its owner, not this function.
TextView* keyed(TextView* view, const QString& key) {
    view->setObjectName(key);
    return view;
}

// The list is read again through the page's own guard: the card may have been
// rebuilt meanwhile, by the reload after an unconfirmed try among others.
QCoro::Task<void> runDismiss(std::function<QCoro::Task<bool>()> ask, std::function<void()> onChanged) {
    // Both callbacks are parameters taken by value, so they live in the coroutine's own frame and
    // outlast a card deleted during the wait.
    QCoro::Task<bool> asking = ask();
    const bool dismissed = co_await std::move(asking);
    // Only a confirmed dismissal reaches the callback from here; a cancelled dialog gives false
    // and changes nothing.
    if (dismissed && onChanged) onChanged();
}

}  // namespace

// The argument is moved into item_, so the body must read item_ and not item. Texts, rights and
// buttons are settled here and not refreshed by the card later; a change of item, rights or
// language needs a new card.
AttentionItemCard::AttentionItemCard(const AccountingScope& scope, const AccountingLinks& links, AttentionItem item,
                                     std::function<void()> onChanged, bool compact, QWidget* parent)
    : QWidget(parent), scope_(scope), item_(std::move(item)), onChanged_(std::move(onChanged)), compact_(compact) {
    const QString id = QString::fromStdString(item_.id);
    // The item's id is part of the object names, so widgets of different cards can be told apart:
    // id 7 gives attention-item-7 and attention-fix-7.
    setObjectName(QStringLiteral("attention-item-") + id);
    AccountingWorkspace& workspace = scope_.workspace();
    const AttentionKind& kind = AttentionKind::of(item_.reason);
    const std::optional<QString> fixPath = kind.fixPathFor(item_);
    // The claim page belongs to the credit and insurance area. A user whose session does not open
    // that area gets an explanation in place of a button.
    const bool claimBarred = kind.fix == AttentionFix::claim && !workspace.session().opens("credit_insurance");

    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(keyed(new TextView(ToveraLanguage::tr(kind.title), {.size = 15, .weight = QFont::DemiBold}),
                            QStringLiteral("attention-title-") + id));
    column->addWidget(new TextView(attentionDocument(item_), {.size = 13, .color = &ToveraColors::mutedText}));
    // The basis is optional, and a card without one has no empty line where it would stand.
    if (const std::optional<QString> basis = attentionBasis(item_, workspace.currency())) {
        column->addWidget(basisText(*basis));
    }
    column->addWidget(keyed(new TextView(ToveraLanguage::tr(kind.whatToDo), {.size = 14}),
                            QStringLiteral("attention-todo-") + id));
    if (claimBarred) {
        column->addWidget(keyed(
            new TextView(ToveraLanguage::tr(
                             QStringLiteral("Your user account does not open Credit and insurance. Ask the owner to mark the claim sent."),
                             QStringLiteral("حساب المستخدم الخاص بك لا يفتح الآجل والتأمين. اطلب من المالك أن يعلّم المطالبة كمُرسلة.")),
                         {.size = 13, .color = &ToveraColors::mutedText}),
            QStringLiteral("attention-no-credit-") + id));
    }

    // The order in which buttons are added is their order on the card: fix, post again, dismiss.
    std::vector<QWidget*> actions;
    // Classifying also needs the "post" right because it is done from this card, whereas the other
    // fixes only lead to a page. A kind without a route or label gets no fix button.
    if (fixPath && kind.fixLabel && !claimBarred && (kind.fix != AttentionFix::classify || workspace.can("post"))) {
        auto* fix = new TvButton(actionStyle(TvButtonKind::soft, 40), ToveraLanguage::tr(*kind.fixLabel));
        fix->setObjectName(QStringLiteral("attention-fix-") + id);
        // The pages that fix items come with their areas; until then the way is closed.
        fix->setEnabled(kind.fix == AttentionFix::classify || links.leadsTo(*fixPath));
        // Classify has a route too, but here it only lets the condition above pass; the click
        // opens a dialog instead of leaving the page.
        if (kind.fix == AttentionFix::classify) {
            // A QCoro task starts when it is called and runs on after its handle is dropped, so
            // the discarded result does not cancel the work.
            connect(fix, &QPushButton::clicked, this, [this] { static_cast<void>(classify()); });
        } else {
            // The callback and path are copied into the click handler, because links and fixPath
            // belong to the constructor call and are gone by the time of a click.
            connect(fix, &QPushButton::clicked, fix, [navigate = links.navigate, path = *fixPath] { navigate(path); });
        }
        actions.push_back(fix);
    }
    // Three conditions hold together: a full card, a kind that can be posted again and the "post"
    // right. UNBALANCED meets the second, BANK_OPEN_ITEM does not.
    if (!compact_ && kind.canRetry && workspace.can("post")) {
        const CloudHomeApi home = homeApiOf(scope_);
        const std::string itemId = item_.id;
        // The same callback serves a confirmed and an unconfirmed try, since a request whose
        // answer never came may still have changed the item. The action captures its own copies of
        // the API and id, so it never reaches back into the card.
        actions.push_back(new SubmitButton({.label = ToveraLanguage::tr(QStringLiteral("Post again"), QStringLiteral("ترحيل مرة أخرى")),
                                            .action = [home, itemId]() -> QCoro::Task<void> {
                                                QCoro::Task<void> retrying = home.retry(itemId);
                                                co_await std::move(retrying);
                                            },
                                            .list = needsAttention(),
                                            .onUnconfirmed = onChanged_,
                                            .onDone = onChanged_,
                                            .kind = TvButtonKind::secondary,
                                            .key = QStringLiteral("attention-retry-") + id}));
    }
    // Dismissing asks for the "approve" right, not "post", so a user may see one of the two
    // buttons without the other.
    if (!compact_ && kind.canDismiss && workspace.can("approve")) {
        TvButtonStyle outlined = actionStyle(TvButtonKind::secondary, 48);
        auto* dismissButton = new TvButton(outlined, ToveraLanguage::tr(QStringLiteral("Dismiss"), QStringLiteral("تجاهل")));
        dismissButton->setObjectName(QStringLiteral("attention-dismiss-") + id);
        // With the card as context, Qt drops the connection when the card is destroyed.
        connect(dismissButton, &QPushButton::clicked, this, [this] { static_cast<void>(dismiss()); });
        actions.push_back(dismissButton);
    }

    auto* inner = new QWidget;
    // Kept as a member because resizeEvent turns this layout between a row and a column; left to
    // right is only the starting direction.
    row_ = new QBoxLayout(QBoxLayout::LeftToRight, inner);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(12);
    row_->addWidget(texts, 1);
    // With no action, buttons_ stays null, and resizeEvent takes that as a sign to keep the
    // column.
    if (!actions.empty()) {
        buttons_ = new QWidget;
        auto* wrap = new WrapLayout(buttons_, 8);
        for (QWidget* action : actions) wrap->addWidget(action);
        row_->addWidget(buttons_, 0, Qt::AlignTop);
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->addWidget(inner);
}

// A bordered box without the panel's shadow: cards stand inside a panel.
void AttentionItemCard::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraColors::of();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the outline on pixel centres: a card 400 wide is drawn from 0.5 to
    // 399.5, so a one-pixel line stays sharp and is not cut off at the edge.
    paintPanelShape(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, colours.surface, colours.line);
}

void AttentionItemCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Buttons sit beside the text from 300 pixels on a compact card and from 560 on a full one,
    // which can hold up to three buttons. At 500 wide a compact card is one row, a full card
    // stacks.
    const bool oneRow = buttons_ != nullptr && width() >= (compact_ ? 300 : 560);
    const auto direction = oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Setting the direction makes the layout start over, so it is done only when the width crosses
    // the limit and not at every step of a resize.
    if (row_->direction() != direction) row_->setDirection(direction);
}

// The callback is copied before the wait, and nothing after the wait touches a member, because the
// card may be gone by then. Keep that order when adding steps.
QCoro::Task<void> AttentionItemCard::classify() {
    const std::function<void()> onChanged = onChanged_;
    QCoro::Task<bool> asking = classifyPayout(this, scope_, item_);
    const bool classified = co_await std::move(asking);
    if (classified && onChanged) onChanged();
}

// Copies what the request needs, then leaves the wait and the final callback to runDismiss, whose
// frame does not depend on this card.
QCoro::Task<void> AttentionItemCard::dismiss() {
    const CloudHomeApi home = homeApiOf(scope_);
    const std::string itemId = item_.id;
    // onChanged_ goes in twice for two different moments: askDismiss runs it after an unconfirmed
    // try, while the dialog is still open, and runDismiss runs it once the dismissal is confirmed.
    // An unconfirmed try followed by a confirmed one therefore runs it twice.
    QCoro::Task<void> running = runDismiss(
        [this, home, itemId] {
            return askDismiss(
                this, scope_,
                [home, itemId](QString reason) -> QCoro::Task<void> {
                    QCoro::Task<void> sending = home.dismiss(itemId, reason.toStdString());
                    co_await std::move(sending);
                },
                onChanged_);
        },
        onChanged_);
    co_await std::move(running);
}

// The panel is returned without a parent, so the caller must place it in a layout or otherwise own
// it. The setup is taken by value and ends with this call; whatever a click needs later is copied
// into its handler.
QWidget* attentionList(const AccountingScope& scope, const AccountingLinks& links, AttentionListSetup setup) {
    const int count = static_cast<int>(setup.items.size());
    QString heading;
    // A set limit marks the short form of the list, whose heading carries no number. Otherwise the
    // heading counts the items, with wording of its own for exactly one.
    if (setup.limit) heading = needsAttention();
    else if (count == 1) heading = ToveraLanguage::tr(QStringLiteral("1 item"), QStringLiteral("عنصر واحد"));
    else heading = ToveraLanguage::tr(QString::number(count) + QStringLiteral(" items"), QString::number(count) + QStringLiteral(" عناصر"));
    std::optional<QString> subtitle = setup.subtitle;
    // A subtitle from the caller always wins. The default one speaks of waiting entries, so it is
    // left out when there are no items.
    if (!subtitle && count > 0) {
        subtitle = ToveraLanguage::tr(QStringLiteral("Nothing was skipped: each document is saved, its entry waits here"),
                                      QStringLiteral("لم يُترك شيء: كل مستند محفوظ وقيده ينتظر هنا"));
    }
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const std::int64_t statements = static_cast<std::int64_t>(setup.statementsBeingMatched.size());
    // The month is said to be ready for locking only when both items and unfinished statements are
    // at zero. When items exist, the statements are not mentioned and the cards speak for
    // themselves.
    if (count == 0 && statements == 0) {
        column->addWidget(keyed(new TextView(ToveraLanguage::tr(QStringLiteral("Nothing needs attention. The month can be locked."),
                                                                QStringLiteral("لا شيء يحتاج إلى انتباه. يمكن قفل الشهر.")),
                                             {.size = 14, .color = &ToveraColors::mutedText}),
                                QStringLiteral("attention-empty")));
    } else if (count == 0) {
        // The texts are plural forms chosen by the number, two in English and five in Arabic, and
        // their order must be kept. The forms for one and two have no %1 where the wording itself
        // already gives the number.
        const QString waiting =
            counted(statements,
                    {QStringLiteral("Nothing needs attention here, but a bank statement is still being matched, and the "
                                    "month cannot be locked until it is finished."),
                     QStringLiteral("Nothing needs attention here, but %1 bank statements are still being matched, and "
                                    "the month cannot be locked until they are finished.")},
                    {QStringLiteral("لا شيء يحتاج إلى انتباه هنا، لكن كشفًا بنكيًا ما زال قيد المطابقة، ولا يُقفل الشهر "
                                    "حتى يكتمل."),
                     QStringLiteral("لا شيء يحتاج إلى انتباه هنا، لكن كشفين بنكيين ما زالا قيد المطابقة، ولا يُقفل الشهر "
                                    "حتى يكتملا."),
                     QStringLiteral("لا شيء يحتاج إلى انتباه هنا، لكن %1 كشوف بنكية ما زالت قيد المطابقة، ولا يُقفل الشهر "
                                    "حتى تكتمل."),
                     QStringLiteral("لا شيء يحتاج إلى انتباه هنا، لكن %1 كشفًا بنكيًا ما زالت قيد المطابقة، ولا يُقفل "
                                    "الشهر حتى تكتمل."),
                     QStringLiteral("لا شيء يحتاج إلى انتباه هنا، لكن %1 كشف بنكي ما زالت قيد المطابقة، ولا يُقفل الشهر "
                                    "حتى تكتمل.")});
        column->addWidget(keyed(new TextView(waiting, {.size = 14, .color = &ToveraColors::mutedText}),
                                QStringLiteral("attention-statements-waiting")));
        auto* finish = new TvButton(tvButton(TvButtonKind::ghost),
                                    counted(statements,
                                            {QStringLiteral("Finish matching the statement"),
                                             QStringLiteral("Finish matching the %1 statements")},
                                            {QStringLiteral("أكمل مطابقة الكشف"), QStringLiteral("أكمل مطابقة الكشفين"),
                                             QStringLiteral("أكمل مطابقة الكشوف الـ%1"),
                                             QStringLiteral("أكمل مطابقة الكشوف الـ%1"),
                                             QStringLiteral("أكمل مطابقة الكشوف الـ%1")}));
        finish->setObjectName(QStringLiteral("attention-finish-statements"));
        // Maximum stops the button at its natural width; otherwise the column would stretch it
        // across the panel.
        finish->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        // The route is worked out now, while the list of statements still exists, and travels with
        // the handler.
        QObject::connect(finish, &QPushButton::clicked, finish,
                         [navigate = links.navigate, route = statementsToFinishRoute(setup.statementsBeingMatched)] {
                             navigate(route);
                         });
        column->addWidget(finish);
    }
    // A limit above the number of items is cut to that number, so the loop never reads past the
    // end: limit 5 with 3 items shows 3.
    const int shown = setup.limit ? std::min(*setup.limit, count) : count;
    for (int at = 0; at < shown; ++at) {
        // Any limit makes the cards compact, even when every item fits within it.
        column->addWidget(new AttentionItemCard(scope, links, setup.items[static_cast<std::size_t>(at)], setup.onChanged,
                                                setup.limit.has_value()));
    }
    // The link appears only when something is left out and names the full number: limit 3 with 7
    // items shows three cards and "See all 7".
    if (setup.limit && count > shown) {
        TvButtonStyle text = tvButton(TvButtonKind::ghost);
        auto* seeAll = new TvButton(text, ToveraLanguage::tr(QStringLiteral("See all ") + QString::number(count),
                                                             QStringLiteral("عرض الكل (") + QString::number(count) + u')'));
        seeAll->setObjectName(QStringLiteral("attention-see-all"));
        seeAll->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        QObject::connect(seeAll, &QPushButton::clicked, seeAll,
                         [navigate = links.navigate] { navigate(QStringLiteral("/accounting/attention")); });
        column->addWidget(seeAll);
    }
    // Takes up spare height at the bottom so that the cards keep together at the top of the panel.
    column->addStretch(1);
    auto* panel = new TitledPanel({.title = heading, .subtitle = subtitle, .child = body});
    panel->setObjectName(QStringLiteral("attention-panel"));
    return panel;
}

// The dialog stays open while the request runs and closes with true only from the confirm button's
// onDone. Scope and callbacks are taken by value because this coroutine outlives the call that
// started it.
QCoro::Task<bool> askDismiss(QWidget* opener, AccountingScope scope, std::function<QCoro::Task<void>(QString)> dismiss,
                             std::function<void()> onUnconfirmed) {
    std::function<QDialog*(const AccountingScope&, std::function<void(bool)>)> build =
        [dismiss, onUnconfirmed](const AccountingScope&, std::function<void(bool)> close) -> QDialog* {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(new TextView(
            ToveraLanguage::tr(QStringLiteral("It leaves Needs attention without an entry. The reason is kept in the audit trail."),
                               QStringLiteral("يخرج من \"يحتاج إلى انتباه\" بلا قيد. يُحفظ السبب في سجل التدقيق.")),
            {.size = 15}));
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("attention-dismiss-reason"));
        // QLineEdit cuts typed or pasted text at this length, so the reason sent has at most 500
        // characters.
        field->setMaxLength(500);
        wordsDirection(field);
        column->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Reason"), QStringLiteral("السبب")), field));
        auto* confirm = new SubmitButton(
            {.label = ToveraLanguage::tr(QStringLiteral("Dismiss"), QStringLiteral("تجاهل")),
             .action = [field, dismiss]() -> QCoro::Task<void> {
                 // The field is read when the request starts, not when the dialog is built, and it
                 // is trimmed the same way as in the check that enables the button.
                 QCoro::Task<void> sending = dismiss(trimmedText(field->text()));
                 co_await std::move(sending);
             },
             .list = needsAttention(),
             .onUnconfirmed = onUnconfirmed,
             .onDone = [close] { close(true); },
             .kind = TvButtonKind::primary,
             .stretch = true,
             .key = QStringLiteral("attention-dismiss-confirm")});
        column->addWidget(confirm);
        auto* dialog = new TvFormDialog({.title = ToveraLanguage::tr(QStringLiteral("Dismiss this item"), QStringLiteral("تجاهل هذا العنصر")),
                                         .width = 432},
                                        content);
        dialog->setObjectName(QStringLiteral("attention-dismiss-dialog"));
        // The confirm button above runs the request; the form's own stays out of the way.
        dialog->submitButton()->hide();
        // The trimmed text decides, so a reason made only of spaces leaves the button disabled.
        const auto refresh = [confirm, field] { confirm->button()->setEnabled(!trimmedText(field->text()).isEmpty()); };
        QObject::connect(field, &QLineEdit::textChanged, confirm, refresh);
        // A new field sends no textChanged, so without this first call the button would not be
        // disabled for the empty reason.
        refresh();
        field->setFocus();
        return dialog;
    };
    QCoro::Task<std::optional<bool>> shown = showScopedDialog<bool>(opener, scope, std::move(build));
    const std::optional<bool> closed = co_await std::move(shown);
    // A dialog closed without a result counts as not dismissed, so the caller leaves the list as
    // it is.
    co_return closed.value_or(false);
}

}  // namespace tovera
