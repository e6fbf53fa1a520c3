#pragma once

#include "main_runtime/receiving/echo_fields.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;
class MainStorage;
class TransferReceiptPayload;

// The feed owner of the cloud's echo of the Main's own transfer receipts
// (eight entity types, schemas "2" and "3"): each echo is held against the
// envelope still in the outbox and the Main's stock evidence at that
// operation's sequence, and only then kept as a projection.
class MainTransferReceiptFeedOwner {
public:
    explicit MainTransferReceiptFeedOwner(MainStorage& storage);

    void apply(const BranchChange& change, const FeedTransaction& transaction) const;

private:
    using Echo = ReceiptEcho<TransferReceiptPayload>;
    void checkReceipt(const Echo& echo) const;
    static void checkLine(const Echo& echo);
    void checkTransfer(const Echo& echo) const;
    static void checkLot(const Echo& echo);
    void checkStock(const Echo& echo) const;
    void checkMovement(const Echo& echo) const;
    void checkRecall(const Echo& echo) const;
    void checkRecallLine(const Echo& echo) const;

    MainStoreScope scope_;
};

}  // namespace tovera
