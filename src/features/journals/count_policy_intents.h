#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

#include "features/journals/journal_document.h"
#include "main_runtime/sync/owner_queue.h"
#include "protocol/counts/count_policy.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

// The current change of a count resolution policy and the state of its last attempt:
// "PREPARED", "UNKNOWN", "CONFIRMED" or "REJECTED".
struct StoredCountPolicyIntent {
    std::string state;
    CountPolicyRequest request;
};

// The journal of count-policy changes, one document for the pharmacy default
// (no branch) and one per branch. The service applies a change only on the
// row version it was built on, so a retained change is sent again as it is
// until it is confirmed or refused.
class CountPolicyIntents {
public:
    static constexpr const char* kJournal = "tovera.human.count-policy.v1";
    using Sender = std::function<QCoro::Task<CountResolutionPolicy>(CountPolicyRequest)>;

    CountPolicyIntents(SecureStore& store, std::string origin) : documents_(store, kJournal), origin_(std::move(origin)) {}

    QCoro::Task<std::optional<StoredCountPolicyIntent>> current(HumanLoginResponse login, std::optional<std::string> branchId);
    // Retains the change under `id` and makes it current; the same request again changes nothing.
    QCoro::Task<void> prepare(HumanLoginResponse login, std::optional<std::string> branchId, std::string id,
                              CountPolicyRequest request);
    // Sends the current change through `send` unless it is settled, records the
    // outcome, and returns the policy or rethrows the service's problem.
    QCoro::Task<CountResolutionPolicy> submit(HumanLoginResponse login, std::optional<std::string> branchId, Sender send);

private:
    struct Document;

    QCoro::Task<Document> read(const HumanLoginResponse& login, const std::optional<std::string>& branchId);
    QCoro::Task<void> save(Document document);

    JournalDocuments documents_;
    std::string origin_;
    OwnerQueue queue_;
};

}  // namespace tovera
