/*
 * Keeps a per-account journal of Waste creations, confirmations, cancellations and retries, so
 * that an action whose result is uncertain is settled under its own identity, not replaced by a
 * fresh request. A new action is checked, written as UNKNOWN, and only then sent; the answer is
 * written as received before it is compared with the request, and the verdict is written last.
 * Every public operation takes a queue turn before loading the journal, and loading checks all
 * entries again, so later steps can rely on well-formed entries. Recovery first tries an answer
 * already held, then replays the retained request, except for a creation, which is settled from a
 * Waste that was read back.
 */
#include "features/journals/waste_intents.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "features/journals/journal_scope.h"
#include "protocol/core/decode.h"
#include "protocol/core/decode_forms.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/sha256.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/waste/waste_cancellation.h"
#include "protocol/waste/waste_command.h"

namespace tovera {

namespace {

constexpr const char* kEvidence = "Original Waste action evidence differs";

// Turns text that does not parse into the journal's own evidence failure, so retained requests and
// answers fail with the same words as a malformed entry.
Json parsedText(const std::string& text) {
    Json parsed = parseJsonTextOrDiscarded(text);
    if (parsed.is_discarded()) throw FormatException(kEvidence);
    return parsed;
}

const Json& entryObject(const Json& entry) {
    if (!entry.is_object()) throw FormatException(kEvidence);
    return entry;
}

std::optional<std::string> entryWasteId(const Json& entry) { return nullableString(entry, "waste_id"); }

// A body's members are exactly `keys`, in any order.
bool exactly(const Json& body, std::initializer_list<std::string_view> keys) {
    // Equal size plus the presence of every key means nothing extra can be there, provided `keys`
    // holds no repeats. For example, {"request_id", "reason"} fails against {"request_id"} because
    // 2 != 1, before any key is looked up.
    if (!body.is_object() || body.size() != keys.size()) return false;
    for (const std::string_view key : keys) {
        if (!body.contains(key)) return false;
    }
    return true;
}

int retryNumber(const Json& body, std::string_view key) {
    const std::optional<std::int64_t> value = jsonInt64Member(body, key);
    // Accepts 0 to 2147483647, so the cast to int below cannot lose digits. A missing member and a
    // negative one give the same failure.
    if (!value || *value < 0 || *value > std::numeric_limits<std::int32_t>::max()) {
        throw FormatException("Invalid Full Sync attempt");
    }
    return static_cast<int>(*value);
}

}  // namespace

WasteRetryRequest wasteRetryRequestOf(const Json& body) {
    // Extra members are refused as well as missing ones, so a retained retry body holds nothing
    // that the built request would silently drop.
    if (!exactly(body, {"operation_id", "payload_version", "payload_hash", "expected_retry_count"})) {
        throw FormatException("Exact retry request required");
    }
    std::string operationId = uuidField(body, "operation_id");
    const int version = retryNumber(body, "payload_version");
    const int expected = retryNumber(body, "expected_retry_count");
    // Tested ahead of reading the member, so a hash that is not text fails with the same words as
    // a bad number.
    if (!body.at("payload_hash").is_string()) throw FormatException("Invalid Full Sync attempt");
    return WasteRetryRequest(std::move(operationId), version, stringField(body, "payload_hash"), expected);
}

namespace {

WasteCancelRequest cancelRequestOf(const Json& body, const std::string& entryId) {
    if (!exactly(body, {"request_id", "reason"})) throw FormatException("Exact cancellation request required");
    WasteCancelRequest request(uuidField(body, "request_id"), stringField(body, "reason"));
    // The request's own id must be the journal entry's id. A replay of the retained text therefore
    // carries the identity under which the action was first recorded.
    if (!sameIdText(request.requestId(), entryId)) throw FormatException("Cancellation identity differs");
    return request;
}

WasteConfirmRequest confirmRequestOf(const Json& body, const std::string& entryId) {
    if (!exactly(body, {"request_id"})) throw FormatException("Exact confirmation request required");
    WasteConfirmRequest request(uuidField(body, "request_id"));
    if (!sameIdText(request.requestId(), entryId)) throw FormatException("Confirmation identity differs");
    return request;
}

WasteCreateRequest createRequestOf(const Json& body, const std::string& branchId, const HumanLoginResponse& login) {
    if (!body.is_object()) throw FormatException("Foreign Waste creation evidence");
    WasteCreateRequest request(body);
    // Ties the creation to the login's pharmacy and to the branch recorded in the entry, so a body
    // for another pharmacy or branch is refused even when it is otherwise a valid request. Ids
    // differing only in letter case count as equal.
    if (!sameIdIgnoringCase(body.at("pharmacy_id"), login.user().pharmacyId()) ||
        !sameIdIgnoringCase(body.at("branch_id"), branchId)) {
        throw FormatException("Foreign Waste creation evidence");
    }
    return request;
}

// The entry's members and request body as the journal accepts them.
void checkEntry(const Json& entry, const HumanLoginResponse& login) {
    entryObject(entry);
    const std::string id = uuidField(entry, "id");
    const std::string branchId = uuidField(entry, "branch_id");
    const std::string kind = stringField(entry, "kind");
    const std::string state = stringField(entry, "state");
    const std::string raw = stringField(entry, "raw_request");
    const Json* outcomes = findMember(entry, "outcomes");
    const bool create = kind == "CREATE";
    const bool answered = state == "RECEIVED_UNVERIFIED" || state == "VERIFIED";
    const Json& response = memberOrNull(entry, "raw_response");
    const Json& status = memberOrNull(entry, "http_status");
    // NOT_CREATED is a state for creations only. The hash must match the retained request text, so
    // an altered request is noticed, and the outcomes can never be empty because an entry starts
    // with one. An answered state needs both the text and the status; UNKNOWN may have them too,
    // as when an answer arrived but failed its check.
    if (!isOneOf(kind, {"CREATE", "CONFIRM", "CANCEL", "RETRY"}) ||
        (!isOneOf(state, {"UNKNOWN", "RECEIVED_UNVERIFIED", "VERIFIED", "REJECTED", "NOT_SENT"}) &&
         !(create && state == "NOT_CREATED")) ||
        !memberIs(entry, "request_hash", sha256Hex(raw)) || outcomes == nullptr || !outcomes->is_array() ||
        outcomes->empty() || !(response.is_null() || response.is_string()) ||
        !(status.is_null() || jsonInt64(status)) || (answered && (!response.is_string() || !jsonInt64(status)))) {
        throw FormatException(kEvidence);
    }
    // A creation has no Waste id of its own, while the other three kinds must name the Waste they
    // act on.
    if (create) {
        if (presenceOf(entry, "waste_id") == Presence::given) throw FormatException(kEvidence);
    } else {
        uuidField(entry, "waste_id");
    }
    const Json body = parsedText(raw);
    if (kind == "CREATE") createRequestOf(body, branchId, login);
    if (kind == "CONFIRM") confirmRequestOf(body, id);
    if (kind == "CANCEL") cancelRequestOf(body, id);
    if (kind == "RETRY") wasteRetryRequestOf(body);
}

// Fails unless the entry's recorded answer is the one its request asked for.
void verifyAnswer(const Json& entry, const HumanLoginResponse& login) {
    const std::string kind = stringField(entry, "kind");
    const std::string branchId = stringField(entry, "branch_id");
    const std::string& pharmacyId = login.user().pharmacyId();
    const std::string& userId = login.user().id();
    const std::string* response = textMember(entry, "raw_response");
    const std::optional<std::int64_t> status = jsonInt64Member(entry, "http_status");
    if (response == nullptr || !status) throw FormatException(kEvidence);
    const Json answer = parsedText(*response);
    const Json body = parsedText(stringField(entry, "raw_request"));
    const std::string id = stringField(entry, "id");
    if (kind == "CREATE") {
        if (*status != 201) throw FormatException("Waste create201 required");
        WasteOperation(answer, branchId, pharmacyId).verifyCreate(createRequestOf(body, branchId, login), userId);
    } else if (kind == "CONFIRM") {
        // Unlike the other kinds, a confirmation has no fixed status here; the received status is
        // handed on to the check of the answer.
        WasteConfirmation(answer, userId, branchId, static_cast<int>(*status), pharmacyId, confirmRequestOf(body, id),
                          stringField(entry, "waste_id"));
    } else if (kind == "CANCEL") {
        if (*status != 200) throw FormatException("Waste cancellation200 required");
        WasteCancellation(answer, userId, branchId, pharmacyId, cancelRequestOf(body, id),
                          stringField(entry, "waste_id"));
    } else {
        if (*status != 200) throw FormatException("Waste retry200 required");
        WasteRetryResult(answer, wasteRetryRequestOf(body));
    }
}

// Two absent ids do not count as the same Waste, so creations, which have none, never match each
// other here.
bool sameWaste(const std::optional<std::string>& left, const std::optional<std::string>& right) {
    return left && right && sameIdText(*left, *right);
}

// The outcome of a failed send and the state it leaves.
Json failureOutcome(const std::exception_ptr& failure, bool firstDispatch) {
    // Throwing the stored failure again lets the handlers sort it by type. Handlers are tried in
    // order, so the specific ones must stay ahead of the general ones.
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& refused) {
        const int status = refused.problem().status();
        // Only an answer that counts as an outright refusal closes the action as REJECTED. Any
        // other problem status leaves it UNKNOWN, since the service may still have acted on it.
        const bool rejected = refusedOutright(status);
        return {{"state", rejected ? "REJECTED" : "UNKNOWN"}, {"error_type", "ProblemDetails"},
                {"problem_status", status}};
    } catch (const WasteActionNotSent& notSent) {
        // Not being sent settles the matter only for the first dispatch. On a replay the earlier
        // send may have arrived, so the action stays UNKNOWN.
        return {{"state", firstDispatch ? "NOT_SENT" : "UNKNOWN"}, {"error_type", notSent.typeName()}};
    } catch (const ToveraFailure& other) {
        return {{"state", "UNKNOWN"}, {"error_type", other.typeName()}};
    } catch (...) {
        return {{"state", "UNKNOWN"}, {"error_type", "Exception"}};
    }
}

}  // namespace

// Takes its values out of the entry, with the whole entry kept as text, so the object stays usable
// after the journal document is changed or gone. The status is left unset when the entry has none.
StoredWasteAction::StoredWasteAction(const Json& entry)
    : text_(WireJson::javascript(entry)), id_(stringField(entry, "id")),
      kind_(stringField(entry, "kind")), branchId_(stringField(entry, "branch_id")),
      wasteId_(entryWasteId(entry)), rawRequest_(stringField(entry, "raw_request")),
      rawResponse_(nullableString(entry, "raw_response")), state_(stringField(entry, "state")) {
    if (const std::optional<std::int64_t> status = jsonInt64Member(entry, "http_status")) {
        httpStatus_ = static_cast<int>(*status);
    }
}

Json StoredWasteAction::toJson() const { return parseJsonText(text_); }

// The journal in memory during one operation. Entries are addressed by index, which stays right
// when the document is moved into another coroutine; entries are only appended or replaced in
// place, so an index does not shift.
struct HumanWasteIntents::Document {
    std::string key;
    Json json;

    Json& actions() { return json["actions"]; }
    // The index of the entry `id`, compared ignoring case.
    std::optional<std::size_t> find(const std::string& id) const {
        const Json& actions = json.at("actions");
        for (std::size_t index = 0; index < actions.size(); ++index) {
            if (sameIdIgnoringCase(actions.at(index).at("id"), id)) return index;
        }
        return std::nullopt;
    }
    StoredWasteAction stored(std::size_t index) const {
        return StoredWasteAction(json.at("actions").at(index));
    }
};

QCoro::Task<HumanWasteIntents::Document> HumanWasteIntents::load(const HumanLoginResponse& login) {
    Json scope = journalScope(origin_, login);
    Document document{"waste." + journalKey(scope), Json::object()};
    // The check holds `login` by reference, so the read is awaited in this coroutine, while the
    // caller still keeps the login alive.
    QCoro::Task<Json> reading = documents_.read(
        document.key, std::move(scope), "Foreign Waste journal",
        [&login](const Json& json) {
            std::vector<std::string> seen;
            for (const Json& entry : json.at("actions")) {
                checkEntry(entry, login);
                // Ids are compared in lower case, so "AB…" and "ab…" are duplicates. The lookup
                // ignores case too and returns the first match, which would be ambiguous if both
                // were let in.
                std::string id = lowerAscii(stringField(entry, "id"));
                if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
                    throw FormatException("Duplicate Waste action identity");
                }
                seen.push_back(std::move(id));
                // The word VERIFIED is not taken on its own: the retained answer is compared with
                // the retained request again at each load.
                if (memberIs(entry, "state", "VERIFIED")) verifyAnswer(entry, login);
            }
        });
    document.json = co_await std::move(reading);
    co_return document;
}

QCoro::Task<void> HumanWasteIntents::save(Document& document) {
    QCoro::Task<void> writing = documents_.write(document.key, document.json);
    co_await std::move(writing);
}

// Sends a new action, or returns the held one when the same id comes with the same content.
// Repeating a call with an answered id does not send anything.
QCoro::Task<StoredWasteAction> HumanWasteIntents::perform(HumanLoginResponse login, std::string id,
                                                          std::string branchId, std::string kind,
                                                          std::string rawRequest, Send send,
                                                          std::optional<std::string> wasteId) {
    Json entry{{"id", id},
               {"kind", kind},
               {"branch_id", branchId},
               {"waste_id", textOrNull(wasteId)},
               {"raw_request", rawRequest},
               {"request_hash", sha256Hex(rawRequest)},
               {"raw_response", nullptr},
               {"http_status", nullptr},
               {"state", "UNKNOWN"},
               {"outcomes", Json::array({Json{{"state", "UNKNOWN"}}})}};
    // Checked before waiting for a turn, so a malformed request fails without touching the
    // journal.
    checkEntry(entry, login);
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    // The turn stays in scope to the end of the coroutine, so it covers the load, the send and the
    // last save.
    OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> loading = load(login);
    Document document = co_await std::move(loading);
    if (const std::optional<std::size_t> index = document.find(id)) {
        Json& held = document.actions()[*index];
        const std::optional<std::string> heldWaste = entryWasteId(held);
        // Either both ids are absent, or both are present and equal; one present and one absent
        // counts as a changed action.
        const bool sameWasteId = heldWaste ? wasteId && sameIdText(*heldWaste, *wasteId) : !wasteId;
        if (!memberIs(held, "kind", kind) || !memberIs(held, "raw_request", rawRequest) ||
            !sameIdIgnoringCase(held.at("branch_id"), branchId) || !sameWasteId) {
            throw StateError("Original Waste action cannot change");
        }
        // An entry without an answer in hand, such as UNKNOWN or REJECTED, is not sent again from
        // here; resending needs an explicit recovery.
        if (!memberIs(held, "state", "VERIFIED") && !memberIs(held, "state", "RECEIVED_UNVERIFIED")) {
            throw StateError("Recover the original Waste action explicitly");
        }
        // For an answer that was saved but not yet judged, this finishes the work. If the check
        // throws, nothing is saved and the entry keeps its state.
        verifyAnswer(held, login);
        held["state"] = "VERIFIED";
        QCoro::Task<void> saving = save(document);
        co_await std::move(saving);
        co_return document.stored(*index);
    }
    for (const Json& held : document.actions()) {
        const std::string state = stringField(held, "state");
        const bool unsettled = state == "UNKNOWN" || state == "RECEIVED_UNVERIFIED";
        const bool bothCreate = kind == "CREATE" && memberIs(held, "kind", "CREATE");
        // One unsettled creation blocks every other creation, because without a Waste id the two
        // cannot be told apart. For the other kinds, an unsettled action blocks any new action on
        // the same Waste, whatever its kind.
        if (unsettled && (bothCreate || sameWaste(entryWasteId(held), wasteId))) {
            throw StateError("Original uncertain Waste action blocks replacement");
        }
        // Settled actions also block a second one of the same kind on the same Waste, unless the
        // first was refused or never sent. A VERIFIED confirmation thus stops another under a new
        // id. A retry is blocked only by identical request text, so one with a higher
        // expected_retry_count passes.
        if (kind != "CREATE" && state != "REJECTED" && state != "NOT_SENT" && memberIs(held, "kind", kind) &&
            sameWaste(entryWasteId(held), wasteId) && (kind != "RETRY" || memberIs(held, "raw_request", rawRequest))) {
            throw StateError("Retain the original Waste action identity");
        }
    }
    document.actions().push_back(std::move(entry));
    const std::size_t index = document.actions().size() - 1;
    // Must finish before the send. If the program stops midway, the journal still shows an UNKNOWN
    // action, which blocks a replacement and can be recovered.
    QCoro::Task<void> saving = save(document);
    co_await std::move(saving);
    QCoro::Task<StoredWasteAction> sending = dispatch(std::move(login), std::move(document), index, std::move(send), true);
    StoredWasteAction settled = co_await std::move(sending);
    co_return settled;
}

// Takes the login and the document by value so they live in this coroutine's frame across each
// suspension. The entry must already be saved under `index`.
QCoro::Task<StoredWasteAction> HumanWasteIntents::dispatch(HumanLoginResponse login, Document document,
                                                           std::size_t index, Send send, bool firstDispatch) {
    std::exception_ptr failure;
    try {
        QCoro::Task<WasteActionResponse> sending = send();
        const WasteActionResponse response = co_await std::move(sending);
        Json& entry = document.actions()[index];
        entry["raw_response"] = response.rawResponse;
        entry["http_status"] = response.httpStatus;
        entry["state"] = "RECEIVED_UNVERIFIED";
        entry["outcomes"].push_back(
            {{"state", "RECEIVED_UNVERIFIED"}, {"http_status", response.httpStatus}, {"raw_response", response.rawResponse}});
        // The raw answer is written before it is judged, so neither a stop nor a failed check
        // loses it.
        QCoro::Task<void> saving = save(document);
        co_await std::move(saving);
        verifyAnswer(entry, login);
    } catch (...) {
        // A handler cannot contain co_await, so the failure is carried out of the block and
        // recorded afterwards.
        failure = std::current_exception();
    }
    Json& entry = document.actions()[index];
    // A creation answered with 201 whose body fails the check ends with the outcomes UNKNOWN,
    // RECEIVED_UNVERIFIED, UNKNOWN. Its raw_response stays in the entry, so recovery can judge it
    // again without sending.
    Json outcome = failure ? failureOutcome(failure, firstDispatch) : Json{{"state", "VERIFIED"}};
    entry["state"] = outcome.at("state");
    entry["outcomes"].push_back(std::move(outcome));
    QCoro::Task<void> saving = save(document);
    co_await std::move(saving);
    // Raised only after the outcome is saved, so a caller that sees the original failure can count
    // on the journal showing it. If that save fails, its own failure is raised instead.
    if (failure) std::rethrow_exception(failure);
    co_return document.stored(index);
}

QCoro::Task<StoredWasteAction> HumanWasteIntents::recover(HumanLoginResponse login, std::string id, Replay replay) {
    requireUuidId(id);
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> loading = load(login);
    Document document = co_await std::move(loading);
    const std::optional<std::size_t> found = document.find(id);
    if (!found) throw StateError("No saved Waste action has this identity");
    const std::size_t index = *found;
    Json& entry = document.actions()[index];
    // An answer already held is tried first; when it passes, the action is settled without any
    // request being sent.
    if (textMember(entry, "raw_response") != nullptr && verifiedAgain(entry, [&] { verifyAnswer(entry, login); })) {
        QCoro::Task<void> saving = save(document);
        co_await std::move(saving);
        co_return document.stored(index);
    }
    // A creation is refused here because replaying it could create a second Waste. It is settled
    // by settleCreation instead.
    if (memberIs(entry, "kind", "CREATE")) {
        throw UnsupportedError("Unknown unkeyed Waste creation cannot be replayed or replaced");
    }
    startRecovery(entry);
    // The start of the recovery is on record before the replay goes out, just as a new action is
    // saved before its first send.
    QCoro::Task<void> saving = save(document);
    co_await std::move(saving);
    StoredWasteAction held = document.stored(index);
    // The closure owns a copy of the held action, so the replay sees the retained request and does
    // not depend on the document, which is moved away next.
    Send send = [replay = std::move(replay), held]() { return replay(held); };
    QCoro::Task<StoredWasteAction> sending = dispatch(std::move(login), std::move(document), index, std::move(send), false);
    StoredWasteAction settled = co_await std::move(sending);
    co_return settled;
}

// Settles an unanswered creation without sending anything: with a Waste's text it becomes
// VERIFIED, without one NOT_CREATED. Neither state is unsettled, so either way new creations are
// no longer blocked by it.
QCoro::Task<StoredWasteAction> HumanWasteIntents::settleCreation(HumanLoginResponse login, std::string id,
                                                                 std::optional<std::string> waste) {
    requireUuidId(id);
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> loading = load(login);
    Document document = co_await std::move(loading);
    const std::optional<std::size_t> found = document.find(id);
    if (!found) throw StateError("No saved Waste action has this identity");
    const std::size_t index = *found;
    // A copy is worked on, so a check that throws below leaves the document and the saved journal
    // as they were.
    Json candidate = document.actions()[index];
    if (!memberIs(candidate, "kind", "CREATE") || !memberIs(candidate, "state", "UNKNOWN") ||
        textMember(candidate, "raw_response") != nullptr) {
        throw StateError("Only an unanswered Waste creation is settled from the branch's Waste");
    }
    candidate["outcomes"].push_back({{"state", "RECOVERY_STARTED"}});
    if (waste) {
        const Json answer = parsedText(*waste);
        const WasteOperation operation(answer, stringField(candidate, "branch_id"), login.user().pharmacyId());
        // A Waste in any other status is refused before it is compared with the creation request.
        if (operation.status() != "DRAFT") throw StateError("Only a Waste draft settles a creation");
        // One Waste may settle only one creation. Verified creations hold the Waste in their
        // answer, not in waste_id, so the id is taken from the retained text.
        for (const Json& held : document.actions()) {
            const std::string* response = textMember(held, "raw_response");
            if (!memberIs(held, "kind", "CREATE") || !memberIs(held, "state", "VERIFIED") || response == nullptr) {
                continue;
            }
            if (sameIdIgnoringCase(memberOrNull(parsedText(*response), "id"), operation.id())) {
                throw StateError("This Waste already settles another creation");
            }
        }
        candidate["raw_response"] = operation.storedText();
        // The check of a creation accepts no other status, and an answered state needs one at each
        // load.
        candidate["http_status"] = 201;
        candidate["outcomes"].push_back(
            {{"state", "RECEIVED_UNVERIFIED"}, {"http_status", 201}, {"raw_response", operation.storedText()}});
        // The same check as for a direct answer, so the Waste must match the retained request and
        // this user. The state changes only after it passes.
        verifyAnswer(candidate, login);
        candidate["state"] = "VERIFIED";
    } else {
        candidate["state"] = "NOT_CREATED";
    }
    // The trail then reads UNKNOWN, RECOVERY_STARTED, RECEIVED_UNVERIFIED, VERIFIED with a Waste,
    // or UNKNOWN, RECOVERY_STARTED, NOT_CREATED without one, when nothing else was recorded
    // before.
    candidate["outcomes"].push_back({{"state", candidate.at("state")}});
    document.actions()[index] = std::move(candidate);
    QCoro::Task<void> saving = save(document);
    co_await std::move(saving);
    co_return document.stored(index);
}

// Waits its turn like the changing operations, so it does not list an action halfway through its
// send, and passes the same entry checks at load.
QCoro::Task<std::vector<StoredWasteAction>> HumanWasteIntents::list(HumanLoginResponse login) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> loading = load(login);
    Document document = co_await std::move(loading);
    co_return documents_.rowsAndGiveBack<StoredWasteAction>(document.key, std::move(document.json));
}

}  // namespace tovera
