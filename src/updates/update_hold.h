#pragma once

#include <QPointer>
#include <QWidget>

namespace tovera {

class AppUpdates;

// Shows its child unchanged and, while `holding`, keeps an automatic update
// from starting: the counter wraps its content in one while an order is open,
// the payment step while it is shown. It finds the engine in the scope above
// it each time it is shown or moved, and lets go when removed.
class UpdateHold : public QWidget {
    Q_OBJECT
public:
    explicit UpdateHold(QWidget* child, bool holding = false, QWidget* parent = nullptr);
    ~UpdateHold() override;

    bool holding() const noexcept { return holding_; }
    void setHolding(bool holding);

protected:
    bool event(QEvent* event) override;

private:
    // Follows the scope's engine, then holds or lets go by `holding_`.
    void follow();

    bool holding_;
    QPointer<AppUpdates> updates_;
};

}  // namespace tovera
