#pragma once

#include <QWidget>

#include "protocol/counter/counter_view.h"

namespace tovera {

class CounterScreenState;
class ToggleButton;
class TvButton;

// The row above the counter's page: "New sale", the orders toggle with its
// count, "Customer payment" on the Main, and refresh.
class CounterToggles : public QWidget {
    Q_OBJECT
public:
    explicit CounterToggles(CounterScreenState& state, QWidget* parent = nullptr);

    void render(const CounterView& view);

    // The orders the toggle counts: those of the business date when there is one.
    static int ordersCounted(const CounterView& view, const std::optional<QString>& businessDate);

private:
    CounterScreenState& state_;
    ToggleButton* newSale_;
    ToggleButton* orders_;
    ToggleButton* customerPayment_;
    TvButton* refresh_;
};

}  // namespace tovera
