#pragma once

#include <QString>
#include <QWidget>

#include "protocol/counter/counter_view.h"
#include "protocol/sales/counter_order_view.h"

class QVBoxLayout;

namespace tovera {

class PanelHeading;
class ToveraPanel;

// The view's choice of the line's stock and unit, or none.
const CounterChoice* choiceOf(const CounterView& view, const CounterOrderLine& line);
// The line's quantity and unit: "2 × Box".
QString quantityLine(const CounterView& view, const CounterOrderLine& line);

// A working panel of the counter: a heading over its content, at least a
// given height.
class CounterSectionPanel final : public QWidget {
    Q_OBJECT

public:
    explicit CounterSectionPanel(QWidget* parent = nullptr);
    void setHeading(const QString& title, const QString& subtitle);
    // Takes ownership; the previous content is deleted.
    void setContent(QWidget* content);
    void setMinimumPanelHeight(int height);
    QWidget* content() const noexcept { return content_; }

private:
    ToveraPanel* panel_;
    PanelHeading* heading_;
    QVBoxLayout* column_;
    QWidget* content_ = nullptr;
};

// Once an order is approved: the lots the Main allocated to each line, with
// the base units they take.
class CounterReviewPanel final : public QWidget {
    Q_OBJECT

public:
    explicit CounterReviewPanel(QWidget* parent = nullptr);
    void render(const CounterView& view, const CounterOrder& order, bool narrow, int minHeight);

private:
    QWidget* rows(const CounterView& view, const CounterOrder& order, bool narrow) const;

    CounterSectionPanel* panel_;
    QString shown_;
};

}  // namespace tovera
