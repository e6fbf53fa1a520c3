/*
 * Keeps a user's call-centre requests and customers in one JSON document and takes each request
 * from saved to settled. Each public operation waits for its turn in one queue, loads the
 * document, works on it and ends by giving it back, so operations on one journal follow one
 * another, service call included. send writes a SENDING row first, while resend and check pick a
 * stored row through settleAgain; all three end in settle, which runs the step and records the
 * outcome. Rows are checked by constructing a SentCallCenterRequest from them.
 */
#include "features/call_center/human_call_center_journal.h"

#include <algorithm>

#include "features/journals/journal_scope.h"
#include "platform/clock.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/utc_text.h"
#include "protocol/core/wire_json.h"
#include "protocol/identity/user_identity.h"
#include "protocol/sales/call_center_order.h"

namespace tovera {

namespace {

const char* const kRequests = "requests";
const char* const kCustomers = "customers";
const char* const kUnreadable = "Saved Call Center request is unreadable";

// SENDING, UNKNOWN and PENDING are the states still open. bound uses this to decide what may
// expire, settle to decide when a row gets its settled_at.
bool settledState(const std::string& state) { return state == "APPROVED" || state == "REJECTED" || state == "REFUSED"; }

std::string requestIdOf(const Json& row) { return stringField(row.at("intent"), "request_id"); }

// A settled row ages from when it settled; a row settled before that was kept, from when it was sent.
std::int64_t settledMicroseconds(const Json& row) {
    const Json* settledAt = findMember(row, "settled_at");
    const std::string at = settledAt != nullptr && settledAt->is_string() ? settledAt->get<std::string>()
                                                                          : stringField(row, "sent_at");
    return ProtocolInstant::parse(at).microseconds();
}

CallCenterOrderView viewOf(const std::string& text, const Json& row) {
    return CallCenterOrderView(text, stringField(row, "branch_id"), {.requestId = requestIdOf(row)});
}

}  // namespace

Json CallCenterLineLabel::toJson() const { return {{"medicine", medicine}, {"unit", unit}, {"quantity", quantity}}; }

CallCenterCustomer CallCenterCustomer::fromJson(const Json& value) {
    if (!value.is_object()) throw FormatException("Foreign Call Center record");
    CallCenterCustomer customer{.id = stringField(value, "id"), .name = {}, .phone = {}};
    // Checked before the name is read, so a record with both wrong fails on its id.
    requireUuidId(customer.id);
    customer.name = stringField(value, "name");
    customer.phone = nullableString(value, "phone");
    return customer;
}

Json CallCenterCustomer::toJson() const { return {{"id", id}, {"name", name}, {"phone", textOrNull(phone)}}; }

std::optional<SellFirstBatch> sellFirstOf(const std::optional<std::string>& code, const Json& details) {
    // An absent code compares unequal to the text, so it yields none as well.
    if (code != "SELL_FIRST" || !details.is_object()) return std::nullopt;
    return SellFirstBatch{.batchNumber = lenientNullableText(details, "batch_number"),
                          .firstExpiry = lenientNullableText(details, "first_expiry")};
}

SentCallCenterRequest::SentCallCenterRequest(const Json& row) : text_(WireJson::javascript(row)) {
    // findMember is called only on an object; for any other row the three pointers stay null.
    const Json* state = row.is_object() ? findMember(row, "state") : nullptr;
    const Json* labels = row.is_object() ? findMember(row, "labels") : nullptr;
    const Json* name = row.is_object() ? findMember(row, "customer_name") : nullptr;
    if (!isOneOf(state, {"SENDING", "UNKNOWN", "REFUSED", "PENDING", "APPROVED", "REJECTED"}) || labels == nullptr ||
        !labels->is_array() || name == nullptr || !name->is_string()) {
        throw FormatException(kUnreadable);
    }
    const Json* intent = findMember(row, "intent");
    // A missing intent goes to the decoder as JSON null, so the message comes from the decoder and
    // not from the check above.
    const CallCenterOrderIntent decoded(intent != nullptr ? *intent : Json());
    if (const std::optional<std::string> view = nullableString(row, "raw_view")) {
        // Built only so that a view that does not decode throws here; the object itself is
        // dropped, and view() decodes the text again.
        CallCenterOrderView(*view, stringField(row, "branch_id"), {.requestId = decoded.requestId()});
    }
}

std::string SentCallCenterRequest::id() const { return requestIdOf(toJson()); }

std::string SentCallCenterRequest::branchId() const { return stringField(toJson(), "branch_id"); }

CallCenterOrderIntent SentCallCenterRequest::intent() const { return CallCenterOrderIntent(toJson().at("intent")); }

std::vector<CallCenterLineLabel> SentCallCenterRequest::labels() const {
    std::vector<CallCenterLineLabel> labels;
    // Held in a local because the loop walks a reference into it. Looping over
    // toJson().at("labels") directly would, before C++23, leave that reference dangling once the
    // temporary is gone.
    const Json row = toJson();
    for (const Json& label : row.at("labels")) {
        // The constructor checks only that labels is an array, so a row that loaded can still
        // throw here over one of its entries.
        if (!label.is_object()) throw TypeError("Expected text medicine");
        labels.push_back({lenientText(label, "medicine"), lenientText(label, "unit"), lenientText(label, "quantity")});
    }
    return labels;
}

std::string SentCallCenterRequest::sentAt() const { return stringField(toJson(), "sent_at"); }

std::string SentCallCenterRequest::customerName() const { return stringField(toJson(), "customer_name"); }

std::string SentCallCenterRequest::state() const { return stringField(toJson(), "state"); }

std::optional<CallCenterOrderView> SentCallCenterRequest::view() const {
    const Json row = toJson();
    // Null from send until settle records a first answer. A later step that fails leaves it alone,
    // so the view may be older than the last attempt.
    const std::optional<std::string> view = nullableString(row, "raw_view");
    if (!view) return std::nullopt;
    return viewOf(*view, row);
}

std::optional<SellFirstBatch> SentCallCenterRequest::sellFirst() const {
    const Json row = toJson();
    const Json* details = findMember(row, "refused_details");
    // send does not write refused_code or refused_details; settle adds them with a refusal. Absent
    // details become JSON null, for which sellFirstOf returns none.
    return sellFirstOf(lenientNullableText(row, "refused_code"), details != nullptr ? *details : Json());
}

Json SentCallCenterRequest::toJson() const { return parseJsonText(text_); }

// A loaded document with the key it is stored under. save moves the JSON out for the length of the
// write and giveBack takes it for good, so rows may be touched only outside those spans.
struct HumanCallCenterJournal::Document {
    std::string key;
    Json json;

    Json& requests() { return json[kRequests]; }
    // The one row kept under the request id.
    std::size_t indexOf(const std::string& requestId) const {
        std::optional<std::size_t> found;
        const Json& rows = json.at(kRequests);
        for (std::size_t index = 0; index < rows.size(); ++index) {
            if (requestIdOf(rows.at(index)) != requestId) continue;
            // The scan goes on after the first match to find a second one. With two rows under one
            // id, settling either could record the outcome on the wrong one, so neither is picked.
            if (found) throw StateError("Saved Call Center request is ambiguous");
            found = index;
        }
        if (!found) throw StateError("No saved Call Center request");
        return *found;
    }
};

HumanCallCenterJournal::HumanCallCenterJournal(SecureStore& store, std::string origin, const Clock& clock)
    : documents_(store, kJournal, JournalShape{.entries = kRequests, .current = false, .lists = {kCustomers}}),
      origin_(std::move(origin)),
      clock_(clock) {}

HumanCallCenterJournal::~HumanCallCenterJournal() = default;

QCoro::Task<HumanCallCenterJournal::Document> HumanCallCenterJournal::load(const HumanLoginResponse& login) {
    Json scope = journalScope(origin_, login);
    // The key is made here, before the next statement moves the scope away.
    Document document{"call-center." + journalKey(scope), Json::object()};
    QCoro::Task<Json> reading =
        documents_.read(document.key, std::move(scope), "Foreign Call Center record", [](const Json& json) {
            // Constructing the row is the whole check, and one bad row throws. Customers are not
            // looked at here; customers() decodes them.
            for (const Json& row : json.at(kRequests)) SentCallCenterRequest{row};
        });
    document.json = co_await std::move(reading);
    co_return document;
}

// Runs on each save. With 720 hours kept, a save on 31 March at 12:00 has its cutoff on 1 March at
// 12:00: a row settled at 11:59 that day is dropped, one settled exactly at 12:00 stays.
void HumanCallCenterJournal::bound(Json& json) const {
    const std::int64_t oldest =
        std::chrono::duration_cast<std::chrono::microseconds>((clock_.now() - kSettledKeptFor).time_since_epoch()).count();
    Json& rows = json[kRequests];
    Json kept = Json::array();
    for (Json& row : rows) {
        // The state is tested first, so an open row stays whatever its age and its time is not
        // even parsed.
        if (settledState(stringField(row, "state")) && settledMicroseconds(row) < oldest) {
            continue;
        }
        kept.push_back(std::move(row));
    }
    // Rows behind a dropped one move forward, so an index or reference taken before this point no
    // longer fits.
    rows = std::move(kept);
    Json& customers = json[kCustomers];
    if (customers.size() > kCustomersKept) {
        // addCustomer appends, so the oldest stand at the front: of 203 customers the first 3 go.
        // The size test above also keeps the unsigned subtraction from wrapping.
        customers.erase(customers.begin(), customers.begin() + static_cast<std::ptrdiff_t>(customers.size() - kCustomersKept));
    }
}

QCoro::Task<void> HumanCallCenterJournal::save(Document& document) {
    bound(document.json);
    // Moved through the write, not copied: the rows are many. Whoever saves last gives the document back.
    QCoro::Task<Json> writing = documents_.writeAndHold(document.key, std::move(document.json));
    // Until the write completes the document has no JSON to read, so no reference into it may be
    // carried across a call to save.
    document.json = co_await std::move(writing);
}

// The login is taken by value because load keeps a reference to it across suspensions; the copy
// lives in this coroutine's frame.
QCoro::Task<std::vector<CallCenterCustomer>> HumanCallCenterJournal::customers(HumanLoginResponse login) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    // The turn is a local, held until the coroutine ends, so no other operation of this journal
    // works on the document between load and giveBack.
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> loading = load(login);
    Document document = co_await std::move(loading);
    std::vector<CallCenterCustomer> customers;
    for (const Json& customer : document.json.at(kCustomers)) customers.push_back(CallCenterCustomer::fromJson(customer));
    documents_.giveBack(document.key, std::move(document.json));
    co_return customers;
}

QCoro::Task<std::vector<SentCallCenterRequest>> HumanCallCenterJournal::requests(HumanLoginResponse login) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> loading = load(login);
    Document document = co_await std::move(loading);
    std::vector<SentCallCenterRequest> rows = documents_.rowsAndGiveBack<SentCallCenterRequest>(document.key, std::move(document.json));
    // send appends, so rows are stored oldest first: A, B, C is returned as C, B, A.
    std::reverse(rows.begin(), rows.end());
    co_return rows;
}

QCoro::Task<void> HumanCallCenterJournal::addCustomer(HumanLoginResponse login, CallCenterCustomer customer) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> loading = load(login);
    Document document = co_await std::move(loading);
    document.json[kCustomers].push_back(customer.toJson());
    QCoro::Task<void> saving = save(document);
    co_await std::move(saving);
    documents_.giveBack(document.key, std::move(document.json));
}

QCoro::Task<SentCallCenterRequest> HumanCallCenterJournal::send(HumanLoginResponse login, std::string branchId,
                                                                std::string customerName, CallCenterOrderIntent intent,
                                                                std::vector<CallCenterLineLabel> labels, Sender sender,
                                                                std::string sentAt) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> loading = load(login);
    Document document = co_await std::move(loading);
    Json row = Json::object();
    row["branch_id"] = branchId;
    // The whole intent is stored, so a resend after a restart can rebuild it with the same request
    // id.
    row["intent"] = syncObject(intent.storedText());
    row["customer_name"] = customerName;
    row["labels"] = Json::array();
    for (const CallCenterLineLabel& label : labels) row["labels"].push_back(label.toJson());
    row["sent_at"] = sentAt;
    row["state"] = "SENDING";
    row["raw_view"] = nullptr;
    row["refused_status"] = nullptr;
    // Checks the new row before it is stored. load runs the same check over the rows, so one that
    // fails it would make the whole document unreadable later.
    SentCallCenterRequest{row};
    for (const Json& stored : document.requests()) {
        if (requestIdOf(stored) == intent.requestId()) {
            // This moves away the array the loop is walking, which works only because the throw
            // leaves the loop at once.
            documents_.giveBack(document.key, std::move(document.json));
            throw StateError("This request was already saved");
        }
    }
    document.requests().push_back(std::move(row));
    QCoro::Task<void> saving = save(document);
    // The row must be written before the sender is called. If the app stops in between, a SENDING
    // row remains that resend or check can settle.
    co_await std::move(saving);
    // Looked up after the save, since bound may have dropped earlier rows: a row appended at index
    // 5 sits at 3 once two before it have expired. It also has to come before the next line moves
    // the intent away.
    const std::size_t index = document.indexOf(intent.requestId());
    Step step = [sender = std::move(sender), intent = std::move(intent)]() { return sender(intent); };
    // Only this first sending passes true, so only here can a row become REFUSED.
    QCoro::Task<SentCallCenterRequest> settling = settle(std::move(document), index, std::move(step), true);
    co_return co_await std::move(settling);
}

QCoro::Task<SentCallCenterRequest> HumanCallCenterJournal::resend(HumanLoginResponse login, std::string requestId,
                                                                  Sender sender) {
    // Operations take turns, so a SENDING row met here is not one this journal is still sending;
    // its outcome was never recorded. It is therefore treated like UNKNOWN.
    return settleAgain(
        std::move(login), std::move(requestId),
        [](const std::string& state) { return state == "UNKNOWN" || state == "SENDING"; },
        [sender = std::move(sender)](const SentCallCenterRequest& row) -> Step {
            return [sender, intent = row.intent()]() { return sender(intent); };
        });
}

QCoro::Task<SentCallCenterRequest> HumanCallCenterJournal::check(HumanLoginResponse login, std::string requestId,
                                                                 Reader reader) {
    // APPROVED and REJECTED rows are read again too and take over the answer's view and state.
    return settleAgain(
        std::move(login), std::move(requestId), [](const std::string& state) { return state != "REFUSED"; },
        [reader = std::move(reader)](const SentCallCenterRequest& row) -> Step {
            return [reader, branchId = row.branchId(), requestId = row.id()]() { return reader(branchId, requestId); };
        });
}

QCoro::Task<SentCallCenterRequest> HumanCallCenterJournal::settleAgain(
    HumanLoginResponse login, std::string requestId, std::function<bool(const std::string&)> goesOut,
    std::function<Step(const SentCallCenterRequest&)> stepOf) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> loading = load(login);
    Document document = co_await std::move(loading);
    // No save comes between this lookup and settle's use of the index, so it still fits there.
    const std::size_t index = document.indexOf(requestId);
    // Holds its own text, so it stays usable after the document is given back or moved into
    // settle.
    const SentCallCenterRequest row(document.requests().at(index));
    if (!goesOut(row.state())) {
        documents_.giveBack(document.key, std::move(document.json));
        co_return row;
    }
    QCoro::Task<SentCallCenterRequest> settling = settle(std::move(document), index, stepOf(row), false);
    co_return co_await std::move(settling);
}

QCoro::Task<SentCallCenterRequest> HumanCallCenterJournal::settle(Document document, std::size_t index, Step step,
                                                                  bool recordRefusals) {
    // The failure is kept and handled after the try block because C++ forbids co_await inside a
    // catch handler, and the save below has to be awaited on failure as well.
    std::exception_ptr failure;
    std::optional<CallCenterOrderView> answer;
    try {
        QCoro::Task<CallCenterOrderView> stepping = step();
        answer.emplace(co_await std::move(stepping));
    } catch (...) {
        failure = std::current_exception();
    }
    Json& row = document.requests().at(index);
    // Read before the state changes, so that checking a settled row does not restart its time: one
    // settled on 1 March and checked on 20 March still ages from 1 March.
    const bool wasSettled = settledState(stringField(row, "state"));
    if (answer) {
        row["raw_view"] = answer->storedText();
        row["state"] = answer->state();
        row["refused_status"] = nullptr;
    } else {
        const ProblemDetails* refusal = nullptr;
        try {
            // Thrown again only to sort it by type. Anything but a ProblemFailure falls to the
            // empty handler and is dealt with below like an unknown outcome.
            std::rethrow_exception(failure);
        } catch (const ProblemFailure& problem) {
            const int status = problem.problem().status();
            // On a first send a 409 makes the row REFUSED with its status, code and details. A 500
            // or a lost connection says nothing certain about the order, so that row becomes
            // UNKNOWN and can be sent again.
            if (recordRefusals && (status == 400 || status == 403 || status == 404 || status == 409 || status == 422)) {
                refusal = &problem.problem();
                row["state"] = "REFUSED";
                row["refused_status"] = status;
                row["refused_code"] = textOrNull(refusal->code());
                row["refused_details"] = refusal->details().value_or(Json());
            }
        } catch (...) {
        }
        // Only SENDING changes here. A failed check of a PENDING or APPROVED row leaves its state
        // as it was.
        if (refusal == nullptr && row.at("state") == "SENDING") row["state"] = "UNKNOWN";
    }
    if (!wasSettled && settledState(stringField(row, "state"))) row["settled_at"] = utcIsoText(clock_.now());
    // Made before save, because row refers into the JSON that save moves away. Its checks also
    // cover the new state and view before they are written.
    const SentCallCenterRequest settled(row);
    QCoro::Task<void> saving = save(document);
    co_await std::move(saving);
    documents_.giveBack(document.key, std::move(document.json));
    // Thrown only after the save, so a caller that gets an exception, a refusal included, finds
    // the outcome already in the journal.
    if (failure) std::rethrow_exception(failure);
    co_return settled;
}

}  // namespace tovera
