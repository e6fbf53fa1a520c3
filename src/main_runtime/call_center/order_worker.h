#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/call_center/order_activity.h"
#include "main_runtime/call_center/order_journal.h"
#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/sync/joined_run.h"
#include "main_runtime/sync/routine_synchronizer.h"
#include "protocol/core/new_id.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class MainCloudClient;
class MainExecutionAuthority;
class MainOrderService;
class MainStorage;
class SqliteConnection;
class StorageTransaction;

// What one recovery pass of the call-centre orders achieved.
struct CallCenterOrderPass {
    // The decisions recorded in this pass, by request id.
    std::map<std::string, StoredLocalResult> decided;
    // Requests that wait for a later pass.
    std::vector<std::string> deferred;
    std::map<std::string, std::exception_ptr> failures;
};

// The Main's side of the call centre's orders: each pass journals the
// requests pending for this Main, prices them in the Main's recorded business
// day, and approves them, or rejects them for lack of stock once routine sync
// is settled, through the order service. A request belongs to the session
// that journalled it; another session only checks that it settled.
class MainCallCenterOrderWorker {
public:
    struct Ports {
        std::function<QCoro::Task<std::vector<CallCenterOrderView>>()> fetch;
        // The Main's own sale context, read in the caller's transaction.
        std::function<MainSaleContext(SqliteConnection&)> context;
        std::function<QCoro::Task<RoutineReport>()> synchronize;
        std::function<void()> wake;
    };

    // "Order worker requires this owned active Main service" unless the
    // login is active and of the storage's scope.
    MainCallCenterOrderWorker(MainStorage& storage, MainLoginResponse login, MainOrderService& orders, Ports ports,
                              IdMaker newId);

    // The worker of a signed-in Main; "Call Center must use this Main
    // execution/synchronization authority" unless the authority's session is the login's.
    static std::unique_ptr<MainCallCenterOrderWorker> forMain(MainStorage& storage, MainLoginResponse login,
                                                              MainCloudClient& client,
                                                              const MainExecutionAuthority& authority,
                                                              MainOrderService& orders,
                                                              RoutineSynchronizer& routine, IdMaker newId);

    // Prices one request inside the caller's transaction.
    static PreparedCallCenterOrder quoteInTransaction(MainStorage& storage, const StorageTransaction& transaction,
                                                      const CallCenterOrderView& view, const MainSaleContext& context);

    // One recovery pass; callers during a pass join it.
    QCoro::Task<CallCenterOrderPass> recover();
    // Whether a request journalled by this session has no decision yet.
    QCoro::Task<bool> hasUnresolved();
    // The requests of earlier sessions: throws while one of their decisions is not
    // settled; answers the failures of those never decided.
    QCoro::Task<std::map<std::string, std::exception_ptr>> assertNoUnresolvedForeignSession();
    // Every journalled request, newest intent id first.
    QCoro::Task<std::vector<CallCenterOrderRecord>> activity();

private:
    QCoro::Task<CallCenterOrderPass> runPass();
    QCoro::Task<std::vector<CallCenterOrderEntry>> journalled();
    QCoro::Task<CallCenterOrderEntry> retain(CallCenterOrderView view);
    QCoro::Task<CallCenterOrderEntry> reprice(CallCenterOrderEntry entry);
    // Every failure lands in the pass.
    QCoro::Task<void> execute(CallCenterOrderEntry entry, std::shared_ptr<CallCenterOrderPass> pass);
    QCoro::Task<void> decide(CallCenterOrderEntry entry, std::shared_ptr<CallCenterOrderPass> pass);
    QCoro::Task<std::optional<StoredLocalResult>> committed(CallCenterOrderEntry entry);
    QCoro::Task<std::optional<Json>> decisionOf(std::string requestId);
    QCoro::Task<void> record(CallCenterOrderEntry entry, StoredLocalResult result,
                             std::shared_ptr<CallCenterOrderPass> pass);
    QCoro::Task<void> keepInsurance(CallCenterOrderEntry entry);
    // Never decided: false; decided and settled: true; else "must settle" throws.
    QCoro::Task<bool> foreignSettled(CallCenterOrderEntry entry);
    PreparedCallCenterOrder priceNew(const StorageTransaction& transaction, const CallCenterOrderView& view) const;
    void requirePrepared(const CallCenterOrderView& view, const PreparedCallCenterOrder& prepared) const;
    void requireOwnLease(SqliteConnection& db) const;
    const std::string& sessionId() const;

    MainStorage& storage_;
    MainLoginResponse login_;
    MainOrderService& orders_;
    Ports ports_;
    IdMaker newId_;
    CallCenterOrderJournal journal_;
    JoinedRun<CallCenterOrderPass> running_;
};

}  // namespace tovera
