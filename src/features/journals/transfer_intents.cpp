/*
 * Journals an account's transfer actions and moves each entry from UNKNOWN through
 * RECEIVED_UNVERIFIED to CONFIRMED, or to REJECTED. A new action is saved before it is sent, and
 * its raw answer is saved before it is checked, so an interruption at either point leaves an entry
 * that shows how far it got. Entries left in doubt are settled by replaying the stored request or,
 * for approvals and dispatches, by comparing them with a transfer read from the service. Each
 * public operation runs inside a turn of queue_, loads the whole document, and hands it back
 * through giveBack, often by way of confirm or fail.
 */
#include "features/journals/transfer_intents.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "features/journals/journal_scope.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/sha256.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

constexpr const char* kUnsafeValue = "Unsafe JSON value; protocol decimals and int64 must be strings";
constexpr std::array<std::string_view, 6> kKinds = {"CREATE", "APPROVE", "DISPATCH",
                                                   "CANCEL", "RELEASE", "WAREHOUSE_RECEIVE"};

// Members of an entry that passed its checks.
const std::string& textOf(const Json& entry, const char* key) { return entry.at(key).get_ref<const std::string&>(); }
std::optional<std::string> transferOf(const Json& entry) { return textOrNone(entry, "transfer_id"); }
bool settledState(const std::string& state) { return state == "CONFIRMED" || state == "REJECTED"; }
// Two absent ids count as the same transfer, while an absent and a present one do not. Thus two
// creations without a transfer id match each other.
bool sameTransfer(const std::optional<std::string>& left, const std::optional<std::string>& right) {
    return left && right ? sameIdText(*left, *right) : left.has_value() == right.has_value();
}

// The scope is checked on the parsed request written out again, not on the raw object. The foreign
// argument is only the error text, so that a new request and stored evidence fail with different
// messages.
StockTransferRequest creationRequest(const Json& object, const HumanLoginResponse& session, const char* foreign) {
    StockTransferRequest request = StockTransferRequest::fromRaw(WireJson::javascript(object));
    const Json written = request.toJson();
    if (!memberIs(written, "pharmacy_id", session.user().pharmacyId()) ||
        !memberIs(written, "requested_by_user_id", session.user().id())) {
        throw FormatException(foreign);
    }
    return request;
}

// The answer check of an entry against the session it was sent under.
void verifyResponse(const StoredTransferIntent& entry, const HumanLoginResponse& session) {
    // The result types built below are discarded at once: they are constructed for the checks that
    // make them throw. Returning normally therefore means that the stored answer fits the stored
    // request, the transfer and this session.
    if (!entry.rawResponse()) throw FormatException("Expected string raw_response");
    const Json answer = syncObject(*entry.rawResponse());
    const std::string& kind = entry.kind();
    const std::string& pharmacy = session.user().pharmacyId();
    // Only a creation can lack a transfer id, and its branch does not use this value, so the empty
    // fallback is not compared with an answer.
    const std::string transferId = entry.transferId().value_or("");
    if (kind == "CREATE") {
        const StockTransferRequest request =
            creationRequest(syncObject(entry.rawRequest()), session, "Foreign transfer creator evidence");
        CreatedStockTransfer(answer, request);
    } else if (kind == "WAREHOUSE_RECEIVE") {
        WarehouseTransferReceipt(answer, session.user().id(), WarehouseTransferReceiptRequest::fromRaw(entry.rawRequest()),
                                 transferId);
    } else if (kind == "RELEASE") {
        StockTransferReleaseResult(answer, session.user().id(), pharmacy,
                                   StockTransferReleaseRequest::fromJson(syncObject(entry.rawRequest())), transferId);
    } else {
        // APPROVE and DISPATCH need only the matching ids and some text status. CANCEL also needs
        // one of two statuses, so an answer still saying "APPROVED" does not confirm a
        // cancellation.
        if (!memberIs(answer, "id", transferId) || !memberIs(answer, "pharmacy_id", pharmacy) ||
            textMember(answer, "status") == nullptr) {
            throw FormatException("Foreign transfer action result");
        }
        if (kind == "CANCEL") {
            StockTransferCancelRequest::fromJson(syncObject(entry.rawRequest()));
            if (!memberIs(answer, "status", "PENDING_TERMINAL_APPLY") && !memberIs(answer, "status", "CANCELLED")) {
                throw FormatException("Original cancellation decision required");
            }
        }
    }
}

// Reads the request by its kind before anything is stored.
void checkRequest(const std::string& kind, const Json& request, const HumanLoginResponse& session) {
    // APPROVE and DISPATCH have no branch here; admit requires their body to be empty.
    if (kind == "CREATE") {
        creationRequest(request, session, "Authenticated transfer requester scope required");
    } else if (kind == "CANCEL") {
        StockTransferCancelRequest::fromJson(request);
    } else if (kind == "RELEASE") {
        StockTransferReleaseRequest::fromJson(request);
    } else if (kind == "WAREHOUSE_RECEIVE") {
        WarehouseTransferReceiptRequest::fromRaw(WireJson::javascript(request));
    }
}

std::string allocationOf(const std::string& rawRelease) {
    return stringField(StockTransferReleaseRequest::fromJson(syncObject(rawRelease)).toJson(), "transfer_allocation_id");
}

// Refuses a new action that overlaps one the journal holds.
void admit(const Json& actions, const std::string& kind, const Json& request, const std::string& rawRequest,
           const std::optional<std::string>& transferId) {
    // A receipt number stays taken for its destination even after the receipt is CONFIRMED, and
    // whichever transfer it was for; only a REJECTED one frees it. With number 7 received at
    // branch A, another 7 at A is refused, while 7 at branch B passes this check.
    if (kind == "WAREHOUSE_RECEIVE") {
        const std::string destination = stringField(request, "destination_branch_id");
        const Json number = memberOrNull(request, "receipt_number");
        for (const Json& entry : actions) {
            if (textOf(entry, "kind") != kind || textOf(entry, "state") == "REJECTED") continue;
            const Json held = syncObject(textOf(entry, "raw_request"));
            if (memberIsSameId(held, "destination_branch_id", destination) && memberOrNull(held, "receipt_number") == number) {
                throw StateError(
                    "Original Warehouse receipt identity must be retained; its number cannot create a replacement action");
            }
        }
    }
    // A creation usually has no transfer id, so the overlap check further down would not see it.
    // One unsettled creation therefore blocks every new one in this journal, whatever its content.
    if (kind == "CREATE") {
        for (const Json& entry : actions) {
            if (textOf(entry, "kind") == "CREATE" && !settledState(textOf(entry, "state"))) {
                throw StateError("Original uncertain transfer creation must be recovered before another request");
            }
        }
    }
    if ((kind == "APPROVE" || kind == "DISPATCH") && !request.empty()) {
        throw FormatException("Exact empty transfer action body required");
    }
    // An unsettled action blocks any other kind on the same transfer too: while an APPROVE is
    // UNKNOWN, a DISPATCH is refused. Once the entry is CONFIRMED or REJECTED it no longer counts
    // here.
    if (transferId) {
        for (const Json& entry : actions) {
            if (settledState(textOf(entry, "state")) || !sameTransfer(transferOf(entry), transferId)) continue;
            // Releases of different allocations do not overlap.
            if (kind == "RELEASE" && textOf(entry, "kind") == "RELEASE" &&
                !sameIdText(allocationOf(textOf(entry, "raw_request")), stringField(request, "transfer_allocation_id"))) {
                continue;
            }
            throw StateError(
                "Original overlapping transfer action outcome is unresolved; replacement identities cannot repost it");
        }
    }
    // Unsettled duplicates were refused above, so this catches repeats of CONFIRMED actions sent
    // under a new id. A second APPROVE of an approved transfer stops here, but one that follows a
    // REJECTED entry goes through.
    for (const Json& entry : actions) {
        if (textOf(entry, "kind") == kind && textOf(entry, "state") != "REJECTED" &&
            textOf(entry, "raw_request") == rawRequest && sameTransfer(transferOf(entry), transferId)) {
            throw StateError("Original transfer action identity must be retained");
        }
    }
}

Json refusalRecord(const ProblemDetails& problem) {
    // StoredTransferIntent reads detail and reason back from this record by name, so the member
    // names here and there must stay the same.
    Json record = {{"state", "REJECTED"}, {"status", problem.status()}, {"detail", problem.detail()}};
    if (problem.details() && problem.details()->is_object()) {
        if (const std::string* reason = textMember(*problem.details(), "reason")) record["reason"] = *reason;
    }
    return record;
}

// A 4xx answer of the service, or none.
std::optional<ProblemDetails> refusalOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& refused) {
        // A 409 counts as a refusal and settles the entry. A 503 or a lost connection yields none,
        // because the service may still have carried out the action, and perform then leaves the
        // entry UNKNOWN.
        const int status = refused.problem().status();
        if (status >= 400 && status <= 499) return refused.problem();
    } catch (...) {
    }
    return std::nullopt;
}

std::string errorTypeOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure&) {
        return "ProblemDetails";
    } catch (const ToveraFailure& known) {
        return known.typeName();
    } catch (...) {
        return failureSummary(failure);
    }
}

// outcomes is a history that is only appended to, while state holds the present value. Without an
// outcome the state changes and the history stays as it was.
void setState(Json& entry, const char* state, std::optional<Json> outcome = std::nullopt) {
    entry["state"] = state;
    if (outcome) entry["outcomes"].push_back(std::move(*outcome));
}

// Sends a retained follow-up of a transfer (a release, a cancellation) again, read back as its request.
template <typename Request, typename Send>
auto replayOfTransfer(Send send) {
    return [send = std::move(send)](const StoredTransferIntent& entry) {
        // Dereferencing the transfer id relies on the StoredTransferIntent constructor, which
        // rejects an entry without one unless its kind is CREATE.
        return send(*entry.transferId(), Request::fromJson(syncObject(entry.rawRequest())));
    };
}

// Refuses what writing the entry as text and reading it back would refuse, without doing either:
// a number the text form cannot carry, or nesting too deep. The document around it parsed already.
void requireTextForm(const Json& entry) {
    constexpr std::int64_t largestSafe = 9007199254740991;  // 2^53 - 1
    // Walks the tree with its own stack, so that deep nesting cannot exhaust the call stack. The
    // entry has depth 1 and only arrays and objects count: in {"outcomes": [{"state": "UNKNOWN"}]}
    // the object, the array and the inner object give a deepest level of 3.
    std::vector<std::pair<const Json*, int>> open{{&entry, 1}};
    int deepest = 0;
    while (!open.empty()) {
        // Copied rather than bound by reference, since pop_back destroys the element and
        // emplace_back may move the storage.
        const auto [value, depth] = open.back();
        open.pop_back();
        switch (value->type()) {
        case Json::value_t::number_integer: {
            const auto number = value->get<std::int64_t>();
            if (number < -largestSafe || number > largestSafe) throw FormatException(kUnsafeValue);
            break;
        }
        // Integers come in a signed and an unsigned form, and each needs its own limit check.
        // 9007199254740991 passes and 9007199254740992 is refused. Floating-point values are
        // refused whatever their size, even 1.0.
        case Json::value_t::number_unsigned:
            if (value->get<std::uint64_t>() > std::uint64_t(largestSafe)) throw FormatException(kUnsafeValue);
            break;
        case Json::value_t::number_float:
        case Json::value_t::binary:
        case Json::value_t::discarded: throw FormatException(kUnsafeValue);
        case Json::value_t::array:
        case Json::value_t::object:
            deepest = std::max(deepest, depth);
            for (const Json& item : *value) open.emplace_back(&item, depth + 1);
            break;
        default: break;
        }
    }
    if (deepest > kMaxJsonDepth) throw FormatException("Invalid JSON text: nested too deeply");
}

// From here until the check has passed, the entry holds an answer nobody has judged. If the
// process ends in between, perform with the same id, a recovery, or for approvals and dispatches a
// readback checks the kept text without sending the action again.
void setAnswer(Json& entry, const std::string& text) {
    entry["raw_response"] = text;
    setState(entry, "RECEIVED_UNVERIFIED", Json{{"state", "RECEIVED_UNVERIFIED"}, {"raw_response", text}});
}

}  // namespace

StoredTransferIntent::StoredTransferIntent(const Json& entry) : entry_(entry) {
    // Runs before any member is read, because entry_ is later returned unchanged by toJson and
    // must be something the text form can carry.
    requireTextForm(entry_);
    if (!entry_.is_object()) throw FormatException("Expected direct Full Sync object");
    const Json& object = entry_;
    id_ = uuidField(object, "id");
    kind_ = stringField(object, "kind");
    state_ = stringField(object, "state");
    rawRequest_ = stringField(object, "raw_request");
    transferId_ = nullableString(object, "transfer_id");
    rawResponse_ = nullableString(object, "raw_response");
    const Json* outcomes = findMember(object, "outcomes");
    // An entry may lack an answer only in these two states. The reverse does not hold: an UNKNOWN
    // entry can carry an answer, namely one that failed its check.
    const bool unanswered = state_ == "UNKNOWN" || state_ == "REJECTED";
    if (!isOneOf(kind_, kKinds) || !isOneOf(state_, {"UNKNOWN", "RECEIVED_UNVERIFIED", "CONFIRMED", "REJECTED"}) ||
        !memberIs(object, "request_hash", sha256Hex(rawRequest_)) || outcomes == nullptr || !outcomes->is_array() ||
        (!transferId_ && kind_ != "CREATE") || (!rawResponse_ && !unanswered)) {
        throw FormatException("Original transfer action evidence differs");
    }
    if (transferId_) requireUuidId(*transferId_);
    if (state_ != "REJECTED") return;
    // Searched from the newest outcome back, so the latest refusal counts. A rejection concluded
    // from a readback records neither detail nor reason, which leaves both empty in refusal_.
    for (auto outcome = outcomes->rbegin(); outcome != outcomes->rend(); ++outcome) {
        if (outcome->is_object() && memberIs(*outcome, "state", "REJECTED")) {
            refusal_ = Refusal{textOrNone(*outcome, "detail"), textOrNone(*outcome, "reason")};
            return;
        }
    }
}

Json StoredTransferIntent::toJson() const { return entry_; }

struct HumanTransferIntents::Document {
    std::string key;
    Json json;

    Json& actions() { return json["actions"]; }
};

HumanTransferIntents::HumanTransferIntents(SecureStore& store, std::string origin)
    : documents_(store, kJournal, JournalShape{"actions", false, true}), origin_(std::move(origin)) {}

// The session is taken by reference and used after suspension, so the caller must keep it alive
// until the task is done. The public coroutines do so by holding it as a by-value parameter.
QCoro::Task<HumanTransferIntents::Document> HumanTransferIntents::load(const HumanLoginResponse& session) {
    Json scope = journalScope(origin_, session);
    Document document{journalKey(scope), Json::object()};
    QCoro::Task<Json> reading =
        documents_.read(document.key, std::move(scope), "Foreign Human transfer journal", [&session](const Json& json) {
            // One entry that fails its check fails the whole load, and with it every operation on
            // this journal. Confirmed answers are verified against the current session each time,
            // not just when they arrive.
            for (const Json& entry : json.at("actions")) {
                const StoredTransferIntent view(entry);
                if (view.state() == "CONFIRMED") verifyResponse(view, session);
            }
        });
    document.json = co_await std::move(reading);
    co_return document;
}

// The JSON moves out for the write and comes back afterwards, so references into it must not be
// kept across this call. The callers hold an index and look the entry up again.
QCoro::Task<void> HumanTransferIntents::save(Document& document) {
    QCoro::Task<Json> writing = documents_.writeAndHold(document.key, std::move(document.json));
    document.json = co_await std::move(writing);
}

// Moves the JSON out, so the document must not be used afterwards; anything still needed from it
// has to be copied first.
void HumanTransferIntents::giveBack(Document& document) { documents_.giveBack(document.key, std::move(document.json)); }

// Never returns normally: code after a co_await of this is not reached. With recorded set, the
// document is saved first, and if that save throws, its exception replaces the original failure.
QCoro::Task<void> HumanTransferIntents::fail(Document& document, std::exception_ptr failure, bool recorded) {
    if (recorded) {
        QCoro::Task<void> recording = save(document);
        co_await std::move(recording);
    }
    giveBack(document);
    std::rethrow_exception(failure);
}

// Does no checking of its own; the caller must have passed the entry through verifyResponse. The
// result is copied out before the document is given back.
QCoro::Task<StoredTransferIntent> HumanTransferIntents::confirm(Document& document, std::size_t index) {
    setState(document.actions()[index], "CONFIRMED", Json{{"state", "CONFIRMED"}});
    QCoro::Task<void> confirming = save(document);
    co_await std::move(confirming);
    StoredTransferIntent confirmed(document.actions().at(index));
    giveBack(document);
    co_return confirmed;
}

QCoro::Task<std::vector<StoredTransferIntent>> HumanTransferIntents::list(HumanLoginResponse session) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = load(session);
    Document document = co_await std::move(reading);
    std::vector<StoredTransferIntent> entries;
    entries.reserve(document.actions().size());
    for (const Json& entry : document.actions()) entries.emplace_back(entry);
    giveBack(document);
    co_return entries;
}

// Works as an idempotent call on the id. A new id is retained, sent, recorded and verified. A
// known id with the same content returns its confirmed entry or checks its kept answer, and is not
// sent again.
QCoro::Task<StoredTransferIntent> HumanTransferIntents::perform(HumanLoginResponse session, std::string id,
                                                                std::string kind, std::string rawRequest, Send send,
                                                                std::optional<std::string> transferId) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    requireUuidId(id);
    if (transferId) requireUuidId(*transferId);
    if (!isOneOf(kind, kKinds) || (kind != "CREATE" && !transferId)) {
        throw FormatException("Known transfer action required");
    }
    // Parsed and checked before the journal is loaded, so a malformed request leaves no entry
    // behind.
    const Json request = syncObject(rawRequest);
    checkRequest(kind, request, session);

    QCoro::Task<Document> reading = load(session);
    Document document = co_await std::move(reading);
    std::optional<std::size_t> index;
    bool answered = false;
    try {
        const Json& actions = document.actions();
        // The loop goes on after a match because a second entry with the same id must be refused,
        // not ignored.
        for (std::size_t at = 0; at < actions.size(); ++at) {
            if (!sameIdText(textOf(actions.at(at), "id"), id)) continue;
            if (index) throw StateError("Original transfer action cannot change");
            index = at;
        }
        if (index) {
            const Json& held = actions.at(*index);
            // The raw request is compared as text, so a known id is accepted only with the very
            // string it was kept with.
            if (textOf(held, "kind") != kind || !sameTransfer(transferOf(held), transferId) ||
                textOf(held, "raw_request") != rawRequest) {
                throw StateError("Original transfer action cannot change");
            }
            const StoredTransferIntent view(held);
            if (view.state() == "CONFIRMED") verifyResponse(view, session);
            if (view.state() == "REJECTED") throw StateError("Original transfer action was refused");
            // No kept answer means that the first sending ended in doubt, and posting again could
            // repeat the action. With an answer present, answered skips the sending and only the
            // check below is done.
            if (!view.rawResponse()) {
                throw UnsupportedError(
                    "Transfer action outcome unknown; use documented known-ID readback, never blind repost");
            }
            answered = true;
        } else {
            admit(actions, kind, request, rawRequest, transferId);
        }
    } catch (...) {
        giveBack(document);
        throw;
    }
    if (index && textOf(document.actions().at(*index), "state") == "CONFIRMED") {
        StoredTransferIntent confirmed(document.actions().at(*index));
        giveBack(document);
        co_return confirmed;
    }

    if (!index) {
        // The size before the push is the new entry's index: with 3 entries kept, the new one is
        // at 3.
        index = document.actions().size();
        document.actions().push_back({{"id", id},
                                      {"kind", kind},
                                      {"transfer_id", textOrNull(transferId)},
                                      {"raw_request", rawRequest},
                                      {"request_hash", sha256Hex(rawRequest)},
                                      {"state", "UNKNOWN"},
                                      {"raw_response", nullptr},
                                      {"outcomes", Json::array({{{"state", "UNKNOWN"}}})}});
        // Must complete before send is called. If the process ends while sending, the UNKNOWN
        // entry remains and admit keeps a replacement from being posted.
        QCoro::Task<void> retaining = save(document);
        co_await std::move(retaining);
    }
    if (!answered) {
        std::optional<std::string> answer;
        std::exception_ptr failure;
        try {
            QCoro::Task<std::string> sending = send();
            answer = co_await std::move(sending);
        } catch (...) {
            // The failure is carried out of the handler because C++ does not allow co_await inside
            // a catch block.
            failure = std::current_exception();
        }
        if (failure) {
            const std::optional<ProblemDetails> refused = refusalOf(failure);
            // Only a 4xx answer changes the entry. After any other failure it stays UNKNOWN as
            // already saved, so there is nothing to record and fail just gives the document back.
            if (refused) setState(document.actions()[*index], "REJECTED", refusalRecord(*refused));
            QCoro::Task<void> failing = fail(document, failure, refused.has_value());
            co_await std::move(failing);
        }
        setAnswer(document.actions()[*index], *answer);
        QCoro::Task<void> recording = save(document);
        co_await std::move(recording);
    }
    std::exception_ptr mismatch;
    try {
        verifyResponse(StoredTransferIntent(document.actions().at(*index)), session);
    } catch (...) {
        mismatch = std::current_exception();
    }
    if (mismatch) {
        logFailure("transfer_intent", mismatch);
        // raw_response stays in place, so a later call with this id checks the same answer again
        // instead of sending the action.
        setState(document.actions()[*index], "UNKNOWN");
        QCoro::Task<void> failing = fail(document, mismatch);
        co_await std::move(failing);
    }
    QCoro::Task<StoredTransferIntent> confirming = confirm(document, *index);
    StoredTransferIntent confirmed = co_await std::move(confirming);
    co_return confirmed;
}

QCoro::Task<void> HumanTransferIntents::settleFromReadback(HumanLoginResponse session, StockTransferDetail transfer) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = load(session);
    Document document = co_await std::move(reading);
    const Json readback = transfer.toJson();
    const bool dispatched = !memberOrNull(readback, "dispatched_at").is_null();
    bool changed = false;
    for (Json& entry : document.actions()) {
        const std::string& kind = textOf(entry, "kind");
        if ((kind != "APPROVE" && kind != "DISPATCH") || !sameTransfer(transferOf(entry), transfer.id())) continue;
        // A step that ended between keeping its answer and checking it is finished as it would have been.
        if (textOf(entry, "state") == "RECEIVED_UNVERIFIED") {
            try {
                verifyResponse(StoredTransferIntent(entry), session);
                setState(entry, "CONFIRMED", Json{{"state", "CONFIRMED"}});
            } catch (...) {
                logFailure("transfer_intent", std::current_exception());
                setState(entry, "UNKNOWN");
            }
            changed = true;
            continue;
        }
        // An UNKNOWN entry that holds an answer failed its check earlier and is left alone here.
        if (textOf(entry, "state") != "UNKNOWN" || !entry.at("raw_response").is_null()) continue;
        // Empty means that the readback does not decide. An APPROVE took effect unless the
        // transfer is still DRAFT. A DISPATCH took effect if dispatched_at is set and did not if
        // the transfer is still APPROVED; without the date and in another status it stays UNKNOWN.
        std::optional<bool> tookEffect;
        if (kind == "APPROVE") tookEffect = transfer.status() != "DRAFT";
        if (kind == "DISPATCH" && dispatched) tookEffect = true;
        if (kind == "DISPATCH" && !dispatched && transfer.status() == "APPROVED") tookEffect = false;
        if (!tookEffect) continue;
        if (*tookEffect) {
            // A CONFIRMED entry must have an answer, or the StoredTransferIntent constructor
            // rejects it. The readback takes that place, and later loads verify it like a direct
            // answer.
            entry["raw_response"] = WireJson::javascript(readback);
            setState(entry, "CONFIRMED", Json{{"state", "CONFIRMED"}, {"source", "READBACK"}});
        } else {
            // A rejected entry no longer blocks in admit, so the user can start the step again
            // under a new id.
            setState(entry, "REJECTED", Json{{"state", "REJECTED"}, {"source", "READBACK"}});
        }
        changed = true;
    }
    if (!changed) {
        giveBack(document);
        co_return;
    }
    QCoro::Task<void> recording = save(document);
    co_await std::move(recording);
    giveBack(document);
}

QCoro::Task<StoredTransferIntent> HumanTransferIntents::recoverTransferCreation(HumanLoginResponse session,
                                                                                std::string id, SendCreation send) {
    // Not a coroutine itself: the arguments move into the by-value parameters of recoverOriginal,
    // which keep them alive while it is suspended.
    return recoverOriginal(std::move(session), std::move(id), "CREATE",
                           [send = std::move(send)](const StoredTransferIntent& entry) {
                               return send(StockTransferRequest::fromRaw(entry.rawRequest()));
                           });
}

QCoro::Task<StoredTransferIntent> HumanTransferIntents::recoverWarehouseReceipt(HumanLoginResponse session,
                                                                                std::string id, SendReceipt send) {
    return recoverOriginal(std::move(session), std::move(id), "WAREHOUSE_RECEIVE",
                           [send = std::move(send)](const StoredTransferIntent& entry) {
                               return send(*entry.transferId(), WarehouseTransferReceiptRequest::fromRaw(entry.rawRequest()));
                           });
}

QCoro::Task<StoredTransferIntent> HumanTransferIntents::recoverRelease(HumanLoginResponse session, std::string id,
                                                                       SendRelease send) {
    return recoverOriginal(std::move(session), std::move(id), "RELEASE",
                           replayOfTransfer<StockTransferReleaseRequest>(std::move(send)));
}

QCoro::Task<StoredTransferIntent> HumanTransferIntents::recoverCancellation(HumanLoginResponse session, std::string id,
                                                                            SendCancellation send) {
    return recoverOriginal(std::move(session), std::move(id), "CANCEL",
                           replayOfTransfer<StockTransferCancelRequest>(std::move(send)));
}

// Unlike perform, this may send an entry in doubt again, always with the request it was kept with.
// The id must belong to exactly one entry, and that entry must be of the given kind.
QCoro::Task<StoredTransferIntent> HumanTransferIntents::recoverOriginal(HumanLoginResponse session, std::string id,
                                                                        std::string kind, Replay replay) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    requireUuidId(id);
    QCoro::Task<Document> reading = load(session);
    Document document = co_await std::move(reading);
    std::optional<std::size_t> index;
    std::size_t found = 0;
    for (std::size_t at = 0; at < document.actions().size(); ++at) {
        if (!sameIdText(textOf(document.actions().at(at), "id"), id)) continue;
        index = at;
        ++found;
    }
    try {
        if (found != 1) throw StateError("Original Warehouse receipt decision required");
        if (textOf(document.actions().at(*index), "kind") != kind) {
            throw UnsupportedError("Only original Human Warehouse receipt replay is supported");
        }
    } catch (...) {
        giveBack(document);
        throw;
    }
    // A copy, so it stays valid for the replay while save moves the document's JSON away and back.
    const StoredTransferIntent held(document.actions().at(*index));
    if (held.state() == "CONFIRMED") {
        verifyResponse(held, session);
        giveBack(document);
        co_return held;
    }
    std::exception_ptr failure;
    if (held.state() == "RECEIVED_UNVERIFIED") {
        try {
            verifyResponse(held, session);
        } catch (...) {
            failure = std::current_exception();
        }
    } else {
        // Saved before the replay, so the history shows the attempt even if the process ends
        // during it. The entry's state is not touched yet.
        document.actions()[*index]["outcomes"].push_back({{"state", "RECOVERY_STARTED"}});
        QCoro::Task<void> starting = save(document);
        co_await std::move(starting);
        std::optional<std::string> answer;
        try {
            QCoro::Task<std::string> replaying = replay(held);
            answer = co_await std::move(replaying);
        } catch (...) {
            failure = std::current_exception();
        }
        if (answer) {
            setAnswer(document.actions()[*index], *answer);
            QCoro::Task<void> recording = save(document);
            co_await std::move(recording);
            try {
                verifyResponse(StoredTransferIntent(document.actions().at(*index)), session);
            } catch (...) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        // Any failure ends here, a 4xx included: a refused replay does not turn the entry into
        // REJECTED, because the first sending may have gone through. A 409 is noted as
        // RECOVERY_FAILED with error_type "ProblemDetails", and the entry goes back to UNKNOWN for
        // another try.
        setState(document.actions()[*index], "UNKNOWN", Json{{"state", "RECOVERY_FAILED"}, {"error_type", errorTypeOf(failure)}});
        QCoro::Task<void> failing = fail(document, failure);
        co_await std::move(failing);
    }
    QCoro::Task<StoredTransferIntent> confirming = confirm(document, *index);
    StoredTransferIntent confirmed = co_await std::move(confirming);
    co_return confirmed;
}

}  // namespace tovera
