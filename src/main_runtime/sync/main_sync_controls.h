#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sync/main_sync_control.h"
#include "main_runtime/sync/routine_synchronizer.h"
#include "main_runtime/write/business_day.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_execution_authority.h"
#include "protocol/core/business_days.h"
#include "protocol/core/failures.h"
#include "protocol/core/new_id.h"
#include "protocol/full_sync/full_sync_entry.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class FullSyncCoordinator;
class MainCloudClient;
class MainStorage;

// The day-opening call answered PENDING_SETTLEMENT: the day stays closed
// until the named Count is settled.
class DaySettlementPending : public StateError {
public:
    explicit DaySettlementPending(DayOpeningResult result);
    const char* typeName() const noexcept override { return "DaySettlementPending"; }
    const DayOpeningResult& result() const noexcept { return result_; }

private:
    DayOpeningResult result_;
};

// A paid return is neither recorded nor cancelled: Count, a new day and logout wait for it.
class UnresolvedPaidReturn : public StateError {
public:
    UnresolvedPaidReturn() : StateError("Unresolved paid return blocks Count/new-day/logout; recover original outcome") {}
    const char* typeName() const noexcept override { return "UnresolvedPaidReturn"; }
};

// A pending control of another reason did not finish before the request.
class TransitionUnfinished : public ToveraFailure {
public:
    TransitionUnfinished(FullSyncReason reason, std::exception_ptr cause);
    const char* typeName() const noexcept override { return "TransitionUnfinished"; }
    FullSyncReason reason() const noexcept { return reason_; }
    const std::exception_ptr& cause() const noexcept { return cause_; }

private:
    FullSyncReason reason_;
    std::exception_ptr cause_;
};

// Where business requests for a Full Sync enter the Main's sync engine: checks
// a reason's preconditions, keeps the request as a durable control, runs the
// Full Sync through the coordinator and spends a held proof on the business
// transition it was made for; also the Main's routine pass. Every operation
// runs as one operation of the runtime's queue, so none overlaps another.
// What the controls read of the runtime's published snapshot.
struct MainSessionState {
    bool released = false;
    bool bootstrapReady = false;
};

class MainSyncControls {
public:
    using Pass = std::function<QCoro::Task<void>()>;
    using Check = std::function<QCoro::Task<bool>()>;

    // The work of a routine pass when no Full Sync is due.
    struct RoutineWork {
        Pass refreshRequiredWork;                             // RequiredWorkDiscovery.refresh
        Check reconcilePayments;                              // DiscoveredFullSyncOwners.reconcilePayments
        std::function<QCoro::Task<bool>(bool)> reconcileWaste;  // the same owners' reconcileWaste(prepareOnly)
        std::function<QCoro::Task<RoutineReport>()> synchronize;  // RoutineSynchronizer.synchronize
    };

    // Functions of the runtime and services of neighbouring subsystems. The
    // session is required; any other left empty is a service that does not
    // exist in this build: nothing of its kind can be pending, and its pass
    // does nothing.
    struct Links {
        std::function<MainSessionState()> session;  // from the runtime's published snapshot
        std::function<void()> medicalPass;              // MainServices.medicalPass
        std::function<void()> medicalAfterSetup;        // MainServices.medicalAfterSetup
        Check unresolvedPaidReturn;      // PaidReturnWorkflow.hasUnresolved
        Check undecidedCallCenterOrder;  // MainCallCenterOrderWorker.hasUnresolved
        Pass callCenterPass;             // MainCallCenterPass.pass
        std::function<void()> revokeLanSessions;  // MainLanSessions.revokeAll
        Pass displayRefresh;             // MainDisplayRefresh.pass
        Pass creditRefresh;              // MainCreditRefresh.pass
        Pass loyaltyRefresh;             // MainLoyaltyRefresh.pass
    };

    MainSyncControls(MainStorage& storage, MainLoginResponse login, MainCloudClient& client, IdMaker ids,
                     std::shared_ptr<const MainClock> clock, FullSyncCoordinator& coordinator,
                     MainExecutionAuthority authority, RoutineWork routine, Links links);

    QCoro::Task<void> synchronize(FullSyncReason reason, std::string requestId, std::optional<std::string> countType);
    QCoro::Task<void> refreshHeldControl();
    // The newest unfinished control of this session.
    QCoro::Task<std::optional<MainSyncControl>> pendingControl();
    QCoro::Task<void> runControl(MainSyncControl control, bool settle = true);
    // Never fails: a failure is logged and answers false. False, unlogged, before the first install.
    QCoro::Task<bool> newDayDue();
    QCoro::Task<void> routinePass();

private:
    const std::string& sessionId() const noexcept { return login_.session().id(); }
    FullSyncContext contextOf(FullSyncReason reason, std::string runId) const;
    bool sessionReleased() const;
    bool bootstrapVerified() const;

    // The checks of a new request that no control carries yet.
    QCoro::Task<void> requireNoShiftToClose(FullSyncReason reason);
    QCoro::Task<void> admitNewDay();
    QCoro::Task<void> admitCount(std::string countType);
    QCoro::Task<void> requireNoUndecidedCallCenterOrder();
    // A control refused here before its run began is set aside.
    QCoro::Task<void> requireNoUnresolvedPaidReturn(MainSyncControl control, bool began);
    QCoro::Task<bool> dayWithoutCountIntent();
    QCoro::Task<MainSyncControl> record(MainSyncControl control);
    QCoro::Task<void> takeDayGate(std::string owner);

    QCoro::Task<void> spend(MainSyncControl control, std::string latestRunId, bool settle);
    std::optional<std::string> actionRequestId(const MainSyncControl& control, const std::string& latestRunId) const;
    QCoro::Task<void> startCount(MainSyncControl control, std::string latestRunId);
    QCoro::Task<void> openDay(MainSyncControl control, std::string latestRunId,
                              std::optional<StockCountReadback> currentCount);
    QCoro::Task<void> consumeSession(MainSyncControl control, std::string latestRunId);
    // A run the server refused and never made is no business request any more.
    QCoro::Task<void> setAsideRefused(MainSyncControl control, std::string latestRunId, std::exception_ptr failure);
    // Replaces the control's held run by a successor that runs a whole Full
    // Sync, then spends the successor's proof.
    QCoro::Task<void> refreshHeld(MainSyncControl control);
    // Sets the unproven run of a request aside and runs the request again under a new run.
    QCoro::Task<void> syncAfresh(MainSyncControl control, std::string unprovenRunId);
    // The newest REFRESH request of the run, answered or not.
    QCoro::Task<std::optional<std::string>> newestRefresh(std::string runId);

    // The routine pass's Full Sync step: the server's active run, the run that
    // holds the gate, or none.
    QCoro::Task<std::optional<FullSyncProgress>> followFullSync();
    QCoro::Task<void> routineWork();
    QCoro::Task<void> synchronizeOnce();

    MainStorage& storage_;
    MainLoginResponse login_;
    MainCloudClient& client_;
    IdMaker ids_;
    std::shared_ptr<const MainClock> clock_;
    FullSyncStore store_;
    FullSyncCoordinator& coordinator_;
    MainBusinessDay businessDay_;
    MainExecutionAuthority authority_;
    RoutineWork routine_;
    Links links_;
};

}  // namespace tovera
