/*
 * Works through the call centre's refresh notices in passes, storing each step in local_documents
 * so that an interrupted exchange can be picked up later. A pass first resends attempts that have
 * neither a result nor a refusal, then fetches notices, runs routine sync once for those still
 * unanswered, and starts and sends an attempt for each. The proof is stored before the network
 * call and the result or refusal after it. latest rebuilds an attempt from these documents and
 * checks them against each other, so the document texts and keys must stay in step with what it
 * reads.
 */
#include "main_runtime/call_center/refresh_coordinator.h"

#include <set>
#include <utility>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/sync_store.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

constexpr const char* kJournal = "MAIN_CALL_CENTER_REFRESH";
constexpr const char* kProof = "MAIN_CALL_CENTER_REFRESH_PROOF";
constexpr const char* kResult = "MAIN_CALL_CENTER_REFRESH_RESULT";
constexpr const char* kRefusal = "MAIN_CALL_CENTER_REFRESH_REFUSAL";

// Inserts the text if nothing is stored under the key. Repeating the same text does nothing, so a
// replayed job is harmless, while a different text throws and leaves the stored one as it was.
void writeOnce(SqliteConnection& db, const char* kind, const std::string& id, const std::string& text) {
    const LocalDocuments documents(db);
    const std::optional<std::string> stored = documents.one(kind, id);
    if (!stored) {
        documents.add(kind, id, text);
    } else if (*stored != text) {
        throw StateError("Original normal refresh evidence differs");
    }
}

// A 409 whose body asks for routine sync to be reconciled first.
bool reconcilable(int status, const std::optional<std::string>& raw) {
    // Both the HTTP status and the status inside the body must be 409. latest passes the literal
    // 409 because the stored refusal is just the body, without its HTTP status.
    if (status != 409 || !raw) return false;
    const Json body = parseJsonText(*raw);
    if (!body.is_object() || jsonInt64Member(body, "status") != std::optional<std::int64_t>(409)) return false;
    const Json* details = findMember(body, "details");
    return details != nullptr && details->is_object() &&
           memberIs(*details, "reason", "ROUTINE_SYNC_RECONCILIATION_REQUIRED");
}

CallCenterRefreshProof proofOf(const std::string& text) {
    const Json proof = parseJsonText(text);
    if (!proof.is_object()) throw StateError("Original proof wire differs");
    CallCenterRefreshProof read{ProtocolInt64::parse(stringField(proof, "last_committed_local_sequence")),
                                ProtocolInt64::parse(stringField(proof, "last_applied_branch_revision"))};
    // Writing the parsed values out again must give the stored text exactly, so an extra member or
    // added spacing is refused even when both numbers parse.
    if (read.rawJson() != text) throw StateError("Original proof wire differs");
    return read;
}

}  // namespace

// This text is stored with the attempt and compared character by character in proofOf, so changing
// a member name or the formatting makes proofs already stored unreadable.
std::string CallCenterRefreshProof::rawJson() const {
    return WireJson::javascript(Json{{"last_committed_local_sequence", lastCommittedLocalSequence.toWire()},
                                     {"last_applied_branch_revision", lastAppliedBranchRevision.toWire()}});
}

// Building the completion ties the answer to the attempt's proof, terminal and notice. Callers may
// discard the returned value and use the call as a check. The revision goes before the sequence
// here, the reverse of the struct's order, and both have the same type, so the compiler would not
// notice a swap.
CallCenterRefreshCompletion CallCenterRefreshCoordinator::readCompletion(const std::string& text,
                                                                        const Attempt& attempt) const {
    return CallCenterRefreshCompletion(text, attempt.proof.lastAppliedBranchRevision,
                                       attempt.proof.lastCommittedLocalSequence, storage_.scope().terminalId(),
                                       attempt.notice);
}

// The id is lowered so that spellings differing in case share one history. The second attempt for
// "AB1" has the key "ab1/2", under which its proof and its result or refusal are filed.
std::string CallCenterRefreshCoordinator::Attempt::key() const {
    return lowerAscii(notice.requestId()) + "/" + std::to_string(number);
}

// The terminal is read from login_, since the parameter has been moved from by then. The storage
// is kept by reference and must outlive the coordinator.
CallCenterRefreshCoordinator::CallCenterRefreshCoordinator(MainStorage& storage, MainLoginResponse login, Ports ports)
    : storage_(storage), login_(std::move(login)), ports_(std::move(ports)) {
    const MainStoreScope& scope = storage_.scope();
    const MainTerminal& terminal = login_.terminal();
    const bool owned = login_.session().state() == "ACTIVE" && sameIdText(terminal.id(), scope.terminalId()) &&
                       sameIdText(terminal.branchId(), scope.branchId()) &&
                       sameIdText(terminal.pharmacyId(), scope.pharmacyId());
    if (!owned) throw StateError("Normal refresh requires this active owned Main");
}

std::unique_ptr<CallCenterRefreshCoordinator> CallCenterRefreshCoordinator::forMain(
    MainStorage& storage, const MainExecutionAuthority& authority, MainLoginResponse login, MainCloudClient& client,
    RoutineSynchronizer& routine) {
    // The ports hold client and routine by reference, so both must outlive the coordinator. The
    // login, the authority and the session id are copied into the lambdas.
    Ports ports{
        .fetch = [&client, login] { return client.pendingCallCenterRefreshes(login); },
        .complete =
            [&client, login](CallCenterRefreshNotice notice, CallCenterRefreshProof proof) {
                return client.completeCallCenterRefresh(login, std::move(notice), proof.lastAppliedBranchRevision,
                                                        proof.lastCommittedLocalSequence);
            },
        .synchronize = [&routine] { return routine.synchronize(); },
        .verifyLease = [authority, session = login.session().id()](SqliteConnection& db) {
            authority.verifyLease(db, session);
        }};
    // The login is moved last, after the lambdas above have taken their copies.
    return std::make_unique<CallCenterRefreshCoordinator>(storage, std::move(login), std::move(ports));
}

// Reads the journal first, then walks its proofs in number order and attaches the stored result or
// refusal to each. Inconsistent evidence throws instead of being skipped, so a returned attempt
// has passed all the checks here.
std::optional<CallCenterRefreshCoordinator::Attempt> CallCenterRefreshCoordinator::latest(
    SqliteConnection& db, const std::string& requestId) const {
    const std::string id = lowerAscii(requestId);
    const LocalDocuments documents(db);
    const std::optional<std::string> raw = documents.one(kJournal, id);
    if (!raw) return std::nullopt;
    const Json journal = syncObject(*raw);
    const Json* noticeJson = findMember(journal, "notice");
    if (!memberIs(journal, "scope_key", storage_.scope().key()) || noticeJson == nullptr || !noticeJson->is_object()) {
        throw StateError("Original normal refresh target differs");
    }
    const CallCenterRefreshNotice notice(*noticeJson, storage_.scope().branchId());
    if (!sameIdText(notice.requestId(), requestId)) throw StateError("Normal refresh journal identity differs");
    const std::string session = uuidField(journal, "session_id");

    // Sorting by length before text puts "x/2" ahead of "x/10"; plain text order would reverse
    // them and break the numbering check in the loop.
    auto rows = db.prepare("SELECT id,raw_json FROM local_documents WHERE kind=? AND id LIKE ? ORDER BY length(id),id");
    rows.bindText(1, kProof).bindText(2, id + "/%");
    std::vector<Attempt> attempts;
    while (rows.step()) {
        const Json document = syncObject(rows.text(1));
        const std::string* proof = textMember(document, "proof");
        // Numbers must run from 1 without a gap, and each proof must carry the journal's session.
        // With rows "x/1" and "x/3", the second step expects "x/2" and throws.
        const bool inOrder = rows.text(0) == id + "/" + std::to_string(attempts.size() + 1) &&
                             memberIs(document, "session_id", session) && proof != nullptr;
        if (!inOrder) throw StateError("Normal refresh proof history differs");
        Attempt attempt{notice, static_cast<int>(attempts.size()) + 1, proofOf(*proof), session};
        const std::optional<std::string> result = documents.one(kResult, attempt.key());
        const std::optional<std::string> refusal = documents.one(kRefusal, attempt.key());
        // A stored answer must still answer this attempt's proof.
        if (result) readCompletion(*result, attempt);
        if (refusal && !reconcilable(409, *refusal)) throw StateError("Normal refresh refusal evidence differs");
        attempt.answered = result.has_value();
        attempt.refused = refusal.has_value();
        attempts.push_back(std::move(attempt));
    }
    // start writes the journal and the first proof in the same transaction, so a journal without a
    // proof is not a state it leaves behind.
    if (attempts.empty()) throw StateError("Original normal refresh proof missing");
    for (std::size_t at = 0; at < attempts.size(); ++at) {
        const bool last = at + 1 == attempts.size();
        const Attempt& attempt = attempts[at];
        // An attempt follows another after a refusal, so all but the last must be refused and
        // unanswered. Attempt 1 refused with attempt 2 open is valid; attempt 1 answered, or still
        // open, with an attempt 2 present throws. No attempt may hold both outcomes.
        if ((attempt.answered && attempt.refused) || (!last && (attempt.answered || !attempt.refused))) {
            throw StateError("Normal refresh outcome history conflicts");
        }
    }
    Attempt last = attempts.back();
    // An answered refresh can be read by a later session. A refused one cannot, so a new session
    // does not continue another session's numbering.
    if (!last.answered && last.sessionId != sessionId()) {
        throw StateError("Unresolved normal refresh belongs to original Main session");
    }
    return last;
}

// Decides between reusing an open attempt and recording a new one. No value means that nothing is
// to be sent now, and the caller lists the notice as deferred.
std::optional<CallCenterRefreshCoordinator::Attempt> CallCenterRefreshCoordinator::start(
    const StorageTransaction& transaction, const CallCenterRefreshNotice& notice, const RoutineReport& report) const {
    SqliteConnection& db = transaction.connection();
    const std::optional<Attempt> previous = latest(db, notice.requestId());
    if (previous && previous->answered) return std::nullopt;
    // An open attempt goes out again with its stored proof. Nothing new is recorded, so the lease
    // and gate checks below are passed over.
    if (previous && !previous->refused) return previous;
    ports_.verifyLease(db);
    const std::vector<BusinessGate> gates = businessGates(db);
    // The session's own LEASE must be the sole gate. Any further gate throws, which puts the
    // notice among the failures and not among the deferred.
    if (gates.size() != 1 || gates.front().name != "LEASE" || gates.front().owner != sessionId()) {
        throw StateError("Normal refresh initiation blocked by branch gates");
    }
    const std::optional<ProtocolInt64> sequence = transaction.lastSequence();
    if (!sequence) throw MissingEstablishedBoundary();
    auto state = db.prepare("SELECT applied_revision,acknowledged_revision FROM local_sync_state WHERE id=1");
    if (!state.step()) return std::nullopt;
    const std::string applied = state.text(0);
    const std::string acknowledged = state.text(1);
    // The proof may claim a revision only when the local state stands where the sync report left
    // it. Applied 12, acknowledged 12 and reported 12 go on; if applied has since moved to 13, the
    // notice waits for another pass.
    const bool settled = !SyncStore::headInTransaction(db) && applied == acknowledged &&
                         applied == report.appliedRevision.toWire();
    if (!settled) return std::nullopt;
    // A retry keeps the journalled notice and takes the next number, but its proof is read afresh:
    // after attempt 1 is refused, attempt 2 carries the present sequence and revision.
    Attempt attempt{previous ? previous->notice : notice, previous ? previous->number + 1 : 1,
                    CallCenterRefreshProof{*sequence, ProtocolInt64::parse(applied)}, sessionId()};
    // Retries leave the journal alone, because writeOnce would throw if the newly fetched notice
    // differed in its text.
    if (!previous) {
        const Json journal{
            {"scope_key", storage_.scope().key()}, {"session_id", sessionId()}, {"notice", notice.toJson()}};
        writeOnce(db, kJournal, lowerAscii(notice.requestId()), WireJson::javascript(journal));
    }
    // The proof is embedded as a string, not as an object, so that proofOf can compare its exact
    // text. It is stored before sending, so an exchange cut short leaves an open attempt for the
    // next pass.
    writeOnce(db, kProof, attempt.key(),
              WireJson::javascript(Json{{"session_id", sessionId()}, {"proof", attempt.proof.rawJson()}}));
    return attempt;
}

// The attempt is taken by value so that it lives in the coroutine across its suspensions. A
// failure other than a reconcilable refusal stores no outcome, so the attempt stays open and is
// sent again later.
QCoro::Task<void> CallCenterRefreshCoordinator::send(Attempt attempt, std::shared_ptr<CallCenterRefreshPass> pass) {
    const std::string requestId = attempt.notice.requestId();
    // Carries the refusal out of the handler, since C++ does not allow co_await inside a catch
    // block.
    std::optional<ProblemDetails> refusal;
    try {
        const CallCenterRefreshCompletion completion = co_await ports_.complete(attempt.notice, attempt.proof);
        const std::string text = completion.storedText();
        // Checked before it is stored, because latest would otherwise throw on the bad result
        // whenever it read this refresh.
        readCompletion(text, attempt);
        auto job = [key = attempt.key(), text](StorageTransaction& transaction) {
            writeOnce(transaction.connection(), kResult, key, text);
        };
        co_await storage_.serialized(std::move(job));
        pass->completed.push_back(requestId);
        co_return;
    } catch (const ProblemFailure& failure) {
        // An exception thrown in one handler is not caught by the catch beside it, so reading the
        // response body needs its own try to keep errors inside send.
        try {
            if (reconcilable(failure.problem().status(), failure.problem().rawResponse())) {
                refusal = failure.problem();
            } else {
                pass->failures.insert_or_assign(requestId, std::current_exception());
            }
        } catch (...) {
            pass->failures.insert_or_assign(requestId, std::current_exception());
        }
    } catch (...) {
        pass->failures.insert_or_assign(requestId, std::current_exception());
    }
    if (!refusal) co_return;
    try {
        // The raw response has a value here, since reconcilable returns false without one. Once
        // the refusal is stored, a later pass may open the next attempt.
        auto job = [key = attempt.key(), body = *refusal->rawResponse()](StorageTransaction& transaction) {
            writeOnce(transaction.connection(), kRefusal, key, body);
        };
        co_await storage_.serialized(std::move(job));
        pass->deferred.push_back(requestId);
    } catch (...) {
        pass->failures.insert_or_assign(requestId, std::current_exception());
    }
}

QCoro::Task<CallCenterRefreshPass> CallCenterRefreshCoordinator::recover() {
    return running_.join([this] { return runPass(); });
}

// Trouble with a single notice is noted in the pass, but an exception from the reads, the fetch or
// the synchronization ends the pass and reaches the caller.
QCoro::Task<CallCenterRefreshPass> CallCenterRefreshCoordinator::runPass() {
    auto pass = std::make_shared<CallCenterRefreshPass>();
    auto unanswered = [this](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        std::vector<Attempt> open;
        auto rows = db.prepare("SELECT id FROM local_documents WHERE kind=? ORDER BY id");
        rows.bindText(1, kJournal);
        std::vector<std::string> ids;
        while (rows.step()) ids.push_back(rows.text(0));
        // The ids are gathered first, so the journal query has run to its end before latest
        // prepares its own statements on the same connection.
        for (const std::string& id : ids) {
            std::optional<Attempt> attempt = latest(db, id);
            // Refused attempts are left out: they need a new proof after routine sync, not the old
            // one again.
            if (attempt && !attempt->answered && !attempt->refused) open.push_back(std::move(*attempt));
        }
        return open;
    };
    const std::vector<Attempt> resent = co_await storage_.read(std::move(unanswered));
    std::set<std::string> handled;
    for (const Attempt& attempt : resent) {
        // Marked whatever the outcome of the send, so a notice that the fetch lists again is not
        // tried twice in one pass.
        handled.insert(lowerAscii(attempt.notice.requestId()));
        co_await send(attempt, pass);
    }

    const std::vector<CallCenterRefreshNotice> notices = co_await ports_.fetch();
    auto collect = [this, notices, handled](StorageTransaction& transaction) {
        std::vector<CallCenterRefreshNotice> collected;
        std::map<std::string, std::size_t> at;
        for (const CallCenterRefreshNotice& fetched : notices) {
            const CallCenterRefreshNotice notice(fetched.toJson(), storage_.scope().branchId());
            const std::string id = lowerAscii(notice.requestId());
            if (handled.contains(id)) continue;
            const std::optional<Attempt> previous = latest(transaction.connection(), id);
            if (previous && previous->answered) continue;
            // A repeated id keeps its first position but takes the later notice: A, B, A' becomes
            // A', B.
            if (const auto found = at.find(id); found != at.end()) {
                collected[found->second] = notice;
            } else {
                at.emplace(id, collected.size());
                collected.push_back(notice);
            }
        }
        return collected;
    };
    const std::vector<CallCenterRefreshNotice> collected = co_await storage_.read(std::move(collect));
    // One synchronization serves all collected notices. start compares its report with the local
    // state again, since that may change while earlier notices are being sent.
    if (!collected.empty()) {
        const RoutineReport report = co_await ports_.synchronize();
        for (const CallCenterRefreshNotice& notice : collected) {
            // Without a clean report nothing is journalled, so the notice has no attempt yet and
            // depends on being fetched again.
            if (!report.clean()) {
                pass->deferred.push_back(lowerAscii(notice.requestId()));
                continue;
            }
            std::optional<Attempt> started;
            try {
                auto job = [this, notice, report](StorageTransaction& transaction) {
                    return start(transaction, notice, report);
                };
                std::optional<Attempt> made = co_await storage_.serialized(std::move(job));
                started = std::move(made);
            } catch (...) {
                pass->failures.insert_or_assign(notice.requestId(), std::current_exception());
                continue;
            }
            if (!started) {
                pass->deferred.push_back(notice.requestId());
            } else {
                co_await send(*started, pass);
            }
        }
    }
    CallCenterRefreshPass result = *pass;
    co_return result;
}

}  // namespace tovera
