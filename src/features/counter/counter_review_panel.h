#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "features/counter/counter_catalogue_index.h"
#include "protocol/counter/counter_view.h"
#include "protocol/sales/counter_order_view.h"

class QVBoxLayout;

namespace tovera {

// The line's quantity and unit: "2 × Box", the unit named as `choice` names it.
QString quantityLine(const CounterOrderLine& line, const CounterChoice* choice);
QString quantityLine(const CounterView& view, const CounterOrderLine& line);

// Once an order is approved: the lots the Main allocated to each line, with
// the base units they take.
class CounterReviewPanel final : public QWidget {
    Q_OBJECT

public:
    explicit CounterReviewPanel(QWidget* parent = nullptr);
    void render(const CounterView& view, const CounterOrder& order, bool narrow, int minHeight);

    // How a line's choice is found in the view; the screen looks it up in its index.
    std::function<const CounterChoice*(const CounterView&, const CounterOrderLine&)> choiceOfLine = choiceOf;

private:
    QWidget* rows(const CounterView& view, const CounterOrder& order, bool narrow) const;

    QVBoxLayout* column_;
    QWidget* panel_ = nullptr;
    QString shown_;
};

}  // namespace tovera
