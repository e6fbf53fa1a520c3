#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sync/joined_run.h"
#include "main_runtime/sync/routine_synchronizer.h"
#include "protocol/core/exact_values.h"
#include "protocol/sales/call_center_refresh.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class MainCloudClient;
class MainExecutionAuthority;
class MainStorage;
class SqliteConnection;
class StorageTransaction;

// How far the Main's work had reached when it answered a stock refresh.
struct CallCenterRefreshProof {
    ProtocolInt64 lastCommittedLocalSequence;
    ProtocolInt64 lastAppliedBranchRevision;

    // {"last_committed_local_sequence":"<n>","last_applied_branch_revision":"<n>"}
    std::string rawJson() const;
};

// What one refresh pass achieved.
struct CallCenterRefreshPass {
    std::vector<std::string> completed;
    std::vector<std::string> deferred;
    std::map<std::string, std::exception_ptr> failures;
};

// Answers the call centre's requests for a fresh stock view of this branch:
// once everything the Main committed is applied and its feed cursor
// acknowledged, it sends how far its work has reached and keeps the answer,
// or the 409 that asks for routine sync to be reconciled first, as evidence.
// A refresh belongs to the session that journalled it.
class CallCenterRefreshCoordinator {
public:
    struct Ports {
        std::function<QCoro::Task<std::vector<CallCenterRefreshNotice>>()> fetch;
        std::function<QCoro::Task<CallCenterRefreshCompletion>(CallCenterRefreshNotice, CallCenterRefreshProof)>
            complete;
        std::function<QCoro::Task<RoutineReport>()> synchronize;
        // Refuses unless this session's lease admits business now.
        std::function<void(SqliteConnection&)> verifyLease;
    };

    // "Normal refresh requires this active owned Main" unless the login is active and of the storage's scope.
    CallCenterRefreshCoordinator(MainStorage& storage, MainLoginResponse login, Ports ports);

    static std::unique_ptr<CallCenterRefreshCoordinator> forMain(MainStorage& storage,
                                                                 const MainExecutionAuthority& authority,
                                                                 MainLoginResponse login, MainCloudClient& client,
                                                                 RoutineSynchronizer& routine);

    // One pass; callers during a pass join it.
    QCoro::Task<CallCenterRefreshPass> recover();

private:
    struct Attempt {
        CallCenterRefreshNotice notice;
        int number = 1;
        CallCenterRefreshProof proof;
        std::string sessionId;
        bool answered = false;  // a result is stored
        bool refused = false;   // a refusal is stored

        std::string key() const;
    };

    QCoro::Task<CallCenterRefreshPass> runPass();
    // The last attempt of the refresh; none when never journalled.
    std::optional<Attempt> latest(SqliteConnection& db, const std::string& requestId) const;
    std::optional<Attempt> start(const StorageTransaction& transaction, const CallCenterRefreshNotice& notice,
                                 const RoutineReport& report) const;
    // The completion read again against the attempt it answers.
    CallCenterRefreshCompletion readCompletion(const std::string& text, const Attempt& attempt) const;
    // Nothing escapes it.
    QCoro::Task<void> send(Attempt attempt, std::shared_ptr<CallCenterRefreshPass> pass);
    const std::string& sessionId() const { return login_.session().id(); }

    MainStorage& storage_;
    MainLoginResponse login_;
    Ports ports_;
    JoinedRun<CallCenterRefreshPass> running_;
};

}  // namespace tovera
