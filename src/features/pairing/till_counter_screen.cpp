/*
 * Runs the counter on a till that sells through its Main, and covers it with a card when the Main
 * is unreachable, slow, has ended the session or has refused an action. The controller reports
 * each change, render() asks shown() to classify the controller's current error, and that one
 * answer drives the status chip, the visible page and the retry timer. A try starts from the
 * timer, the card's button, the counter's status callback or mainHeard(), and all of them meet in
 * retry(). The members trying_, dismissed_ and loggingOut_ bend what is shown while an action runs
 * or after the user has put a refusal aside. The bar must be built before the first render(),
 * which writes to its chip and logout button.
 */
#include "features/pairing/till_counter_screen.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <array>

#include "features/counter/counter_controller.h"
#include "features/counter/counter_screen.h"
#include "features/credit/credit_texts.h"
#include "features/printing/receipt_printer.h"
#include "features/tills/tills_words.h"
#include "frames/terminal_bar.h"
#include "platform/scheduler.h"
#include "protocol/core/new_id.h"
#include "transport/lan_failures.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/capped_width_layout.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

constexpr int kCardWidth = 520;

// Refusals about credit and insurance, worded by creditRefusalText. tillRefusalWords looks here
// before its own table, so a code listed in both would take the credit wording.
constexpr std::array kCreditCodes{"NO_CUSTOMER_ACCOUNT",        "OVER_CREDIT_LIMIT",       "INSURANCE_DETAILS_REQUIRED",
                                  "APPROVAL_NUMBER_REQUIRED",   "INSURANCE_PRICE_NOT_SET", "INSURANCE_PRICE_COMPANY",
                                  "LAST_BATCH_PRICE_UNKNOWN",   "INSURANCE_AMOUNTS_MISMATCH",
                                  "INSURANCE_PRICE_WITHOUT_INSURANCE"};

// Rethrowing is the standard way to learn the type inside an exception_ptr. Null means no failure
// or a failure of another type, so callers can use the result as a test. The pointer must not
// outlive the controller's hold on the failure.
const MainLanRefused* refusalOf(const std::exception_ptr& failure) {
    if (!failure) return nullptr;
    try {
        std::rethrow_exception(failure);
    } catch (const MainLanRefused& refused) {
        // The exception object lives as long as the pointer that holds it.
        return &refused;
    } catch (...) {
        return nullptr;
    }
}

// Works as refusalOf does, for a lost or late connection instead of an answer that refuses.
const MainLanDisconnected* disconnection(const std::exception_ptr& failure) {
    if (!failure) return nullptr;
    try {
        std::rethrow_exception(failure);
    } catch (const MainLanDisconnected& disconnected) {
        return &disconnected;
    } catch (...) {
        return nullptr;
    }
}

// A till switched on before its Main, or waiting on a busy one, sells as soon as the Main answers.
constexpr std::chrono::seconds kRetryAfter{5};

}  // namespace

QString tillRefusalWords(const std::string& code) {
    for (const char* credit : kCreditCodes) {
        if (code == credit) return creditRefusalText(QString::fromStdString(code));
    }
    struct Row {
        std::vector<const char*> codes;
        const char* english;
        const char* arabic;
    };
    // Several codes can share one row. The texts stay as UTF-8 literals in both languages and are
    // turned into a QString at each call, so the static table survives a language change.
    static const std::vector<Row> rows = {
        {{"INSUFFICIENT_STOCK"}, "Main did not accept this: there is not enough stock.",
         "لم تقبل المحطة الرئيسية ذلك: المخزون غير كافٍ."},
        {{"SELL_FIRST"}, "Main did not accept this: sell the batch that expires first.",
         "لم تقبل المحطة الرئيسية ذلك: بِع التشغيلة التي تنتهي أولاً."},
        {{"DAY_PENDING"}, "Main did not accept this: the day is not open yet.",
         "لم تقبل المحطة الرئيسية ذلك: لم يُفتح اليوم بعد."},
        {{"BRANCH_BLOCKED"}, "Main did not accept this: sales are paused on Main.",
         "لم تقبل المحطة الرئيسية ذلك: البيع متوقف على المحطة الرئيسية."},
        {{"PAYMENT_TERMINAL_OFF"},
         "The Payment terminal is turned off for this branch. The owner turns it on in Pharmacy configuration › "
         "Payment terminal; until then take payment on Main.",
         "محطة الدفع غير مفعلة لهذا الفرع. يفعّلها المالك من إعدادات الصيدلية › محطة الدفع، وحتى ذلك الحين خذ الدفع "
         "على المحطة الرئيسية."},
        {{"PAYMENT_AT_PAYMENT_TERMINAL"}, "Payment for this branch is taken at the Payment terminal.",
         "يتم الدفع في هذا الفرع على محطة الدفع."},
        {{"ROLE_REFUSED"}, "This terminal cannot do that.", "لا يمكن لهذه المحطة القيام بذلك."},
        {{"ACTION_CANCELLED"}, "This action was cancelled before it ran.", "أُلغي هذا الإجراء قبل تنفيذه."},
        {{"REQUEST_CONFLICT", "UNKNOWN_ACTION"}, "The order changed on Main. Go back to it and try again.",
         "تغيّر الطلب على المحطة الرئيسية. عد إليه وحاول مرة أخرى."},
        {{"CUSTOMER_REFUSED"}, "The customer was not added. Check the name and phone.",
         "لم تتم إضافة العميل. راجع الاسم والهاتف."},
        {{"MAIN_OFFLINE"}, "Main cannot reach the internet right now. Try again later.",
         "لا تستطيع المحطة الرئيسية الوصول إلى الإنترنت الآن. حاول لاحقًا."},
        {{"MAIN_FAILURE"}, "Main could not finish this. Try again.", "تعذر على المحطة الرئيسية إكمال ذلك. حاول مرة أخرى."},
    };
    for (const Row& row : rows) {
        for (const char* listed : row.codes) {
            if (code == listed) return ToveraLanguage::tr(QString::fromUtf8(row.english), QString::fromUtf8(row.arabic));
        }
    }
    // A code found in neither list still gets a sentence, so the refusal card never has an empty
    // title.
    return ToveraLanguage::tr(QStringLiteral("Main did not accept this action."),
                              QStringLiteral("لم تقبل المحطة الرئيسية هذا الإجراء."));
}

TillCounterScreen::TillCounterScreen(Inputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), ticks_(std::make_unique<TillRefreshTicks>()) {
    TillRefreshTicks* ticks = ticks_.get();
    // One scheduler timer feeds the tick signal, and the controller subscribes to the signal
    // through the function passed below. That function returns the connection, which lets the
    // subscriber end it.
    ticker_ = inputs_.scheduler.every(inputs_.refreshEvery, [ticks] { emit ticks->tick(); });
    controller_ = std::make_unique<CounterController>(inputs_.backend, newId, [ticks](std::function<void()> onTick) {
        return QObject::connect(ticks, &TillRefreshTicks::tick, onTick);
    });
    // With this screen as the context object, Qt drops the connection when the screen is
    // destroyed.
    connect(controller_.get(), &CounterController::changed, this, [this] {
        // Once the error clears, the dismissal is spent. Keeping it would also keep the old
        // exception alive.
        if (!controller_->error()) dismissed_ = nullptr;
        render();
    });

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    auto* body = new QWidget;
    pages_ = new QStackedLayout(body);
    pages_->setStackingMode(QStackedLayout::StackOne);
    CounterScreenConfig config;
    config.controller = controller_.get();
    // A QCoro task starts running when it is called, so the returned task can be dropped and the
    // retry still runs to its end.
    config.onMainStatus = [this] { static_cast<void>(retry()); };
    // The screen posts the first load itself at the end of this constructor.
    config.loadOnStart = false;
    config.paymentTerminal = inputs_.role == "PAYMENT";
    config.onTill = true;
    config.receiptPrinter = inputs_.receiptPrinter;
    counter_ = new CounterScreen(std::move(config), inputs_.scheduler);
    pages_->addWidget(counter_);
    cardPage_ = new QWidget;
    cardLayout_ = new QVBoxLayout(cardPage_);
    cardLayout_->setContentsMargins(24, 48, 24, 24);
    // The stretch fills the space below, and render() inserts the card at index 0, above it, so
    // the card stays at the top.
    cardLayout_->addStretch();
    pages_->addWidget(cardPage_);
    buildBar();
    layout_->addWidget(body, 1);
    // Texts and colours are fixed when the bar and the card are built, so a new look needs both
    // made again. Clearing the shape forces render() to replace the card even though its content
    // is the same, and render() also fills the new, still empty chip.
    onLookChanged(this, [this] {
        buildBar();
        cardShape_.clear();
        render();
    });
    render();
    // After the first frame: the journal comes back from its file and the view is read.
    QPointer<TillCounterScreen> self(this);
    // The screen may be gone by the time the posted call runs, hence the guarded pointer.
    inputs_.scheduler.post(this, [self] {
        if (self) static_cast<void>(self->controller_->load());
    });
}

// Left to Qt, counter_ would be deleted as a child in the QWidget destructor, which runs after the
// members are destroyed and so after controller_ is gone.
TillCounterScreen::~TillCounterScreen() {
    // The counter reads the controller: it goes first, and the controller hears no more ticks.
    delete counter_;
    controller_->dispose();
}

// Turns the controller's error into one of the screen's states. The order of the tests matters: a
// running try comes first, then a lost connection, then refusals, with an ended session ahead of
// the check for dismissal.
TillCounterScreen::Shown TillCounterScreen::shown() const {
    const std::exception_ptr& failure = controller_->error();
    // A try clears the failure as it starts: the card stays, with its spinner, until the try ends.
    if (!failure && trying_ && controller_->busy()) return *trying_;
    if (const MainLanDisconnected* disconnected = disconnection(failure)) {
        return disconnected->slowToAnswer() ? Shown::slow : Shown::unreachable;
    }
    const MainLanRefused* refused = refusalOf(failure);
    // No error, or one that is neither a disconnection nor a refusal, leaves the counter in view.
    if (refused == nullptr) return Shown::counter;
    // 401 is the HTTP status for a missing or expired login. Since it returns before dismissed_ is
    // compared, this card cannot be put aside.
    if (refused->status() == 401) return Shown::sessionEnded;
    // Two exception_ptr values are equal only when they hold the same exception object. If the
    // same action is refused again with the same code, that is a new object, and the card comes
    // back.
    return failure == dismissed_ ? Shown::counter : Shown::refused;
}

QCoro::Task<void> TillCounterScreen::retry() {
    // One request at a time: a press while the timer's try is running does nothing.
    if (controller_->busy()) co_return;
    const Shown before = shown();
    // Must be set before the request below starts, because the start clears the error. Without it
    // shown() would flash the counter for the length of each try. A refusal is not remembered, so
    // its card gives way to the counter during a refresh.
    if (before == Shown::unreachable || before == Shown::slow) trying_ = before;
    QPointer<TillCounterScreen> self(this);
    // With a view in hand a refresh is enough; without one the first load never completed and has
    // to be done again.
    QCoro::Task<void> trying = controller_->view() ? controller_->refresh() : controller_->load();
    co_await std::move(trying);
    // The screen can be closed during the wait, and no member may be touched after that.
    if (!self) co_return;
    // From here shown() judges by the outcome alone, so this render() either opens the counter or
    // keeps a card and arms the next try.
    trying_.reset();
    render();
}

QCoro::Task<void> TillCounterScreen::logout() {
    // The bar and the card each have a logout button; the flag lets only one logout run, and
    // render() shows both buttons as busy.
    if (loggingOut_) co_return;
    QPointer<TillCounterScreen> self(this);
    loggingOut_ = true;
    render();
    try {
        co_await inputs_.onLogout();
    } catch (...) {
        // The flag is cleared before the failure travels on, so that logout can be tried again.
        // The rethrow hands the failure to whoever awaits this task.
        if (self) {
            loggingOut_ = false;
            render();
        }
        throw;
    }
    // A logout that succeeds may take this screen down with it.
    if (!self) co_return;
    loggingOut_ = false;
    render();
}

// Makes the bar from scratch, or swaps it for a fresh one. The chip starts without text and the
// logout button as not busy, so each call must be followed by render().
void TillCounterScreen::buildBar() {
    chip_ = new StatusChip(QString(), TvTone::ok);
    chip_->setObjectName(QStringLiteral("till-status"));
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The button appears only where this device can print and the host has supplied something to
    // open.
    if (ReceiptPrinter::onThisDevice() && inputs_.openPrinter) {
        QPointer<TillCounterScreen> self(this);
        auto* printer = new BusyButton(QString(), TvButtonKind::ghost, [self]() -> QCoro::Task<void> {
            if (self) co_await self->inputs_.openPrinter(self);
        });
        printer->setIcon(QStringLiteral("print"));
        printer->setButtonKey(QStringLiteral("till-printer"));
        // The button has an icon and no text, so the accessible name is what a screen reader can
        // say and the tooltip is what a mouse user sees.
        printer->button()->setAccessibleName(ToveraLanguage::tr(QStringLiteral("Printer"), QStringLiteral("الطابعة")));
        printer->setToolTip(ToveraLanguage::tr(QStringLiteral("Printer"), QStringLiteral("الطابعة")));
        row->addWidget(printer);
    }
    QPointer<TillCounterScreen> self(this);
    barLogout_ = new BusyButton(ToveraLanguage::tr(QStringLiteral("Logout"), QStringLiteral("تسجيل الخروج")),
                                TvButtonKind::secondary, [self]() -> QCoro::Task<void> {
                                    if (self) co_await self->logout();
                                });
    barLogout_->setButtonKey(QStringLiteral("till-logout"));
    row->addWidget(barLogout_);
    auto* bar = new TerminalBar(tillRoleWords(inputs_.role),
                                ToveraLanguage::tr(QStringLiteral("Through Main"), QStringLiteral("عبر المحطة الرئيسية")),
                                chip_, actions, inputs_.preferences);
    bar->setObjectName(QStringLiteral("terminal-bar"));
    if (bar_ != nullptr) {
        // The replaced layout item is the caller's to delete.
        delete layout_->replaceWidget(bar_, bar);
        // replaceWidget takes the old bar out of the layout but does not delete it. By now chip_
        // and barLogout_ already point to the new bar's widgets.
        delete bar_;
    } else {
        layout_->insertWidget(0, bar);
    }
    bar_ = bar;
}

// Shortens the wait when the Main shows a sign of life. It acts only on the unreachable state: a
// slow Main was already answering to some extent, and its try is left to the timer.
void TillCounterScreen::mainHeard() {
    if (shown() != Shown::unreachable || controller_->busy()) return;
    // Dropping the pending timer keeps it from firing a second try soon after this one.
    retryTimer_.reset();
    static_cast<void>(retry());
}

// Called by each render(), so it must be harmless to repeat. It keeps at most one timer, and drops
// it as soon as the state no longer calls for a retry.
void TillCounterScreen::retryLater(Shown now) {
    if (now != Shown::unreachable && now != Shown::slow) {
        retryTimer_.reset();
        return;
    }
    // While a try runs nothing is armed; the render() at its end does that if it failed. So the
    // five seconds count from the end of a try, not from its start, and a try that itself takes
    // ten seconds is not overtaken by the next.
    if (retryTimer_ || controller_->busy()) return;
    QPointer<TillCounterScreen> self(this);
    retryTimer_ = inputs_.scheduler.once(kRetryAfter, [self] {
        // Posted, so that the timer is not dropped while it fires.
        if (!self) return;
        self->inputs_.scheduler.post(self, [self] {
            // Emptied before the retry, since a timer still held here would stop retryLater() from
            // arming the next one.
            self->retryTimer_.reset();
            static_cast<void>(self->retry());
        });
    });
}

// Brings every part of the screen in line with the current state. It can be called at any time
// after the bar exists, and repeated calls with nothing changed rebuild nothing.
void TillCounterScreen::render() {
    const Shown now = shown();
    // Done before the early return for the counter, so that a recovered connection also cancels
    // the waiting timer.
    retryLater(now);
    if (now == Shown::unreachable) {
        chip_->setLabel(ToveraLanguage::tr(QStringLiteral("Main not reachable"), QStringLiteral("المحطة الرئيسية غير متاحة")));
        chip_->setTone(TvTone::error);
    } else if (now == Shown::slow) {
        chip_->setLabel(ToveraLanguage::tr(QStringLiteral("Main slow to answer"),
                                           QStringLiteral("المحطة الرئيسية بطيئة في الرد")));
        chip_->setTone(TvTone::warn);
    } else if (now == Shown::sessionEnded) {
        chip_->setLabel(ToveraLanguage::tr(QStringLiteral("Session ended"), QStringLiteral("انتهت الجلسة")));
        chip_->setTone(TvTone::error);
    } else {
        // A refusal counts as connected too, since the Main did answer.
        chip_->setLabel(ToveraLanguage::tr(QStringLiteral("Connected to Main"), QStringLiteral("متصلة بالمحطة الرئيسية")));
        chip_->setTone(TvTone::ok);
    }
    barLogout_->setBusy(loggingOut_);
    if (now == Shown::counter) {
        pages_->setCurrentWidget(counter_);
        // Forgetting the last card means that the same kind of card is announced again the next
        // time it appears.
        cardShown_.reset();
        return;
    }
    const MainLanRefused* refused = refusalOf(controller_->error());
    // Part of the shape because card() adds a line about the recorded cash when a refusal meets an
    // order in this state.
    const bool pendingPayment = controller_->view() && controller_->view()->order &&
                                controller_->view()->order->status() == OrderState::paymentPending;
    // A card is made again only when what it says changes; otherwise its buttons' states follow.
    const QString shape = QStringList{QString::number(static_cast<int>(now)),
                                      refused ? QString::fromStdString(refused->code()) : QString(),
                                      QString::number(pendingPayment)}
                              .join(u'\n');
    if (shape != cardShape_ || !card_) {
        // The shape is the state, the refusal code and a 0 or 1 for the pending payment. If
        // INSUFFICIENT_STOCK is followed by DAY_PENDING, only the middle part differs, and that is
        // enough to replace the card. A try that starts or ends without changing the three keeps
        // the card and its buttons.
        cardShape_ = shape;
        if (card_ != nullptr) {
            // The old card may hold the button whose press led here: it goes after the event.
            card_->hide();
            card_->setParent(nullptr);
            card_->deleteLater();
        }
        card_ = card(now);
        cardLayout_->insertWidget(0, card_);
    }
    // The buttons are found by the keys card() gave them. The suffix test covers both
    // "till-refused-logout" and "till-paused-logout", so a new logout button needs the same ending
    // to show its spinner.
    for (auto* button : card_->findChildren<BusyButton*>()) {
        const QString key = button->button()->objectName();
        if (key == QStringLiteral("till-retry")) button->setBusy(controller_->busy());
        if (key.endsWith(QStringLiteral("-logout"))) button->setBusy(loggingOut_);
    }
    pages_->setCurrentWidget(cardPage_);
    // Announced once per kind of card. A card rebuilt within the same kind, as after a look
    // change, is not read out again.
    if (cardShown_ != now) {
        cardShown_ = now;
        announceAlert(card_, card_->property("announced").toString());
    }
}

// Builds the card for any state but the counter, for which render() returns earlier. The caller
// places it and later updates the busy states; the button handlers hold a guarded pointer because
// they may outlive the screen.
QWidget* TillCounterScreen::card(Shown shown) {
    QPointer<TillCounterScreen> self(this);
    auto logoutButton = [self](const QString& key, TvButtonKind kind) {
        auto* button = new BusyButton(ToveraLanguage::tr(QStringLiteral("Logout"), QStringLiteral("تسجيل الخروج")), kind,
                                      [self]() -> QCoro::Task<void> {
                                          if (self) co_await self->logout();
                                      });
        button->setButtonKey(key);
        return button;
    };
    QString title;
    QString detail;
    TvTone tone = TvTone::error;
    std::vector<BusyButton*> buttons;
    QString key;
    if (shown == Shown::refused) {
        key = QStringLiteral("till-refused");
        tone = TvTone::warn;
        // refusalOf cannot be null here, as shown() answers refused only for an error of that
        // type. Calling card() with a state not taken from the current error would break this.
        title = tillRefusalWords(refusalOf(controller_->error())->code());
        if (controller_->view() && controller_->view()->order &&
            controller_->view()->order->status() == OrderState::paymentPending) {
            detail = ToveraLanguage::tr(QStringLiteral("The cash is recorded on Main; the order is not closed yet."),
                                        QStringLiteral("النقد مسجل على المحطة الرئيسية؛ لم يُغلق الطلب بعد."));
        }
        auto* back = new BusyButton(ToveraLanguage::tr(QStringLiteral("Back to order"), QStringLiteral("العودة للطلب")),
                                    TvButtonKind::primary, [self]() -> QCoro::Task<void> {
                                        if (!self) co_return;
                                        // The controller keeps its error; only this screen stops
                                        // showing it. The counter stays in view until the error is
                                        // replaced by another.
                                        self->dismissed_ = self->controller_->error();
                                        self->render();
                                    });
        back->setButtonKey(QStringLiteral("till-back-to-order"));
        buttons = {back, logoutButton(QStringLiteral("till-refused-logout"), TvButtonKind::secondary)};
    } else {
        // The unreachable, slow and ended-session cards share this key, so only their title and
        // detail tell them apart.
        key = QStringLiteral("till-paused");
        if (shown == Shown::unreachable || shown == Shown::slow) {
            if (shown == Shown::slow) {
                tone = TvTone::warn;
                title = ToveraLanguage::tr(QStringLiteral("Main is slow to answer."),
                                           QStringLiteral("المحطة الرئيسية بطيئة في الرد."));
                detail = ToveraLanguage::tr(QStringLiteral("Trying again by itself. Sales are paused until it answers."),
                                            QStringLiteral("تتم إعادة المحاولة تلقائيًا. البيع متوقف حتى ترد."));
            } else {
                title = ToveraLanguage::tr(QStringLiteral("Main is not reachable."),
                                           QStringLiteral("يتعذر الوصول إلى المحطة الرئيسية."));
                detail = ToveraLanguage::tr(QStringLiteral("Trying again by itself. Sales are paused until it is back."),
                                            QStringLiteral("تتم إعادة المحاولة تلقائيًا. البيع متوقف حتى تعود."));
            }
            auto* again = new BusyButton(ToveraLanguage::tr(QStringLiteral("Try again"), QStringLiteral("إعادة المحاولة")),
                                         TvButtonKind::primary, [self]() -> QCoro::Task<void> {
                                             if (self) co_await self->retry();
                                         });
            again->setButtonKey(QStringLiteral("till-retry"));
            buttons = {again, logoutButton(QStringLiteral("till-paused-logout"), TvButtonKind::secondary)};
        } else {
            title = ToveraLanguage::tr(QStringLiteral("Your session on Main ended."),
                                       QStringLiteral("انتهت جلستك على المحطة الرئيسية."));
            detail = ToveraLanguage::tr(QStringLiteral("Log out and sign in again."),
                                        QStringLiteral("سجل الخروج ثم سجل الدخول مرة أخرى."));
            // Trying again cannot revive an ended session, so logout is the only button and takes
            // the primary style.
            buttons = {logoutButton(QStringLiteral("till-paused-logout"), TvButtonKind::primary)};
        }
    }
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* box = new QWidget;
    box->setObjectName(key);
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(20, 20, 20, 20);
    inside->setSpacing(10);
    auto* stripe = new TextView(title, TvTextStyle{18, QFont::Bold, toneRoles(tone).foreground});
    stripe->setObjectName(key + QStringLiteral("-title"));
    inside->addWidget(stripe);
    if (!detail.isEmpty()) {
        auto* line = new TextView(detail, TvTextStyle{15});
        line->setObjectName(key + QStringLiteral("-detail"));
        inside->addWidget(line);
    }
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 8, 0, 0);
    rowLayout->setSpacing(12);
    // Equal stretch factors give two buttons the same share of the row.
    for (BusyButton* button : buttons) rowLayout->addWidget(button, 1);
    // A lone button takes half of the row.
    if (buttons.size() == 1) rowLayout->addStretch(1);
    inside->addWidget(row);
    // A plain QWidget does not paint its palette's Window colour unless this is on. The colour is
    // read from the theme once, here, which is why a look change has to rebuild the card.
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, toneColors(tone, ToveraLook::instance().theme().colors).background);
    box->setPalette(palette);
    column->addWidget(box);
    column->addWidget(noteText(ToveraLanguage::tr(QStringLiteral("Logout always stays available. Nothing is lost on Main."),
                                                  QStringLiteral("تسجيل الخروج متاح دائمًا. لا شيء يُفقد على المحطة الرئيسية."))));
    // Capped through its layout, so a wrapped title keeps its last line.
    QWidget* holder = cappedWidth(inner, kCardWidth, true);
    // Read back by render() for the announcement. For an unreachable Main it is "Main is not
    // reachable." followed by a space and the detail; a refusal without a detail gives the title
    // alone.
    holder->setProperty("announced", detail.isEmpty() ? title : title + u' ' + detail);
    return holder;
}

}  // namespace tovera

