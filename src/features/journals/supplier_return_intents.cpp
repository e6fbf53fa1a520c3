#include "features/journals/supplier_return_intents.h"

#include "features/journals/journal_scope.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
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

// One try of a kept body: the service's answer, or the failure, which is an
// answer too when the service refused the return outright.
struct Try {
    std::optional<Json> answer;
    std::exception_ptr failure;
    bool answered = false;
};

QCoro::Task<Try> tryOnce(Json body, SupplierReturnIntents::Send sender) {
    Try tried;
    try {
        QCoro::Task<Json> sending = sender(std::move(body));
        Json answer = co_await std::move(sending);
        tried.answer = std::move(answer);
        tried.answered = true;
    } catch (const ProblemFailure& refused) {
        tried.failure = std::current_exception();
        tried.answered = refusedOutright(refused.problem().status());
    } catch (...) {
        tried.failure = std::current_exception();
    }
    co_return tried;
}

}  // namespace

struct SupplierReturnIntents::Document {
    std::string key;
    Json json;

    Json& returns() { return json[kEntries]; }

    // Drops the return kept under the request id; whether one was.
    bool drop(const std::string& requestId) {
        const std::optional<std::size_t> index = indexOf(requestId);
        if (index) returns().erase(returns().begin() + static_cast<std::ptrdiff_t>(*index));
        return index.has_value();
    }

    std::optional<std::size_t> indexOf(const std::string& requestId) {
        for (std::size_t at = 0; at < returns().size(); ++at) {
            if (sameIdText(requestIdOf(returns().at(at)), requestId)) return at;
        }
        return std::nullopt;
    }
};

SupplierReturnIntents::SupplierReturnIntents(SecureStore& store, std::string origin)
    : documents_(store, kJournal, JournalShape{.entries = kEntries, .current = false}), origin_(std::move(origin)) {}

QCoro::Task<SupplierReturnIntents::Document> SupplierReturnIntents::load(HumanLoginResponse login,
                                                                        std::string branchId) {
    Json scope = journalScope(origin_, login, JournalSubject{"branch_id", branchId});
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
        document.returns().at(*index) = body;
    } else {
        document.returns().push_back(body);
    }
    QCoro::Task<Json> keeping = documents_.writeAndHold(document.key, document.json);
    document.json = co_await std::move(keeping);
    const std::string requestId = requestIdOf(body);
    QCoro::Task<Try> trying = tryOnce(std::move(body), std::move(sender));
    Try tried = co_await std::move(trying);
    if (tried.answered && document.drop(requestId)) {
        QCoro::Task<void> settling = documents_.write(document.key, std::move(document.json));
        co_await std::move(settling);
    } else {
        documents_.giveBack(document.key, std::move(document.json));
    }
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
        QCoro::Task<Try> trying = tryOnce(std::move(body), sender);
        const Try tried = co_await std::move(trying);
        // Unanswered, it and those after it wait for the next time.
        if (!tried.answered) break;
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
