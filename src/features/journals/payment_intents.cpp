/*
 * Retains payment changes per branch, sends the current one through the caller's function and
 * records the answers. The operations current, prepare and submit each take a turn from the queue
 * and hold it to their end, because they share known_ and rewrite a document whole. Within a turn,
 * load takes the document from known_ or decodes it anew, and keep or save puts it back. A
 * document holds its intents twice, as the JSON to be written and as decoded entries, and a change
 * must reach both at the same index.
 */
#include "features/journals/payment_intents.h"

#include "features/journals/journal_document.h"
#include "features/journals/journal_scope.h"
#include "protocol/core/failures.h"
#include "protocol/core/decode_forms.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// One decoded intent; its answers stand in the order they were recorded, so the last one tells
// where the change is.
struct Retained {
    PaymentChangeRequest request;
    std::vector<PendingPaymentChange> answers;
};

// An answer belongs to a request only if it repeats its id, enabled flag, terminal and version.
// New answers and stored ones pass the same test.
void match(const PaymentChangeRequest& request, const PendingPaymentChange& answer) {
    if (answer.changeId() != request.changeId() || answer.desiredEnabled() != request.enabled() ||
        answer.desiredTerminalId() != request.paymentTerminalId() || answer.desiredVersion().toWire() != request.desiredVersion()) {
        throw FormatException("Human response does not match retained intent");
    }
}

Retained decode(const Json& entry, const HumanLoginResponse& login, const std::string& branchId) {
    const Json* raw = findMember(entry, "raw_request");
    if (raw == nullptr || !raw->is_string()) throw FormatException("Invalid stored payment intent");
    // The request is kept as JSON text inside a JSON string, so that its exact bytes survive; it
    // therefore needs a parse of its own.
    const Json text = parseJsonTextOrDiscarded(raw->get<std::string>());
    if (!text.is_object() || !isBooleanMember(text, "enabled")) throw FormatException("Invalid stored payment intent");
    PaymentChangeRequest request(uuidField(text, "change_id"), text["enabled"].get<bool>(),
                                 stringField(text, "expected_effective_version"), nullableString(text, "payment_terminal_id"));
    const std::string hash = request.scopedHash(login.user().pharmacyId(), branchId, login.user().id());
    const std::string stored = stringField(entry, "hash");
    const Json* responses = findMember(entry, "responses");
    // The request rebuilt from the fields must give back the stored text byte for byte, so a
    // resend carries what was retained. The hash also covers pharmacy, branch and person, which
    // ties the entry to this scope.
    if (request.rawJson() != raw->get<std::string>() || stored != hash || responses == nullptr || !responses->is_array()) {
        throw FormatException("Human payment intent bytes/hash differ");
    }
    Retained retained{std::move(request), {}};
    for (const Json& response : *responses) {
        if (!response.is_object()) throw FormatException("Invalid stored response");
        PendingPaymentChange answer(response, login.user().pharmacyId(), branchId);
        match(retained.request, answer);
        retained.answers.push_back(std::move(answer));
    }
    return retained;
}

StoredHumanPaymentIntent stored(Retained retained) {
    std::optional<PendingPaymentChange> last;
    if (!retained.answers.empty()) last = retained.answers.back();
    return {std::move(retained.request), std::move(last)};
}

}  // namespace

// The document of one branch: `json` is what is written back, `entries` its
// intents decoded once, in the same order.
struct HumanPaymentIntents::Document {
    std::string key;
    Json json;
    std::vector<Retained> entries;
    // The text as stored, which load compares to decide whether the decoded entries still hold;
    // empty for a fresh document.
    std::string text;

    Json& intents() { return json["intents"]; }
    // The index of the current change's entry, or none.
    std::optional<std::size_t> current() const {
        const Json& id = json.at("current");
        if (id.is_null()) return std::nullopt;
        std::optional<std::size_t> found;
        for (std::size_t index = 0; index < entries.size(); ++index) {
            // An id that is not a string matches no entry and so ends in the failure after the
            // loop. The scan continues past a match to catch a repeated id.
            if (!id.is_string() || entries[index].request.changeId() != id.get<std::string>()) continue;
            if (found) throw FormatException("Human journal current identity differs");
            found = index;
        }
        if (!found) throw FormatException("Human journal current identity differs");
        return found;
    }
};

HumanPaymentIntents::HumanPaymentIntents(SecureStore& store, std::string origin)
    : store_(store, kJournal), origin_(std::move(origin)) {}

// Defined here because unique_ptr needs the complete Document to destroy it, and the header only
// declares that type.
HumanPaymentIntents::~HumanPaymentIntents() = default;

// The namespace is needed: a plain newId() would call this method itself without end.
std::string HumanPaymentIntents::newId() { return tovera::newId(); }

QCoro::Task<HumanPaymentIntents::Document> HumanPaymentIntents::load(const HumanLoginResponse& login,
                                                                    const std::string& branchId) {
    Json scope = journalScope(origin_, login, JournalSubject{"branch_id", branchId});
    Document document{journalKey(scope), Json::object(), {}, {}};
    QCoro::Task<std::optional<std::string>> reading = store_.read(document.key);
    const std::optional<std::string> text = co_await std::move(reading);
    if (text && known_ && known_->key == document.key && known_->text == *text) {
        // Taken out rather than copied, so if the operation fails before keep or save, the next
        // load decodes the stored text afresh.
        Document known = std::move(*known_);
        known_.reset();
        co_return known;
    }
    document.json = journalDocumentOf(text, scope, "Human payment journal scope differs");
    for (const Json& entry : document.intents()) {
        if (!entry.is_object()) throw FormatException("Invalid Human intent journal");
        document.entries.push_back(decode(entry, login, branchId));
    }
    document.text = text.value_or(std::string());
    co_return document;
}

QCoro::Task<void> HumanPaymentIntents::save(Document document) {
    // Dropped first, so a failed write leaves no remembered document that may differ from the
    // store.
    known_.reset();
    document.text = WireJson::javascript(document.json);
    QCoro::Task<void> writing = store_.write(document.key, document.text);
    co_await std::move(writing);
    keep(std::move(document));
}

void HumanPaymentIntents::keep(Document document) { known_ = std::make_unique<Document>(std::move(document)); }

QCoro::Task<std::optional<StoredHumanPaymentIntent>> HumanPaymentIntents::current(HumanLoginResponse login, std::string branchId) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    // The turn has to live until the coroutine ends, as other operations could otherwise run while
    // this one is suspended at a co_await.
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> loading = load(login, branchId);
    Document document = co_await std::move(loading);
    const std::optional<std::size_t> current = document.current();
    std::optional<StoredHumanPaymentIntent> found;
    // The entry is copied, since the document itself goes back to known_ just below.
    if (current) found = stored(document.entries[*current]);
    keep(std::move(document));
    co_return found;
}

QCoro::Task<void> HumanPaymentIntents::prepare(HumanLoginResponse login, std::string branchId, PaymentChangeRequest request) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> loading = load(login, branchId);
    Document document = co_await std::move(loading);
    if (const std::optional<std::size_t> current = document.current()) {
        const Retained& held = document.entries[*current];
        if (held.request.changeId() == request.changeId()) {
            // Preparing the same request again is accepted without a write, but its id with
            // different content is refused.
            if (held.request.rawJson() != request.rawJson()) throw StateError("Immutable Human intent conflicts");
            keep(std::move(document));
            co_return;
        }
        // No answer yet counts as unresolved too: the request may have been sent and its answer
        // lost.
        if (held.answers.empty() || held.answers.back().state() != "APPLIED") {
            throw StateError("Original Human payment intent remains unresolved");
        }
    }
    // Ids of settled changes stay taken, because current() fails on a document in which the
    // current id occurs twice.
    for (const Retained& entry : document.entries) {
        if (entry.request.changeId() == request.changeId()) throw StateError("Cannot reuse a previous Human change identity");
    }
    // The JSON entry, its hash and the current id are all taken from the request before it is
    // moved into the decoded entries. Should the save fail, this changed document is discarded
    // with the call.
    document.intents().push_back(
        {{"raw_request", request.rawJson()},
         {"hash", request.scopedHash(login.user().pharmacyId(), branchId, login.user().id())},
         {"responses", Json::array()}});
    document.json["current"] = request.changeId();
    document.entries.push_back({std::move(request), {}});
    QCoro::Task<void> saving = save(std::move(document));
    co_await std::move(saving);
}

QCoro::Task<PendingPaymentChange> HumanPaymentIntents::submit(HumanLoginResponse login, std::string branchId, Sender send) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> loading = load(login, branchId);
    Document document = co_await std::move(loading);
    const std::optional<std::size_t> current = document.current();
    if (!current) throw StateError("No original Human payment request");
    Retained& held = document.entries[*current];
    if (!held.answers.empty() && held.answers.back().state() == "APPLIED") {
        // Copied before keep, because held points into the document that is about to be moved
        // away.
        PendingPaymentChange settled = held.answers.back();
        keep(std::move(document));
        co_return settled;
    }
    // The sender gets its own copy, leaving held for the comparison afterwards. If sending throws,
    // nothing is recorded and the next submit sends the same request under the same id.
    QCoro::Task<PendingPaymentChange> sending = send(held.request);
    PendingPaymentChange answer = co_await std::move(sending);
    // Checked before recording, since a stored answer that does not match would make later
    // decoding of the document fail.
    match(held.request, answer);
    // The answer goes into the JSON and the decoded entry alike, and is saved before the caller
    // sees it. One that is not "APPLIED" leaves the change current, so a further submit asks again
    // and appends another answer.
    document.intents()[*current]["responses"].push_back(answer.raw());
    held.answers.push_back(answer);
    QCoro::Task<void> saving = save(std::move(document));
    co_await std::move(saving);
    co_return answer;
}

}  // namespace tovera
