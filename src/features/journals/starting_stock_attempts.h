#pragma once

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

#include "features/journals/journal_document.h"
#include "main_runtime/sync/owner_queue.h"

namespace tovera {

class HumanLoginResponse;

// The user's own starting-stock attempts at a warehouse: the id of each INITIAL
// count a stock page asked for, kept before the count is started, so that a
// later page of the same user, in this session or another, knows an attempt
// left open as its own to cancel, and another user's count as not its own.
// A save that went through drops the attempts it settled.
class StartingStockAttempts {
public:
    static constexpr const char* kJournal = "tovera.human.starting_stock.v1";

    StartingStockAttempts(SecureStore& store, std::string origin);

    // Keeps `countId` among the branch's attempts (once); every attempt kept, first kept first.
    QCoro::Task<std::vector<std::string>> keep(HumanLoginResponse login, std::string branchId, std::string countId);
    // Drops those of `countIds` that are kept.
    QCoro::Task<void> drop(HumanLoginResponse login, std::string branchId, std::vector<std::string> countIds);

private:
    // The key of the branch's document.
    std::string keyOf(const HumanLoginResponse& login, const std::string& branchId) const;
    // The branch's document, read inside the caller's turn.
    QCoro::Task<Json> read(HumanLoginResponse login, std::string branchId);

    OwnerQueue turns_;
    std::string origin_;
    JournalDocuments documents_;
};

}  // namespace tovera
