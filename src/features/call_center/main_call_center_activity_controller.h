#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/call_center/call_center_activity.h"
#include "main_runtime/call_center/order_activity.h"

template <typename T>
class QPromise;

namespace tovera {

// The call-centre orders this Main handled and the call-centre state of the
// last routine pass, read one load at a time: calls during a load cause
// exactly one more load after it, which runs a routine pass first if any of
// them asked for one. It never decides an order itself.
class MainCallCenterActivityController : public QObject {
    Q_OBJECT
public:
    using Activity = std::function<QCoro::Task<std::vector<CallCenterOrderRecord>>()>;
    // The call-centre state of a fresh runtime snapshot.
    using Status = std::function<QCoro::Task<std::optional<CallCenterActivity>>()>;
    using IsCurrent = std::function<bool()>;
    // One routine pass; fails with its snapshot's failure.
    using Refresh = std::function<QCoro::Task<void>()>;

    MainCallCenterActivityController(Activity activity, Status status, IsCurrent isCurrent, Refresh refresh,
                                     QObject* parent = nullptr);
    ~MainCallCenterActivityController() override;

    // Never fails for a failed read; completes when the load that serves this call has ended.
    QCoro::Task<void> load(bool synchronize = false);
    // Final: the records go and nothing changes or notifies any more.
    void dispose();

    bool loading() const noexcept { return loading_; }
    bool unresolved() const noexcept { return unresolved_; }
    bool disposed() const noexcept { return disposed_; }
    // "ACTIVITY_UNAVAILABLE" after a failed load.
    const std::optional<std::string>& problem() const noexcept { return problem_; }
    // Newest order number first.
    const std::vector<CallCenterOrderRecord>& records() const noexcept { return records_; }
    const std::vector<std::string>& waitingForSync() const noexcept { return waitingForSync_; }
    const std::vector<std::string>& failedLastTry() const noexcept { return failedLastTry_; }

signals:
    void changed();

private:
    using Done = std::shared_ptr<QPromise<void>>;

    // Runs one load, then the follow-up queued behind it, if any.
    QCoro::Task<void> run(bool synchronize, Done done);
    QCoro::Task<void> loadOnce(bool synchronize);
    void notify();

    Activity activity_;
    Status status_;
    IsCurrent isCurrent_;
    Refresh refresh_;
    bool loading_ = false;
    bool unresolved_ = false;
    bool disposed_ = false;
    std::optional<std::string> problem_;
    std::vector<CallCenterOrderRecord> records_;
    std::vector<std::string> waitingForSync_;
    std::vector<std::string> failedLastTry_;
    Done running_;
    Done queued_;
    bool queuedSynchronize_ = false;
};

}  // namespace tovera
