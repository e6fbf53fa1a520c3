/*
 * Journals the review decisions on a stock count, one document per count, so that a decision is
 * stored before it is sent and can be sent again unchanged. A decision is first retained and made
 * current, then submitted, and each recorded attempt adds an outcome whose last state decides what
 * may happen next. The public operations take turns through one queue and work on a freshly read
 * document whose entries have all been checked. A new decision is accepted only when none is
 * current or the current one was rejected.
 */
#include "features/journals/count_review_intents.h"

#include "features/journals/journal_document.h"
#include "features/journals/journal_scope.h"
#include "protocol/core/failures.h"
#include "protocol/core/decode_forms.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

struct Entry {
    std::string id;
    std::string state;
    CountReviewRequest request;
};

// Covers the ids and the decision besides the request text, because `decode` takes those from the
// entry and not from the text. The hash is what ties them together. Changing a key or value here
// would make existing entries fail their check.
std::string requestHash(const CountReviewRequest& request) {
    return WireJson::canonicalHash({{"count_id", request.countId()},
                                    {"branch_id", request.branchId()},
                                    {"main_id", request.mainTerminalId()},
                                    {"decision", request.decision()},
                                    {"raw_request", request.rawJson()}});
}

// Puts the request together from two places: ids and decision from the entry, row version and
// reason from the raw text. The result must reproduce the stored text and hash, or the entry is
// refused.
Entry decode(const Json& entry) {
    const Json* raw = findMember(entry, "raw_request");
    const Json text = raw != nullptr && raw->is_string() ? parseJsonTextOrDiscarded(raw->get<std::string>()) : Json();
    if (!text.is_object()) throw FormatException("Count review original bytes/hash differ");
    CountReviewRequest request(uuidField(entry, "branch_id"), uuidField(entry, "count_id"), stringField(entry, "decision"),
                               stringField(text, "expected_row_version"), uuidField(entry, "main_id"),
                               nullableString(text, "reason"));
    const Json* outcomes = findMember(entry, "outcomes");
    // `raw` is a string here, since otherwise `text` would not have been an object.
    if (request.rawJson() != raw->get<std::string>() || !memberIs(entry, "request_hash", requestHash(request)) ||
        outcomes == nullptr || !outcomes->is_array()) {
        throw FormatException("Count review original bytes/hash differ");
    }
    // An entry without outcomes has not had an attempt recorded. A last outcome without a text
    // state becomes an empty string and fails the check below.
    std::string state = "PREPARED";
    if (!outcomes->empty()) {
        const Json* last = findMember(outcomes->back(), "state");
        state = last != nullptr && last->is_string() ? last->get<std::string>() : std::string();
        if (!isOneOf(state, {"UNKNOWN", "CONFIRMED", "REJECTED"})) throw FormatException("Invalid Count review state");
    }
    return {uuidField(entry, "id"), std::move(state), std::move(request)};
}

// The count an outcome recorded, read as its request's count.
StockCountReadback recorded(const Json& outcome, const CountReviewRequest& request, const HumanLoginResponse& login) {
    // The answer is kept as its original text and not as nested JSON, and the count is parsed from
    // it again on each use.
    const Json* raw = findMember(outcome, "raw_response");
    if (raw == nullptr || !raw->is_string()) throw FormatException("Expected string raw_response");
    return StockCountReadback(raw->get<std::string>(), login.user().pharmacyId(), request.branchId(),
                              request.mainTerminalId());
}

}  // namespace

struct CountReviewIntents::Document {
    std::string key;
    Json json;

    Json& intents() { return json["intents"]; }
    // The current entry and its index, or none.
    std::optional<std::pair<std::size_t, Entry>> current() const {
        // The index goes along with the decoded copy because `submit` must add its outcome to that
        // same stored entry.
        const std::optional<std::size_t> index = currentIntentIndex(json, "Invalid current Count review identity");
        if (!index) return std::nullopt;
        return std::pair{*index, decode(json.at("intents").at(*index))};
    }
};

QCoro::Task<CountReviewIntents::Document> CountReviewIntents::read(const HumanLoginResponse& login,
                                                                  const std::string& countId) {
    // The count id is part of the scope the key is made from, which separates the documents of
    // different counts.
    Json scope = journalScope(origin_, login, JournalSubject{"count_id", countId});
    Document document{journalKey(scope), Json::object()};
    QCoro::Task<Json> reading = documents_.read(
        document.key, std::move(scope), "Invalid Count review journal scope", [&login, &countId](const Json& json) {
            for (const Json& entry : json.at("intents")) {
                if (!entry.is_object()) throw FormatException("Foreign Count review journal");
                const Entry decoded = decode(entry);
                // This compares exact text, so callers must pass the id spelled as the request
                // gives it.
                if (decoded.request.countId() != countId) throw FormatException("Foreign Count review journal");
                for (const Json& outcome : entry.at("outcomes")) {
                    if (!memberIs(outcome, "state", "CONFIRMED")) continue;
                    // A confirmed answer is validated against its request on each read, not only
                    // when it arrives.
                    decoded.request.validateResult(recorded(outcome, decoded.request, login), login.user().pharmacyId());
                }
            }
        });
    document.json = co_await std::move(reading);
    co_return document;
}

// Takes the key and JSON out of the document, which is spent afterwards.
QCoro::Task<void> CountReviewIntents::save(Document document) {
    QCoro::Task<void> writing = documents_.write(std::move(document.key), std::move(document.json));
    co_await std::move(writing);
}

QCoro::Task<std::optional<StoredCountReviewIntent>> CountReviewIntents::current(HumanLoginResponse login,
                                                                               std::string countId) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = read(login, countId);
    Document document = co_await std::move(reading);
    std::optional<std::pair<std::size_t, Entry>> current = document.current();
    // The document returns unwritten. `current` holds its own decoded copy, so moving the JSON
    // away does not affect it.
    documents_.giveBack(document.key, std::move(document.json));
    if (!current) co_return std::nullopt;
    co_return StoredCountReviewIntent{std::move(current->second.state), std::move(current->second.request)};
}

// The count comes from the request itself, so a decision can't be filed under another count. An id
// that is not a UUID is refused before waiting for a turn.
QCoro::Task<void> CountReviewIntents::prepare(HumanLoginResponse login, std::string id, CountReviewRequest request) {
    requireUuidId(id);
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = read(login, request.countId());
    Document document = co_await std::move(reading);
    const std::string hash = requestHash(request);
    // Repeating a call with the same id and content is harmless. The hash is compared rather than
    // the text alone, so the same row version and reason with another decision still conflicts.
    int same = 0;
    for (const Json& entry : document.intents()) {
        if (!memberIs(entry, "id", id)) continue;
        if (++same > 1 || !memberIs(entry, "request_hash", hash)) throw StateError("Immutable Count decision conflicts");
    }
    // Already retained: no second entry is added and the current identity is left alone.
    if (same == 1) {
        documents_.giveBack(document.key, std::move(document.json));
        co_return;
    }
    // A prepared, unknown or confirmed decision blocks a new one under another id. Only a rejected
    // one makes way, because the others may already have taken effect.
    if (const std::optional<std::pair<std::size_t, Entry>> current = document.current();
        current && current->second.state != "REJECTED") {
        throw StateError("Retained Count decision must be recovered");
    }
    // The ids and decision are stored beside the raw text since `decode` needs them to rebuild the
    // request and its hash.
    document.intents().push_back({{"id", id},
                                  {"count_id", request.countId()},
                                  {"branch_id", request.branchId()},
                                  {"main_id", request.mainTerminalId()},
                                  {"decision", request.decision()},
                                  {"raw_request", request.rawJson()},
                                  {"request_hash", hash},
                                  {"outcomes", Json::array()}});
    // `submit` looks only at the entry named here; earlier ones stay as history and are still
    // checked on read.
    document.json["current"] = id;
    QCoro::Task<void> saving = save(std::move(document));
    co_await std::move(saving);
}

QCoro::Task<StockCountReadback> CountReviewIntents::submit(HumanLoginResponse login, std::string countId, Sender send) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = read(login, countId);
    Document document = co_await std::move(reading);
    const std::optional<std::pair<std::size_t, Entry>> current = document.current();
    if (!current) throw StateError("No retained Count review request");
    const auto& [index, held] = *current;
    // This reference leads into the document's JSON and ends when the document is moved into
    // `save`.
    Json& outcomes = document.intents()[index]["outcomes"];
    // Returns the recorded count without sending again, so a caller that lost the first answer can
    // simply repeat the call.
    if (held.state == "CONFIRMED") co_return recorded(outcomes.back(), held.request, login);
    // A rejected decision is not sent again; a new one has to be prepared under another id.
    if (held.state == "REJECTED") throw StateError("Rejected decision needs explicit fresh review");
    std::optional<StockCountReadback> count;
    // Holds the exception past the handler, where awaiting the save is not allowed.
    std::exception_ptr failure;
    try {
        QCoro::Task<StockCountReadback> sending = send(held.request);
        count.emplace(co_await std::move(sending));
        // Validation belongs inside the try block: an answer that doesn't fit the request is then
        // recorded as a failed attempt and not as a confirmation.
        held.request.validateResult(*count, login.user().pharmacyId());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Whatever ended the attempt is on record before it goes on.
        Json outcome = {{"state", "UNKNOWN"}, {"status", nullptr}, {"code", nullptr}, {"detail", nullptr},
                        {"raw_response", nullptr}};
        // Rethrown only to learn its type. A ProblemFailure fills in the service's details;
        // anything else keeps the outcome prepared above, "UNKNOWN" with null details.
        try {
            std::rethrow_exception(failure);
        } catch (const ProblemFailure& refused) {
            const ProblemDetails& problem = refused.problem();
            // A 4xx status is final, for example 422 gives "REJECTED". A 500 gives "UNKNOWN",
            // after which the same request may be submitted again.
            outcome = {{"state", problem.status() >= 400 && problem.status() <= 499 ? "REJECTED" : "UNKNOWN"},
                       {"status", problem.status()},
                       {"code", textOrNull(problem.code())},
                       {"detail", problem.detail()},
                       {"raw_response", textOrNull(problem.rawResponse())}};
        } catch (...) {
        }
        // Attempts add up in order: UNKNOWN followed by CONFIRMED reads as confirmed the next
        // time.
        outcomes.push_back(std::move(outcome));
        QCoro::Task<void> saving = save(std::move(document));
        // The caller sees the original failure only after this has finished. If the save itself
        // throws, that error goes out instead.
        co_await std::move(saving);
        std::rethrow_exception(failure);
    }
    // The key must stay `raw_response` with the text as a string, since `recorded` reads it back
    // that way. The status is a fixed 200 and not taken from the answer.
    outcomes.push_back({{"state", "CONFIRMED"}, {"status", 200}, {"raw_response", count->storedText()}});
    QCoro::Task<void> saving = save(std::move(document));
    // The count is returned only once it is on record; an error while saving reaches the caller in
    // its place.
    co_await std::move(saving);
    co_return *count;
}

}  // namespace tovera
