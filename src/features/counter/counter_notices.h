#pragma once

#include <QString>
#include <QWidget>

#include <exception>
#include <map>
#include <string>

#include "protocol/counter/counter_view.h"

class QVBoxLayout;

namespace tovera {

class CounterScreenState;
class ListItemCard;
class NoticeBanner;
class PanelHeading;
class TvButton;

// The words of the error notice for the controller's last failure.
QString counterErrorText(const std::exception_ptr& failure);

// The saved orders of a till, each a card that shows its order.
class CounterSavedOrders : public QWidget {
    Q_OBJECT
public:
    explicit CounterSavedOrders(CounterScreenState& state, QWidget* parent = nullptr);

    void render(const CounterView& view);

private:
    CounterScreenState& state_;
    PanelHeading* heading_;
    QVBoxLayout* cards_;
    std::map<std::string, ListItemCard*> shown_;
};

// The notices over the counter, in order: sales blocked, the last error (only
// while no action is pending), the unfinished action, and on a till the saved orders.
class CounterNotices : public QWidget {
    Q_OBJECT
public:
    explicit CounterNotices(CounterScreenState& state, QWidget* parent = nullptr);

    void render(const CounterView& view);
    // Whether any notice shows.
    bool any() const noexcept { return any_; }

private:
    CounterScreenState& state_;
    NoticeBanner* blocked_;
    TvButton* mainStatus_ = nullptr;
    NoticeBanner* error_;
    QWidget* unfinished_;
    NoticeBanner* unfinishedBanner_;
    TvButton* recover_;
    TvButton* discard_;
    CounterSavedOrders* saved_;
    bool any_ = false;
};

}  // namespace tovera
