#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

#include "features/journals/journal_document.h"
#include "main_runtime/sync/owner_queue.h"
#include "protocol/counts/count_policy.h"
#include "protocol/counts/stock_count_readback.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

// A count's current decision and the state of its last attempt:
// "PREPARED", "UNKNOWN", "CONFIRMED" or "REJECTED".
struct StoredCountReviewIntent {
    std::string state;
    CountReviewRequest request;
};

// The journal of decisions on sealed counts, one document per count. The
// service takes a decision only at the count's expected row version, so a
// retained decision is sent again as it is until it is confirmed or refused;
// a count takes a new decision only after the earlier one was refused.
class CountReviewIntents {
public:
    static constexpr const char* kJournal = "tovera.human.count-review.v1";
    using Sender = std::function<QCoro::Task<StockCountReadback>(CountReviewRequest)>;

    CountReviewIntents(SecureStore& store, std::string origin) : documents_(store, kJournal), origin_(std::move(origin)) {}

    QCoro::Task<std::optional<StoredCountReviewIntent>> current(HumanLoginResponse login, std::string countId);
    // Retains the decision under `id` in its count's document and makes it current.
    QCoro::Task<void> prepare(HumanLoginResponse login, std::string id, CountReviewRequest request);
    // Sends the current decision through `send` unless it is settled, records
    // the outcome, and returns the count or rethrows the failure.
    QCoro::Task<StockCountReadback> submit(HumanLoginResponse login, std::string countId, Sender send);

private:
    struct Document;

    QCoro::Task<Document> read(const HumanLoginResponse& login, const std::string& countId);
    QCoro::Task<void> save(Document document);

    JournalDocuments documents_;
    std::string origin_;
    OwnerQueue queue_;
};

}  // namespace tovera
