#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/recall/main_recall_activity_record.h"

namespace tovera {

// The recalls this Main knows of, and the two recovery actions the runtime
// runs for one: finishing its unfinished technical actions and asking for
// the failed recall again. One busy flag guards loads and actions alike:
// whatever is asked while one runs is dropped, not queued, so an action
// pressed twice runs once. It never writes anything itself.
class MainRecallActivityController : public QObject {
    Q_OBJECT
public:
    using Read = std::function<QCoro::Task<std::vector<MainRecallActivityRecord>>()>;
    using IsCurrent = std::function<bool()>;
    // A runtime action for a directive; fails with its snapshot's failure.
    using Action = std::function<QCoro::Task<void>(std::string directiveId)>;

    MainRecallActivityController(Read read, IsCurrent isCurrent, Action recoverActions, Action retryRecall,
                                 QObject* parent = nullptr);

    // Never fails; a failed read keeps the records and sets "EVIDENCE_UNAVAILABLE".
    QCoro::Task<void> load();
    // Never fail; a failed action reads again and sets "RECOVERY_OUTCOME_UNKNOWN".
    QCoro::Task<void> recover(std::string directiveId);
    QCoro::Task<void> retry(std::string directiveId);
    // Final: nothing changes or notifies any more.
    void dispose();

    bool busy() const noexcept { return busy_; }
    bool disposed() const noexcept { return disposed_; }
    bool isCurrent() const { return isCurrent_(); }
    const std::optional<std::string>& problem() const noexcept { return problem_; }
    // By directive id.
    const std::vector<MainRecallActivityRecord>& records() const noexcept { return records_; }

signals:
    void changed();

private:
    QCoro::Task<void> act(Action action, std::string directiveId);
    bool live() const { return !disposed_ && isCurrent_(); }
    void notify();

    Read read_;
    IsCurrent isCurrent_;
    Action recoverActions_;
    Action retryRecall_;
    bool busy_ = false;
    bool disposed_ = false;
    std::optional<std::string> problem_;
    std::vector<MainRecallActivityRecord> records_;
};

}  // namespace tovera
