#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/journals/recall_intents.h"
#include "protocol/core/problem_details.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

class HumanCloudClient;

// The recall page's state for one signed-in login: the saved recall issues
// and the problem code of the last command. One command runs at a time;
// after each the saved list is read again.
class HumanRecallController : public QObject {
    Q_OBJECT
public:
    using Login = std::shared_ptr<const HumanLoginResponse>;

    struct Setup {
        HumanCloudClient& client;
        HumanRecallIntents& journal;
        Login login;
        std::function<bool()> isCurrent;
        std::function<QCoro::Task<void>(ProblemDetails)> onAuthentication;
        std::function<std::string()> newId;
    };

    explicit HumanRecallController(Setup setup);

    bool busy() const noexcept { return busy_; }
    bool historyLoaded() const noexcept { return historyLoaded_; }
    bool disposed() const noexcept { return disposed_; }
    const std::optional<std::string>& failure() const noexcept { return failure_; }
    const std::vector<StoredRecallIssue>& issues() const noexcept { return issues_; }
    bool active() const;
    // The issue panel and the send-again button take input only while ready.
    bool ready() const;
    const HumanLoginResponse& login() const noexcept { return *login_; }
    HumanCloudClient& client() const noexcept { return client_; }

    // Reads the saved list again.
    QCoro::Task<void> load();
    // Only while ready and reviewed: issues one recall of the batch.
    QCoro::Task<void> issue(std::string batchId, std::string batchLabel, std::string reason, bool reviewed,
                            std::string sourceNotice);
    // Settles a saved issue with its own stored request.
    QCoro::Task<void> recover(std::string entryId);

    void dispose();
    // Disposes the controller and deletes it once no command of it runs.
    void release();

signals:
    void changed();

private:
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> command);
    // The journal's sender: sends nothing once the page's login has ended.
    QCoro::Task<RecallIssueResponse> send(RecallIssueRequest request);
    void notify();

    HumanCloudClient& client_;
    HumanRecallIntents& journal_;
    Login login_;
    std::function<bool()> isCurrent_;
    std::function<QCoro::Task<void>(ProblemDetails)> onAuthentication_;
    std::function<std::string()> newId_;

    bool busy_ = false;
    bool historyLoaded_ = false;
    bool disposed_ = false;
    bool released_ = false;
    std::optional<std::string> failure_;
    std::vector<StoredRecallIssue> issues_;
};

}  // namespace tovera
