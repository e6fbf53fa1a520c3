#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <string>

#include "protocol/counter/counter_view.h"

class QComboBox;
class QVBoxLayout;

namespace tovera {

class CounterScreenState;
class DeliveryFeeField;
class FoldingButtons;
class OrderTypeField;
class StatusChip;
class TextView;
class TvButton;

// The customer and order type of the counter: starting the order, adding and
// changing customers, and changing the type of an open order.
class CounterOrderStart final : public QObject {
    Q_OBJECT
public:
    explicit CounterOrderStart(CounterScreenState& state, QObject* parent = nullptr);

    // OPEN for the chosen (or walk-in) customer and type; the type and fee are cleared once an order shows.
    QCoro::Task<void> startOrder();
    QCoro::Task<void> newCustomer();
    QCoro::Task<void> changeCustomer(std::string customerId);
    // Delivery with several fees and none chosen waits for a fee; everything else is one EDIT.
    QCoro::Task<void> changeType(CounterOrder order, std::string type, std::optional<std::string> feeId);
    // A Payment terminal never adds or changes customers or the order type.
    bool canChangeCustomers() const;

    static std::optional<QString> orderNote(const std::optional<OrderState>& status);
    // No service, a Main without internet, or no Main.
    static bool offline(const std::exception_ptr& failure);

private:
    static bool shown(const QPointer<CounterOrderStart>& self);
    void say(const QString& text) const;
    QString changeFailureText(const std::exception_ptr& failure) const;

    CounterScreenState& state_;
};

// The draft panel while no order is open: customer, type and fee for the next order.
class CounterCustomerChoice : public QWidget {
    Q_OBJECT
public:
    CounterCustomerChoice(CounterScreenState& state, CounterOrderStart& start, QWidget* parent = nullptr);

    void render(const CounterView& view, bool locked);

private:
    void renderCustomers(const CounterView& view);
    void renderFee(const CounterView& view);

    CounterScreenState& state_;
    CounterOrderStart& start_;
    QComboBox* customers_;
    FoldingButtons* buttons_;
    TvButton* newCustomer_;
    TvButton* changeCustomer_;
    TextView* label_ = nullptr;
    TextView* help_;
    OrderTypeField* type_;
    QVBoxLayout* feeHolder_;
    DeliveryFeeField* fee_ = nullptr;
    QString customersShown_;
    QString feeShown_;
};

// The order type section of an open order, with its fee when Delivery.
QWidget* counterOrderTypeOf(CounterScreenState& state, CounterOrderStart& start, const CounterOrder& order,
                            bool editable);
// The interaction banner of the shown order, or none.
QWidget* counterWarnings(const CounterView& view, bool compact);
// The order's status chip, key "counter-order-status".
StatusChip* counterStatusChip(const CounterScreenState& state, const std::optional<OrderState>& status);

}  // namespace tovera
