/*
 * Journals changes of a count resolution policy, so that a change is stored before it is sent and
 * its outcome is stored afterwards. One method retains a change and makes it current, another
 * sends the current one and appends the outcome, and a third only reports it. Each of them first
 * waits for a turn in the shared queue and holds it until it ends, so that reading, changing and
 * writing a document do not interleave within one object. Every read decodes and checks all
 * entries, so a single damaged entry makes all three throw.
 */
#include "features/journals/count_policy_intents.h"

#include "features/journals/journal_document.h"
#include "features/journals/journal_scope.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/decode_forms.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// One journal entry after its checks. The state is not stored under a name of its own but derived
// from the last outcome.
struct Entry {
    std::string id;
    std::string state;
    CountPolicyRequest request;
};

// Rebuilds the request from its stored text and proves that it is unchanged, so what is sent again
// equals what was first retained.
Entry decode(const Json& entry) {
    const Json* raw = findMember(entry, "raw_request");
    // Text that can't be parsed ends up as a non-object here and is refused by the next check.
    const Json text = raw != nullptr && raw->is_string() ? parseJsonTextOrDiscarded(raw->get<std::string>()) : Json();
    if (!text.is_object() || !isBooleanMember(text, "is_active")) throw FormatException("Invalid policy intent");
    CountPolicyRequest request(text["is_active"].get<bool>(), stringField(text, "expected_row_version"), stringField(text, "policy"));
    const Json* hash = findMember(entry, "request_hash");
    const Json* outcomes = findMember(entry, "outcomes");
    // `raw` can't be null here, since `text` is an object only if `raw` was a string. The rebuilt
    // request must give the very same text, so a change in how CountPolicyRequest writes its JSON
    // would make stored entries unreadable.
    if (request.rawJson() != raw->get<std::string>() || hash == nullptr || !hash->is_string() ||
        hash->get<std::string>() != WireJson::canonicalHash(text) || outcomes == nullptr || !outcomes->is_array()) {
        throw FormatException("Original policy bytes/hash differ");
    }
    // No outcome yet means "PREPARED". That word is not accepted as a recorded outcome. Otherwise
    // the last one counts: UNKNOWN followed by REJECTED gives REJECTED.
    std::string state = "PREPARED";
    if (!outcomes->empty()) {
        const Json* last = findMember(outcomes->back(), "state");
        state = last != nullptr && last->is_string() ? last->get<std::string>() : std::string();
        if (!isOneOf(state, {"UNKNOWN", "CONFIRMED", "REJECTED"})) throw FormatException("Unknown policy submission state");
    }
    return {uuidField(entry, "id"), std::move(state), std::move(request)};
}

// The policy an answer gives must be the one the request asked for, in this scope, by this user.
void verify(const CountResolutionPolicy& policy, const CountPolicyRequest& request, const std::optional<std::string>& branchId,
            const HumanLoginResponse& login, const char* failure) {
    // Without a requested branch the policy must have none either; a branch policy does not pass
    // for the pharmacy default.
    const bool sameBranch = branchId ? policy.branchId() && sameIdText(*policy.branchId(), *branchId) : !policy.branchId();
    // An applied change raises the row version by exactly one: a request built on 7 must come back
    // as 8.
    if (!sameBranch || !sameIdText(policy.configuredByUserId(), login.user().id()) || policy.policy() != request.policy() ||
        policy.isActive() != request.active() || policy.rowVersion().value() != request.expectedRowVersion().value() + 1) {
        throw FormatException(failure);
    }
}

CountResolutionPolicy recorded(const Json& outcome, const HumanLoginResponse& login) {
    const Json* response = findMember(outcome, "response");
    if (response == nullptr || !response->is_object()) throw FormatException("Expected object response");
    return CountResolutionPolicy(*response, login.user().pharmacyId());
}

}  // namespace

struct CountPolicyIntents::Document {
    std::string key;
    Json json;

    Json& intents() { return json["intents"]; }
    // The current entry and its index, or none.
    std::optional<std::pair<std::size_t, Entry>> current() const {
        // The entry is decoded into a copy, so it stays usable after `json` has been moved away.
        // The index leads back to the stored entry.
        const std::optional<std::size_t> index = currentIntentIndex(json, "Policy current identity differs");
        if (!index) return std::nullopt;
        return std::pair{*index, decode(json.at("intents").at(*index))};
    }
};

QCoro::Task<CountPolicyIntents::Document> CountPolicyIntents::read(const HumanLoginResponse& login,
                                                                  const std::optional<std::string>& branchId) {
    Json scope = journalScope(origin_, login, JournalSubject{"branch_id", branchId});
    // The key is derived before `scope` is moved into the read below.
    Document document{journalKey(scope), Json::object()};
    QCoro::Task<Json> reading =
        documents_.read(document.key, std::move(scope), "Invalid policy intent scope", [&login, &branchId](const Json& json) {
            // All entries are checked, not just the current one. Those with a confirmed answer
            // must also still match that answer.
            for (const Json& entry : json.at("intents")) {
                if (!entry.is_object()) throw FormatException("Invalid policy intent");
                const Entry decoded = decode(entry);
                for (const Json& outcome : entry.at("outcomes")) {
                    if (!memberIs(outcome, "state", "CONFIRMED")) continue;
                    verify(recorded(outcome, login), decoded.request, branchId, login,
                           "Stored policy response does not match original intent");
                }
            }
        });
    document.json = co_await std::move(reading);
    co_return document;
}

// The document is used up by the write, so references into its JSON must not be used after this
// call.
QCoro::Task<void> CountPolicyIntents::save(Document document) {
    QCoro::Task<void> writing = documents_.write(std::move(document.key), std::move(document.json));
    co_await std::move(writing);
}

// The arguments are taken by value because they must outlive the suspensions; `read` refers to
// them while it waits.
QCoro::Task<std::optional<StoredCountPolicyIntent>> CountPolicyIntents::current(HumanLoginResponse login,
                                                                               std::optional<std::string> branchId) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = read(login, branchId);
    Document document = co_await std::move(reading);
    std::optional<std::pair<std::size_t, Entry>> current = document.current();
    // Nothing was changed, so the document is handed back rather than written. The current entry
    // has to be decoded before this, as the JSON is moved out.
    documents_.giveBack(document.key, std::move(document.json));
    if (!current) co_return std::nullopt;
    co_return StoredCountPolicyIntent{std::move(current->second.state), std::move(current->second.request)};
}

QCoro::Task<void> CountPolicyIntents::prepare(HumanLoginResponse login, std::optional<std::string> branchId, std::string id,
                                              CountPolicyRequest request) {
    requireUuidId(id);
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = read(login, branchId);
    Document document = co_await std::move(reading);
    // An id stands for one request for good. Meeting it again is fine only with the same request
    // text, and a second stored entry with that id is a conflict too.
    int same = 0;
    for (const Json& entry : document.intents()) {
        if (!memberIs(entry, "id", id)) continue;
        if (++same > 1 || decode(entry).request.rawJson() != request.rawJson()) throw StateError("Immutable policy intent conflicts");
    }
    // The change is already retained, so nothing is written and the current identity stays as it
    // is.
    if (same == 1) {
        documents_.giveBack(document.key, std::move(document.json));
        co_return;
    }
    // An unsettled change may already have reached the service, so only a request built on a newer
    // row version may replace it. If the held one expects 5, a new one expecting 5 throws and one
    // expecting 6 is accepted. After a confirmed or rejected change no such limit applies.
    if (const std::optional<std::pair<std::size_t, Entry>> current = document.current()) {
        const Entry& held = current->second;
        if ((held.state == "PREPARED" || held.state == "UNKNOWN") &&
            request.expectedRowVersion().value() <= held.request.expectedRowVersion().value()) {
            throw StateError("Unknown policy intent cannot be rebased without a newer observed version");
        }
    }
    // The hash must equal the one `decode` computes from the parsed raw text. The empty outcomes
    // make the entry read as "PREPARED".
    document.intents().push_back({{"id", id},
                                  {"raw_request", request.rawJson()},
                                  {"request_hash", WireJson::canonicalHash(request.toJson())},
                                  {"outcomes", Json::array()}});
    document.json["current"] = id;
    QCoro::Task<void> saving = save(std::move(document));
    co_await std::move(saving);
}

QCoro::Task<CountResolutionPolicy> CountPolicyIntents::submit(HumanLoginResponse login, std::optional<std::string> branchId,
                                                              Sender send) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = read(login, branchId);
    Document document = co_await std::move(reading);
    const std::optional<std::pair<std::size_t, Entry>> current = document.current();
    if (!current) throw StateError("No retained policy request");
    const auto& [index, held] = *current;
    // Refers into the document and is valid only until `save` takes it.
    Json& outcomes = document.intents()[index]["outcomes"];
    // A confirmed change is answered from the record without calling `send`, so a repeated call
    // does not apply it twice.
    if (held.state == "CONFIRMED") co_return recorded(outcomes.back(), login);
    if (held.state == "REJECTED") throw StateError("Rejected CAS requires explicit fresh read/change");
    std::optional<CountResolutionPolicy> policy;
    // A coroutine can't await inside a catch handler, so the exception is kept here and its
    // outcome is saved after the block.
    std::exception_ptr refused;
    try {
        QCoro::Task<CountResolutionPolicy> sending = send(held.request);
        // Only a ProblemFailure is recorded. Another exception leaves at once without an outcome,
        // so the entry keeps its state and can be submitted again.
        policy.emplace(co_await std::move(sending));
    } catch (const ProblemFailure& failure) {
        refused = std::current_exception();
        const ProblemDetails& problem = failure.problem();
        // A 4xx status settles the change, while others leave it open: 409 gives "REJECTED", 503
        // gives "UNKNOWN" and allows the same request to be sent again.
        outcomes.push_back({{"state", problem.status() >= 400 && problem.status() <= 499 ? "REJECTED" : "UNKNOWN"},
                            {"status", problem.status()},
                            {"code", textOrNull(problem.code())},
                            {"detail", problem.detail()},
                            {"raw_response", textOrNull(problem.rawResponse())}});
    }
    if (refused) {
        // The problem is on record before it goes on.
        QCoro::Task<void> saving = save(std::move(document));
        co_await std::move(saving);
        std::rethrow_exception(refused);
    }
    // Checked before it is recorded, because `read` applies the same check to confirmed outcomes
    // and a mismatch on record would block the whole document.
    verify(*policy, held.request, branchId, login, "Policy response does not match intent");
    // The answer is stored as a JSON object, the form `recorded` requires.
    outcomes.push_back({{"state", "CONFIRMED"}, {"status", 200}, {"response", parseJsonText(policy->storedText())}});
    QCoro::Task<void> saving = save(std::move(document));
    co_await std::move(saving);
    co_return *policy;
}

}  // namespace tovera
