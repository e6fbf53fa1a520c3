#pragma once

#include <QString>
#include <QWidget>

#include <map>
#include <string>

#include "features/counter/counter_review_panel.h"
#include "features/counter/shown_order.h"
#include "protocol/counter/counter_view.h"
#include "protocol/sales/counter_order_view.h"

class QVBoxLayout;

namespace tovera {

class CounterScreenState;

// The notes under one order line, in their order: where its lower price comes
// from, the medicine rule and the insurer's price.
struct CounterLineNote {
    QString key;
    QString text;
    bool brand = false;
};
std::vector<CounterLineNote> counterLineNotes(const CounterOrderLine& line);

// The lines of the shown order, each with its notes, its total and, while the
// order can be edited, "Remove", which sends the cart without that line. A
// render keeps the rows of the lines it still shows.
class CounterOrderLines final : public QWidget {
    Q_OBJECT

public:
    explicit CounterOrderLines(CounterScreenState& state, QWidget* parent = nullptr);
    ~CounterOrderLines() override;
    void render(const CounterView& view, const CounterOrder& order, bool editable);

private:
    struct Row;
    Row& rowFor(const std::string& lineId);
    void remove(const std::string& lineId);

    CounterScreenState& state_;
    QVBoxLayout* column_;
    std::map<std::string, Row*> rows_;
    OrderLineChoices lineChoices_;
    ShownOrder order_;
    bool removesShown_ = false;
};

}  // namespace tovera
