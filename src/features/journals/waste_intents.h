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
#include "protocol/identity/user_identity.h"
#include "protocol/waste/waste_command.h"

namespace tovera {

// One saved Waste command of the journal: the exact text of its entry and its
// members, decoded once when it is read, so a held entry never changes.
class StoredWasteAction {
public:
    explicit StoredWasteAction(const Json& entry);

    Json toJson() const;
    const std::string& text() const noexcept { return text_; }
    const std::string& id() const noexcept { return id_; }
    // "CREATE", "CONFIRM", "CANCEL" or "RETRY".
    const std::string& kind() const noexcept { return kind_; }
    const std::string& branchId() const noexcept { return branchId_; }
    // None for a creation.
    const std::optional<std::string>& wasteId() const noexcept { return wasteId_; }
    const std::string& rawRequest() const noexcept { return rawRequest_; }
    const std::optional<std::string>& rawResponse() const noexcept { return rawResponse_; }
    std::optional<int> httpStatus() const noexcept { return httpStatus_; }
    // "UNKNOWN", "RECEIVED_UNVERIFIED", "VERIFIED", "REJECTED", "NOT_SENT" or,
    // for a creation settled as never made, "NOT_CREATED".
    const std::string& state() const noexcept { return state_; }
    // UNKNOWN and RECEIVED_UNVERIFIED: its outcome is in doubt.
    bool unsettled() const noexcept { return state_ == "UNKNOWN" || state_ == "RECEIVED_UNVERIFIED"; }

private:
    std::string text_;
    std::string id_;
    std::string kind_;
    std::string branchId_;
    std::optional<std::string> wasteId_;
    std::string rawRequest_;
    std::optional<std::string> rawResponse_;
    std::optional<int> httpStatus_;
    std::string state_;
};

// A stored retry body as the request it is: exactly its four members, counts
// and version integers of 0 to 2147483647 ("Invalid Full Sync attempt").
WasteRetryRequest wasteRetryRequestOf(const Json& body);

// What one send of a Waste command got back.
struct WasteActionResponse {
    int httpStatus = 0;
    std::string rawResponse;
};

// A send function's refusal to send at all: the binding that asked for it has ended.
class WasteActionNotSent final : public ToveraFailure {
public:
    WasteActionNotSent() : ToveraFailure("Original Human binding ended") {}
    const char* typeName() const noexcept override { return "WasteActionNotSent"; }
};

// The write-ahead journal of a user's Waste commands at one service origin:
// every command is stored before it is sent, every outcome after, and an
// answer counts only once it verifies against the stored request. A command
// whose outcome is in doubt blocks the commands it could repeat until a
// recovery settles it. One document per user of a pharmacy; entries are never removed.
class HumanWasteIntents {
public:
    static constexpr const char* kJournal = "tovera.human.waste.v1";
    using Send = std::function<QCoro::Task<WasteActionResponse>()>;
    using Replay = std::function<QCoro::Task<WasteActionResponse>(StoredWasteAction)>;

    HumanWasteIntents(SecureStore& store, std::string origin)
        : documents_(store, kJournal, JournalShape{.entries = "actions", .current = false}), origin_(std::move(origin)) {}

    // Stores the command under `id`, sends it and returns the settled entry; a
    // known `id` with the same command returns its verified answer unsent.
    QCoro::Task<StoredWasteAction> perform(HumanLoginResponse login, std::string id, std::string branchId,
                                           std::string kind, std::string rawRequest, Send send,
                                           std::optional<std::string> wasteId);
    // Settles the entry `id`: by its stored answer when that verifies, else by
    // sending its stored request again unchanged. A creation is never sent again.
    QCoro::Task<StoredWasteAction> recover(HumanLoginResponse login, std::string id, Replay replay);
    // Settles a creation in doubt without sending it: `waste`, a draft of the
    // branch read from the service, is taken as its answer when it is what the
    // creation asked for; none states that no Waste was made (NOT_CREATED).
    QCoro::Task<StoredWasteAction> settleCreation(HumanLoginResponse login, std::string id,
                                                  std::optional<std::string> waste);
    // Every entry, oldest first.
    QCoro::Task<std::vector<StoredWasteAction>> list(HumanLoginResponse login);

private:
    struct Document;

    QCoro::Task<Document> load(const HumanLoginResponse& login);
    QCoro::Task<void> save(Document& document);
    // Sends through `send` and records the outcome in entry `index`.
    QCoro::Task<StoredWasteAction> dispatch(HumanLoginResponse login, Document document, std::size_t index,
                                            Send send, bool firstDispatch);

    JournalDocuments documents_;
    std::string origin_;
    OwnerQueue queue_;
};

}  // namespace tovera
