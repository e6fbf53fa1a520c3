/*
 * Saves each recall issuance as an entry holding its exact request text, a hash of that text, a
 * current state and a growing list of outcomes. `issue` appends an entry and `recover` picks an
 * existing one; when a try is needed, both move the loaded document into the private `send`, which
 * runs the sender once and records the result. The order is save, send, save the answer, verify,
 * save the verdict, so an interruption leaves an entry that `recover` can take up. The public
 * calls hold a turn from one queue from before the load until they end.
 */
#include "features/journals/recall_intents.h"

#include "features/journals/journal_scope.h"
#include "protocol/core/decode.h"
#include "protocol/core/decode_forms.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/sha256.h"
#include "protocol/core/wire_json.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

namespace {

const char* const kEvidenceDiffers = "Original Recall issuance evidence differs";

RecallIssueRequest requestOfText(const std::string& text) {
    // Text that does not parse gives a discarded value, which is no object either, so both cases
    // end in the same exception.
    const Json object = parseJsonTextOrDiscarded(text);
    if (!object.is_object()) throw FormatException("Expected direct Full Sync object");
    return RecallIssueRequest(object);
}

std::string requestIdOf(const RecallIssueRequest& request) { return stringField(request.toJson(), "request_id"); }

// The entry checks and the account's own: its pharmacy, and a verified answer that still checks out.
StoredRecallIssue validated(const Json& entry, const HumanLoginResponse& login) {
    StoredRecallIssue stored(entry);
    const RecallIssueRequest request = stored.request();
    if (!sameIdText(request.pharmacyId(), login.user().pharmacyId())) throw FormatException("Foreign Recall issuance");
    // The constructor has made sure that a VERIFIED entry holds a response, so the dereference has
    // a value. RECEIVED_UNVERIFIED is let through unchecked, as `recover` checks that answer
    // itself.
    if (stored.state() == "VERIFIED") stored.response()->verify(request, login.user().id());
    return stored;
}

// The state to set on the entry and the outcome row to append; both carry the same state.
struct TryVerdict {
    std::string state;
    Json outcome;
};

// What a failed try proves: NOT_SENT and a plain refusal only where a final verdict is allowed.
TryVerdict verdictOf(std::exception_ptr failure, bool finalAllowed) {
    // Rethrown to sort the failure by type. RecallIssueNotSent derives from ToveraFailure, so its
    // handler has to stand before the general one.
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& refused) {
        const ProblemDetails& problem = refused.problem();
        const std::optional<std::string> paused = problem.branchPausedReason();
        const int status = problem.status();
        const bool plainRefusal = refusedOutright(status);
        // A paused branch gives REJECTED even on a repeat. A plain refusal does so only when
        // `finalAllowed`: after an earlier try in doubt, refusing the repeat does not show that
        // the first one had no effect, so the state stays UNKNOWN.
        const std::string state = paused || (finalAllowed && plainRefusal) ? "REJECTED" : "UNKNOWN";
        Json outcome{{"state", state}, {"error_type", "ProblemDetails"}, {"problem_status", problem.status()}};
        if (paused) outcome["problem_reason"] = *paused;
        return {state, std::move(outcome)};
    } catch (const RecallIssueNotSent&) {
        const std::string state = finalAllowed ? "NOT_SENT" : "UNKNOWN";
        return {state, {{"state", state}, {"error_type", "RecallIssueNotSent"}}};
    } catch (const ToveraFailure& other) {
        return {"UNKNOWN", {{"state", "UNKNOWN"}, {"error_type", other.typeName()}}};
    } catch (...) {
        return {"UNKNOWN", {{"state", "UNKNOWN"}, {"error_type", "UnexpectedFailure"}}};
    }
}

}  // namespace

// The conditional in the initializer refuses an entry that is no object before any member is read
// from it.
StoredRecallIssue::StoredRecallIssue(const Json& entry)
    : request_(requestOfText(entry.is_object() ? stringField(entry, "raw_request") : throw FormatException(kEvidenceDiffers))) {
    const std::optional<std::string> id = textOrNone(entry, "id");
    const std::optional<std::string> hash = textOrNone(entry, "request_hash");
    const Json* outcomes = findMember(entry, "outcomes");
    const std::optional<std::string> state = textOrNone(entry, "state");
    const bool answered = state && isOneOf(*state, {"VERIFIED", "RECEIVED_UNVERIFIED"});
    const std::optional<std::string> answer = textOrNone(entry, "raw_response");
    const std::optional<std::int64_t> status = jsonInt64Member(entry, "http_status");
    // The hash covers the raw text, not the parsed JSON, so even one added space in `raw_request`
    // fails. A missing hash is an empty optional and counts as different. Both answered states
    // also need a response text and a status.
    if (!id || !sameIdText(*id, requestIdOf(request_)) || hash != sha256Hex(stringField(entry, "raw_request")) || !state ||
        !isOneOf(*state, {"UNKNOWN", "NOT_SENT", "REJECTED", "RECEIVED_UNVERIFIED", "VERIFIED"}) ||
        outcomes == nullptr || !outcomes->is_array() || outcomes->empty() || (answered && !(answer && status))) {
        throw FormatException(kEvidenceDiffers);
    }
    id_ = *id;
    state_ = *state;
    if (std::optional<std::string> label = textOrNone(entry, "batch_label"); label && !label->empty()) batchLabel_ = std::move(label);
    // Kept whatever the state is: an UNKNOWN entry may still hold an answer that came but failed
    // its check, and `recover` tries that one first.
    if (answer && status) response_ = RecallIssueResponse{static_cast<int>(*status), *answer};
    // The whole entry is kept as text, so `toJson` also returns members that are not decoded here,
    // such as the outcomes.
    text_ = WireJson::javascript(entry);
}

Json StoredRecallIssue::toJson() const { return parseJsonText(text_); }

struct HumanRecallIntents::Document {
    std::string key;
    Json json;

    Json& actions() { return json["actions"]; }
};

HumanRecallIntents::HumanRecallIntents(SecureStore& store, std::string origin)
    : documents_(store, kJournal, JournalShape{.entries = "actions", .current = false}), origin_(std::move(origin)) {}

// `login` is held by reference, in the check as well, so the caller must keep it alive until the
// load has finished.
QCoro::Task<HumanRecallIntents::Document> HumanRecallIntents::load(const HumanLoginResponse& login) {
    Json scope = journalScope(origin_, login);
    Document document{"recall." + journalKey(scope), Json::object()};
    QCoro::Task<Json> reading =
        documents_.read(document.key, std::move(scope), "Foreign Recall journal", [&login](const Json& json) {
            std::vector<std::string> ids;
            for (const Json& entry : json.at("actions")) {
                const StoredRecallIssue stored = validated(entry, login);
                // Compared pairwise through `sameIdText`, the same comparison that `issue` and
                // `recover` use to find an entry.
                for (const std::string& seen : ids) {
                    if (sameIdText(seen, stored.id())) throw FormatException("Duplicate Recall request identity");
                }
                ids.push_back(stored.id());
            }
        });
    document.json = co_await std::move(reading);
    co_return document;
}

// Writes without moving the JSON out, since `issue`, `recover` and `send` go on using the document
// after a save.
QCoro::Task<void> HumanRecallIntents::save(const Document& document) {
    QCoro::Task<void> writing = documents_.write(document.key, document.json);
    co_await std::move(writing);
}

QCoro::Task<std::vector<StoredRecallIssue>> HumanRecallIntents::list(HumanLoginResponse login) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = load(login);
    Document document = co_await std::move(reading);
    co_return documents_.rowsAndGiveBack<StoredRecallIssue>(document.key, std::move(document.json));
}

QCoro::Task<StoredRecallIssue> HumanRecallIntents::issue(HumanLoginResponse login, RecallIssueRequest request,
                                                         std::string batchLabel, Send send) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    const std::string& raw = request.rawRequest();
    // Starts as UNKNOWN, so if the process stops while sending, the saved entry already says that
    // the outcome is open.
    const Json entry{{"id", requestIdOf(request)},
                     {"batch_label", batchLabel},
                     {"raw_request", raw},
                     {"request_hash", sha256Hex(raw)},
                     {"state", "UNKNOWN"},
                     {"raw_response", nullptr},
                     {"http_status", nullptr},
                     {"outcomes", Json::array({{{"state", "UNKNOWN"}}})}};
    // Puts the new entry through the checks a loaded one gets, before anything is saved; a request
    // for another pharmacy ends here.
    validated(entry, login);
    QCoro::Task<Document> reading = load(login);
    Document document = co_await std::move(reading);
    for (const Json& saved : document.actions()) {
        const StoredRecallIssue stored(saved);
        if (sameIdText(stored.id(), requestIdOf(request))) {
            // A known id must come with the very same text. If it is VERIFIED, the stored issue is
            // returned without sending; in any other state the caller has to use `recover`.
            if (stringField(saved, "raw_request") != raw) throw StateError("Original Recall request cannot change");
            if (stored.state() != "VERIFIED") throw StateError("Recover the original Recall request explicitly");
            documents_.giveBack(document.key, std::move(document.json));
            co_return stored;
        }
        // Only REJECTED and NOT_SENT free a batch. An UNKNOWN or VERIFIED entry for the batch
        // blocks an issue under a new id.
        if (sameIdText(stored.request().manufacturingBatchId(), request.manufacturingBatchId()) &&
            !isOneOf(stored.state(), {"REJECTED", "NOT_SENT"})) {
            throw StateError("Retain the original request for this recalled batch");
        }
    }
    document.actions().push_back(entry);
    QCoro::Task<void> retaining = save(document);
    co_await std::move(retaining);
    const std::size_t index = document.actions().size() - 1;
    // A final verdict is allowed because this entry is new and has no earlier try that could have
    // taken effect.
    QCoro::Task<StoredRecallIssue> trying = this->send(std::move(document), index, true, login.user().id(), std::move(send));
    StoredRecallIssue issued = co_await std::move(trying);
    co_return issued;
}

QCoro::Task<StoredRecallIssue> HumanRecallIntents::recover(HumanLoginResponse login, std::string id, Send send) {
    requireUuidId(id);
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = load(login);
    Document document = co_await std::move(reading);
    std::optional<std::size_t> index;
    for (std::size_t at = 0; at < document.actions().size(); ++at) {
        if (sameIdText(stringField(document.actions().at(at), "id"), id)) index = at;
    }
    if (!index) throw StateError("Original Recall request required");
    Json& entry = document.actions().at(*index);
    const StoredRecallIssue stored(entry);
    const std::optional<RecallIssueResponse>& answer = stored.response();
    // The stored answer is checked before anything is sent; if it verifies now, the entry is saved
    // and returned without a second try.
    if (answer && verifiedAgain(entry, [&] { answer->verify(stored.request(), login.user().id()); })) {
        QCoro::Task<void> saving = save(document);
        co_await std::move(saving);
        co_return StoredRecallIssue(document.actions().at(*index));
    }
    // `stored` was decoded before `startRecovery` gets the entry, so this is the state from before
    // the recovery. Only NOT_SENT shows that no earlier try went out, and only then may this one
    // end in a final verdict.
    const bool neverSent = stored.state() == "NOT_SENT";
    startRecovery(entry);
    QCoro::Task<void> saving = save(document);
    co_await std::move(saving);
    QCoro::Task<StoredRecallIssue> trying = this->send(std::move(document), *index, neverSent, login.user().id(), std::move(send));
    StoredRecallIssue settled = co_await std::move(trying);
    co_return settled;
}

QCoro::Task<StoredRecallIssue> HumanRecallIntents::send(Document document, std::size_t index, bool finalAllowed,
                                                        std::string userId, Send sender) {
    // C++ does not allow `co_await` inside a catch handler, so the failure is held here and
    // recorded after the block.
    std::exception_ptr failure;
    try {
        const RecallIssueRequest request = StoredRecallIssue(document.actions().at(index)).request();
        QCoro::Task<RecallIssueResponse> sending = sender(request);
        const RecallIssueResponse answer = co_await std::move(sending);
        Json& entry = document.actions().at(index);
        // The answer is saved before it is verified. If verification throws, the text and status
        // stay on the entry for `recover` to check again.
        entry["raw_response"] = answer.rawResponse;
        entry["http_status"] = answer.statusCode;
        entry["state"] = "RECEIVED_UNVERIFIED";
        entry["outcomes"].push_back(
            {{"state", "RECEIVED_UNVERIFIED"}, {"http_status", answer.statusCode}, {"raw_response", answer.rawResponse}});
        QCoro::Task<void> keeping = save(document);
        co_await std::move(keeping);
        answer.verify(StoredRecallIssue(document.actions().at(index)).request(), userId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        TryVerdict verdict = verdictOf(failure, finalAllowed);
        Json& entry = document.actions().at(index);
        entry["state"] = verdict.state;
        entry["outcomes"].push_back(std::move(verdict.outcome));
        QCoro::Task<void> recording = save(document);
        co_await std::move(recording);
        // Passed on only after the verdict is saved, so the journal already shows what the caller
        // is told.
        std::rethrow_exception(failure);
    }
    Json& entry = document.actions().at(index);
    entry["state"] = "VERIFIED";
    // A first try that succeeds leaves the outcomes UNKNOWN, RECEIVED_UNVERIFIED, VERIFIED, in
    // that order.
    entry["outcomes"].push_back({{"state", "VERIFIED"}});
    QCoro::Task<void> verifying = save(document);
    co_await std::move(verifying);
    co_return StoredRecallIssue(document.actions().at(index));
}

}  // namespace tovera
