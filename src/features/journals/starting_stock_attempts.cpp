/*
 * Keeps a list of count ids for one user and branch, stored as a JSON document under a key derived
 * from the login and the branch. Adding and removing both take a turn of turns_ first and hold it
 * until they return, so the read, the change and the write form one step among calls on the same
 * object. A call that changes nothing hands the document back through giveBack instead of writing
 * it.
 */
#include "features/journals/starting_stock_attempts.h"

#include <algorithm>

#include "features/journals/journal_scope.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

namespace {

const char* const kAttempts = "attempts";

// A kept attempt is its count id.
void checkAttempt(const Json& attempt) {
    if (!attempt.is_string()) throw FormatException("Expected string attempt");
    requireUuidId(attempt.get<std::string>());
}

}  // namespace

StartingStockAttempts::StartingStockAttempts(SecureStore& store, std::string origin)
    : origin_(std::move(origin)), documents_(store, kJournal, JournalShape{.entries = kAttempts, .current = false}) {}

// Must build the same scope as read does; with another subject, a write would go to a different
// document than the one read.
std::string StartingStockAttempts::keyOf(const HumanLoginResponse& login, const std::string& branchId) const {
    return journalKey(journalScope(origin_, login, JournalSubject{"branch_id", branchId}));
}

QCoro::Task<Json> StartingStockAttempts::read(HumanLoginResponse login, std::string branchId) {
    Json scope = journalScope(origin_, login, JournalSubject{"branch_id", branchId});
    // The key is taken first because the scope is moved into documents_.read on the next line.
    const std::string key = journalKey(scope);
    QCoro::Task<Json> reading = documents_.read(key, std::move(scope), "Foreign starting stock journal", [](const Json& json) {
        for (const Json& attempt : json.at(kAttempts)) checkAttempt(attempt);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<std::vector<std::string>> StartingStockAttempts::keep(HumanLoginResponse login, std::string branchId,
                                                                  std::string countId) {
    // Checked before waiting for a turn, so a malformed id fails without touching the journal.
    checkAttempt(countId);
    QCoro::Task<OwnerQueue::Turn> waiting = turns_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Json> reading = read(login, branchId);
    Json document = co_await std::move(reading);
    const std::string key = keyOf(login, branchId);
    std::vector<std::string> kept;
    for (const Json& attempt : document.at(kAttempts)) kept.push_back(attempt.get<std::string>());
    if (std::ranges::find(kept, countId) != kept.end()) {
        documents_.giveBack(key, std::move(document));
        co_return kept;
    }
    document.at(kAttempts).push_back(countId);
    kept.push_back(countId);
    QCoro::Task<void> writing = documents_.write(key, std::move(document));
    co_await std::move(writing);
    co_return kept;
}

QCoro::Task<void> StartingStockAttempts::drop(HumanLoginResponse login, std::string branchId, std::vector<std::string> countIds) {
    QCoro::Task<OwnerQueue::Turn> waiting = turns_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Json> reading = read(login, branchId);
    Json document = co_await std::move(reading);
    const std::string key = keyOf(login, branchId);
    Json left = Json::array();
    for (const Json& attempt : document.at(kAttempts)) {
        if (std::ranges::find(countIds, attempt.get<std::string>()) == countIds.end()) left.push_back(attempt);
    }
    // Equal sizes mean no id matched, as with an empty countIds. With a, b and c kept and b and x
    // to drop, left is a and c, 2 against 3, and gets written in that order.
    if (left.size() == document.at(kAttempts).size()) {
        documents_.giveBack(key, std::move(document));
        co_return;
    }
    document[kAttempts] = std::move(left);
    QCoro::Task<void> writing = documents_.write(key, std::move(document));
    co_await std::move(writing);
}

}  // namespace tovera
