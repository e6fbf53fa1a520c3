#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "protocol/core/business_days.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class Clock;
class MainCloudClient;
class MainStorage;

// Keeps the local copy of the branch's main-display document that the counter
// works from offline, and tells when a medical advice switch changed. Never
// fails: failures go to the failure log and the stored copy stays.
class MainDisplayRefresh final : public QObject {
    Q_OBJECT

public:
    using IsClosed = std::function<bool()>;

    // An unforced pass waits this long after the last attempt, failed or not.
    static constexpr std::chrono::seconds kPassInterval{120};
    // `ensure` fetches at most this often while no usable copy is stored.
    static constexpr std::chrono::seconds kEnsureInterval{60};

    MainDisplayRefresh(MainStorage& storage, MainLoginResponse login, MainCloudClient& client, const Clock& clock,
                       IsClosed isClosed);

    // One refresh attempt.
    QCoro::Task<void> pass(bool force = false);
    // Makes sure a copy with its payment methods is stored.
    QCoro::Task<void> ensure();
    // No more switch changes are told.
    void close() noexcept { closed_ = true; }

signals:
    // An "alternatives_enabled" or "interaction_warnings_enabled" switch differs from the stored copy's.
    void switchesChanged();

private:
    // Whether less than `interval` has passed since `last`.
    bool recent(const std::optional<UtcDateTime>& last, std::chrono::seconds interval) const;
    QCoro::Task<void> fetch();

    MainStorage& storage_;
    MainLoginResponse login_;
    MainCloudClient& client_;
    const Clock& clock_;
    IsClosed isClosed_;
    std::optional<UtcDateTime> lastPass_;
    std::optional<UtcDateTime> lastEnsure_;
    bool closed_ = false;
};

}  // namespace tovera
