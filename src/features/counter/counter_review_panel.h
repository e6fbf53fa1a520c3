#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "protocol/counter/counter_view.h"
#include "protocol/sales/counter_order_view.h"

class QVBoxLayout;

namespace tovera {


// The view's choice of the line's stock and unit, or none.
const CounterChoice* choiceOf(const CounterView& view, const CounterOrderLine& line);
// The choice of each line, in the lines' order, found in one pass over the view's choices.
std::vector<const CounterChoice*> choicesOf(const CounterView& view, const std::vector<CounterOrderLine>& lines);
// The line's quantity and unit: "2 × Box".
QString quantityLine(const CounterView& view, const CounterOrderLine& line);
QString quantityLine(const CounterOrderLine& line, const CounterChoice* choice);

// Once an order is approved: the lots the Main allocated to each line, with
// the base units they take.
class CounterReviewPanel final : public QWidget {
    Q_OBJECT

public:
    explicit CounterReviewPanel(QWidget* parent = nullptr);
    void render(const CounterView& view, const CounterOrder& order, bool narrow, int minHeight);

private:
    QWidget* rows(const CounterView& view, const CounterOrder& order, bool narrow) const;

    QVBoxLayout* column_;
    QWidget* panel_ = nullptr;
    QString shown_;
};

}  // namespace tovera
