/*
 * Carries a control through a Full Sync and then spends the resulting proof on the transition its
 * reason calls for. runControl resolves the newest run of the control's lineage, checks it against
 * session and scope, starts it unless its stage is already proved, and hands over to spend.
 * Spending goes through the coordinator with two callbacks: send asks the service and apply writes
 * the answer down. refreshHeld gets a successor for a held proof and then calls runControl again,
 * so the two can call each other. Progress is kept in stored entries and actions, which lets an
 * interrupted control be taken up by a later pass.
 */
#include "main_runtime/data/screen_states.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/full_sync_coordinator.h"
#include "main_runtime/sync/main_sync_controls.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/plain_json.h"
#include "protocol/core/problem_details.h"
#include "protocol/counts/count_start_request.h"
#include "transport/main_cloud_client.h"

// Running a control's Full Sync and spending its held proof.
namespace tovera {

namespace {

// The transitions an unsettled paid return must not pass.
bool countDayOrLogout(FullSyncReason reason) {
    return reason == FullSyncReason::count || reason == FullSyncReason::newDay || reason == FullSyncReason::logout;
}

// CONSUMING counts as proved: spending had already begun, so a resumed control goes on spending
// instead of starting another Full Sync.
bool provedStage(const std::string& stage) {
    return stage == "SUCCEEDED" || stage == "CONSUMING" || stage == "CONSUMED";
}

bool succeeded(const FullSyncProgress& progress) {
    return progress.state == "SUCCEEDED" || progress.state == "CONSUMED";
}

// A refusal of the request itself, not of the caller's sign-in, patience or rate.
bool refusedRequest(const std::exception_ptr& failure) {
    // An exception_ptr shows its type only when rethrown. By the range below, 404 or 422 is a
    // refusal of the request, while 401, 408, 429 and 500 are not, nor is any exception other than
    // a ProblemFailure.
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& refused) {
        const int status = refused.problem().status();
        return status >= 400 && status <= 499 && status != 401 && status != 408 && status != 429;
    } catch (...) {
        return false;
    }
}

// A Count may be released only when it ended as CONFIRMED or CANCELLED and that end was
// acknowledged: a CONFIRMED one without terminal_acknowledged_at throws. The last call reads the
// instant for its check alone and drops the value.
void requireReleasableCount(const StockCountReadback& count) {
    const Json object = count.toJson();
    const bool acknowledged = textMember(object, "terminal_acknowledged_at") != nullptr &&
                              (count.status() == "CONFIRMED" || count.status() == "CANCELLED");
    if (!acknowledged) throw StateError("Opening cannot release an unacknowledged local Count");
    instantField(object, "terminal_acknowledged_at");
}

}  // namespace

// With settle true, spend may answer a pending day settlement with one refresh; with false the
// failure goes to the caller. The routine pass gives true, refreshHeld gives false.
QCoro::Task<void> MainSyncControls::runControl(MainSyncControl control, bool settle) {
    // A refresh may have put a successor in place of the control's first run. The control keeps
    // its own run id, so the newest one is looked up here and used from now on.
    const std::string latest = co_await store_.resolveHeldLineage(control.runId());
    const std::optional<FullSyncEntry> entry = co_await store_.entry(latest);
    // Comes before the day gate is taken and before a run is started, so a refusal here leaves
    // neither behind.
    if (countDayOrLogout(control.reason())) co_await requireNoUnresolvedPaidReturn(control, entry.has_value());
    if (entry && (entry->context.reason() != control.reason() || entry->context.sessionId() != sessionId() ||
                  entry->context.scope().key() != storage_.scope().key())) {
        throw RequestIntentConflict();
    }
    if (control.reason() == FullSyncReason::newDay) {
        // Asked only while no run is stored; a resumed day that already has its run goes on
        // without the question.
        if (!entry || !entry->run) {
            const bool withoutCount = co_await dayWithoutCountIntent();
            if (withoutCount) throw DayCountRequired();
        }
        // Taken before the Full Sync starts and again on each resume until the run is consumed.
        // The opening releases this gate, so a consumed run must not take it again.
        if (!entry || entry->stage != "CONSUMED") co_await takeDayGate(control.consumerId());
    }
    if (!entry || !provedStage(entry->stage)) {
        const FullSyncContext context = contextOf(control.reason(), latest);
        const FullSyncProgress progress = co_await coordinator_.start(context);
        if (progress.error) {
            // Awaited before the rethrow, so that a control whose run was never made is cleared by
            // the time the caller sees the failure.
            co_await setAsideRefused(control, latest, progress.error);
            std::rethrow_exception(progress.error);
        }
        // A success this Main cannot prove is taken up rather than met again at every resume: a held one as a
        // held proof the service no longer takes, by a successor that proves the Main afresh; any other by
        // running the request again under a new run.
        if (progress.state == "UNPROVEN_SUCCESS") {
            if (holdsGateWhenSucceeded(control.reason())) {
                co_await refreshHeld(std::move(control));
            } else {
                co_await syncAfresh(std::move(control), latest);
            }
            // Both branches carry on under another run id; falling through would go on with the
            // run that could not be proved.
            co_return;
        }
        if (!succeeded(progress)) throw StateError("Synchronization requires explicit recovery from " + progress.state);
    }
    co_await spend(std::move(control), latest, settle);
}

// The check is optional: without the link no paid return can stop a control. began tells whether
// an entry for the run is stored; if so, the control's rows stay and only the exception is raised.
QCoro::Task<void> MainSyncControls::requireNoUnresolvedPaidReturn(MainSyncControl control, bool began) {
    if (!links_.unresolvedPaidReturn) co_return;
    const bool unresolved = co_await links_.unresolvedPaidReturn();
    if (!unresolved) co_return;
    // Refused before its run began, the control holds nothing: it is set aside so that
    // Full Sync and logout do not wait for a transition that never started.
    if (!began) {
        auto setAside = [session = sessionId(), runId = control.runId()](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            // One run may be recorded under more than one key, so every row of this session that
            // names the run is removed.
            for (const std::string& key : MainSyncControlRows::keysOfRun(db, session, runId)) {
                ScreenStates::removeInTransaction(db, key);
            }
        };
        co_await storage_.serialized(std::move(setAside));
    }
    throw UnresolvedPaidReturn();
}

// The gate is held under the control's consumer id, the same id that apply in openDay releases.
// The two must stay equal, or the day would stay held after its opening.
QCoro::Task<void> MainSyncControls::takeDayGate(std::string owner) {
    auto job = [owner = std::move(owner)](StorageTransaction& transaction) {
        holdGate(transaction.connection(), "DAY", owner);
    };
    co_await storage_.serialized(std::move(job));
}

// Spends latestRunId rather than the control's own run id; after a refresh the two differ.
QCoro::Task<void> MainSyncControls::spend(MainSyncControl control, std::string latestRunId, bool settle) {
    switch (control.reason()) {
        case FullSyncReason::count:
            co_await startCount(std::move(control), std::move(latestRunId));
            break;
        case FullSyncReason::newDay: {
            // A refresh not yet adopted may have spent the held proof already: it goes on
            // with the same successor rather than meeting a superseded proof at the opening.
            const std::optional<std::string> refreshing = co_await newestRefresh(latestRunId);
            if (settle && refreshing) {
                co_await refreshHeldControl();
                break;
            }
            // apply is a plain callback that cannot await, so the Count is read beforehand and
            // passed in.
            std::optional<StockCountReadback> current = co_await businessDay_.currentCount();
            std::exception_ptr pending;
            try {
                co_await openDay(control, latestRunId, std::move(current));
            } catch (const DaySettlementPending&) {
                if (!settle) throw;
                // A catch handler may not contain co_await, so the failure is only noted here and
                // the refresh runs after the block.
                pending = std::current_exception();
            }
            // The day waits for a settled Count: a fresh proof, then the opening once more.
            if (pending) co_await refreshHeldControl();
            break;
        }
        case FullSyncReason::logout:
        case FullSyncReason::bootstrap: {
            // Read before the control is moved from on the next line.
            const bool bootstrap = control.reason() == FullSyncReason::bootstrap;
            co_await consumeSession(std::move(control), std::move(latestRunId));
            // Reached only once the session was consumed: a throw above leaves the LAN sessions as
            // they were. Both hooks are optional.
            if (links_.revokeLanSessions) links_.revokeLanSessions();
            if (bootstrap && links_.medicalAfterSetup) links_.medicalAfterSetup();
            break;
        }
        // The remaining reasons have nothing to spend; their finished Full Sync is the whole
        // request.
        default:
            break;
    }
}

// Names the consuming action apart for each proof. The control's first run gets no name of its
// own; for consumer C and successor R2 the name is "C/R2", so a spending after a refresh is not
// taken for the one tried with the earlier run.
std::optional<std::string> MainSyncControls::actionRequestId(const MainSyncControl& control,
                                                             const std::string& latestRunId) const {
    if (latestRunId == control.runId()) return std::nullopt;
    return control.consumerId() + "/" + latestRunId;
}

QCoro::Task<void> MainSyncControls::startCount(MainSyncControl control, std::string latestRunId) {
    MainCloudClient* client = &client_;
    const MainLoginResponse login = login_;
    const MainStoreScope scope = storage_.scope();
    // The callback copies the login, scope and control, but client stays a pointer, so the client
    // must outlive the call. A coroutine lambda reads its captures from the closure, which must
    // therefore live until the returned task ends.
    auto send = [client, login, scope, control](FullSyncRun run, std::string consumerId) -> QCoro::Task<Json> {
        CountStartRequest request(run.id(), std::move(consumerId), scope.branchId(), control.countType().value_or(""),
                                  control.stockIds());
        const StockCountReadback started = co_await client->startCount(login, std::move(request));
        co_return started.toJson();
    };
    auto apply = [scope, countId = control.consumerId()](const FullSyncTransition& transition, const Json& answer) {
        // apply receives JSON, not the typed readback, so the Count is rebuilt from the text with
        // the ids of this Main's scope.
        const StockCountReadback count(plainJsonText(answer), scope.pharmacyId(), scope.branchId(),
                                       scope.terminalId());
        transition.putProjection("STOCK_COUNT", countId, count.storedText());
        // Both holds carry the Count's id, which is the control's consumer id. openDay later
        // releases the Count by its id, after checking that its end was acknowledged.
        transition.holdIndependent("COUNT", countId);
        transition.holdIndependent("DAY", countId);
    };
    co_await coordinator_.consume(latestRunId, control.consumerId(), std::move(apply), std::move(send),
                                  actionRequestId(control, latestRunId));
}

QCoro::Task<void> MainSyncControls::openDay(MainSyncControl control, std::string latestRunId,
                                            std::optional<StockCountReadback> currentCount) {
    MainCloudClient* client = &client_;
    const MainLoginResponse login = login_;
    const MainStoreScope scope = storage_.scope();
    auto send = [client, login, businessDate = control.businessDate()](FullSyncRun run,
                                                                       std::string consumerId) -> QCoro::Task<Json> {
        DayOpeningRequest request(businessDate, std::move(consumerId), run.id());
        DayOpeningResult opened = co_await client->openDay(login, std::move(request));
        // An answer without a control means the day still waits for settlement. Throwing here
        // leaves no answer to apply, and spend catches this type to refresh the proof.
        if (!opened.control()) throw DaySettlementPending(std::move(opened));
        co_return syncObject(opened.control()->rawText());
    };
    auto apply = [scope, latestRunId, consumerId = control.consumerId(), session = sessionId(),
                  currentCount = std::move(currentCount)](const FullSyncTransition& transition, const Json& answer) {
        const BranchDayControl opened = BranchDayControl::fromJson(answer, scope.pharmacyId(), scope.branchId());
        // Refused before the first write below, so an answer without a recorded opening changes no
        // projection, state or gate.
        if (!opened.hasRecordedOpening()) throw FormatException("Unproved day opening");
        if (currentCount) {
            requireReleasableCount(*currentCount);
            transition.releaseCount(currentCount->id());
        }
        transition.putProjection("BRANCH_DAY_CONTROL", scope.branchId(), opened.rawText());
        // Records the run that was actually spent, which after a refresh is not the control's own
        // run id.
        transition.writeState("DAY_AUTHORITY", Json{{"control", answer},
                                                    {"sync_run_id", latestRunId},
                                                    {"request_id", consumerId},
                                                    {"session_id", session}});
        // The day can be held under two ids: the consumer id from takeDayGate and the id of the
        // opened day control. Both are let go.
        transition.releaseDay(consumerId);
        transition.releaseDay(opened.id());
    };
    co_await coordinator_.consume(latestRunId, control.consumerId(), std::move(apply), std::move(send),
                                  actionRequestId(control, latestRunId));
}

// Logout and bootstrap use the coordinator's session call, which takes a typed result from send
// and no separate action name.
QCoro::Task<void> MainSyncControls::consumeSession(MainSyncControl control, std::string latestRunId) {
    MainCloudClient* client = &client_;
    const MainLoginResponse login = login_;
    auto send = [client, login](FullSyncRun run, std::string consumerId) -> QCoro::Task<MainSessionTransitionResult> {
        co_return co_await client->consumeMainSession(login, std::move(run), std::move(consumerId));
    };
    auto apply = [](const FullSyncTransition& transition, const Json& answer) {
        transition.writeState("MAIN_SESSION", answer);
    };
    co_await coordinator_.consumeMainSession(latestRunId, control.consumerId(), std::move(apply), std::move(send));
}

// Clears a refused control only when the refusal concerns the request itself, no run is stored
// here, and the service answers 404 for the run. In every other case the rows stay for a later
// pass; a bootstrap control is never cleared here.
QCoro::Task<void> MainSyncControls::setAsideRefused(MainSyncControl control, std::string latestRunId,
                                                    std::exception_ptr failure) {
    if (control.reason() == FullSyncReason::bootstrap || !refusedRequest(failure)) co_return;
    const std::optional<FullSyncEntry> entry = co_await store_.entry(latestRunId);
    if (!entry || entry->run) co_return;
    bool neverMade = false;
    try {
        const FullSyncContext context = entry->context;
        // A refused start does not prove that no run exists, as an earlier try may have made one.
        // The service is therefore asked, and a run found leaves neverMade false.
        co_await client_.fullSyncRun(login_, context);
    } catch (const ProblemFailure& missing) {
        neverMade = missing.problem().status() == 404;
    } catch (...) {
        // Logged rather than thrown, so that the caller still rethrows the original refusal
        // instead of this second failure.
        logFailure("main_sync_controls", std::current_exception());
    }
    if (!neverMade) co_return;
    auto read = [session = sessionId(), runId = control.runId()](StorageTransaction& transaction) {
        return MainSyncControlRows::keysOfRun(transaction.connection(), session, runId);
    };
    const std::vector<std::string> keys = co_await storage_.read(std::move(read));
    std::optional<std::string> consumer;
    // Only a new day takes a gate before its run starts, so only then is the gate's owner passed
    // along.
    if (control.reason() == FullSyncReason::newDay) consumer = control.consumerId();
    co_await store_.setAsideRefused(latestRunId, std::move(consumer), keys);
}

// For a refresh asked for without a control at hand: the pending one is looked up first.
// runControl already has its control and calls refreshHeld directly, past the reason check here.
QCoro::Task<void> MainSyncControls::refreshHeldControl() {
    std::optional<MainSyncControl> control = co_await pendingControl();
    if (!control) throw StateError("Held business control required");
    if (control->reason() != FullSyncReason::count && control->reason() != FullSyncReason::newDay) {
        throw UnsupportedError("This held refresh owner supports Count and new-day controls");
    }
    co_await refreshHeld(std::move(*control));
}

// Can be repeated after an interruption: when a refresh is stored, its request id and successor id
// are used again, so the service is asked for the same successor and not for a second one.
QCoro::Task<void> MainSyncControls::refreshHeld(MainSyncControl control) {
    const std::string latest = co_await store_.resolveHeldLineage(control.runId());
    // An answered refresh is resumed too: its adoption may not have happened.
    const std::optional<std::string> retained = co_await newestRefresh(latest);
    // If refresh Q1 is stored for this run and asked for R2, the next pass sends Q1 and R2 again;
    // with none stored, both ids are new.
    const std::string requestId = retained ? *retained : ids_();
    requireUuidId(requestId);

    std::string heldRunId = latest;
    std::string successorId;
    const std::optional<StoredFullSyncAction> action = co_await store_.action(requestId);
    if (!action) {
        const std::optional<FullSyncEntry> entry = co_await store_.entry(latest);
        // A first refresh needs a run that succeeded and still holds its gate; a run already
        // CONSUMED does not qualify.
        const bool heldSuccess = entry && entry->run && entry->run->state() == "SUCCEEDED" && entry->run->gateHeld();
        if (!heldSuccess) throw StateError("Successful held proof required for refresh");
        successorId = ids_();
    } else {
        // The same successor is asked for again.
        if (action->kind != "REFRESH") throw RequestIntentConflict();
        const std::string resolved = co_await store_.resolveHeldLineage(action->runId);
        if (resolved != latest) throw RequestIntentConflict();
        // The repeated request takes its run and its successor from the stored action, so it
        // matches what was first asked.
        heldRunId = action->runId;
        successorId = uuidField(syncObject(action->rawRequest), "run_id");
    }
    const std::optional<FullSyncEntry> held = co_await store_.entry(heldRunId);
    if (!held || held->context.sessionId() != sessionId() || held->context.reason() != control.reason()) {
        throw RequestIntentConflict();
    }

    const FullSyncProgress progress = co_await coordinator_.refresh(heldRunId, requestId, successorId);
    if (progress.error) std::rethrow_exception(progress.error);
    if (!succeeded(progress)) throw StateError("Refreshed proof is not ready for its original consumer");
    // runControl resolves the lineage again and so goes on with the successor. settle is false, so
    // a day that is still pending throws instead of starting another refresh.
    co_await runControl(std::move(control), false);
}

// Replaces the control under the same key with new run and consumer ids, then runs that request.
// Nothing is spent here, since the Full Sync itself is what was asked for.
QCoro::Task<void> MainSyncControls::syncAfresh(MainSyncControl control, std::string unprovenRunId) {
    std::string runId = ids_();
    MainSyncControl fresh(control.key(), control.reason(), std::move(runId), ids_(), control.countType(),
                          control.stockIds());
    auto job = [session = sessionId(), unproven = std::move(unprovenRunId), old = control.runId(),
                fresh](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // Setting aside must come first: record returns a row already stored under the key, which
        // would bring the old run id back. One job does both, so the request is not lost between
        // the two steps.
        FullSyncStore::setAsideUnprovenInTransaction(db, unproven, MainSyncControlRows::keysOfRun(db, session, old));
        MainSyncControlRows::record(db, fresh);
    };
    co_await storage_.serialized(std::move(job));
    const FullSyncProgress progress = co_await coordinator_.start(contextOf(fresh.reason(), fresh.runId()));
    if (progress.error) {
        co_await setAsideRefused(fresh, fresh.runId(), progress.error);
        std::rethrow_exception(progress.error);
    }
    // A second UNPROVEN_SUCCESS fails this test and throws, so a pass does not keep making new
    // runs.
    if (!succeeded(progress)) throw StateError("Synchronization requires explicit recovery from " + progress.state);
}

// Rows are read by descending rowid, so the latest stored request comes first. Answered refreshes
// are not filtered out, as their adoption may still be due.
QCoro::Task<std::optional<std::string>> MainSyncControls::newestRefresh(std::string runId) {
    auto read = [runId = std::move(runId)](StorageTransaction& transaction) {
        auto row = transaction.connection().prepare(
            "SELECT request_id FROM local_full_sync_actions WHERE run_id=? AND kind='REFRESH' "
            "ORDER BY rowid DESC LIMIT 1");
        row.bindText(1, runId);
        return row.step() ? std::optional<std::string>(row.text(0)) : std::nullopt;
    };
    co_return co_await storage_.read(std::move(read));
}

}  // namespace tovera
