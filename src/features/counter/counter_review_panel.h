#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/counter/counter_view.h"
#include "protocol/sales/counter_order_view.h"

class QVBoxLayout;

namespace tovera {


// The view's choice of the line's stock and unit, or none.
const CounterChoice* choiceOf(const CounterView& view, const CounterOrderLine& line);
// The view's choice of each line's stock and unit, in the lines' order, or
// none: looked up first where the last view held it, as a view after an edit
// or a sale keeps its choices where they stood; one pass over the view's
// choices, a shop's hundred thousand, finds only the lines not found there.
class OrderLineChoices {
public:
    std::vector<const CounterChoice*> of(const CounterView& view, const std::vector<CounterOrderLine>& lines);

private:
    // By stock and unit, of the lines last asked for.
    std::unordered_map<std::string, std::size_t> placeOf_;
};
// The line's quantity and unit: "2 × Box".
QString quantityLine(const CounterView& view, const CounterOrderLine& line);
QString quantityLine(const CounterOrderLine& line, const CounterChoice* choice);

// Once an order is approved: the lots the Main allocated to each line, with
// the base units they take.
class CounterReviewPanel final : public QWidget {
    Q_OBJECT

public:
    explicit CounterReviewPanel(QWidget* parent = nullptr);
    // The days left to each lot's expiry count from `today`.
    void render(const CounterView& view, const CounterOrder& order, const QDate& today, bool narrow, int minHeight);

private:
    QWidget* rows(const CounterView& view, const CounterOrder& order, const std::vector<const CounterChoice*>& choices,
                  const QDate& today, bool narrow) const;

    OrderLineChoices lineChoices_;
    QVBoxLayout* column_;
    QWidget* panel_ = nullptr;
    QString shown_;
};

}  // namespace tovera
