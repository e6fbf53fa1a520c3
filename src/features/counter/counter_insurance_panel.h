#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "features/counter/shown_order.h"
#include "protocol/counter/counter_view.h"
#include "protocol/sales/counter_order_view.h"
#include "protocol/sales/credit_context.h"

class QComboBox;
class QLineEdit;

namespace tovera {

class CounterScreenState;
class TextView;

// The order's insurance: the stored choice, else the company that priced its
// lines at co-pay 0; none without either.
std::optional<InsuranceChoice> insuranceOf(const CounterView& view);

// The order panel's insurance section on the Main: the company and the
// patient's co-pay, stored on the Main for the order and followed by an EDIT
// that re-quotes it. Hidden where it does not apply. The co-pay field follows
// the stored choice except while the cashier types in it.
class CounterInsuranceSection final : public QWidget {
    Q_OBJECT

public:
    explicit CounterInsuranceSection(CounterScreenState& state, QWidget* parent = nullptr);
    // `editable`: the order is open and the counter is not busy.
    void render(const CounterView& view, const CounterOrder& order, bool editable);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int index);
    void applyShare();
    QCoro::Task<void> apply(CounterOrder order, std::optional<std::string> companyId, std::string percent,
                            std::optional<InsuranceChoice> current);

    CounterScreenState& state_;
    QWidget* choosing_;
    QComboBox* companies_;
    QWidget* copayBox_;
    QLineEdit* copay_;
    TextView* invalid_;
    TextView* market_;
    QWidget* locked_;
    TextView* lockedText_;
    TextView* lockedNote_;
    TextView* choosingLabel_;
    TextView* copayLabel_;
    TextView* lockedLabel_;
    ShownOrder order_;
    std::optional<InsuranceChoice> current_;
    bool editable_ = false;
};

// In place of the products while a company prices the open order: each line's
// price with its reason, their sum and the order at the pharmacy's own prices.
QWidget* counterInsurancePricesPanel(const CounterView& view, const CreditCompany& company, int minHeight);

}  // namespace tovera
