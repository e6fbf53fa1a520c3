#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/transfers/transfer_journal_controller.h"
#include "protocol/catalogue/lookup_lists.h"
#include "protocol/transfers/stock_transfer.h"
#include "protocol/transfers/transfer_catalogue.h"

namespace tovera {

// The state and decisions behind the stock-transfer management screen of one
// login: the latest transfers, one transfer's detail, a new request built line
// by line, and approve, dispatch, cancel, release and warehouse receipt. Every
// change goes through the transfer journal under a fresh action identifier.
class TransferManagementController : public TransferJournalController {
    Q_OBJECT
public:
    TransferManagementController(TransferControllerInputs inputs, std::function<std::string()> newId,
                                 QObject* parent = nullptr);

    const std::vector<TransferCatalogProduct>& results() const noexcept { return results_; }
    const std::optional<TransferCatalogProduct>& product() const noexcept { return product_; }
    const std::vector<TransferCatalogUnit>& packagingUnits() const noexcept { return packagingUnits_; }
    const std::vector<TransferCatalogBatch>& batches() const noexcept { return batches_; }
    std::vector<Json> lines() const { return lines_; }
    const std::vector<std::string>& lineLabels() const noexcept { return lineLabels_; }
    const std::vector<std::optional<std::string>>& lineBatches() const noexcept { return lineBatches_; }
    const std::optional<StockTransferDetail>& detail() const noexcept { return detail_; }
    const std::vector<TransferListItem>& transfers() const noexcept { return transfers_; }
    bool loadingTransfers() const noexcept { return loadingTransfers_; }
    bool transfersFailed() const noexcept { return transfersFailed_; }
    bool transfersLoaded() const noexcept { return transfersLoaded_; }

    // The pharmacy's active branches, in the sign-in's order.
    std::vector<OwnerBranch> branches() const;
    std::optional<OwnerBranch> branch(const std::string& id) const;
    const StoredTransferIntent* pendingCreation() const;
    bool unresolvedDetail() const;
    bool canEdit() const;
    bool canCreate() const { return canEdit() && !lines_.empty(); }
    bool canApprove() const;
    bool canDispatch() const;
    bool canRelease() const;
    bool canCancel() const;
    bool canReceive() const;

    // Not guarded: runs beside anything; the newest load wins.
    QCoro::Task<void> loadTransfers();
    QCoro::Task<void> read(std::string transferId);
    QCoro::Task<void> refresh();
    QCoro::Task<void> search(std::string query, std::int64_t offset = 0);
    QCoro::Task<void> selectProduct(std::string scope, std::string productId);
    // Raises on bad input and leaves the lines as they were.
    void addLine(std::optional<std::string> batchId, const std::string& quantity, const std::string& unitId);
    void removeLine(std::size_t index);
    QCoro::Task<void> create(std::string destinationBranchId, std::string requestNumber, std::string sourceBranchId);
    QCoro::Task<void> approve();
    QCoro::Task<void> dispatch();
    QCoro::Task<void> release(std::string allocationId, std::string quantity, std::string reason);
    QCoro::Task<void> cancel(std::string reason);
    // `lines` from allocation id to base quantity, in the order given; none receives everything remaining.
    QCoro::Task<void> receive(std::optional<std::vector<std::pair<std::string, std::string>>> lines,
                              std::string receiptNumber);
    QCoro::Task<void> recoverCreation();

private:
    bool commonGate() const;
    bool sourceIsActive() const;
    bool receiptAllowed(const StockTransferDetail& transfer) const;
    // Shows the transfer as read, then sends again each of its releases and cancellations in doubt.
    QCoro::Task<void> readNow(std::string transferId);
    QCoro::Task<void> show(std::string transferId);
    // Whether any release or cancellation of the transfer was in doubt; each is sent as retained.
    QCoro::Task<bool> resendInDoubt(std::string transferId);
    HumanTransferIntents::SendRelease releaseSender();
    HumanTransferIntents::SendCancellation cancellationSender();
    QCoro::Task<void> decision(std::string kind);
    QCoro::Task<StockTransferDetail> fresh();
    QCoro::Task<void> performAndRead(std::string id, std::string kind, std::string raw, HumanTransferIntents::Send send,
                                     std::string transferId);
    // Clears the lines and opens the transfer the confirmed creation made.
    QCoro::Task<void> openCreated(StoredTransferIntent confirmed);
    void clearLines();

    std::function<std::string()> newId_;
    std::vector<TransferCatalogProduct> results_;
    std::optional<TransferCatalogProduct> product_;
    std::vector<TransferCatalogUnit> packagingUnits_;
    std::vector<TransferCatalogBatch> batches_;
    std::vector<Json> lines_;
    std::vector<std::string> lineLabels_;
    std::vector<std::optional<std::string>> lineBatches_;
    std::optional<StockTransferDetail> detail_;
    std::vector<TransferListItem> transfers_;
    bool loadingTransfers_ = false;
    bool transfersFailed_ = false;
    bool transfersLoaded_ = false;
    int transferLoads_ = 0;
};

}  // namespace tovera
