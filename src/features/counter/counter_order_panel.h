#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "features/counter/counter_order_actions.h"
#include "protocol/counter/counter_view.h"

class QLabel;
class QVBoxLayout;

namespace tovera {

class CounterCustomerChoice;
class CounterInsuranceSection;
class CounterOrderLines;
class CounterOrderStart;
class CounterPaymentActions;
class CounterScreenState;
class CounterTotals;
class InteractionBanner;
class StatusChip;
class TextView;
class TvButton;

// The order beside the working area: its number, status and customer, the
// insurance, type, warnings, lines and totals, and the buttons that move it
// on. Made once; a render updates what it keeps. The page that holds it
// renders it once per change, so it has no connections of its own.
class CounterOrderPanel final : public QWidget {
    Q_OBJECT

public:
    CounterOrderPanel(CounterScreenState& state, CounterOrderStart& start, CounterPaymentActions& actions,
                      CounterOrderActions::Start starting, QWidget* parent = nullptr);

    // Follows the controller's view; `minHeight` 0 takes the natural height. Held to
    // `heldHeight` (0: not held), its lines scroll inside it and its totals and actions stay in view.
    void render(int minHeight, int heldHeight = 0);
    // Holds the panel to `heldHeight` again, what it shows unchanged.
    void hold(int heldHeight);
    int minHeight() const noexcept { return minHeight_; }

private:
    class OrderScroll;

    void renderHeading(const std::optional<CounterOrder>& order);
    void renderBody(const CounterView& view, const std::optional<CounterOrder>& order, bool locked, bool editable);
    void renderCustomer(const CounterView& view, const CounterOrder& order);
    void renderTypeOf(const CounterOrder& order, bool editable);
    void renderWarnings(const CounterView& view);

    CounterScreenState& state_;
    CounterOrderStart& start_;
    QWidget* panel_;
    TextView* title_;
    QLabel* number_;
    StatusChip* chip_;
    CounterCustomerChoice* draft_;
    QWidget* customer_;
    TextView* customerLabel_;
    TextView* customerName_;
    TvButton* changeCustomer_;
    StatusChip* points_;
    QWidget* insuranceDivider_;
    CounterInsuranceSection* insurance_;
    QVBoxLayout* typeHolder_;
    QWidget* type_ = nullptr;
    QString typeShown_;
    QWidget* typeDivider_;
    QVBoxLayout* warningsHolder_;
    InteractionBanner* warnings_ = nullptr;
    CounterOrderLines* lines_;
    TextView* insuranceNote_;
    QWidget* noteDivider_;
    TextView* orderNote_;
    CounterTotals* totals_;
    CounterOrderActions* actions_;
    OrderScroll* scroll_;
    QWidget* footerDivider_;
    std::optional<std::string> customerId_;
    int minHeight_ = 0;
    std::size_t shownLines_ = 0;
};

}  // namespace tovera
