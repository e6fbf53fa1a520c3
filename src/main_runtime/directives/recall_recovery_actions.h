#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sync/owner_queue.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "protocol/directives/directive_recovery.h"
#include "protocol/directives/directive_reports.h"
#include "protocol/directives/directive_technical_requests.h"
#include "protocol/sync/required_work.h"

namespace tovera {

class MainClock;
class MainStorage;
class StorageTransaction;

// A recall whose application outcome is in doubt stays fenced until its
// technical recovery and an explicit retry.
class RecallRecoveryPending final : public StateError {
public:
    RecallRecoveryPending() : StateError("Recall technical recovery is pending; the original attempt remains fenced") {}
    const char* typeName() const noexcept override { return "RecallRecoveryPending"; }
};

// One technical action of a recall's history.
struct RecallTechnicalEvidence {
    std::string action;
    // The service's answer to it is kept.
    bool recorded = false;

    friend bool operator==(const RecallTechnicalEvidence&, const RecallTechnicalEvidence&) = default;
};

// The technical FAILURE and RETRY reports of RECALL directives. Each action is
// saved before it is sent, is sent at most once per directive, attempt and
// action, and is matched against the service's filed reports before anything
// is sent; its answer is kept as a receipt. A saved FAILURE fences its attempt.
class MainRecallRecoveryActions {
public:
    struct Calls {
        std::function<QCoro::Task<RetailDirectiveRecovery>(std::string directiveId)> read;
        std::function<QCoro::Task<std::vector<DirectiveReport>>(std::string directiveId)> reports;
        std::function<QCoro::Task<DirectiveDeliveryRecord>(std::string directiveId, DirectiveFailureRequest)> fail;
        std::function<QCoro::Task<DirectiveDeliveryRecord>(std::string directiveId, DirectiveRetryRequest)> retry;
    };

    MainRecallRecoveryActions(MainStorage& storage, std::string sessionId, IdMaker newId,
                              std::shared_ptr<const MainClock> clock, Calls calls);

    // A FAILURE is saved for the work's attempt. Only reads, inside the caller's transaction.
    bool isFenced(const StorageTransaction& transaction, const RemoteRequiredWork& work) const;
    // Queued: true when a saved FAILURE was finished now, false when none is saved.
    QCoro::Task<bool> recoverPendingFailure(RemoteRequiredWork work);
    // Queued: true when a FAILURE with outcome UNKNOWN was reported or finished.
    QCoro::Task<bool> reportUnknown(RemoteRequiredWork work);
    // Queued: the delivery of the next attempt.
    QCoro::Task<DirectiveDeliveryRecord> retry(RemoteRequiredWork work);
    // Queued: finishes every saved action of the directive that has no receipt.
    QCoro::Task<void> recoverSaved(std::string directiveId);
    // The directive's actions in attempt order, FAILURE before RETRY.
    QCoro::Task<std::vector<RecallTechnicalEvidence>> history(std::string directiveId) const;
    // history, inside the caller's transaction.
    std::vector<RecallTechnicalEvidence> historyIn(const StorageTransaction& transaction,
                                                   const std::string& directiveId) const;

private:
    struct Intent {
        std::string key;
        RemoteRequiredWork work;
        std::string action;
        Json record;
    };

    QCoro::Task<bool> recoverPendingFailureNow(RemoteRequiredWork work);
    QCoro::Task<bool> reportUnknownNow(RemoteRequiredWork work);
    QCoro::Task<DirectiveDeliveryRecord> retryNow(RemoteRequiredWork work);
    QCoro::Task<void> recoverSavedNow(std::string directiveId);

    void check(const RemoteRequiredWork& work) const;
    Json request(const RemoteRequiredWork& work, const std::string& action, const Json& record,
                 bool requireSession = true) const;
    QCoro::Task<Json> prepare(RemoteRequiredWork work, std::string action);
    QCoro::Task<RetailDirectiveRecovery> current(RemoteRequiredWork work);
    DirectiveDeliveryRecord response(const RemoteRequiredWork& work, const std::string& action,
                                     const std::string& text) const;
    QCoro::Task<DirectiveDeliveryRecord> finish(RemoteRequiredWork work, std::string action, Json record);
    QCoro::Task<DirectiveDeliveryRecord> keep(RemoteRequiredWork work, std::string action, std::string requestId,
                                              std::string text);
    QCoro::Task<std::optional<Json>> saved(RemoteRequiredWork work, std::string action) const;
    QCoro::Task<std::optional<std::string>> receipt(std::string key) const;
    QCoro::Task<std::vector<Intent>> intents(std::string directiveId) const;
    std::vector<Intent> intentsIn(const StorageTransaction& transaction, const std::string& directiveId) const;
    RemoteRequiredWork workOf(const Json& record) const;

    MainStorage& storage_;
    std::string sessionId_;
    IdMaker newId_;
    std::shared_ptr<const MainClock> clock_;
    Calls calls_;
    OwnerQueue queue_;
};

// The directive's text with its delivery under "delivery", as the service
// returns one directive; a pending-list item has its delivery at the top.
std::string nestedDirectiveText(const std::string& rawText);
// The directive work item of the text, in either form.
RemoteRequiredWork directiveWorkOf(const std::string& rawText, const MainStoreScope& scope);

// directive id + "/" + retry count + "/" + action.
std::string recallActionKey(const RemoteRequiredWork& work, const std::string& action);

}  // namespace tovera
