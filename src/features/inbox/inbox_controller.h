#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/problem_details.h"
#include "protocol/identity/inbox_notifications.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

class Clock;
class HumanCloudClient;

// One inbox page's notifications for one login, and its three server
// operations: load, mark one read, and check unconfirmed read marks again.
// Nothing is retried by itself: a read mark of unknown outcome stays blocked
// until a later answer shows the notification read.
class InboxController : public QObject {
    Q_OBJECT
public:
    using Login = std::shared_ptr<const HumanLoginResponse>;

    struct Setup {
        HumanCloudClient& client;
        Login login;
        std::function<bool()> isCurrentLogin;
        std::function<QCoro::Task<void>(ProblemDetails)> onAuthProblem;
        const Clock& clock;
    };

    explicit InboxController(Setup setup);

    const std::vector<HumanNotification>& items() const noexcept { return items_; }
    const std::set<std::string>& unconfirmedReads() const noexcept { return unconfirmedReads_; }
    const std::set<std::string>& confirmedReads() const noexcept { return confirmedReads_; }
    const std::optional<ProtocolInstant>& loadedAt() const noexcept { return loadedAt_; }
    // TRANSPORT_UNAVAILABLE, AUTHENTICATION_REQUIRED, ACCESS_DENIED, INBOX_FAILED,
    // INVALID_INBOX_RESPONSE, READ_UNKNOWN, READ_REFRESH_REQUIRED or READ_STATE_UNVERIFIED.
    const std::optional<std::string>& problem() const noexcept { return problem_; }
    bool busy() const noexcept { return busy_; }
    bool unreadOnly() const noexcept { return unreadOnly_; }
    int limit() const noexcept { return limit_; }

    bool active() const;
    bool canMarkRead(const std::string& id) const;

    QCoro::Task<void> refresh();
    QCoro::Task<void> markRead(std::string id);
    QCoro::Task<void> recoverReads();
    // Throws "Inbox limit must be1–200" outside 1..200; a change empties the list
    // and leaves a running operation stale.
    void select(int limit, bool unreadOnly);

    void dispose();
    // Disposes the controller and deletes it once no operation of it runs.
    void release();

signals:
    void changed();

private:
    // Opens an operation, runs `steps` with its generation and closes it.
    QCoro::Task<void> run(std::function<QCoro::Task<void>(int)> steps);
    QCoro::Task<void> fetch(int generation);
    QCoro::Task<void> load(int generation);
    QCoro::Task<void> mark(int generation, std::string id);
    QCoro::Task<void> recover(int generation);
    // What a refused request leaves, for the operation `generation`.
    QCoro::Task<void> refused(const ProblemDetails& problem, int generation);
    bool current(int generation) const;
    bool ownLogin() const;
    void notify();

    HumanCloudClient& client_;
    Login login_;
    std::function<bool()> isCurrentLogin_;
    std::function<QCoro::Task<void>(ProblemDetails)> onAuthProblem_;
    const Clock& clock_;

    std::vector<HumanNotification> items_;
    std::set<std::string> unconfirmedReads_;
    std::set<std::string> confirmedReads_;
    std::optional<ProtocolInstant> loadedAt_;
    std::optional<std::string> problem_;
    bool busy_ = false;
    bool unreadOnly_ = true;
    int limit_ = 50;
    int generation_ = 0;
    bool disposed_ = false;
    bool released_ = false;
    // Operations still on their way, stale ones included: the controller outlives them.
    int running_ = 0;
};

}  // namespace tovera
