#pragma once

#include <QDate>
#include <QFont>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/scheduler.h"
#include "protocol/counter/counter_view.h"
#include "protocol/sales/counter_order_view.h"
#include "protocol/sales/counter_wire.h"
#include "protocol/sales/delivery_fee.h"
#include "ui/design/tv_text_style.h"
#include "ui/design/tv_tone.h"
#include "ui/row_keys.h"

class QLineEdit;

namespace tovera {

class CounterController;
class TvButton;
class ReceiptPrinter;

// How a host sets up one counter screen; built anew on every rebuild.
struct CounterScreenConfig {
    using Callback = std::function<void()>;
    // Order id, company id or none, co-pay percent text.
    using SetInsurancePrice =
        std::function<QCoro::Task<void>(std::string, std::optional<std::string>, std::string)>;

    CounterController* controller = nullptr;  // owned by the host
    Callback onMainStatus;                    // the Main's status page; only the Main calls it
    bool loadOnStart = false;
    bool paymentTerminal = false;
    bool onTill = false;
    Callback onOrders;           // empty except on the Main
    Callback onCustomerPayment;  // empty except on the Main
    SetInsurancePrice setInsurancePrice;
    std::optional<QString> businessDate;  // ISO day; the orders toggle then counts that day only
    // This device's receipt printer, or none; asked for at each print.
    std::function<QCoro::Task<ReceiptPrinter*>()> receiptPrinter;
    // Opens the printer choice over the given screen. Only the Main gives it:
    // its counter has no Printer button of its own, the till's has.
    std::function<QCoro::Task<void>(QWidget*)> openPrinter;
    // Where the counter reads the present, for the days left to an expiry.
    const Clock* clock = &systemClock();
};

// The text of one field the screen's parts share; a bound QLineEdit follows it.
class TextController final : public QObject {
    Q_OBJECT
public:
    const QString& text() const noexcept { return text_; }
    // Tells listeners only when the text really changes.
    void setText(const QString& text);
    void clear() { setText(QString()); }

signals:
    void textChanged(const QString& text);

private:
    QString text_;
};

// Focus of one field: parts ask for it without holding the widget.
class FocusNode final : public QObject {
    Q_OBJECT
public:
    bool hasFocus() const noexcept { return hasFocus_; }
    void setHasFocus(bool focused) { hasFocus_ = focused; }
    void requestFocus() { emit focusRequested(); }
    void dropFocus() { emit focusDropped(); }

signals:
    void focusRequested();
    void focusDropped();

private:
    bool hasFocus_ = false;
};

// Keeps a line edit and a text controller (and a focus node) in step, both ways.
void bindTextField(QLineEdit* field, TextController& text, FocusNode* focus = nullptr);

// Everything the counter screen's parts share: what the cashier is typing and
// choosing, and the markers of work in progress. One per shown screen; a
// rebuild never resets it.
class CounterScreenState final : public QObject {
    Q_OBJECT
public:
    CounterScreenState(CounterScreenConfig config, Scheduler& scheduler, QObject* parent = nullptr);
    ~CounterScreenState() override;

    TextController search;
    FocusNode searchFocus;
    std::optional<std::string> customerId;
    std::optional<std::string> orderType;
    std::optional<std::string> deliveryFeeId;
    std::optional<std::string> feePendingOrderId;
    bool showSavedOrders = false;
    std::optional<std::string> payingOrderId;
    TextController payAmount;
    TextController copayText;
    FocusNode copayFocus;
    std::optional<std::string> copaySeed;
    bool copayInvalid = false;
    std::vector<CatalogueHit> hits;
    bool hitsFromScan = false;
    std::unique_ptr<ScheduledTimer> searchTimer;
    bool hitsStale = false;
    int searchGeneration = 0;
    std::optional<int> searchingGeneration;
    RowKeys rowKeys;
    bool printing = false;
    QFuture<void> printQueue;  // each receipt print waits for the one before
    QPointer<QWidget> searchKey;  // the search field, to scroll it into view
    std::unique_ptr<ScheduledTimer> searchToTopTimer;

    // The shown screen; none once it is removed, so steps that waited stop quietly.
    QPointer<QWidget> screen;
    bool mounted() const { return !screen.isNull(); }

    const CounterScreenConfig& config() const noexcept { return config_; }
    // A host rebuilds the configuration; the state stays.
    void setConfig(CounterScreenConfig config);
    CounterController& controller() const { return *config_.controller; }
    Scheduler& scheduler() const noexcept { return scheduler_; }
    // The controller's view; none before the first load.
    const CounterView* view() const;
    // Today on the pharmacy's clock the view carries.
    QDate today(const CounterView& view) const;

    bool locked() const;
    bool editable() const;
    bool receipted() const;
    bool inReview() const;
    bool onMain() const { return static_cast<bool>(config_.onOrders); }
    // Whether automatic app updates must wait.
    bool orderOpen() const;

    // A state field changed: the parts showing it refresh.
    void notify() { emit changed(); }

    static QString unfinished(const std::string& kind);
    std::pair<QString, TvTone> chip(const std::optional<OrderState>& status) const;
    static QString money(const QString& currency, const QString& amount);
    static TvTextStyle style(qreal size, TvColor color = &ToveraColors::text, QFont::Weight weight = QFont::Normal);
    static QString iso(const QString& text);
    RowKey rowKey(const QString& rowId) { return rowKeys[rowId]; }
    // The days left from `today` under 31 days; the expiry's month and year after that.
    static std::optional<QString> soon(const std::optional<QString>& date, const QDate& today);
    static QString expiry(const std::optional<QString>& date, const QDate& today);
    static QString batchLine(const std::optional<QString>& batch, const std::optional<QString>& expiry, const QDate& today);

signals:
    void changed();

private:
    // At the pharmacy's next midnight the parts that count days to a date count them again; the view
    // may bring the pharmacy's clock, or another, at any change.
    void followController();
    void recountAtMidnight();

    CounterScreenConfig config_;
    Scheduler& scheduler_;
    QMetaObject::Connection following_;
    std::optional<Json> midnightClock_;
    std::unique_ptr<ScheduledTimer> midnight_;
};

// Starts a step of the screen without waiting for it; a failure that escapes
// it is logged under "counter_screen".
void runCounterStep(QCoro::Task<void> step);
// The ghost icon button that reads the counter's view again.
TvButton* counterRefreshButton(CounterScreenState& state, const QString& key, TvColor iconColor);

// "BR1-20260101-17" as "BR1-…17"; any other number unchanged.
QString shortCounterNumber(const QString& number);
// The order number when it is not blank.
std::optional<QString> counterNumberOf(const CounterOrder& order);
// Today's date on the pharmacy's clock the view carries; on the computer's
// while the view carries none.
QDate pharmacyToday(const CounterView& view, const Clock& clock);
// Empty, 0, -0, 0.0000, "." and "-" are zero.
bool zeroAmount(const std::optional<QString>& amount);
// An amount fit for typing back into a field: 1234.5000 gives 1234.50.
QString plainAmount(const QString& amount);
// The line's quantity in base units as display text; none without a factor or on a bad number.
std::optional<QString> baseUnits(const CounterOrderLine& line, const CounterChoice* choice);
// Whether a choice that has no stock should offer other products.
std::function<bool(const CounterChoice&)> offersAlternatives(const CounterView& view);
// The fee chosen, the only fee, or none when one must still be chosen.
std::optional<DeliveryFee> feeFor(const CounterView& view, const std::optional<std::string>& feeId);

}  // namespace tovera
