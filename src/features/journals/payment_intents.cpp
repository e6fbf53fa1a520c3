#include "features/journals/payment_intents.h"

#include "features/journals/journal_document.h"
#include "features/journals/journal_scope.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"

namespace tovera {

namespace {

struct Retained {
    PaymentChangeRequest request;
    std::vector<PendingPaymentChange> answers;
};

void match(const PaymentChangeRequest& request, const PendingPaymentChange& answer) {
    if (answer.changeId() != request.changeId() || answer.desiredEnabled() != request.enabled() ||
        answer.desiredTerminalId() != request.paymentTerminalId() || answer.desiredVersion().toWire() != request.desiredVersion()) {
        throw FormatException("Human response does not match retained intent");
    }
}

Retained decode(const Json& entry, const HumanLoginResponse& login, const std::string& branchId) {
    const Json* raw = findMember(entry, "raw_request");
    if (raw == nullptr || !raw->is_string()) throw FormatException("Invalid stored payment intent");
    const Json text = Json::parse(raw->get<std::string>(), nullptr, false);
    if (!text.is_object() || !isBooleanMember(text, "enabled")) throw FormatException("Invalid stored payment intent");
    PaymentChangeRequest request(uuidField(text, "change_id"), text["enabled"].get<bool>(),
                                 stringField(text, "expected_effective_version"), nullableString(text, "payment_terminal_id"));
    const std::string hash = request.scopedHash(login.user().pharmacyId(), branchId, login.user().id());
    const std::string stored = stringField(entry, "hash");
    const Json* responses = findMember(entry, "responses");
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

// The decoded document of one branch; `json` is what is written back.
struct HumanPaymentIntents::Document {
    std::string key;
    Json json;
    HumanLoginResponse login;
    std::string branchId;

    Json& intents() { return json["intents"]; }
    // The entry of the current change, with its index in `intents`.
    std::optional<std::pair<std::size_t, Retained>> current() const {
        const Json& id = json.at("current");
        if (id.is_null()) return std::nullopt;
        std::optional<std::pair<std::size_t, Retained>> found;
        for (std::size_t index = 0; index < json.at("intents").size(); ++index) {
            Retained retained = decode(json.at("intents").at(index), login, branchId);
            if (!id.is_string() || retained.request.changeId() != id.get<std::string>()) continue;
            if (found) throw FormatException("Human journal current identity differs");
            found.emplace(index, std::move(retained));
        }
        if (!found) throw FormatException("Human journal current identity differs");
        return found;
    }
};

std::string HumanPaymentIntents::newId() { return tovera::newId(); }

QCoro::Task<HumanPaymentIntents::Document> HumanPaymentIntents::load(const HumanLoginResponse& login,
                                                                    const std::string& branchId) const {
    Json scope = journalScope(origin_, login, JournalSubject{"branch_id", branchId});
    Document document{journalKey(scope), Json::object(), login, branchId};
    QCoro::Task<Json> reading = readJournalDocument(store_, document.key, std::move(scope), "Human payment journal scope differs");
    document.json = co_await std::move(reading);
    for (const Json& entry : document.intents()) {
        if (!entry.is_object()) throw FormatException("Invalid Human intent journal");
        decode(entry, login, branchId);
    }
    co_return document;
}

QCoro::Task<void> HumanPaymentIntents::save(const Document& document) const {
    QCoro::Task<void> writing = writeJournalDocument(store_, document.key, document.json);
    co_await std::move(writing);
}

QCoro::Task<std::optional<StoredHumanPaymentIntent>> HumanPaymentIntents::current(HumanLoginResponse login, std::string branchId) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> loading = load(login, branchId);
    const Document document = co_await std::move(loading);
    std::optional<std::pair<std::size_t, Retained>> current = document.current();
    if (!current) co_return std::nullopt;
    co_return stored(std::move(current->second));
}

QCoro::Task<void> HumanPaymentIntents::prepare(HumanLoginResponse login, std::string branchId, PaymentChangeRequest request) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> loading = load(login, branchId);
    Document document = co_await std::move(loading);
    if (const std::optional<std::pair<std::size_t, Retained>> current = document.current()) {
        const Retained& held = current->second;
        if (held.request.changeId() == request.changeId()) {
            if (held.request.rawJson() == request.rawJson()) co_return;
            throw StateError("Immutable Human intent conflicts");
        }
        if (held.answers.empty() || held.answers.back().state() != "APPLIED") {
            throw StateError("Original Human payment intent remains unresolved");
        }
    }
    for (const Json& entry : document.intents()) {
        if (decode(entry, login, branchId).request.changeId() == request.changeId()) {
            throw StateError("Cannot reuse a previous Human change identity");
        }
    }
    document.intents().push_back(
        {{"raw_request", request.rawJson()},
         {"hash", request.scopedHash(login.user().pharmacyId(), branchId, login.user().id())},
         {"responses", Json::array()}});
    document.json["current"] = request.changeId();
    QCoro::Task<void> saving = save(document);
    co_await std::move(saving);
}

QCoro::Task<PendingPaymentChange> HumanPaymentIntents::submit(HumanLoginResponse login, std::string branchId, Sender send) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> loading = load(login, branchId);
    Document document = co_await std::move(loading);
    std::optional<std::pair<std::size_t, Retained>> current = document.current();
    if (!current) throw StateError("No original Human payment request");
    const Retained& held = current->second;
    if (!held.answers.empty() && held.answers.back().state() == "APPLIED") co_return held.answers.back();
    QCoro::Task<PendingPaymentChange> sending = send(held.request);
    PendingPaymentChange answer = co_await std::move(sending);
    match(held.request, answer);
    document.intents()[current->first]["responses"].push_back(answer.raw());
    QCoro::Task<void> saving = save(document);
    co_await std::move(saving);
    co_return answer;
}

}  // namespace tovera
