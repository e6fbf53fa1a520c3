/*
 * Holds what the selling screen's parts share and answers their questions about the current order:
 * whether it can be edited, is in review or must hold an app update. The answers are computed from
 * the controller's view on each call, so nothing here has to be kept in step with the order. What
 * the cashier types lives in text controllers that are bound to line edits, and a midnight timer
 * emits the changed signal so that day counts are worked out again. The free functions at the end
 * turn view data into display text and choices. Apart from the midnight set-up, the state's
 * functions that read the view need a controller in the configuration.
 */
#include "features/counter/counter_screen_state.h"

#include <QDate>
#include <QLineEdit>
#include <QRegularExpression>


#include <set>

#include "features/counter/counter_controller.h"
#include "features/counter/order_words.h"
#include "frames/pharmacy_time.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/utc_text.h"
#include "ui/controls/icon_glyph.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

// The equality test ends the round trip between a field and its controller: text that comes back
// unchanged emits nothing.
void TextController::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    emit textChanged(text_);
}

// The controller's text wins at the start. After that textEdited carries only what the user types,
// as QLineEdit does not emit it for setText, so a change made by code is not sent back. Each
// connection has the object its lambda uses as receiver, so it ends when either side is destroyed.
void bindTextField(QLineEdit* field, TextController& text, FocusNode* focus) {
    field->setText(text.text());
    QObject::connect(field, &QLineEdit::textEdited, &text, [&text](const QString& typed) { text.setText(typed); });
    QObject::connect(&text, &TextController::textChanged, field, [field](const QString& now) {
        // QLineEdit::setText moves the cursor to the end. Without this test, typing in the middle
        // of the text would throw the cursor there at every key.
        if (field->text() != now) field->setText(now);
    });
    if (focus == nullptr) return;
    QObject::connect(focus, &FocusNode::focusRequested, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    QObject::connect(focus, &FocusNode::focusDropped, field, [field] { field->clearFocus(); });
    // The focus node mirrors the field: focus events reach the field's event filter.
    class FocusWatch final : public QObject {
    public:
        // The field is the parent, so the watch lives exactly as long as the field it filters.
        FocusWatch(QLineEdit* watched, FocusNode* node) : QObject(watched), node_(node) {
            watched->installEventFilter(this);
        }
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::FocusIn) node_->setHasFocus(true);
            if (event->type() == QEvent::FocusOut) node_->setHasFocus(false);
            // The base filter returns false, so the field still handles its own focus events.
            return QObject::eventFilter(watched, event);
        }

    private:
        // The node is not owned and may be destroyed before the field; the pointer then reads
        // null.
        QPointer<FocusNode> node_;
    };
    new FocusWatch(field, focus);
}

// The print queue starts as a finished future, so the first print has nothing to wait for.
CounterScreenState::CounterScreenState(CounterScreenConfig config, Scheduler& scheduler, QObject* parent)
    : QObject(parent), printQueue(QtFuture::makeReadyFuture()), config_(std::move(config)), scheduler_(scheduler) {
    followController();
}

// Runs at construction and after every new configuration, which may bring another controller or
// clock. The old connection is dropped first, so that a former controller no longer triggers
// recounts. The timer is set even without a controller.
void CounterScreenState::followController() {
    disconnect(following_);
    recountAtMidnight();
    if (config_.controller == nullptr) return;
    following_ = connect(config_.controller, &CounterController::changed, this, [this] {
        const CounterView* shown = view();
        // The controller may change often; the timer is set anew only when the pharmacy's clock
        // differs from the one it was set by.
        if ((shown ? shown->pharmacyClock : std::optional<Json>()) != midnightClock_) recountAtMidnight();
    });
}

// Sets one timer for the end of the pharmacy's day, replacing the one before. If the wall time is
// not valid no timer is left, and the next change of the view's clock tries again.
void CounterScreenState::recountAtMidnight() {
    const CounterView* shown = config_.controller ? view() : nullptr;
    midnightClock_ = shown ? shown->pharmacyClock : std::optional<Json>();
    const ProtocolInstant now = ProtocolInstant::parse(utcIsoText(config_.clock->now()));
    const QTime wall = pharmacyDateTime(pharmacyClockOf(midnightClock_), now).time();
    midnight_.reset();
    if (!wall.isValid()) return;
    // QTime has no 24:00, so the count runs to the last millisecond and adds one. At 22:30:00.000
    // that is 5,399,999 + 1 = 5,400,000 ms, or 90 minutes.
    const auto left = std::chrono::milliseconds(wall.msecsTo(QTime(23, 59, 59, 999)) + 1);
    // The callback must not call recountAtMidnight directly: that resets midnight_, the owner of
    // the timer whose callback is still running.
    midnight_ = scheduler_.once(left, [this] {
        notify();
        // Armed again once this timer's call is over.
        scheduler_.post(this, [this] { recountAtMidnight(); });
    });
}

CounterScreenState::~CounterScreenState() = default;

void CounterScreenState::setConfig(CounterScreenConfig config) {
    config_ = std::move(config);
    followController();
}

const CounterView* CounterScreenState::view() const { return controller().view().get(); }

// A missing view does not lock by itself, so callers that need an order must test for the view as
// well, as editable does.
bool CounterScreenState::locked() const {
    const auto& counter = controller();
    return counter.busy() || counter.pending().has_value() || (view() != nullptr && view()->blocked.has_value());
}

bool CounterScreenState::editable() const {
    if (locked() || view() == nullptr || !view()->order) return false;
    return view()->order->status() == OrderState::open;
}

bool CounterScreenState::receipted() const {
    return view() != nullptr && view()->order && view()->order->receipt().has_value();
}

// A receipt takes precedence: once the order has one it is no longer in review, even if its status
// is still approved or payment pending.
bool CounterScreenState::inReview() const {
    if (receipted() || view() == nullptr || !view()->order) return false;
    const auto status = view()->order->status();
    return status == OrderState::approved || status == OrderState::paymentPending;
}

// The controller's running or pending step and a payment in progress count before the view is
// looked at, so they hold even when there is no view. Closed, declined and returned orders do not
// count.
bool CounterScreenState::orderOpen() const {
    const auto& counter = controller();
    if (counter.busy() || counter.pending() || payingOrderId) return true;
    if (view() == nullptr || !view()->order) return false;
    const auto status = view()->order->status();
    return status == OrderState::open || status == OrderState::approved || status == OrderState::paymentPending;
}

// Any kind not named here gets the general sentence, so a new kind still shows a message.
QString CounterScreenState::unfinished(const std::string& kind) {
    if (kind == "OPEN") return ToveraLanguage::tr("Starting the order did not finish.", "لم يكتمل بدء الطلب.");
    if (kind == "EDIT")
        return ToveraLanguage::tr("Saving the order change did not finish.", "لم يكتمل حفظ تعديل الطلب.");
    if (kind == "DECLINE") return ToveraLanguage::tr("Declining the order did not finish.", "لم يكتمل رفض الطلب.");
    if (kind == "APPROVE") return ToveraLanguage::tr("Approving the order did not finish.", "لم يكتمل اعتماد الطلب.");
    if (kind == "CASH") return ToveraLanguage::tr("Recording the cash did not finish.", "لم يكتمل تسجيل النقد.");
    if (kind == "CLOSE") return ToveraLanguage::tr("Closing the order did not finish.", "لم يكتمل إغلاق الطلب.");
    return ToveraLanguage::tr("The last action did not finish.", "لم يكتمل الإجراء الأخير.");
}

// The first match wins: payment terminal, then till, then the general wording. An approved order
// thus reads "Approved · stock consumed on Main" on a payment terminal, "Approved" on a till and
// "Approved · stock consumed once" elsewhere. A pending payment is a warning only on a payment
// terminal.
std::pair<QString, TvTone> CounterScreenState::chip(const std::optional<OrderState>& status) const {
    const QString word = orderStateWord(status);
    if (config_.paymentTerminal) {
        if (status == OrderState::approved)
            return {ToveraLanguage::tr("Approved · stock consumed on Main", "معتمد · استُهلك المخزون على المحطة الرئيسية"),
                    TvTone::ok};
        if (status == OrderState::paymentPending)
            return {word + " · " + ToveraLanguage::tr("not closed", "لم يُغلق"), TvTone::warn};
        if (status == OrderState::closed)
            return {ToveraLanguage::tr("Closed · payment recorded", "مغلق · الدفع مسجل"), TvTone::ok};
    }
    if (config_.onTill && status == OrderState::approved) return {ToveraLanguage::tr("Approved", "معتمد"), TvTone::ok};
    // The switch below dereferences the status, so an absent one must leave here. The comparisons
    // above are simply false for it.
    if (!status) return {word, TvTone::neutral};
    switch (*status) {
        case OrderState::open:
            return {ToveraLanguage::tr("Open · nothing reserved", "مفتوح · لا شيء محجوز"), TvTone::neutral};
        case OrderState::approved:
            return {ToveraLanguage::tr("Approved · stock consumed once", "معتمد · استُهلك المخزون مرة واحدة"),
                    TvTone::ok};
        case OrderState::paymentPending:
        case OrderState::closed:
            return {word, TvTone::ok};
        case OrderState::returnedPartially:
        case OrderState::returnedFully:
            return {word, TvTone::warn};
        case OrderState::declined:
            return {word, TvTone::error};
    }
    return {word, TvTone::neutral};
}

QString CounterScreenState::money(const QString& currency, const QString& amount) {
    return displayMoney(currency, roundedMoney(amount), ToveraLanguage::isArabic());
}

TvTextStyle CounterScreenState::style(qreal size, TvColor color, QFont::Weight weight) {
    return TvTextStyle{size, weight, color};
}

QString CounterScreenState::iso(const QString& text) {
    return ToveraLanguage::isArabic() ? ltrIsolate(text) : text;
}

QDate CounterScreenState::today(const CounterView& view) const { return pharmacyToday(view, *config_.clock); }

// 30 days still gives the days left, 31 gives none. There is no lower bound, and a date that
// yields no day count gives none too.
std::optional<QString> CounterScreenState::soon(const std::optional<QString>& date, const QDate& today) {
    if (!date) return std::nullopt;
    const auto days = daysUntil(*date, today);
    if (!days || *days >= 31) return std::nullopt;
    return daysLeft(*days);
}

QString CounterScreenState::expiry(const std::optional<QString>& date, const QDate& today) {
    if (!date) return ToveraLanguage::tr("No expiry", "لا ينتهي");
    if (auto near = soon(date, today)) return *near;
    return formatMonthYear(*date, ToveraLanguage::isArabic());
}

QString CounterScreenState::batchLine(const std::optional<QString>& batch, const std::optional<QString>& expiryDate,
                                      const QDate& today) {
    // The code keeps its own order beside the Arabic days left.
    const QString shown = batch ? firstStrongIsolate(*batch) : ToveraLanguage::tr("No batch", "بدون تشغيلة");
    return shown + " · " + expiry(expiryDate, today);
}

// The task is passed as a parameter, not captured, so it lives in the coroutine's frame; a capture
// would die with the lambda at the end of this statement. QCoro tasks start at once and run on
// after the returned task is dropped, so an exception not caught inside would be lost.
void runCounterStep(QCoro::Task<void> step) {
    [](QCoro::Task<void> running) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (...) {
            logFailure("counter_screen", std::current_exception());
        }
    }(std::move(step));
}

// The click handler keeps a reference to the state, which must therefore outlive the button. The
// button has no parent yet; the caller places it.
TvButton* counterRefreshButton(CounterScreenState& state, const QString& key, TvColor iconColor) {
    TvButtonStyle icon = tvButton(TvButtonKind::ghost);
    icon.minimumWidth = 40;
    icon.minimumHeight = 40;
    icon.paddingStart = 8;
    icon.paddingEnd = 8;
    auto* button = new TvButton(icon);
    button->setObjectName(key);
    button->setLeading(new IconGlyph(QStringLiteral("refresh"), 22, iconColor));
    QObject::connect(button, &QPushButton::clicked, button, [&state] { runCounterStep(state.controller().refresh()); });
    return button;
}

// Only one capital or digit prefix, eight digits and a final run of digits match, over the whole
// text. The first group keeps its dash; "br1-20260101-17" comes back unchanged because of its
// small letters.
QString shortCounterNumber(const QString& number) {
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(R"(([A-Z0-9]+-)\d{8}-(\d+))"));
    const auto match = shape.match(number);
    if (!match.hasMatch()) return number;
    return match.captured(1) + QStringLiteral("…") + match.captured(2);
}

std::optional<QString> counterNumberOf(const CounterOrder& order) {
    if (!order.orderNumber()) return std::nullopt;
    const QString number = QString::fromStdString(*order.orderNumber());
    if (isBlankText(number)) return std::nullopt;
    return number;
}

QDate pharmacyToday(const CounterView& view, const Clock& clock) {
    const ProtocolInstant now = ProtocolInstant::parse(utcIsoText(clock.now()));
    return pharmacyDateTime(pharmacyClockOf(view.pharmacyClock), now).date();
}

// An absent amount is read as empty text and so counts as zero as well. "0.01" and text such as
// "abc" do not.
bool zeroAmount(const std::optional<QString>& amount) {
    static const QRegularExpression zero(QRegularExpression::anchoredPattern(R"(-?0*(\.0*)?)"));
    return zero.match(amount.value_or(QString())).hasMatch();
}

QString plainAmount(const QString& amount) { return displayDecimal(amount).remove(QLatin1Char(',')); }

// Multiplies as whole scaled units, so no floating-point rounding enters. Each factor carries
// kScale decimal places, so the product carries twice that many.
std::optional<QString> baseUnits(const CounterOrderLine& line, const CounterChoice* choice) {
    if (choice == nullptr || !choice->factor || !line.saleQuantity()) return std::nullopt;
    BigInteger product;
    try {
        product = ExactDecimal::parseUnits(*line.saleQuantity(), Quantity::kScale, Quantity::kDigits) *
                  ExactDecimal::parseUnits(*choice->factor, Quantity::kScale, Quantity::kDigits);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The sign is taken off first so that the padding and the place of the point count digits
    // only.
    const bool negative = product < 0;
    std::string digits = (negative ? BigInteger(-product) : product).str();
    constexpr std::size_t places = 2 * Quantity::kScale;
    // Small products need leading zeros to leave a digit before the point. If kScale were 3, 0.1 ×
    // 0.5 would be 100 × 500 = 50000, padded to 0050000 and written 0.050000.
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    digits.insert(digits.size() - places, 1, '.');
    if (negative) digits.insert(0, 1, '-');
    return displayDecimal(QString::fromStdString(digits), 0);
}

// A product can appear in several choices, so the products with at least one unblocked choice are
// gathered first. An out-of-stock choice qualifies only if its product is not among them. The
// returned function shares that set and does not refer to the view, so it may outlive it, but a
// new view needs a new function.
std::function<bool(const CounterChoice&)> offersAlternatives(const CounterView& view) {
    if (!view.alternativesEnabled) return [](const CounterChoice&) { return false; };
    auto saleable = std::make_shared<std::set<std::string>>();
    for (const auto& choice : view.choices)
        if (!choice.blocked && choice.productId) saleable->insert(*choice.productId);
    return [saleable](const CounterChoice& choice) {
        // Other reasons for a block do not qualify, nor does a choice without a product id.
        return choice.blocked == "NO_AVAILABLE_STOCK" && choice.productId && !saleable->contains(*choice.productId);
    };
}

// Only the exception for a fee still to be chosen becomes none; any other passes on to the caller.
std::optional<DeliveryFee> feeFor(const CounterView& view, const std::optional<std::string>& feeId) {
    try {
        return resolveDeliveryFee(view.deliveryFees, feeId);
    } catch (const DeliveryFeeRequired&) {
        return std::nullopt;
    }
}

}  // namespace tovera
