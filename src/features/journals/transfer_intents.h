#pragma once

#include <QCoro/QCoroTask>

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/journals/journal_document.h"
#include "main_runtime/sync/owner_queue.h"
#include "protocol/identity/user_identity.h"
#include "protocol/receiving/warehouse_transfer_receipt.h"
#include "protocol/transfers/stock_transfer.h"
#include "protocol/transfers/stock_transfer_release.h"

namespace tovera {

// One saved transfer action as it was when read: its entry's text and the
// members the screens and controllers ask for.
class StoredTransferIntent {
public:
    // Why the service or a read-back refused the action; a read-back gives neither.
    struct Refusal {
        std::optional<std::string> detail;
        std::optional<std::string> reason;
    };

    // Checks the entry; fails with the journal's texts when it is malformed.
    explicit StoredTransferIntent(const Json& entry);

    const std::string& id() const noexcept { return id_; }
    const std::string& kind() const noexcept { return kind_; }
    const std::string& state() const noexcept { return state_; }
    const std::string& rawRequest() const noexcept { return rawRequest_; }
    const std::optional<std::string>& transferId() const noexcept { return transferId_; }
    const std::optional<std::string>& rawResponse() const noexcept { return rawResponse_; }
    // The entry as it was read.
    Json toJson() const;

    bool settled() const noexcept { return state_ == "CONFIRMED" || state_ == "REJECTED"; }
    const std::optional<Refusal>& refusal() const noexcept { return refusal_; }

private:
    Json entry_;
    std::string id_;
    std::string kind_;
    std::string state_;
    std::string rawRequest_;
    std::optional<std::string> transferId_;
    std::optional<std::string> rawResponse_;
    std::optional<Refusal> refusal_;
};

// The journal of stock-transfer actions of one account on this computer. Each
// action is written before it is sent and every answer after; an action in
// doubt is settled from the transfer read back (approval, dispatch) or by
// sending the very text it retained again (creation, warehouse receipt, and a
// release or a cancellation under its own id), never by a new request.
// Retaining, sending and recording one action is one step of the journal's
// queue.
class HumanTransferIntents {
public:
    static constexpr const char* kJournal = "tovera.human.transfers.v1";
    // Posts the request whose text was handed in and returns the answer's text.
    using Send = std::function<QCoro::Task<std::string>()>;
    using SendCreation = std::function<QCoro::Task<std::string>(StockTransferRequest)>;
    // The retained receipt's transfer id and request.
    using SendReceipt = std::function<QCoro::Task<std::string>(std::string, WarehouseTransferReceiptRequest)>;
    // The retained release's or cancellation's transfer id and request.
    using SendRelease = std::function<QCoro::Task<std::string>(std::string, StockTransferReleaseRequest)>;
    using SendCancellation = std::function<QCoro::Task<std::string>(std::string, StockTransferCancelRequest)>;

    HumanTransferIntents(SecureStore& store, std::string origin);

    QCoro::Task<std::vector<StoredTransferIntent>> list(HumanLoginResponse session);
    // The confirmed entry, or the failure after the entry was recorded.
    QCoro::Task<StoredTransferIntent> perform(HumanLoginResponse session, std::string id, std::string kind,
                                              std::string rawRequest, Send send,
                                              std::optional<std::string> transferId = std::nullopt);
    // Settles unknown approvals and dispatches of the transfer from what was read;
    // one whose answer was kept but not yet checked has that answer checked.
    QCoro::Task<void> settleFromReadback(HumanLoginResponse session, StockTransferDetail transfer);
    QCoro::Task<StoredTransferIntent> recoverTransferCreation(HumanLoginResponse session, std::string id,
                                                              SendCreation send);
    QCoro::Task<StoredTransferIntent> recoverWarehouseReceipt(HumanLoginResponse session, std::string id,
                                                              SendReceipt send);
    QCoro::Task<StoredTransferIntent> recoverRelease(HumanLoginResponse session, std::string id, SendRelease send);
    QCoro::Task<StoredTransferIntent> recoverCancellation(HumanLoginResponse session, std::string id,
                                                          SendCancellation send);

private:
    struct Document;
    using Replay = std::function<QCoro::Task<std::string>(const StoredTransferIntent&)>;

    QCoro::Task<Document> load(const HumanLoginResponse& session);
    // Writes the document; the operation keeps it and gives it back when it ends.
    QCoro::Task<void> save(Document& document);
    void giveBack(Document& document);
    // Writes what a failed step recorded when `recorded`, gives the document back and raises the failure.
    QCoro::Task<void> fail(Document& document, std::exception_ptr failure, bool recorded = true);
    // Records the entry as confirmed, gives the document back and returns the entry.
    QCoro::Task<StoredTransferIntent> confirm(Document& document, std::size_t index);
    QCoro::Task<StoredTransferIntent> recoverOriginal(HumanLoginResponse session, std::string id, std::string kind,
                                                      Replay replay);

    JournalDocuments documents_;
    std::string origin_;
    OwnerQueue queue_;
};

}  // namespace tovera
