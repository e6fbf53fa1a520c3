#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "protocol/counter/counter_view.h"
#include "protocol/sales/counter_order_view.h"
#include "protocol/sales/credit_context.h"

class QVBoxLayout;

namespace tovera {

// One money row under the order lines.
struct CounterTotalsRow {
    QString key;
    QString label;
    QString value;
    bool grand = false;
    friend bool operator==(const CounterTotalsRow&, const CounterTotalsRow&) = default;
};

// The rows under the order lines, ending in the grand total: on a till only
// the fee and the total; on the Main the net, discounts, tax, the insured
// split, the fee and what is paid so far, or the insurer's prices when an
// insurer priced the lines.
std::vector<CounterTotalsRow> counterTotals(const CounterView& view, const CounterOrder& order, bool onTill,
                                            const std::optional<InsuranceChoice>& insurance);

// The totals rows; a render updates the rows it keeps.
class CounterTotals final : public QWidget {
    Q_OBJECT

public:
    explicit CounterTotals(QWidget* parent = nullptr);
    ~CounterTotals() override;
    void render(const std::vector<CounterTotalsRow>& rows);

private:
    struct RowView;
    QVBoxLayout* column_;
    std::vector<RowView*> rows_;
};

}  // namespace tovera
