#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/counter/shown_order.h"
#include "protocol/counter/counter_view.h"
#include "protocol/sales/counter_order_view.h"

class QVBoxLayout;

namespace tovera {

class CounterPaymentActions;
class CounterScreenState;
class NoticeBanner;
class TakePaymentButton;
class TextView;
class TvButton;

// The controls under the order, by what they do.
enum class CounterControl {
    startOrder,
    approve,
    decline,
    approveHereNote,
    notPayingHere,
    newSaleElsewhere,
    closeLarge,
    takePayment,
    close,
    payOnPaymentTerminal,
    consumedNote,
    nextSale,
};

// Which controls fit the order's state and the terminal, in order.
std::vector<CounterControl> counterControls(const std::optional<CounterOrder>& order, bool onTill, bool paysHere);

// "Close order": CLOSE with the version shown, then the automatic print.
class CloseOrderButton final : public QWidget {
    Q_OBJECT

public:
    CloseOrderButton(CounterScreenState& state, CounterPaymentActions& actions, QWidget* parent = nullptr);
    void render(const CounterOrder& order, bool locked, bool large);

private:
    CounterScreenState& state_;
    CounterPaymentActions& actions_;
    TvButton* button_;
    ShownOrder order_;
};

// The buttons that move the order on; made once, shown as the state asks.
class CounterOrderActions final : public QWidget {
    Q_OBJECT

public:
    struct Start {
        // The customer the next order is for; none while none can be.
        std::function<std::optional<std::string>(const CounterView&)> customerFor;
        std::function<void()> startOrder;
    };

    CounterOrderActions(CounterScreenState& state, CounterPaymentActions& actions, Start start, QWidget* parent = nullptr);
    void render(const CounterView& view, const std::optional<CounterOrder>& order, bool locked);

private:
    CounterScreenState& state_;
    CounterPaymentActions& actions_;
    Start start_;
    ShownOrder order_;
    TvButton* startOrder_;
    TvButton* approve_;
    TvButton* decline_;
    TextView* approveHereNote_;
    NoticeBanner* notPayingHere_;
    TvButton* newSaleElsewhere_;
    CloseOrderButton* closeLarge_;
    TakePaymentButton* takePayment_;
    CloseOrderButton* close_;
    TvButton* payOnPaymentTerminal_;
    TextView* consumedNote_;
    TvButton* nextSale_;
};

}  // namespace tovera
