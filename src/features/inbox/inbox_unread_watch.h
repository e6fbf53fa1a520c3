#pragma once

#include <QFuture>
#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

#include "features/auth/auth_controller.h"
#include "protocol/core/business_days.h"

namespace tovera {

class Clock;

// The unread count of the signed-in account's inbox, read at most every
// 120 s, or at once for a new sign-in. Zero while nobody who may open the
// inbox is signed in. One per user-account controller.
class InboxUnreadWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kEvery{120};

    // The controller's watch, made on first use over `clock`.
    static InboxUnreadWatch& of(HumanAuthController& controller, const Clock& clock);

    int count() const noexcept { return count_; }
    // Reads again when due (or when forced); callers during a read share it.
    QCoro::Task<void> refresh(bool force = false);

signals:
    void changed();

private:
    InboxUnreadWatch(HumanAuthController& controller, const Clock& clock);
    QCoro::Task<void> read(HumanAuthController::Login login);
    void setCount(int count);

    HumanAuthController& controller_;
    const Clock& clock_;
    int count_ = 0;
    HumanAuthController::Login readFor_;
    std::optional<UtcDateTime> readAt_;
    std::optional<QFuture<void>> reading_;
};

}  // namespace tovera
