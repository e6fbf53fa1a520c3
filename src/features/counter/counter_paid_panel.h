#pragma once

#include <QString>
#include <QWidget>

#include "protocol/counter/counter_view.h"
#include "protocol/sales/counter_order_view.h"

class QVBoxLayout;

namespace tovera {

class CounterPaymentActions;
class CounterScreenState;
class PrintReceiptButton;

// Once the order carries a receipt: what was paid, the change, the receipt
// preview with its sync state and, where this device prints, the print button.
class CounterPaidPanel final : public QWidget {
    Q_OBJECT

public:
    CounterPaidPanel(const CounterScreenState& state, CounterPaymentActions& actions, QWidget* parent = nullptr);
    void render(const CounterView& view, const CounterOrder& order, int minHeight);

private:
    QWidget* figures(const CounterView& view, const CounterOrder& order) const;

    const CounterScreenState& state_;
    QVBoxLayout* column_;
    QWidget* panel_ = nullptr;
    PrintReceiptButton* print_ = nullptr;
    QString shown_;
};

}  // namespace tovera
