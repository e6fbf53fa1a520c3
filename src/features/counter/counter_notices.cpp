/*
 * Tells the counter's user what stands in the way of the next sale and, away from Main, lists
 * orders that can be reopened. The notices widget builds its banners and buttons once; each render
 * fills them from the view and from the controller's error and pending action, then shows or hides
 * them. Failures become words through counterErrorText, which picks a text by exception type. The
 * saved orders are a child widget that matches its cards to the view by order id. Button clicks
 * and card taps go back to the controller through runCounterStep, and their outcome is seen at a
 * later render.
 */
#include "features/counter/counter_notices.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <array>

#include "features/counter/counter_controller.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/counter_scan.h"
#include "features/counter/order_type_fields.h"
#include "features/counter/order_words.h"
#include "features/credit/credit_texts.h"
#include "main_runtime/counter/counter_refusals.h"
#include "main_runtime/credit/credit_payment_refused.h"
#include "transport/lan_failures.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// The LAN refusals that carry credit and insurance words of their own.
constexpr std::array creditCodes{"NO_CUSTOMER_ACCOUNT",        "OVER_CREDIT_LIMIT",       "INSURANCE_DETAILS_REQUIRED",
                                 "APPROVAL_NUMBER_REQUIRED",   "INSURANCE_PRICE_NOT_SET", "INSURANCE_PRICE_COMPANY",
                                 "LAST_BATCH_PRICE_UNKNOWN",   "INSURANCE_AMOUNTS_MISMATCH",
                                 "INSURANCE_PRICE_WITHOUT_INSURANCE"};

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Rethrows the stored failure so that the catch clauses can sort it by type. The pointer must not
// be null, because std::rethrow_exception has no defined behaviour for null; render tests
// counter.error() before it calls this.
QString counterErrorText(const std::exception_ptr& failure) {
    const QString unfinished = ToveraLanguage::tr("The last action did not finish. Check the order, then try again.",
                                                  "لم يكتمل الإجراء الأخير. راجع الطلب ثم حاول مرة أخرى.");
    try {
        std::rethrow_exception(failure);
    } catch (const SellFirstRefused& refused) {
        return CounterScan::sellFirstText(refused.choice().batch, refused.choice().firstExpiry);
    } catch (const CreditPaymentRefused& refused) {
        return creditRefusalText(fromStd(refused.code()));
    } catch (const MainLanRefused& refused) {
        // The code is tested before the status, so a listed code gets its credit words whatever
        // status came with it.
        if (std::find(creditCodes.begin(), creditCodes.end(), refused.code()) != creditCodes.end())
            return creditRefusalText(fromStd(refused.code()));
        // A status below 500 other than 401 means the order itself was turned down, so the user is
        // told to change it. For example 409 gives that text, while 401 and 503 fall through to
        // the unfinished text, since changing the order would not help there.
        if (refused.status() != 401 && refused.status() < 500)
            return ToveraLanguage::tr("Main did not accept this. Change the order, then send it again.",
                                      "لم تقبل المحطة الرئيسية ذلك. عدّل الطلب ثم أرسله مرة أخرى.");
        return unfinished;
    } catch (...) {
        // Catches whatever else was thrown, including types not derived from std::exception, so no
        // failure leaves this function without words.
        return unfinished;
    }
}

CounterSavedOrders::CounterSavedOrders(CounterScreenState& state, QWidget* parent) : QWidget(parent), state_(state) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    heading_ = new PanelHeading(QString());
    column->addWidget(heading_);
    // Stays empty here; render puts the cards in, below the heading.
    cards_ = new QVBoxLayout;
    cards_->setSpacing(8);
    column->addLayout(cards_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ToveraPanel(content, EdgeInsets::all(24)));
}

// Matches cards to orders by id instead of rebuilding the list. Each reused card moves from shown_
// to kept, so what is left in shown_ at the end belongs to orders that are gone. With cards A and
// B and a view of B and C, B is reused, C is made and A is deleted.
void CounterSavedOrders::render(const CounterView& view) {
    heading_->setTitle(ToveraLanguage::tr("Orders", "الطلبات"));
    const bool locked = state_.locked();
    std::map<std::string, ListItemCard*> kept;
    int index = 0;
    for (const auto& order : view.orders) {
        // Without an id there is no key for the card and nothing to select on a tap, so the order
        // gets no card.
        if (!order.orderId()) continue;
        const std::string id = *order.orderId();
        const QString title = counterNumberOf(order).value_or(ToveraLanguage::tr("Order", "طلب"));
        QStringList detail;
        // A walk-in sale wins over a customer name. An order with neither, or with an empty name,
        // starts its detail with the order type.
        if (order.walkIn()) detail << ToveraLanguage::tr("Walk-in sale", "بيع بدون عميل");
        else if (order.customerName() && !order.customerName()->empty()) detail << fromStd(*order.customerName());
        detail << orderTypeWord(fromStd(order.orderType())) << orderStateWord(order.status());
        ListItemCard* card = nullptr;
        if (auto found = shown_.find(id); found != shown_.end()) {
            card = found->second;
            shown_.erase(found);
            card->setTitle(title);
            card->setDetail(detail.join(QStringLiteral(" · ")));
        } else {
            card = new ListItemCard(title, detail.join(QStringLiteral(" · ")));
            card->setObjectName(QStringLiteral("counter-saved-") + fromStd(id));
        }
        // index counts cards, not orders, so a skipped order leaves no gap. Inserting a reused
        // card takes it out of its old place first, which keeps the cards in the view's order.
        cards_->insertWidget(index++, card);
        // The tap handler holds a guarded pointer and a copy of the id, not this widget or the
        // loop's order, so a tap after the state is destroyed does nothing.
        QPointer<CounterScreenState> state = &state_;
        // Set again at each render, because a reused card would otherwise keep the handler from
        // before the lock changed. While locked the handler is an empty function.
        card->setOnTap(locked ? std::function<void()>() : [state, id] {
            if (state) runCounterStep(state->controller().selectOrder(id));
        });
        kept[id] = card;
    }
    // deleteLater keeps a card valid until control is back in the event loop, which matters if its
    // own tap led to this render.
    for (auto& [id, card] : shown_) card->deleteLater();
    shown_ = std::move(kept);
}

// Creates the widgets without words; render sets those each time, so a changed language reaches
// them. Nothing is hidden here either, so the visibility is right once render has run.
CounterNotices::CounterNotices(CounterScreenState& state, QWidget* parent) : QWidget(parent), state_(state) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Has to come before the blocked banner, which takes the button as an argument. Off Main the
    // pointer stays null, and render checks for that.
    if (state_.onMain()) {
        mainStatus_ = new TvButton(tvButton(TvButtonKind::secondary));
        mainStatus_->setObjectName(QStringLiteral("counter-main-status"));
        connect(mainStatus_, &QPushButton::clicked, this, [this] {
            if (state_.config().onMainStatus) state_.config().onMainStatus();
        });
    }
    blocked_ = new NoticeBanner(TvTone::error, QString(), QString(), mainStatus_);
    blocked_->setObjectName(QStringLiteral("counter-blocked"));
    column->addWidget(blocked_);
    error_ = new NoticeBanner(TvTone::error, QString());
    error_->setObjectName(QStringLiteral("counter-error"));
    column->addWidget(error_);

    unfinished_ = new QWidget;
    unfinished_->setObjectName(QStringLiteral("counter-unfinished"));
    auto* unfinished = new QVBoxLayout(unfinished_);
    unfinished->setContentsMargins(0, 0, 0, 0);
    unfinished->setSpacing(8);
    unfinishedBanner_ = new NoticeBanner(TvTone::warn, QString());
    unfinished->addWidget(unfinishedBanner_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    recover_ = new TvButton(tvButton(TvButtonKind::primary));
    recover_->setObjectName(QStringLiteral("counter-recover"));
    connect(recover_, &QPushButton::clicked, this, [this] { runCounterStep(state_.controller().recover()); });
    discard_ = new TvButton(tvButton(TvButtonKind::secondary));
    discard_->setObjectName(QStringLiteral("counter-discard"));
    connect(discard_, &QPushButton::clicked, this,
            [this] { runCounterStep(state_.controller().discardUncommitted()); });
    buttons->addWidget(recover_);
    buttons->addWidget(discard_);
    buttons->addStretch(1);
    unfinished->addLayout(buttons);
    column->addWidget(unfinished_);

    saved_ = new CounterSavedOrders(state_);
    column->addWidget(saved_);
}

void CounterNotices::render(const CounterView& view) {
    const CounterController& counter = state_.controller();
    const bool blocked = view.blocked.has_value();
    // Only the presence of view.blocked counts here; its value is not shown, and the words are the
    // same for each cause.
    if (blocked) {
        blocked_->setDetail(ToveraLanguage::tr("Sales are blocked. Review Main session, synchronization and day status.",
                                               "البيع محظور. راجع الجلسة والمزامنة وحالة يوم العمل."));
        if (mainStatus_ != nullptr) mainStatus_->setText(ToveraLanguage::tr("Sync and recovery", "المزامنة والاسترداد"));
    }
    blocked_->setVisible(blocked);

    const bool failed = !counter.pending() && counter.error();
    if (failed) {
        const QString text = counterErrorText(counter.error());
        // Must be worked out before setDetail, after which the texts would always match. Three
        // renders of the same failure announce it once; another text, or the same one after the
        // banner was hidden, is announced again. isHidden is used because isVisible is also false
        // when merely a parent is hidden.
        const bool fresh = error_->isHidden() || error_->detail()->text() != text;
        error_->setDetail(text);
        error_->setVisible(true);
        if (fresh) announceAlert(error_, text);
    } else {
        error_->setVisible(false);
    }

    if (counter.pending()) {
        const QString headline = CounterScreenState::unfinished(counter.pending()->kind());
        const bool fresh = unfinished_->isHidden() || unfinishedBanner_->detail()->text() != headline;
        unfinishedBanner_->setDetail(headline);
        unfinishedBanner_->setReason(
            ToveraLanguage::tr("Nothing is lost. Check what happened to finish it, or cancel it if it did not go through.",
                               "لم يُفقد شيء. تحقق مما حدث لإكماله، أو ألغه إن لم يُنفَّذ."));
        recover_->setText(ToveraLanguage::tr("Check what happened", "تحقق مما حدث"));
        discard_->setText(ToveraLanguage::tr("Cancel if it did not go through", "إلغاء إن لم يُنفَّذ"));
        // Both buttons wait while a step runs, so a second recovery or a cancel cannot be started
        // on top of it.
        recover_->setEnabled(!counter.busy());
        discard_->setEnabled(!counter.busy());
        unfinished_->setVisible(true);
        if (fresh) announceAlert(unfinished_, headline);
    } else {
        unfinished_->setVisible(false);
    }

    // The cards are refreshed just before they are shown. While hidden they keep their old
    // content, which the next showing render replaces.
    const bool saved = state_.showSavedOrders && !state_.onMain();
    if (saved) saved_->render(view);
    saved_->setVisible(saved);
    // Taken from the conditions and not from the widgets' isVisible, which would be false for all
    // of them while this widget itself is hidden.
    any_ = blocked || failed || counter.pending().has_value() || saved;
    setVisible(any_);
}

}  // namespace tovera
