/*
 * Carries a paid return through stages kept in SQLite, from a retained intent to a claimed start
 * or a cancellation. The usual order is prepare, which first retains the intent, then authorize,
 * then claim; recover and cancel can step in between. Methods share the stage row of one return,
 * and nearly all of them re-read it through readState before acting, so progress survives a
 * restart. Cloud calls run between storage jobs, not inside them, which is why claim and cancel
 * check the stage again within their own transaction. Stage changes also leave a row in
 * local_paid_return_history, and cancel reads that history back to recognise its own retry.
 */
#include "main_runtime/returns/paid_return_workflow.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <memory>
#include <utility>

#include "main_runtime/data/returns_records.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "platform/scheduler.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// Ten seconds, the largest clock lag that claim will sit out. A larger one makes it throw
// PaidReturnClockBehind without waiting.
constexpr std::chrono::microseconds kLongestClockWait{10'000'000};

// Rebuilds a return from its intent row joined to its state row. An unknown id gives nullopt, but
// a return that belongs to another session throws, so callers cannot mistake it for a missing one.
std::optional<StoredPaidReturn> readState(SqliteConnection& db, const MainStoreScope& scope,
                                          const std::string& sessionId, const std::string& returnId) {
    auto statement = db.prepare(
        "SELECT i.raw_intent,i.session_id,s.stage,s.raw_preparation,s.authorization_id,s.execution_started_at,"
        "s.raw_claim_payload FROM local_paid_return_intents i JOIN local_paid_return_state s ON s.id=i.id "
        "WHERE i.id=?");
    statement.bindText(1, returnId);
    if (!statement.step()) return std::nullopt;
    if (statement.text(1) != sessionId) throw StateError("Original Main session owns return preparation");
    PaidReturnIntent intent(syncObject(statement.text(0)));
    std::optional<PaidReturnPreparation> preparation;
    // The column stays null until a preparation has been saved. The stored text is parsed against
    // the intent, scope and session, so this must happen before the intent is moved into the
    // result below.
    if (const std::optional<std::string> raw = statement.optionalText(3)) {
        preparation.emplace(*raw, intent, scope, sessionId);
    }
    return StoredPaidReturn(std::move(intent), statement.text(2), std::move(preparation), statement.optionalText(4),
                            statement.optionalText(5), statement.optionalText(6));
}

// Looks at the order across all sessions. The stages ending in UNKNOWN count as unresolved,
// because the cloud may already have accepted the request.
bool unresolvedReturnOf(SqliteConnection& db, const std::string& orderId) {
    auto statement = db.prepare(
        "SELECT 1 FROM local_paid_return_intents i JOIN local_paid_return_state s ON s.id=i.id "
        "WHERE i.order_id=? AND s.stage NOT IN ('APPLIED','CANCELLED','PREPARE_REJECTED') LIMIT 1");
    statement.bindText(1, orderId);
    return statement.step();
}

std::string intentIdOf(const PaidReturnIntent& intent) { return stringField(intent.toJson(), "id"); }

// Quotes are compared by hash when a later answer has to match the one first prepared.
std::string quoteHashOf(const PaidReturnPreparation& preparation) { return preparation.quote().hash(); }

// A row here under the return's event_id means the local commit has happened, whatever the stage
// column says.
bool outboxHolds(SqliteConnection& db, const std::string& operationId) {
    auto statement = db.prepare("SELECT 1 FROM local_outbox WHERE operation_id=?");
    statement.bindText(1, operationId);
    return statement.step();
}

}  // namespace

// Storage and scheduler are held by reference and must outlive the workflow. The scope is copied
// once here and then copied again into the storage jobs.
PaidReturnWorkflow::PaidReturnWorkflow(MainStorage& storage, std::string sessionId, PaidReturnOnline online,
                                       Scheduler& scheduler)
    : storage_(storage), scope_(storage.scope()), sessionId_(std::move(sessionId)), online_(std::move(online)),
      scheduler_(scheduler) {}

// The same three final stages are spelled out in the SQL of unresolvedReturnOf and
// hasUnresolvedIn. A new final stage has to be added in all three places, or a finished return
// would keep blocking its order.
bool PaidReturnWorkflow::resolved(const std::string& stage) {
    return stage == "APPLIED" || stage == "CANCELLED" || stage == "PREPARE_REJECTED";
}

// Inserts a new history row and leaves earlier ones alone. The kind is also a lookup key: cancel
// searches for CANCELLATION_REQUEST, so renaming that kind would hide requests already stored.
void PaidReturnWorkflow::addEvent(SqliteConnection& db, const std::string& returnId, const std::string& kind,
                                  const Json& object) {
    db.prepare("INSERT INTO local_paid_return_history(preparation_id,kind,raw_json) VALUES(?,?,?)")
        .bindText(1, returnId)
        .bindText(2, kind)
        .bindText(3, WireJson::javascript(object))
        .run();
}

// Uses the stage name as the history kind as well. Both writes go through the caller's connection,
// so they belong to the same transaction.
void PaidReturnWorkflow::setStage(SqliteConnection& db, const std::string& returnId, const std::string& stage,
                                  const Json& detail) {
    db.prepare("UPDATE local_paid_return_state SET stage=? WHERE id=?").bindText(1, stage).bindText(2, returnId).run();
    addEvent(db, returnId, stage, detail);
}

std::optional<StoredPaidReturn> PaidReturnWorkflow::stateIn(SqliteConnection& db, const std::string& returnId) const {
    return readState(db, scope_, sessionId_, returnId);
}

// The job captures copies of the scope, session and id instead of the workflow itself, since it
// runs on the storage side.
QCoro::Task<std::optional<StoredPaidReturn>> PaidReturnWorkflow::state(std::string returnId) {
    auto job = [scope = scope_, session = sessionId_, returnId](StorageTransaction& transaction) {
        return readState(transaction.connection(), scope, session, returnId);
    };
    co_return co_await storage_.read(std::move(job));
}

// Turns a missing return into a StateError with the caller's own message, so that callers can work
// with a plain value.
QCoro::Task<StoredPaidReturn> PaidReturnWorkflow::requireState(std::string returnId, const char* missing) {
    std::optional<StoredPaidReturn> stored = co_await state(returnId);
    if (!stored) throw StateError(missing);
    co_return std::move(*stored);
}

QCoro::Task<bool> PaidReturnWorkflow::hasUnresolved() {
    auto job = [](StorageTransaction& transaction) { return hasUnresolvedIn(transaction.connection()); };
    co_return co_await storage_.read(std::move(job));
}

// Covers the whole table, not just this session, and stops at the first match.
bool PaidReturnWorkflow::hasUnresolvedIn(SqliteConnection& db) {
    auto statement = db.prepare(
        "SELECT 1 FROM local_paid_return_state WHERE stage NOT IN ('APPLIED','CANCELLED','PREPARE_REJECTED') LIMIT 1");
    return statement.step();
}

QCoro::Task<void> PaidReturnWorkflow::stage(std::string returnId, std::string stage, Json detail) {
    auto job = [returnId, stage, detail](StorageTransaction& transaction) {
        setStage(transaction.connection(), returnId, stage, detail);
    };
    co_await storage_.serialized(std::move(job));
}

// Safe to repeat: the same id with identical stored text returns without writing, while different
// text under that id throws. The lookup comes first, so a retry is not stopped by its own
// unresolved return in the order check below.
QCoro::Task<void> PaidReturnWorkflow::retain(PaidReturnIntent intent) {
    auto job = [scope = scope_, session = sessionId_, intent](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const Json object = intent.toJson();
        const std::string id = stringField(object, "id");
        if (const std::optional<StoredPaidReturn> stored = readState(db, scope, session, id)) {
            if (stored->intent().storedText() != intent.storedText()) throw StateError("Return intent cannot change");
            return;
        }
        if (stringField(object, "originating_terminal_id") != scope.terminalId()) {
            throw StateError("Only owned Main creates paid-return preparation");
        }
        const std::string orderId = stringField(object, "original_order_id");
        // Checked in the same transaction as the inserts, so two returns of one order cannot both
        // pass. For example, a second intent for an order whose first return is at PREPARE_UNKNOWN
        // is refused until that one is applied, cancelled or rejected.
        if (unresolvedReturnOf(db, orderId)) throw StateError("Original order has an unresolved local return");
        db.prepare(
              "INSERT INTO local_paid_return_intents(id,order_id,session_id,raw_intent,intent_hash) VALUES(?,?,?,?,?)")
            .bindText(1, id)
            .bindText(2, orderId)
            .bindText(3, session)
            .bindText(4, intent.storedText())
            .bindText(5, intent.hash())
            .run();
        db.prepare("INSERT INTO local_paid_return_state(id,stage) VALUES(?,'INTENT_STORED')").bindText(1, id).run();
        addEvent(db, id, "INTENT_STORED", object);
    };
    co_await storage_.serialized(std::move(job));
}

// Retains the intent, asks the cloud for a preparation and saves the answer. If a preparation is
// already stored it is returned at once, without a cloud call and whatever the stage.
QCoro::Task<PaidReturnPreparation> PaidReturnWorkflow::prepare(PaidReturnIntent intent) {
    co_await retain(intent);
    const std::string id = intentIdOf(intent);
    StoredPaidReturn stored = co_await requireState(id, "Original local return required");
    if (stored.preparation()) co_return *stored.preparation();
    if (stored.stage() == "PREPARE_REJECTED") {
        throw StateError("Rejected return intent requires an explicit corrected new identity");
    }
    // Remembered before the stage is overwritten, because it tells a first request (INTENT_STORED)
    // from a repeated one (PREPARE_UNKNOWN).
    const std::string before = stored.stage();
    QCoro::Task<void> unknown = stage(id, "PREPARE_UNKNOWN");
    co_await std::move(unknown);
    std::optional<PaidReturnPreparation> preparation;
    // The refusal is carried out of the handler because C++ does not allow co_await inside a catch
    // block, and recording the rejection needs one.
    std::optional<ProblemDetails> refusal;
    try {
        QCoro::Task<PaidReturnPreparation> call = online_.prepare(intent);
        preparation.emplace(co_await std::move(call));
    } catch (const ProblemFailure& failure) {
        // For example, a 422 on the first request leads to PREPARE_REJECTED. A 408 or a 503 is
        // rethrown and leaves PREPARE_UNKNOWN, after which a 422 on the next try is rethrown too
        // and the stage stays open.
        const int status = failure.problem().status();
        // Only a refused first request is final: a repeated one may have been accepted earlier.
        if (status < 400 || status > 499 || status == 408 || before != "INTENT_STORED") throw;
        refusal = failure.problem();
    }
    if (refusal) {
        QCoro::Task<void> rejected = stage(id, "PREPARE_REJECTED",
                                           Json{{"http_status", refusal->status()},
                                                {"code", textOrNull(refusal->code())},
                                                {"raw_response", textOrNull(refusal->rawResponse())}});
        co_await std::move(rejected);
        // The caller still gets the cloud's problem, but only after the rejection is stored, so a
        // later prepare with this intent stops at the PREPARE_REJECTED check.
        throw ProblemFailure(*refusal);
    }
    co_await savePreparation(std::move(stored), *preparation);
    co_return std::move(*preparation);
}

// Stores a cloud answer, taking the answer's state as the new stage. The stage in `stored` picks
// the branch, so callers must pass a copy read recently enough to reflect their own stage changes.
QCoro::Task<void> PaidReturnWorkflow::savePreparation(StoredPaidReturn stored, PaidReturnPreparation preparation) {
    // A return keeps the quote it was first prepared with. Without a stored preparation there is
    // nothing to compare and the new quote is accepted.
    if (stored.preparation() && quoteHashOf(*stored.preparation()) != quoteHashOf(preparation)) {
        throw StateError("Prepared return quote changed");
    }
    const std::string id = intentIdOf(stored.intent());
    // Once the local commit has been claimed, only APPLIED may move the stage. A PREPARED answer
    // arriving at STARTED just adds a history row with the stage unchanged; storing it would make
    // a running commit look as if it had not begun.
    const bool committing = stored.stage() == "STARTED" || stored.stage() == "COMMITTED_PENDING_UPLOAD";
    if (committing && preparation.state() != "APPLIED") {
        co_await stage(id, stored.stage(), preparation.toJson());
        co_return;
    }
    auto job = [id, preparation](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.prepare("UPDATE local_paid_return_state SET stage=?,raw_preparation=? WHERE id=?")
            .bindText(1, preparation.state())
            .bindText(2, preparation.rawJson())
            .bindText(3, id)
            .run();
        addEvent(db, id, "PREPARATION_RESPONSE", preparation.toJson());
    };
    co_await storage_.serialized(std::move(job));
}

// Asks the cloud what it holds for a stored intent and saves that answer. When the cloud has
// nothing and no preparation was received here, it falls back to preparing the same intent.
QCoro::Task<PaidReturnPreparation> PaidReturnWorkflow::recover(std::string returnId) {
    StoredPaidReturn stored = co_await requireState(returnId, "Original local return required");
    std::optional<PaidReturnPreparation> preparation;
    bool neverPrepared = false;
    try {
        QCoro::Task<PaidReturnPreparation> call = online_.recover(stored.intent());
        preparation.emplace(co_await std::move(call));
    } catch (const ProblemFailure& failure) {
        // A 404 counts as never prepared only in these early stages. After a preparation has been
        // stored, a 404 contradicts local data and is passed on as an error.
        const bool unsent = !stored.preparation() &&
                            (stored.stage() == "INTENT_STORED" || stored.stage() == "PREPARE_UNKNOWN");
        if (failure.problem().status() != 404 || !unsent) throw;
        neverPrepared = true;
    }
    // Done outside the handler because prepare must be awaited. Its retain step finds the
    // identical intent and writes nothing.
    if (neverPrepared) co_return co_await prepare(stored.intent());
    co_await savePreparation(stored, *preparation);
    co_return std::move(*preparation);
}

// Requests the go-ahead for a prepared return and stores it under the request id. A repeat with
// the same id must bring back the same text, while a new id adds another row and becomes the only
// one claim will accept.
QCoro::Task<PaidReturnAuthorization> PaidReturnWorkflow::authorize(std::string returnId,
                                                                   std::string authorizationRequestId) {
    std::optional<StoredPaidReturn> stored = co_await state(returnId);
    // AUTHORIZE_UNKNOWN is accepted so that a lost answer can be asked for again. STARTED and the
    // later stages are not, so a claimed return cannot be moved back to AUTHORIZED.
    const bool ready = stored && stored->preparation() &&
                       (stored->stage() == "PREPARED" || stored->stage() == "AUTHORIZED" ||
                        stored->stage() == "AUTHORIZE_UNKNOWN");
    if (!ready) throw StateError("Uncommitted prepared return required before authorization");
    const PaidReturnIntent intent = stored->intent();
    // This replaces even an earlier AUTHORIZED stage. If the call below fails, claim refuses the
    // return until an authorize succeeds.
    QCoro::Task<void> unknown = stage(
        returnId, "AUTHORIZE_UNKNOWN",
        Json{{"authorization_request_id", authorizationRequestId}, {"intent_hash", intent.hash()}});
    co_await std::move(unknown);
    QCoro::Task<PaidReturnAuthorization> call = online_.authorize(intent, authorizationRequestId);
    PaidReturnAuthorization authorization = co_await std::move(call);
    // The go-ahead must be for the very quote that was prepared. On a mismatch nothing is stored
    // and the stage remains AUTHORIZE_UNKNOWN.
    if (authorization.quote().hash() != quoteHashOf(*stored->preparation())) {
        throw StateError("Authorized quote differs from original preparation");
    }
    auto job = [returnId, authorizationRequestId, authorization](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        auto existing = db.prepare("SELECT raw_json FROM local_paid_return_authorizations WHERE id=?");
        existing.bindText(1, authorizationRequestId);
        if (existing.step()) {
            if (existing.text(0) != authorization.storedText()) {
                throw StateError("Authorization retry cannot change window/quote");
            }
        } else {
            db.prepare("INSERT INTO local_paid_return_authorizations(id,preparation_id,raw_json) VALUES(?,?,?)")
                .bindText(1, authorizationRequestId)
                .bindText(2, returnId)
                .bindText(3, authorization.storedText())
                .run();
        }
        db.prepare("UPDATE local_paid_return_state SET stage='AUTHORIZED',authorization_id=? WHERE id=?")
            .bindText(1, authorizationRequestId)
            .bindText(2, returnId)
            .run();
        addEvent(db, returnId, "AUTHORIZATION_RESPONSE", authorization.toJson());
    };
    co_await storage_.serialized(std::move(job));
    co_return authorization;
}

// A request id that belongs to another return is treated like a missing one, so an authorization
// cannot be used for a different intent.
PaidReturnAuthorization PaidReturnWorkflow::authorizationIn(SqliteConnection& db, const std::string& requestId,
                                                            const PaidReturnIntent& intent) const {
    auto statement = db.prepare("SELECT preparation_id,raw_json FROM local_paid_return_authorizations WHERE id=?");
    statement.bindText(1, requestId);
    if (!statement.step() || statement.text(0) != intentIdOf(intent)) {
        throw StateError("Original authorization response required");
    }
    return PaidReturnAuthorization(syncObject(statement.text(1)), intent);
}

QCoro::Task<PaidReturnAuthorization> PaidReturnWorkflow::authorization(std::string authorizationRequestId,
                                                                       PaidReturnIntent intent) {
    // This job captures the workflow itself, so the workflow has to stay alive until the read is
    // done.
    auto job = [this, authorizationRequestId, intent](StorageTransaction& transaction) {
        return authorizationIn(transaction.connection(), authorizationRequestId, intent);
    };
    co_return co_await storage_.read(std::move(job));
}

// Suspends the coroutine without blocking its thread. The promise is shared because QPromise
// cannot be copied and the timer callback needs it too; the timer is held in a local so that it
// lives until the future finishes.
QCoro::Task<void> PaidReturnWorkflow::wait(std::chrono::microseconds delay) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    const std::unique_ptr<ScheduledTimer> timer = scheduler_.once(delay, [promise] { promise->finish(); });
    co_await done;
}

// Moves an authorized return to STARTED and returns its start instant. It waits out a small clock
// lag, has the cloud confirm the stored authorization, then checks stage and window once more
// inside the writing transaction.
QCoro::Task<std::string> PaidReturnWorkflow::claim(std::string returnId, std::string authorizationRequestId,
                                                   std::string now, InstantText clock) {
    StoredPaidReturn stored = co_await requireState(returnId, "Original paid return required");
    if (stored.stage() == "STARTED") {
        // A retry with the same authorization gets the original start instant back, so a repeated
        // commit attempt does not shift its time. Another authorization id is refused.
        if (stored.authorizationId() == authorizationRequestId && stored.executionStartedAt()) {
            co_return *stored.executionStartedAt();
        }
        throw StateError("Return already claimed by another attempt");
    }
    if (stored.stage() != "AUTHORIZED" || stored.authorizationId() != authorizationRequestId) {
        throw StateError("Original active authorization required");
    }
    const PaidReturnIntent intent = stored.intent();
    const PaidReturnAuthorization recorded = co_await authorization(authorizationRequestId, intent);
    // Positive when the local clock is behind the time of issue. Issued at 12:00:05 with a local
    // time of 12:00:02 gives 3,000,000 microseconds, so the loop waits three seconds and measures
    // again; at 11:59:50 the gap is 15 seconds and the claim fails at once.
    const auto gapFrom = [&](const std::string& instant) {
        return std::chrono::microseconds{recorded.issuedAt().microseconds() -
                                         ProtocolInstant::parse(instant).microseconds()};
    };
    std::chrono::microseconds gap = gapFrom(now);
    // A Main clock a little behind the cloud's catches up; far behind, it is wrong.
    while (gap >= std::chrono::microseconds{1} && gap <= kLongestClockWait) {
        co_await wait(gap);
        now = clock();
        gap = gapFrom(now);
    }
    // Comes after the loop so that it also catches a clock set back during the wait.
    if (gap > kLongestClockWait) throw PaidReturnClockBehind(gap);
    // Tested before the cloud call, so an expired window ends the claim without a request.
    if (!recorded.canStart(now)) throw PaidReturnGoAheadExpired("Online return start window expired");

    QCoro::Task<PaidReturnAuthorization> call = online_.authorize(intent, authorizationRequestId);
    const PaidReturnAuthorization confirmed = co_await std::move(call);
    // The confirmation must equal the stored text exactly, since a changed window or quote would
    // not be what was authorized.
    if (confirmed.storedText() != recorded.storedText() || !confirmed.canStart(now)) {
        throw StateError("Original online authorization/window changed");
    }
    auto job = [scope = scope_, session = sessionId_, returnId, authorizationRequestId, confirmed,
                clock](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // A cancel or another claim may have run during the awaits above, so the stage read at the
        // start no longer proves anything. Reading it in the writing transaction lets only one of
        // them win.
        const std::optional<StoredPaidReturn> current = readState(db, scope, session, returnId);
        if (!current || current->stage() != "AUTHORIZED" || current->authorizationId() != authorizationRequestId) {
            throw StateError("Return start/cancellation race");
        }
        // Time has passed since `now` was taken, so the clock is read again and this instant is
        // the one tested, stored and returned. A window that closed during the confirmation
        // therefore still stops the start.
        const std::string startedAt = clock();
        if (!confirmed.canStart(startedAt)) throw PaidReturnGoAheadExpired("Online return start window expired");
        db.prepare("UPDATE local_paid_return_state SET stage='STARTED',execution_started_at=? WHERE id=?")
            .bindText(1, startedAt)
            .bindText(2, returnId)
            .run();
        addEvent(db, returnId, "EXECUTION_STARTED",
                 Json{{"authorization_request_id", authorizationRequestId}, {"execution_started_at", startedAt}});
        return startedAt;
    };
    co_return co_await storage_.serialized(std::move(job));
}

// Records the cancellation request locally, asks the cloud, and accepts only a CANCELLED answer.
// If the answer is lost the stage stays CANCEL_UNKNOWN, and calling again with the same request id
// resumes it.
QCoro::Task<PaidReturnPreparation> PaidReturnWorkflow::cancel(std::string returnId, std::string requestId) {
    requireUuidId(requestId);
    auto job = [scope = scope_, session = sessionId_, returnId, requestId](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        std::optional<StoredPaidReturn> stored = readState(db, scope, session, returnId);
        if (!stored || !stored->preparation()) {
            throw StateError("Original online preparation required for cancellation");
        }
        // Comes before the request id is compared, so cancelling an already cancelled return
        // succeeds under any well-formed id.
        if (stored->stage() == "CANCELLED") return std::move(*stored);
        const Json intent = stored->intent().toJson();
        // A return at STARTED can still be cancelled as long as its event is not in the outbox.
        // The outbox is checked along with the stage because either one alone is enough to show a
        // commit.
        if (outboxHolds(db, stringField(intent, "event_id")) || stored->stage() == "COMMITTED_PENDING_UPLOAD" ||
            stored->stage() == "APPLIED") {
            throw StateError("Committed paid return cannot be cancelled");
        }
        const std::optional<Json> earlier = ReturnsRecords(db).latestHistory(returnId, "CANCELLATION_REQUEST");
        // Only the first request id is valid for a return. If the first attempt used one id and
        // its answer was lost, a second attempt with a new id is refused.
        if (earlier && !memberIs(*earlier, "request_id", requestId)) {
            throw StateError("Original cancellation request must be recovered");
        }
        if (!earlier) {
            addEvent(db, returnId, "CANCELLATION_REQUEST",
                     Json{{"request_id", requestId},
                          {"intent_hash", stored->intent().hash()},
                          {"local_outcome", "CANCELLED_BEFORE_COMMIT"}});
        }
        // From here claim refuses the return, because its own transaction requires AUTHORIZED.
        // This closes the way to a start while the cloud is being asked.
        setStage(db, returnId, "CANCEL_UNKNOWN");
        // Returns the state as read before the stage change, so the caller sees CANCELLED only if
        // the return was cancelled earlier.
        return std::move(*stored);
    };
    StoredPaidReturn before = co_await storage_.serialized(std::move(job));
    if (before.stage() == "CANCELLED") co_return *before.preparation();

    QCoro::Task<PaidReturnPreparation> call = online_.cancel(before.intent(), requestId);
    PaidReturnPreparation answer = co_await std::move(call);
    if (answer.state() != "CANCELLED") throw StateError("Authoritative no-commit cancellation response required");
    // Read again because `before` holds the old stage. With a stale STARTED, savePreparation would
    // take its committing branch, write STARTED back and leave the cancellation unsaved; the fresh
    // CANCEL_UNKNOWN lets CANCELLED be stored.
    StoredPaidReturn fresh = co_await requireState(returnId, "Original online preparation required for cancellation");
    co_await savePreparation(std::move(fresh), answer);
    co_return answer;
}

}  // namespace tovera
