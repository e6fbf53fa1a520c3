#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

#include "protocol/core/json.h"
#include "protocol/returns/paid_return_approval.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class MainStorage;
class Scheduler;
class SqliteConnection;

// The cloud calls of a paid return. `prepare` builds the Main's own sale
// context first, so it fails when the Main may not act.
struct PaidReturnOnline {
    std::function<QCoro::Task<PaidReturnPreparation>(PaidReturnIntent)> prepare;
    std::function<QCoro::Task<PaidReturnPreparation>(PaidReturnIntent)> recover;
    std::function<QCoro::Task<PaidReturnAuthorization>(PaidReturnIntent, std::string)> authorize;
    std::function<QCoro::Task<PaidReturnPreparation>(PaidReturnIntent, std::string)> cancel;
};

// The current instant of the Main's system clock as UTC text with
// microseconds; called on the storage worker too, so it must be thread safe.
using InstantText = std::function<std::string()>;

// The durable stages of the Main's paid returns. Each step writes its stage
// before it asks the cloud and the answer after, so a lost answer is settled
// by asking again under the same identity, never under a new one.
class PaidReturnWorkflow {
public:
    PaidReturnWorkflow(MainStorage& storage, std::string sessionId, PaidReturnOnline online, Scheduler& scheduler);

    QCoro::Task<void> retain(PaidReturnIntent intent);
    QCoro::Task<PaidReturnPreparation> prepare(PaidReturnIntent intent);
    QCoro::Task<PaidReturnPreparation> recover(std::string returnId);
    QCoro::Task<PaidReturnAuthorization> authorize(std::string returnId, std::string authorizationRequestId);
    QCoro::Task<PaidReturnAuthorization> authorization(std::string authorizationRequestId, PaidReturnIntent intent);
    // The start instant of the local commit, claimed inside the start window.
    QCoro::Task<std::string> claim(std::string returnId, std::string authorizationRequestId, std::string now,
                                   InstantText clock);
    QCoro::Task<PaidReturnPreparation> cancel(std::string returnId, std::string requestId);
    QCoro::Task<std::optional<StoredPaidReturn>> state(std::string returnId);
    QCoro::Task<bool> hasUnresolved();

    const std::string& sessionId() const noexcept { return sessionId_; }

    // Inside a caller's transaction.
    std::optional<StoredPaidReturn> stateIn(SqliteConnection& db, const std::string& returnId) const;
    static void setStage(SqliteConnection& db, const std::string& returnId, const std::string& stage,
                         const Json& detail = Json::object());
    static void addEvent(SqliteConnection& db, const std::string& returnId, const std::string& kind,
                         const Json& object);
    static bool resolved(const std::string& stage);
    // A paid return neither applied nor cancelled nor refused at preparation.
    static bool hasUnresolvedIn(SqliteConnection& db);

private:
    QCoro::Task<void> savePreparation(StoredPaidReturn stored, PaidReturnPreparation preparation);
    QCoro::Task<void> stage(std::string returnId, std::string stage, Json detail = Json::object());
    QCoro::Task<StoredPaidReturn> requireState(std::string returnId, const char* missing);
    QCoro::Task<void> wait(std::chrono::microseconds delay);
    PaidReturnAuthorization authorizationIn(SqliteConnection& db, const std::string& requestId,
                                            const PaidReturnIntent& intent) const;

    MainStorage& storage_;
    MainStoreScope scope_;
    std::string sessionId_;
    PaidReturnOnline online_;
    Scheduler& scheduler_;
};

}  // namespace tovera
