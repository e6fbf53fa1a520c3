#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "features/loyalty/cloud_customer_points.h"
#include "protocol/core/json.h"

class QVBoxLayout;

namespace tovera {

struct CustomerPointsSetup {
    // The customer's row of the customer list.
    Json customer;
    CloudCustomerPoints points;
    // Turns the customer's points on or off; true once saved.
    std::function<QCoro::Task<bool>(bool on)> toggle;
    std::function<void()> back;
    // The customers page runs an operation.
    bool busy = false;
};

// One customer's loyalty points: on or off, the balance and its worth, when
// they expire and every entry at every branch; it turns them on or off, asking
// first when that turns the customer's discount off.
class CustomerPointsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 900;

    explicit CustomerPointsPage(CustomerPointsSetup setup, QWidget* parent = nullptr);

    std::string customerId() const;
    void setHostBusy(bool busy);

    // Whole months from the first day's month to the second's; none unless above 0.
    static std::optional<int> monthsBetween(const QString& from, const QString& to);
    // "Worth …", with the expiry day and the months after the last purchase when known.
    static QString worthLine(const CustomerLoyalty& loyalty);
    static QString failureWords(const std::exception_ptr& failure);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> read();
    QCoro::Task<void> toggle();
    bool active() const;
    void render();
    QWidget* pointsPanel();
    QWidget* historyPanel();

    CustomerPointsSetup setup_;
    std::optional<CustomerLoyalty> loaded_;
    bool reading_ = false;
    std::exception_ptr failure_;
    std::optional<bool> wide_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
};

}  // namespace tovera
