/*
 * Carries a RECALL directive's failure report or explicit retry to the cloud so that an
 * interrupted try can be resumed under the same request id. The action is first saved as a local
 * intent, then sent through the supplied calls, and the cloud's answer is saved as a receipt under
 * the same key. On a repeat, a receipt ends the work, a report already filed in the cloud is
 * adopted, and only then is the request sent. The public operations that send take a turn in one
 * queue and hand over to their `Now` counterparts, while the history reads and the fence check
 * work on local documents alone.
 */
#include "main_runtime/directives/recall_recovery_actions.h"

#include <algorithm>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/write/main_clock.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// The intent and its receipt are separate documents under one key. An intent without a receipt
// means that this Main has not yet kept an answer, even though the cloud may have given one.
constexpr const char* kActionKind = "MAIN_RECALL_TECHNICAL_ACTION";
constexpr const char* kReceiptKind = "MAIN_RECALL_TECHNICAL_RECEIPT";
// The largest signed 32-bit value. An accepted retry raises the attempt by one, so retryNow
// refuses to start from here.
constexpr int kLastAttempt = 2147483647;

// Work without a retry count reads as attempt 0. `check` refuses such work, so the operations that
// call it first never rely on this default.
int attemptOf(const RemoteRequiredWork& work) { return work.retryCount().value_or(0); }

bool isSentOrPending(const RetailDirectiveRecovery& recovery) {
    return recovery.state() == "PENDING" || recovery.state() == "SENT";
}

// Everything here follows from the work and the action except the request id. That is why the
// built request is saved before sending: building it again would give an id that matches no filed
// report.
Json technicalRequest(const RemoteRequiredWork& work, const std::string& action, const std::string& requestId) {
    Json request{{"request_id", requestId},
                 {"payload_hash", work.payloadHash()},
                 {"expected_retry_count", attemptOf(work)}};
    if (action == "FAILURE") {
        request["code"] = "RECALL_EXECUTION_UNKNOWN";
        request["message"] = "Recall execution needs technical recovery.";
        request["outcome"] = "UNKNOWN";
    }
    return request;
}

// The request as its record type reads it.
std::string requestIdOf(const std::string& action, const Json& request) {
    if (action == "FAILURE") return DirectiveFailureRequest(request).requestId();
    return DirectiveRetryRequest(request).requestId();
}

}  // namespace

// Turns a flat directive into the nested shape: {"id":"a","intent":{}} becomes
// {"delivery":{"id":"a"},"intent":{}}. Text that already has a delivery is returned unchanged,
// without being serialized again.
std::string nestedDirectiveText(const std::string& rawText) {
    Json object = syncObject(rawText);
    if (object.contains("delivery")) return rawText;
    Json intent = objectField(object, "intent");
    object.erase("intent");
    return WireJson::javascript(Json{{"delivery", std::move(object)}, {"intent", std::move(intent)}});
}

// Accepts both shapes, flat and nested, and tells them apart by the presence of a delivery member.
RemoteRequiredWork directiveWorkOf(const std::string& rawText, const MainStoreScope& scope) {
    const bool nested = syncObject(rawText).contains("delivery");
    return RemoteRequiredWork::directive(rawText, scope, nested);
}

// For directive D at attempt 2 a failure gets the key "D/2/FAILURE". Each attempt therefore has
// room for one failure and one retry, and a later attempt never meets the records of an earlier
// one.
std::string recallActionKey(const RemoteRequiredWork& work, const std::string& action) {
    return work.id() + "/" + std::to_string(attemptOf(work)) + "/" + action;
}

MainRecallRecoveryActions::MainRecallRecoveryActions(MainStorage& storage, std::string sessionId, IdMaker newId,
                                                     std::shared_ptr<const MainClock> clock, Calls calls)
    : storage_(storage),
      sessionId_(std::move(sessionId)),
      newId_(std::move(newId)),
      clock_(std::move(clock)),
      calls_(std::move(calls)) {}

// Reads the work again from its own raw text under this storage's scope and demands the same
// identity and retry count, because the saved record keeps the raw text and is later turned back
// into work. The session id is also checked here, as the constructor only stores it.
void MainRecallRecoveryActions::check(const RemoteRequiredWork& work) const {
    if (work.kind() != RequiredWorkKind::directive || work.operationType() != "RECALL" || !work.retryCount()) {
        throw UnsupportedError("Main Recall recovery required");
    }
    const RemoteRequiredWork reread = directiveWorkOf(work.rawText(), storage_.scope());
    if (reread.identityText() != work.identityText() || reread.retryCount() != work.retryCount()) {
        throw StateError("Original scoped Recall work required");
    }
    if (!isLowerUuidText(sessionId_)) throw FormatException("Canonical directive id required");
}

// Proves that a saved record belongs to this work, action and attempt, and returns its parsed
// request. With `requireSession` false, a record of another session passes, which the history
// needs; sending always requires the current session.
Json MainRecallRecoveryActions::request(const RemoteRequiredWork& work, const std::string& action, const Json& record,
                                        bool requireSession) const {
    const bool same = memberIs(record, "directive_identity", work.identityText()) &&
                      (!requireSession || memberIs(record, "session_id", sessionId_)) &&
                      memberIs(record, "action", action) &&
                      jsonInt64Member(record, "attempt") == std::optional<std::int64_t>(attemptOf(work));
    if (!same) throw StateError("Original Main Recall technical action required");
    // Even when the session need not match, it must be a lower-case UUID.
    const Json* session = findMember(record, "session_id");
    if (session == nullptr || !session->is_string() || !isLowerUuidText(session->get<std::string>())) {
        throw FormatException("Canonical directive session_id required");
    }
    const std::string raw = stringField(record, "raw_request");
    const Json parsed = syncObject(raw);
    if (action == "FAILURE") {
        const DirectiveFailureRequest failure(parsed);
        if (failure.payloadHash() != work.payloadHash() || failure.expectedRetryCount() != attemptOf(work)) {
            throw FormatException("Retained technical request differs");
        }
    } else {
        const DirectiveRetryRequest retry(parsed);
        if (retry.payloadHash() != work.payloadHash() || retry.expectedRetryCount() != attemptOf(work)) {
            throw FormatException("Retained technical request differs");
        }
    }
    // The saved text must be exactly what the serializer writes for the parsed value, so a text
    // that parses but was written differently is refused.
    if (WireJson::javascript(parsed) != raw) throw FormatException("Retained technical request differs");
    return parsed;
}

// Returns the saved intent of this attempt, or saves a new one. The id and time are taken before
// the transaction starts and are dropped if an intent already exists, so the first request id
// stays in force.
QCoro::Task<Json> MainRecallRecoveryActions::prepare(RemoteRequiredWork work, std::string action) {
    const std::string key = recallActionKey(work, action);
    const std::string requestId = newId_();
    const std::string now = clock_->now().text();
    auto job = [this, work, action, key, requestId, now](StorageTransaction& transaction) {
        LocalDocuments documents(transaction.connection());
        if (const auto text = documents.one(kActionKind, key)) {
            const Json record = syncObject(*text);
            request(work, action, record);
            return record;
        }
        const Json record{{"directive_identity", work.identityText()},
                          {"directive_raw", work.rawText()},
                          {"session_id", sessionId_},
                          {"action", action},
                          {"attempt", attemptOf(work)},
                          {"raw_request", WireJson::javascript(technicalRequest(work, action, requestId))},
                          {"recorded_at", now}};
        // A new record passes the same check as one read back, so an intent that `finish` would
        // refuse is never saved.
        request(work, action, record);
        documents.add(kActionKind, key, WireJson::javascript(record));
        return record;
    };
    co_return co_await storage_.serialized(std::move(job));
}

// Reads the delivery from the cloud and allows it to be ahead of the work, since a retry that
// already took effect raises the attempt. For work at attempt 2, a delivery at 3 passes and one at
// 1 throws. Callers that need the exact attempt compare it themselves.
QCoro::Task<RetailDirectiveRecovery> MainRecallRecoveryActions::current(RemoteRequiredWork work) {
    RetailDirectiveRecovery recovery = co_await calls_.read(work.id());
    const RemoteRequiredWork read = RemoteRequiredWork::directive(recovery.storedText(), storage_.scope(), true);
    if (read.identityText() != work.identityText() || recovery.attempt() < attemptOf(work)) {
        throw StateError("Recall identity or attempt changed");
    }
    co_return recovery;
}

// Checks an answer against the action that asked for it. For work at attempt 2, a failure must
// come back FAILED at 2 and a retry PENDING at 3. The sum uses `1LL` so that it cannot overflow an
// int.
DirectiveDeliveryRecord MainRecallRecoveryActions::response(const RemoteRequiredWork& work, const std::string& action,
                                                            const std::string& text) const {
    const auto differs = [] { return FormatException("Technical Recall response differs"); };
    try {
        DirectiveDeliveryRecord record(text, work.id(), storage_.scope());
        const bool failure = action == "FAILURE";
        const long long expected = failure ? attemptOf(work) : attemptOf(work) + 1LL;
        if (record.hash() != work.payloadHash() || record.state() != (failure ? "FAILED" : "PENDING") ||
            record.attempt() != expected) {
            throw differs();
        }
        // A malformed answer and a mismatched one leave here as the same error; exceptions of
        // unrelated types pass through unchanged.
        return record;
    } catch (const FormatException&) {
        throw differs();
    }
}

QCoro::Task<std::optional<Json>> MainRecallRecoveryActions::saved(RemoteRequiredWork work, std::string action) const {
    const std::optional<std::string> text = co_await LocalDocuments::read(storage_, kActionKind, recallActionKey(work, action));
    if (!text) co_return std::nullopt;
    co_return syncObject(*text);
}

QCoro::Task<std::optional<std::string>> MainRecallRecoveryActions::receipt(std::string key) const {
    co_return co_await LocalDocuments::read(storage_, kReceiptKind, std::move(key));
}

// Brings a saved intent to a kept answer. The sources are tried in a fixed order: the local
// receipt, the report filed in the cloud, then a new send. Sending earlier could repeat an action
// that had already taken effect but whose answer was lost.
QCoro::Task<DirectiveDeliveryRecord> MainRecallRecoveryActions::finish(RemoteRequiredWork work, std::string action,
                                                                       Json record) {
    const Json sent = request(work, action, record);
    const std::string requestId = requestIdOf(action, sent);
    const std::optional<std::string> kept = co_await receipt(recallActionKey(work, action));
    // A kept receipt needs no cloud call, but it is still checked against the work.
    if (kept) co_return response(work, action, *kept);

    const RetailDirectiveRecovery recovery = co_await current(work);
    const std::vector<DirectiveReport> filed = co_await calls_.reports(work.id());
    std::vector<Json> matching;
    for (const DirectiveReport& report : filed) {
        Json object = report.toJson();
        if (memberIs(object, "id", requestId)) matching.push_back(std::move(object));
    }
    // Two reports under one request id leave no way to tell which answer counts, so neither is
    // adopted.
    if (matching.size() > 1) throw FormatException("Duplicate original Recall technical report");
    if (matching.size() == 1) {
        const Json& report = matching.front();
        // The hash covers the directive id and the action as well as the request's own members,
        // because the request names neither of them.
        Json hashed{{"directive_id", work.id()}, {"action", action}};
        for (const auto& [key, value] : sent.items()) hashed[key] = value;
        const bool same = memberIs(report, "session_id", sessionId_) && memberIs(report, "action", action) &&
                          jsonInt64Member(report, "retry_count") == std::optional<std::int64_t>(attemptOf(work)) &&
                          WireJson::canonical(memberOrNull(report, "request")) == WireJson::canonical(sent) &&
                          memberIs(report, "request_hash", WireJson::canonicalHash(hashed));
        if (!same) throw FormatException("Original Recall report identity or hash differs");
        // The answer comes from the report, not from the delivery read above. That delivery may
        // have moved on: after a failure at attempt 2 and a later retry it stands at 3, which
        // `response` would refuse for the failure.
        const std::string answer = WireJson::javascript(objectField(report, "response"));
        response(work, action, answer);
        co_return co_await keep(work, action, requestId, answer);
    }

    // With no report filed, sending is allowed only while the delivery still stands where the
    // action starts: same attempt, no application, and pending or sent for a failure, FAILED for a
    // retry. Any other state throws instead of sending blindly.
    const bool failure = action == "FAILURE";
    const bool sendable = recovery.attempt() == attemptOf(work) && !recovery.application() &&
                          (failure ? isSentOrPending(recovery) : recovery.state() == "FAILED");
    if (!sendable) throw StateError("Technical Recall action needs original report recovery");
    std::string answer;
    if (failure) {
        QCoro::Task<DirectiveDeliveryRecord> reporting = calls_.fail(work.id(), DirectiveFailureRequest(sent));
        const DirectiveDeliveryRecord record = co_await std::move(reporting);
        answer = record.storedText();
    } else {
        QCoro::Task<DirectiveDeliveryRecord> retrying = calls_.retry(work.id(), DirectiveRetryRequest(sent));
        const DirectiveDeliveryRecord record = co_await std::move(retrying);
        answer = record.storedText();
    }
    // This check must come before `keep`, which commits a first answer before it checks the text
    // itself. Without it a wrong answer would become the receipt and fail every later repeat.
    response(work, action, answer);
    co_return co_await keep(work, action, requestId, answer);
}

// Saves the answer in one transaction with a fresh look at its intent. A first answer is added; a
// repeat leaves the existing receipt as it is.
QCoro::Task<DirectiveDeliveryRecord> MainRecallRecoveryActions::keep(RemoteRequiredWork work, std::string action,
                                                                     std::string requestId, std::string text) {
    const std::string key = recallActionKey(work, action);
    auto job = [this, work, action, requestId, text, key](StorageTransaction& transaction) {
        LocalDocuments documents(transaction.connection());
        const auto record = documents.one(kActionKind, key);
        // The intent must still exist and carry the request id that was answered, so a receipt is
        // never stored without its matching request.
        if (!record || requestIdOf(action, request(work, action, syncObject(*record))) != requestId) {
            throw StateError("Original technical intent unavailable");
        }
        const auto kept = documents.one(kReceiptKind, key);
        if (!kept) {
            documents.add(kReceiptKind, key, text);
            return;
        }
        response(work, action, *kept);
        // The answers are compared in canonical form rather than as raw text. An equal repeat is
        // accepted and a different one throws.
        if (WireJson::canonical(syncObject(*kept)) != WireJson::canonical(syncObject(text))) {
            throw FormatException("Conflicting technical Recall result");
        }
    };
    co_await storage_.serialized(std::move(job));
    co_return response(work, action, text);
}

// True from the moment a failure intent is saved for this attempt, even if it was never sent or
// answered. It reads inside the caller's transaction, so the caller can decide and write on the
// same state. A damaged or foreign record throws rather than counting as no fence.
bool MainRecallRecoveryActions::isFenced(const StorageTransaction& transaction, const RemoteRequiredWork& work) const {
    check(work);
    const auto record = LocalDocuments(transaction.connection()).one(kActionKind, recallActionKey(work, "FAILURE"));
    if (!record) return false;
    request(work, "FAILURE", syncObject(*record));
    return true;
}

QCoro::Task<bool> MainRecallRecoveryActions::recoverPendingFailure(RemoteRequiredWork work) {
    // The turn lives until the inner call has finished, which keeps the steps of two operations
    // from mixing. The `Now` methods take no turn themselves and must be called with one held.
    OwnerQueue::Turn turn = co_await queue_.next();
    co_return co_await recoverPendingFailureNow(std::move(work));
}

// Finishes only a failure that was saved earlier. False means that none exists for this attempt,
// and no new one is started.
QCoro::Task<bool> MainRecallRecoveryActions::recoverPendingFailureNow(RemoteRequiredWork work) {
    check(work);
    std::optional<Json> record = co_await saved(work, "FAILURE");
    if (!record) co_return false;
    co_await finish(work, "FAILURE", std::move(*record));
    co_return true;
}

QCoro::Task<bool> MainRecallRecoveryActions::reportUnknown(RemoteRequiredWork work) {
    OwnerQueue::Turn turn = co_await queue_.next();
    co_return co_await reportUnknownNow(std::move(work));
}

// Reports the outcome as unknown, but only while that is true. False means there is nothing to
// report, because a result exists locally or in the cloud.
QCoro::Task<bool> MainRecallRecoveryActions::reportUnknownNow(RemoteRequiredWork work) {
    check(work);
    const auto local = co_await storage_.recover("MAIN_RETAIL_DIRECTIVE", work.id());
    if (local) co_return false;
    // A saved failure is resumed before the delivery's state is judged. Its report may already
    // have made the delivery FAILED, and the state check below would then throw instead of
    // fetching the answer.
    std::optional<Json> record = co_await saved(work, "FAILURE");
    if (record) {
        co_await finish(work, "FAILURE", std::move(*record));
        co_return true;
    }
    const RetailDirectiveRecovery recovery = co_await current(work);
    if (recovery.application() || recovery.state() == "ACKNOWLEDGED") co_return false;
    if (recovery.attempt() != attemptOf(work) || !isSentOrPending(recovery)) {
        throw StateError("Only an original pending Recall can record UNKNOWN");
    }
    // The intent is committed before anything is sent. If the run stops in between, the next call
    // finds it above and goes on with the same request id.
    Json prepared = co_await prepare(work, "FAILURE");
    co_await finish(work, "FAILURE", std::move(prepared));
    co_return true;
}

QCoro::Task<DirectiveDeliveryRecord> MainRecallRecoveryActions::retry(RemoteRequiredWork work) {
    OwnerQueue::Turn turn = co_await queue_.next();
    co_return co_await retryNow(std::move(work));
}

QCoro::Task<DirectiveDeliveryRecord> MainRecallRecoveryActions::retryNow(RemoteRequiredWork work) {
    check(work);
    std::optional<Json> record = co_await saved(work, "RETRY");
    // A saved retry is resumed first, because one that took effect leaves the delivery PENDING at
    // the next attempt, which the check for a fresh FAILED delivery would refuse.
    if (record) co_return co_await finish(work, "RETRY", std::move(*record));
    const RetailDirectiveRecovery recovery = co_await current(work);
    if (recovery.attempt() != attemptOf(work) || recovery.state() != "FAILED" || recovery.application() ||
        recovery.attempt() >= kLastAttempt) {
        throw StateError("Fresh FAILED Recall delivery required for explicit retry");
    }
    Json prepared = co_await prepare(work, "RETRY");
    co_return co_await finish(work, "RETRY", std::move(prepared));
}

RemoteRequiredWork MainRecallRecoveryActions::workOf(const Json& record) const {
    return directiveWorkOf(stringField(record, "directive_raw"), storage_.scope());
}

// Collects the directive's saved actions over all attempts and sessions. One record that does not
// fit makes the whole read throw, so a caller never gets a history with silent gaps.
std::vector<MainRecallRecoveryActions::Intent> MainRecallRecoveryActions::intentsIn(
    const StorageTransaction& transaction, const std::string& directiveId) const {
    requireUuidId(directiveId);
    if (!isLowerUuidText(directiveId)) throw FormatException("Canonical directive id required");
    const std::string prefix = directiveId + "/";
    std::vector<Intent> intents;
    for (const LocalDocument& document : LocalDocuments(transaction.connection()).newestFirst(kActionKind)) {
        if (!document.id.starts_with(prefix)) continue;
        const Json record = syncObject(document.rawJson);
        // These fields are read outside the `try`, so an error about them is not replaced by the
        // general history error.
        stringField(record, "directive_raw");
        const std::string action = stringField(record, "action");
        const auto differs = [] { return FormatException("Technical Recall history identity differs"); };
        try {
            // The work is rebuilt from the record's own raw text, and the key computed from it
            // must equal the document's id. A record of attempt 1 filed under "D/2/RETRY" is
            // therefore refused.
            RemoteRequiredWork work = workOf(record);
            if (work.id() != directiveId || (action != "FAILURE" && action != "RETRY") ||
                document.id != recallActionKey(work, action)) {
                throw differs();
            }
            request(work, action, record, false);
            intents.push_back(Intent{document.id, std::move(work), action, record});
        } catch (const FormatException&) {
            throw differs();
        } catch (const StateError&) {
            throw differs();
        }
    }
    // The order is by attempt, with the failure before the retry: 0/FAILURE, 0/RETRY, 1/FAILURE.
    // Recovery replays in this order, and a retry can only start from a FAILED delivery.
    std::stable_sort(intents.begin(), intents.end(), [](const Intent& left, const Intent& right) {
        const int leftAttempt = attemptOf(left.work);
        const int rightAttempt = attemptOf(right.work);
        if (leftAttempt != rightAttempt) return leftAttempt < rightAttempt;
        return left.action == "FAILURE" && right.action == "RETRY";
    });
    return intents;
}

QCoro::Task<std::vector<MainRecallRecoveryActions::Intent>> MainRecallRecoveryActions::intents(
    std::string directiveId) const {
    auto read = [this, directiveId](StorageTransaction& transaction) { return intentsIn(transaction, directiveId); };
    co_return co_await storage_.read(std::move(read));
}

QCoro::Task<void> MainRecallRecoveryActions::recoverSaved(std::string directiveId) {
    OwnerQueue::Turn turn = co_await queue_.next();
    co_await recoverSavedNow(std::move(directiveId));
}

// Walks the saved actions in order and finishes those without a receipt. The first error stops the
// walk, but receipts kept so far remain, so a repeat continues from the action that failed.
QCoro::Task<void> MainRecallRecoveryActions::recoverSavedNow(std::string directiveId) {
    const std::vector<Intent> found = co_await intents(directiveId);
    if (found.empty()) throw StateError("No saved Main Recall technical action");
    for (const Intent& intent : found) {
        const std::optional<std::string> kept = co_await receipt(intent.key);
        if (kept) {
            response(intent.work, intent.action, *kept);
            continue;
        }
        // Here the record must belong to the current session, unlike in `intentsIn`. An action of
        // another session is accepted above if it has a receipt, but throws here if it is still
        // open.
        request(intent.work, intent.action, intent.record);
        co_await finish(intent.work, intent.action, intent.record);
    }
}

// Lists each saved action and whether its answer was kept, from local documents only. False
// therefore says nothing about whether the cloud received the request.
std::vector<RecallTechnicalEvidence> MainRecallRecoveryActions::historyIn(const StorageTransaction& transaction,
                                                                         const std::string& directiveId) const {
    const LocalDocuments documents(transaction.connection());
    std::vector<RecallTechnicalEvidence> rows;
    for (const Intent& intent : intentsIn(transaction, directiveId)) {
        const Json sent = request(intent.work, intent.action, intent.record, false);
        const std::optional<std::string> kept = documents.one(kReceiptKind, intent.key);
        // A receipt counts only after it passes the same check as a live answer; a damaged one
        // throws instead of being shown as answered.
        if (kept) response(intent.work, intent.action, *kept);
        stringField(sent, "request_id");
        // Only a failure request is built with a code, so its absence is accepted, but a code that
        // is present must be a string.
        if (const Json* code = findMember(sent, "code"); code != nullptr) stringField(sent, "code");
        rows.push_back(RecallTechnicalEvidence{intent.action, kept.has_value()});
    }
    return rows;
}

// Takes no turn in the queue. Intents and receipts are read in a single transaction, so an action
// is not paired with a receipt from a different moment.
QCoro::Task<std::vector<RecallTechnicalEvidence>> MainRecallRecoveryActions::history(std::string directiveId) const {
    auto read = [this, directiveId](StorageTransaction& transaction) { return historyIn(transaction, directiveId); };
    co_return co_await storage_.read(std::move(read));
}

}  // namespace tovera
