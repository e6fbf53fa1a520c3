/*
 * Takes a Full Sync request from its first checks to a durable control and hands that control to
 * runControl. A request is first matched against the session's newest unfinished control: one that
 * carries it is resumed, one of another reason is finished first or blocks it. Only a request that
 * no control covers goes through the admission checks and is recorded, and recording comes before
 * running, so an interrupted request is found again by pendingControl. Each read or write is a
 * storage job of its own and no transaction spans the steps, so the checks hold only while
 * operations do not overlap.
 */
#include "main_runtime/sync/main_sync_controls.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/full_sync_coordinator.h"
#include "main_runtime/sync/installed_checkpoint.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/shift_close_gate.h"
#include "main_runtime/write/shift_to_close.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/counts/count_start_request.h"

namespace tovera {

namespace {

bool isOneOfReasons(FullSyncReason reason, std::initializer_list<FullSyncReason> reasons) {
    for (const FullSyncReason one : reasons) {
        if (reason == one) return true;
    }
    return false;
}

// Tells pendingControl which controls to pass over. A user's Full Sync is over once its run has
// SUCCEEDED; for the other reasons the proof still has to be spent, so a Count at SUCCEEDED stays
// pending until the run is CONSUMED or SUPERSEDED.
bool finished(const FullSyncEntry& entry, FullSyncReason reason) {
    return entry.stage == "CONSUMED" || entry.stage == "SUPERSEDED" ||
           (entry.stage == "SUCCEEDED" && reason == FullSyncReason::user);
}

// A pending control of another reason holds the request up: its Count, its
// new day, a Full Sync asked for that did not finish, or another Full Sync.
BusinessBlocker blockerOf(FullSyncReason pending) {
    if (pending == FullSyncReason::count) return BusinessBlocker::count;
    if (pending == FullSyncReason::newDay) return BusinessBlocker::newDay;
    if (pending == FullSyncReason::user) return BusinessBlocker::heldFullSync;
    // Bootstrap and logout land here, as does any reason not named above.
    return BusinessBlocker::fullSync;
}

}  // namespace

// The base is built before result_, so the text reads the Count id before the result is moved. A
// result without a Count id leaves that place in the text empty.
DaySettlementPending::DaySettlementPending(DayOpeningResult result)
    : StateError("Day remains closed: Count " + result.countId().value_or("") + " requires verified Main settlement"),
      result_(std::move(result)) {}

TransitionUnfinished::TransitionUnfinished(FullSyncReason reason, std::exception_ptr cause)
    : ToveraFailure("TransitionUnfinished"), reason_(reason), cause_(std::move(cause)) {}

// Storage, client and coordinator are held by reference and must outlive this object. The run
// store and the business day work on the same storage.
MainSyncControls::MainSyncControls(MainStorage& storage, MainLoginResponse login, MainCloudClient& client,
                                   IdMaker ids, std::shared_ptr<const MainClock> clock,
                                   FullSyncCoordinator& coordinator, MainExecutionAuthority authority,
                                   RoutineWork routine, Links links)
    : storage_(storage), login_(std::move(login)), client_(client), ids_(std::move(ids)), clock_(std::move(clock)),
      store_(storage), coordinator_(coordinator), businessDay_(storage), authority_(std::move(authority)),
      routine_(std::move(routine)), links_(std::move(links)) {}

FullSyncContext MainSyncControls::contextOf(FullSyncReason reason, std::string runId) const {
    return FullSyncContext(storage_.scope(), sessionId(), std::move(runId), reason);
}

// Asked anew at each call, never cached, so a release is seen by the next check. The session link
// must be set: calling an empty std::function throws.
bool MainSyncControls::sessionReleased() const { return links_.session().released; }

bool MainSyncControls::bootstrapVerified() const { return links_.session().bootstrapReady; }

QCoro::Task<void> MainSyncControls::synchronize(FullSyncReason reason, std::string requestId,
                                                std::optional<std::string> countType) {
    if (!isOneOfReasons(reason, {FullSyncReason::user, FullSyncReason::bootstrap, FullSyncReason::logout,
                                 FullSyncReason::newDay, FullSyncReason::count})) {
        throw UnsupportedError("Count/day proof consumers require their owner");
    }
    if (sessionReleased()) throw StateError("Main session already released");
    std::vector<std::string> stockIds;
    if (reason == FullSyncReason::count) {
        if (!countType) throw FormatException("Count type must be explicit");
        // Only FULL and INITIAL pass: a CYCLE Count needs a stock list, which no request carries.
        const CountStartRequest probe(requestId, requestId, storage_.scope().branchId(), *countType, {});
        // The probe is used for its checks and for this list. The list becomes part of the
        // control, and carries() compares it when the request comes again.
        stockIds = probe.branchBatchStockIds();
    } else if (countType) {
        throw FormatException("Count parameters belong to COUNT");
    }

    std::optional<MainSyncControl> pending = co_await pendingControl();
    if (pending && pending->reason() == FullSyncReason::logout && reason == FullSyncReason::user) {
        // The held logout's run is the Full Sync asked for: it goes on, and once proved ends the session as asked.
        co_await runControl(std::move(*pending));
        co_return;
    }
    if (pending && pending->reason() != reason) {
        const FullSyncReason pendingReason = pending->reason();
        // Only a Count or new day may be finished on behalf of another request, and only for a
        // user Full Sync or a logout. Logout over a pending Count runs the Count first; Count over
        // a pending new day is refused with the newDay blocker.
        const bool mayFinishFirst = isOneOfReasons(pendingReason, {FullSyncReason::count, FullSyncReason::newDay}) &&
                                    isOneOfReasons(reason, {FullSyncReason::user, FullSyncReason::logout});
        if (!mayFinishFirst) throw BranchBusinessBlocked(blockerOf(pendingReason));
        std::exception_ptr cause;
        try {
            co_await runControl(*pending);
        } catch (...) {
            // Kept and wrapped below, so the caller learns both which reason stood in the way and
            // the original failure.
            cause = std::current_exception();
        }
        if (cause) throw TransitionUnfinished(pendingReason, cause);
        // Read again, because finishing the newest control can uncover an older unfinished one. If
        // that one has the asked reason it is resumed below; if not, the request fails here, as
        // only one foreign control is run per call.
        pending = co_await pendingControl();
        if (pending && pending->reason() != reason) {
            throw TransitionUnfinished(pending->reason(), std::make_exception_ptr(BranchBusinessBlocked()));
        }
    }
    // Any control left at this point has the asked reason. Its parameters must match too: asking
    // for an INITIAL Count while a FULL one is pending is a conflict.
    if (pending) {
        // The pending control carries the request, whatever request id was given.
        if (!pending->carries(reason, countType, stockIds)) throw RequestIntentConflict();
        co_await runControl(std::move(*pending));
        co_return;
    }

    // The id is checked only from here on, where it becomes part of a key; a request taken over by
    // a pending control never uses its own.
    requireUuidId(requestId);
    const std::string key = MainSyncControl::key(sessionId(), requestId);
    auto find = [key](StorageTransaction& transaction) {
        return MainSyncControlRows::find(transaction.connection(), key);
    };
    // Finds a control that pendingControl passed over as finished. Repeating a request id thus
    // returns to its recorded run and does not make a second one.
    std::optional<MainSyncControl> earlier = co_await storage_.read(std::move(find));
    if (earlier) {
        if (!earlier->carries(reason, countType, stockIds)) throw RequestIntentConflict();
        co_await runControl(std::move(*earlier));
        co_return;
    }

    // Admission applies to new requests only; a resumed control has returned above. User and
    // bootstrap requests pass through without any of these checks, and logout meets just the Call
    // Center one.
    co_await requireNoShiftToClose(reason);
    if (reason == FullSyncReason::newDay) co_await admitNewDay();
    if (reason == FullSyncReason::count) co_await admitCount(*countType);
    if (isOneOfReasons(reason, {FullSyncReason::count, FullSyncReason::newDay, FullSyncReason::logout})) {
        co_await requireNoUndecidedCallCenterOrder();
    }
    // Drawn in its own statement because C++ leaves the order of argument evaluation open; this
    // way the run id is made before the consumer id.
    const std::string runId = ids_();
    MainSyncControl recorded(key, reason, runId, ids_(), countType, stockIds);
    // What runs is the control that record returns, which may be one stored earlier under the key,
    // not necessarily the one built here.
    MainSyncControl control = co_await record(std::move(recorded));
    co_await runControl(std::move(control));
}

QCoro::Task<void> MainSyncControls::requireNoShiftToClose(FullSyncReason reason) {
    if (!isOneOfReasons(reason, {FullSyncReason::count, FullSyncReason::newDay})) co_return;
    const std::optional<ShiftToClose> shift = co_await readShiftToClose(storage_);
    if (shift) throw ShiftCloseRequired();
}

QCoro::Task<void> MainSyncControls::admitNewDay() {
    if (!bootstrapVerified()) throw StateError("Verified Main bootstrap required before opening a day");
    const bool awaitsOwner = co_await businessDay_.firstCountAwaitsOwner();
    if (awaitsOwner) throw FirstCountAwaitsOwner();
    const bool withoutCount = co_await dayWithoutCountIntent();
    if (withoutCount) throw DayCountRequired();
}

QCoro::Task<void> MainSyncControls::admitCount(std::string countType) {
    if (!bootstrapVerified()) throw StateError("Verified Main bootstrap required before Count");
    // An owner of the COUNT gate means a Count is already under way, whether or not a control of
    // this session stands for it.
    auto counting = [](StorageTransaction& transaction) { return gateOwner(transaction.connection(), "COUNT"); };
    const std::optional<std::string> owner = co_await storage_.read(std::move(counting));
    if (owner) throw BranchBusinessBlocked(BusinessBlocker::count);
    co_await businessDay_.requireCountSlot(std::move(countType));
}

// True refuses the new day with DayCountRequired. A recorded Count intent is enough to go on;
// without one the clock must say a new day is due. Since newDayDue answers false on failure, an
// unreadable clock refuses as well.
QCoro::Task<bool> MainSyncControls::dayWithoutCountIntent() {
    const bool intent = co_await businessDay_.hasCountIntent();
    if (intent) co_return false;
    const bool due = co_await newDayDue();
    co_return !due;
}

QCoro::Task<void> MainSyncControls::requireNoUndecidedCallCenterOrder() {
    // The pass runs before the question, so an order it manages to settle no longer blocks.
    // Without the check link the request goes on.
    if (links_.callCenterPass) co_await links_.callCenterPass();
    if (!links_.undecidedCallCenterOrder) co_return;
    const bool undecided = co_await links_.undecidedCallCenterOrder();
    if (undecided) {
        throw StateError("Undecided Call Center order blocks Count/new-day/logout; recover its original decision");
    }
}

QCoro::Task<MainSyncControl> MainSyncControls::record(MainSyncControl control) {
    auto job = [control = std::move(control)](StorageTransaction& transaction) {
        return MainSyncControlRows::record(transaction.connection(), control);
    };
    co_return co_await storage_.serialized(std::move(job));
}

QCoro::Task<std::optional<MainSyncControl>> MainSyncControls::pendingControl() {
    auto read = [session = sessionId()](StorageTransaction& transaction) -> std::optional<MainSyncControl> {
        SqliteConnection& db = transaction.connection();
        for (MainSyncControl& control : MainSyncControlRows::ofSession(db, session)) {
            // A control keeps the run id it was recorded with, while a held run may have been
            // replaced by a successor. The lineage leads to the run whose stage counts now.
            const std::string latest = FullSyncStore::resolveHeldLineageInTransaction(db, control.runId());
            const std::optional<FullSyncEntry> entry = FullSyncStore::entryInTransaction(db, latest);
            // No entry means the control was recorded but its run never began, so it is still
            // pending.
            if (!entry) return std::move(control);
            // A run of another session or reason under this control's id is refused, not resumed.
            if (entry->context.sessionId() != session || entry->context.reason() != control.reason()) {
                throw RequestIntentConflict();
            }
            if (!finished(*entry, control.reason())) return std::move(control);
        }
        return std::nullopt;
    };
    co_return co_await storage_.read(std::move(read));
}

QCoro::Task<bool> MainSyncControls::newDayDue() {
    try {
        const MainExecutionAuthority authority = authority_;
        // Before the first install there is neither a pharmacy clock nor a day: none is due, and that is no failure.
        auto read = [authority](StorageTransaction& transaction) -> std::optional<MainPharmacyClock> {
            SqliteConnection& db = transaction.connection();
            if (!currentCheckpointInstallation(db)) return std::nullopt;
            return authority.pharmacyClock(db);
        };
        const std::optional<MainPharmacyClock> clock = co_await storage_.read(std::move(read));
        if (!clock) co_return false;
        // The date comes from the pharmacy's clock applied to the current instant, so it is the
        // pharmacy's business date that is compared.
        const std::string businessDate = clock->businessDate(clock_->now());
        co_return co_await businessDay_.clockNewDayDue(businessDate);
    } catch (...) {
        logFailure("main_runtime", std::current_exception());
    }
    co_return false;
}

}  // namespace tovera
