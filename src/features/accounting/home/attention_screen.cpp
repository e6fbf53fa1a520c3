/*
 * Reads the attention items and the statements being matched, and draws them as one page. Showing
 * the widget starts the first load; the controller then signals each change of state, and the
 * screen answers by building the page anew from what the controller holds. That state has three
 * faces: a failure panel, a spinner while no list has arrived, or the list itself. The same load
 * serves as the retry of the failure panel and as the refresh after a change in the list.
 */
#include "features/accounting/home/attention_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "features/accounting/common/breadcrumb.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/home/attention_list.h"
#include "features/accounting/home/home_api.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"

namespace tovera {

AttentionController::AttentionController(const AccountingScope& scope, QObject* parent)
    : QObject(parent), scope_(scope) {}

void AttentionController::start() {
    // showEvent calls this on each show, so without the flag, returning to the page would load
    // again.
    if (started_) return;
    started_ = true;
    // The task is dropped, not awaited: the coroutine runs on by itself and reports through
    // changed().
    static_cast<void>(load());
}

QCoro::Task<void> AttentionController::load() {
    // The controller can be destroyed while a read is awaited; the pointer then turns null, and no
    // member may be touched after that.
    QPointer<AttentionController> self(this);
    // Only the failure is cleared. A list from an earlier answer stays, so a reload keeps it on
    // screen, while a retry with no list yet goes back to the spinner.
    failure_.reset();
    emit changed();
    // Held in the coroutine's frame, so the client its reads use lasts until both have ended.
    const CloudHomeApi api = homeApiOf(scope_);
    try {
        QCoro::Task<std::vector<AttentionItem>> listing = api.attention();
        std::vector<AttentionItem> items = co_await std::move(listing);
        if (!self) co_return;
        QCoro::Task<std::vector<std::string>> matching = api.statementsBeingMatched();
        std::vector<std::string> statements = co_await std::move(matching);
        if (!self) co_return;
        // Stored after both reads have succeeded, so a failure of either leaves the earlier list
        // and statements as they were.
        items_ = std::move(items);
        statements_ = std::move(statements);
    } catch (const AccountingFailure& failure) {
        if (!self) co_return;
        failure_ = failure;
    }
    emit changed();
}

AttentionScreen::AttentionScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(std::move(links)), controller_(new AttentionController(scope, this)),
      layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("attention-screen"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(controller_, &AttentionController::changed, this, [this] { rebuild(); });
    // Draws the spinner at once; the first load waits for showEvent.
    rebuild();
}

void AttentionScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    controller_->start();
}

void AttentionScreen::rebuild() {
    AttentionController* controller = controller_;
    // A dialog of the list may outlive this page and ask for the reload.
    const auto reload = [controller = QPointer<AttentionController>(controller)] {
        if (controller) static_cast<void>(controller->load());
    };
    std::vector<QWidget*> children;
    // Asked before the items, because a failed reload leaves the earlier list in place and would
    // otherwise go unseen.
    if (const auto& failure = controller->failure()) {
        children.push_back(accountingFailurePanel(*failure, reload));
    } else if (!controller->items()) {
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 48, 0, 48);
        column->addWidget(new TvSpinner, 0, Qt::AlignHCenter);
        children.push_back(holder);
    } else {
        const std::vector<AttentionItem>& items = *controller->items();
        children.push_back(attentionList(
            scope_, links_,
            {.items = items, .onChanged = reload, .statementsBeingMatched = controller->statementsBeingMatched()}));
        // One item with this reason is enough for the note, which appears once below the list
        // however many there are.
        if (std::any_of(items.begin(), items.end(), [](const AttentionItem& item) { return item.reason == "CREDIT_DETAILS_MISSING"; })) {
            TextView* note = basisText(ToveraLanguage::tr(
                QStringLiteral("Post again rebuilds the entry from the order as it is now; it posts once the order has its customer or insurance record."),
                QStringLiteral("الترحيل مرة أخرى يعيد بناء القيد من الطلب كما هو الآن؛ ويُرحَّل عندما يصبح للطلب عميله أو بيانات تأمينه.")));
            note->setObjectName(QStringLiteral("attention-credit-note"));
            children.push_back(note);
        }
    }
    rebuildPage(layout_, held_,
                new AccountingPage(scope_, {.title = ToveraLanguage::tr(QStringLiteral("Needs attention"), QStringLiteral("يحتاج انتباهك")),
                                            .permissions = {"post"},
                                            .subtitle = ToveraLanguage::tr(
                                                QStringLiteral("Things the books could not finish on their own. A month locks only when this list is empty."),
                                                QStringLiteral("أمور لم تستطع الدفاتر إنهاءها وحدها. لا يُقفل الشهر إلا عندما تكون هذه القائمة فارغة.")),
                                            .titleKey = QStringLiteral("attention-title"),
                                            .children = std::move(children)}));
}

}  // namespace tovera
