#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/orders/orders_words.h"
#include "protocol/counter/counter_view.h"
#include "main_runtime/medical/order_warnings.h"

class QBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace tovera {

class BusyBar;
class BusyButton;
class CounterController;
class MainAuthController;
class Scheduler;
class TextView;
class ToggleButton;
class TvRowsTable;
struct TvColumn;
struct TvRowData;
class WrapLayout;

// The orders the list shows: positions in the view's orders, in list order.
class ShownOrders {
public:
    void setOrders(std::shared_ptr<const CounterView> view, std::vector<std::size_t> rows);
    const std::shared_ptr<const CounterView>& view() const noexcept { return view_; }
    const std::vector<std::size_t>& rows() const noexcept { return rows_; }
    const CounterOrder& order(std::size_t row) const { return view_->orders.at(rows_.at(row)); }
    // The list's rows, keyed "orders-row-<order_id>", the one under `selected` marked.
    std::vector<TvRowData> tableRows(const std::optional<std::string>& selected) const;
    // The list's columns in the language in force.
    static std::vector<TvColumn> columns();

private:
    std::shared_ptr<const CounterView> view_;
    std::vector<std::size_t> rows_;
};

// The orders page over the Main counter's controller: filters, search and
// scan, the list and one order's detail; hands an order to the sale page by
// writing it into the counter journal.
class MainOrdersView : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        CounterController& controller;
        // Stands in for the list under the Call Center filter.
        std::function<QWidget*()> callCenter;
        std::function<void()> openSale;
        std::function<std::optional<QString>()> businessDate;
        // The warnings of an order that is not the counter's own.
        std::function<QCoro::Task<OrderWarnings>(std::string orderId)> warningsOf;
        OrdersFilter filter = OrdersFilter::today;
        Scheduler& scheduler;
    };

    explicit MainOrdersView(Inputs inputs, QWidget* parent = nullptr);

    OrdersFilter filter() const noexcept { return filter_; }
    const std::optional<std::string>& selected() const noexcept { return selected_; }
    const ShownOrders& shown() const noexcept { return shown_; }
    // What a scanner, the camera or the search field sends.
    void scanSearch(const QString& code);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    bool locked() const;
    // Positions in the view's orders of those the filter and the search show.
    std::vector<std::size_t> shownRows() const;
    const CounterOrder* detailOrder(const std::vector<std::size_t>& shown) const;
    void buildToolbar();
    // The words that do not change with the orders, in the language in force.
    void refreshWords();
    void render();
    void renderNotices();
    void renderDetail(const std::optional<CounterOrder>& order);
    void askWarnings(const CounterOrder& order);
    QWidget* detailPanel(const CounterOrder& order, const CounterView& view);
    QWidget* paymentsSection(const CounterOrder& order, const CounterView& view);

    Inputs inputs_;
    OrdersFilter filter_;
    std::optional<std::string> selected_;
    // The last warnings request: its key, its order and its answer.
    QString warningsKey_;
    std::optional<std::string> warningsOrder_;
    std::optional<OrderWarnings> warnings_;
    ShownOrders shown_;
    QVBoxLayout* layout_;
    QWidget* heading_;
    BusyBar* busy_;
    QWidget* toolbar_ = nullptr;
    QBoxLayout* toolbarLine_ = nullptr;
    QWidget* filters_ = nullptr;
    WrapLayout* filterFlow_ = nullptr;
    std::optional<bool> toolbarInOneRow_;
    QLineEdit* search_ = nullptr;
    QWidget* camera_ = nullptr;
    std::vector<ToggleButton*> filterButtons_;
    BusyButton* newSale_ = nullptr;
    QVBoxLayout* notices_;
    QWidget* noticesShown_ = nullptr;
    QString noticesShape_;
    QBoxLayout* content_;
    QWidget* listPanel_;
    TextView* listHeading_;
    TextView* newestFirst_;
    TextView* listEmpty_;
    TvRowsTable* table_;
    QVBoxLayout* detailHolder_;
    QWidget* detailShown_ = nullptr;
    QString detailShape_;
    QWidget* callCenterShown_ = nullptr;
};

// "/main/orders" and "/main/call-center": the orders page inside the Main
// counter host, which owns the controller over the Main's own backend.
class MainOrdersScreen : public QWidget {
    Q_OBJECT
public:
    MainOrdersScreen(MainAuthController& auth, OrdersFilter filter, std::function<void()> onMainStatus,
                     std::function<void(const QString&)> navigate, Scheduler& scheduler, QWidget* parent = nullptr);
};

}  // namespace tovera
