#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/journals/journal_document.h"
#include "main_runtime/sync/owner_queue.h"
#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "protocol/directives/recall_issue.h"

namespace tovera {

class HumanLoginResponse;

// Raised by a recall sender that sent nothing at all.
class RecallIssueNotSent final : public ToveraFailure {
public:
    RecallIssueNotSent() : ToveraFailure("Recall issue not sent") {}
    const char* typeName() const noexcept override { return "RecallIssueNotSent"; }
};

// One saved recall issue, decoded once from the entry. Making it checks the
// entry ("Original Recall issuance evidence differs").
class StoredRecallIssue {
public:
    explicit StoredRecallIssue(const Json& entry);

    const std::string& id() const noexcept { return id_; }
    const RecallIssueRequest& request() const noexcept { return request_; }
    // The last answer, when one is stored.
    const std::optional<RecallIssueResponse>& response() const noexcept { return response_; }
    const std::string& state() const noexcept { return state_; }
    const std::optional<std::string>& batchLabel() const noexcept { return batchLabel_; }
    Json toJson() const;

private:
    std::string text_;
    std::string id_;
    RecallIssueRequest request_;
    std::string state_;
    std::optional<std::string> batchLabel_;
    std::optional<RecallIssueResponse> response_;
};

// The journal of the account's batch recalls. An issue is saved before it is
// sent, a batch whose earlier issue may have taken effect takes no second
// one, and an issue in doubt is settled by checking its stored answer again
// or by sending the very same stored request once more.
class HumanRecallIntents {
public:
    static constexpr const char* kJournal = "tovera.human.recall.v1";
    using Send = std::function<QCoro::Task<RecallIssueResponse>(RecallIssueRequest)>;

    HumanRecallIntents(SecureStore& store, std::string origin);

    QCoro::Task<std::vector<StoredRecallIssue>> list(HumanLoginResponse login);
    QCoro::Task<StoredRecallIssue> issue(HumanLoginResponse login, RecallIssueRequest request, std::string batchLabel,
                                         Send send);
    QCoro::Task<StoredRecallIssue> recover(HumanLoginResponse login, std::string id, Send send);

private:
    struct Document;

    QCoro::Task<Document> load(const HumanLoginResponse& login);
    QCoro::Task<void> save(const Document& document);
    // One try of the entry at `index`; a final verdict (NOT_SENT, REJECTED on
    // a plain refusal) only when `finalAllowed`.
    QCoro::Task<StoredRecallIssue> send(Document document, std::size_t index, bool finalAllowed, std::string userId,
                                        Send sender);

    JournalDocuments documents_;
    std::string origin_;
    OwnerQueue queue_;
};

}  // namespace tovera
