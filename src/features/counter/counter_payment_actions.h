#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/counter/shown_order.h"
#include "features/printing/receipt_document.h"
#include "protocol/counter/counter_view.h"
#include "protocol/sales/counter_order_view.h"
#include "protocol/sales/payment_line.h"
#include "ui/design/tv_button.h"

namespace tovera {

class BusyButton;
class CounterScreenState;
class NoticeBanner;
class ReceiptPrinter;

// The steps that move an order from review to payment, closing and its
// receipt: approve, decline, take payment, pay and close, and the prints,
// one after another. Failed actions are the controller's error to show;
// after every wait a step goes on only while its screen is still shown.
class CounterPaymentActions final : public QObject {
    Q_OBJECT

public:
    // This device's receipt printer, or none.
    using PrinterSource = std::function<QCoro::Task<ReceiptPrinter*>()>;

    CounterPaymentActions(CounterScreenState& state, QWidget* screen, PrinterSource printer);

    QCoro::Task<void> approve(CounterOrder order);
    QCoro::Task<void> decline(CounterOrder order);
    QCoro::Task<void> takePayment(CounterOrder order);
    // PAY, then CLOSE when the payment covers the order, then the automatic print.
    QCoro::Task<void> payAndClose(CounterOrder order, std::vector<PaymentLine> lines);
    // Prints once when the shown order with this id is closed with a receipt.
    QCoro::Task<void> printIfClosed(std::string orderId);
    // Queued behind every print asked for before; the queue after it.
    QFuture<void> printReceipt(CounterOrder order, bool automatic = false);

    // Receipt printing is not off for the whole process.
    static bool prints();
    static std::optional<ReceiptHeader> heading(const CounterView& view);

    // Why payment cannot start: no payment methods, or not on this terminal.
    // The words are read again on every render, so a language change reaches them.
    NoticeBanner* noMethods() const;
    NoticeBanner* notPayingHere() const;
    void wordNoMethods(NoticeBanner& notice) const;
    void wordNotPayingHere(NoticeBanner& notice) const;
    const CounterScreenState& state() const noexcept { return state_; }

signals:
    // A print started or ended.
    void printingChanged();

private:
    bool shown() const { return !screen_.isNull(); }
    QCoro::Task<void> printOne(CounterOrder order, bool automatic);
    // The choose-a-printer notice's way to the printer choice, where the host gives one.
    QWidget* openPrinterButton();
    QCoro::Task<std::optional<std::vector<PaymentLine>>> askPayment(const CounterOrder& order);

    CounterScreenState& state_;
    QPointer<QWidget> screen_;
    PrinterSource printer_;
};

// "Take payment", with the no-methods notice under it while the view has none.
class TakePaymentButton final : public QWidget {
    Q_OBJECT

public:
    TakePaymentButton(CounterPaymentActions& actions, QWidget* parent = nullptr);
    void render(const CounterView& view, const CounterOrder& order, bool busy, const TvButtonStyle& style);

private:
    CounterPaymentActions& actions_;
    TvButton* button_;
    NoticeBanner* notice_ = nullptr;
    ShownOrder order_;
};

// "Print receipt", busy while a print runs; each press queues one print.
class PrintReceiptButton final : public QWidget {
    Q_OBJECT

public:
    PrintReceiptButton(CounterPaymentActions& actions, const CounterScreenState& state, QWidget* parent = nullptr);
    void render(const CounterOrder& order);

private:
    CounterPaymentActions& actions_;
    const CounterScreenState& state_;
    BusyButton* button_;
    ShownOrder order_;
};

}  // namespace tovera
