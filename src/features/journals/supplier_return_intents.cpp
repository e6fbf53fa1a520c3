/*
 * Sends supplier returns through a caller's sender while a per-branch journal holds each one until
 * it is answered. Both sending and resending wait for a turn of queue_, load the branch's document
 * and work on it in memory, so neither sees the other's half-done changes. When nothing throws on
 * the way, the loaded document is either written, if a return was dropped, or given back.
 */
#include "features/journals/supplier_return_intents.h"

#include "features/journals/journal_requests.h"
#include "features/journals/journal_scope.h"
#include "protocol/core/members.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

namespace {

const char* const kEntries = "returns";

std::string requestIdOf(const Json& body) { return stringField(body, "request_id"); }

// A kept entry is its body, which names its own request id.
void checkEntry(const Json& entry) {
    if (!entry.is_object()) throw FormatException("Original supplier return differs");
    requireUuidId(requestIdOf(entry));
}

}  // namespace

struct SupplierReturnIntents::Document {
    std::string key;
    Json json;

    Json& returns() { return json[kEntries]; }

    // Drops the return kept under the request id; whether one was.
    bool drop(const std::string& requestId) { return dropRequest(returns(), requestId); }
    std::optional<std::size_t> indexOf(const std::string& requestId) { return requestIndex(returns(), requestId); }
};

SupplierReturnIntents::SupplierReturnIntents(SecureStore& store, std::string origin)
    : documents_(store, kJournal, JournalShape{.entries = kEntries, .current = false}), origin_(std::move(origin)) {}

QCoro::Task<SupplierReturnIntents::Document> SupplierReturnIntents::load(HumanLoginResponse login,
                                                                        std::string branchId) {
    Json scope = journalScope(origin_, login, JournalSubject{"branch_id", branchId});
    // The key is built before the scope is moved into the read. Changing the prefix would leave
    // returns already kept under a key that is no longer asked for.
    Document document{"supplier_returns." + journalKey(scope), Json::object()};
    QCoro::Task<Json> reading =
        documents_.read(document.key, std::move(scope), "Foreign supplier return journal", [](const Json& json) {
            for (const Json& entry : json.at(kEntries)) checkEntry(entry);
        });
    document.json = co_await std::move(reading);
    co_return document;
}

QCoro::Task<Json> SupplierReturnIntents::send(HumanLoginResponse login, std::string branchId, Json body,
                                              Send sender) {
    checkEntry(body);
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = load(login, branchId);
    Document document = co_await std::move(reading);
    if (const std::optional<std::size_t> index = document.indexOf(requestIdOf(body))) {
        // Replacing in place keeps the return's position, and with it its turn in resend, which
        // goes from the front.
        document.returns().at(*index) = body;
    } else {
        document.returns().push_back(body);
    }
    // The write must finish before the sender runs, or a return sent just before the process ended
    // would leave no trace to resend.
    QCoro::Task<Json> keeping = documents_.writeAndHold(document.key, document.json);
    document.json = co_await std::move(keeping);
    // Copied out because the body is moved into tryOnce next, and the id is still needed to drop
    // the entry.
    const std::string requestId = requestIdOf(body);
    QCoro::Task<RequestTry> trying = tryOnce(std::move(body), std::move(sender));
    RequestTry tried = co_await std::move(trying);
    if (tried.answered && document.drop(requestId)) {
        QCoro::Task<void> settling = documents_.write(document.key, std::move(document.json));
        co_await std::move(settling);
    } else {
        documents_.giveBack(document.key, std::move(document.json));
    }
    // Rethrown only after the journal is settled, so a refused return is dropped before its
    // failure reaches the caller.
    if (tried.failure) std::rethrow_exception(tried.failure);
    co_return std::move(*tried.answer);
}

QCoro::Task<void> SupplierReturnIntents::resend(HumanLoginResponse login, std::string branchId, Send sender) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = load(login, branchId);
    Document document = co_await std::move(reading);
    bool changed = false;
    while (!document.returns().empty()) {
        Json body = document.returns().front();
        const std::string requestId = requestIdOf(body);
        QCoro::Task<RequestTry> trying = tryOnce(std::move(body), sender);
        const RequestTry tried = co_await std::move(trying);
        // Unanswered, it and those after it wait for the next time.
        if (!tried.answered) break;
        // drop has to stand first: after one success, changed || drop(...) would skip the removal
        // and the loop would send the same front entry endlessly.
        changed = document.drop(requestId) || changed;
    }
    if (changed) {
        QCoro::Task<void> settling = documents_.write(document.key, std::move(document.json));
        co_await std::move(settling);
    } else {
        documents_.giveBack(document.key, std::move(document.json));
    }
}

}  // namespace tovera
