#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/transfers/main_transfer_receiving_backend.h"
#include "main_runtime/transfers/transfer_receiving_records.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"

namespace tovera {

// Transfer receiving on the Main: one inspected transfer, one prepared
// receipt reviewed (REVIEW) and then carried out (EXECUTING), each phase
// saved in the screen's durable state before the next step, so a receipt
// whose outcome was not recorded is finished after a restart under the same
// request id and never committed twice. One operation at a time: a call
// while one runs is dropped. Operations keep their failure instead of
// throwing.
class TransferReceivingController final : public QObject {
    Q_OBJECT
public:
    explicit TransferReceivingController(std::unique_ptr<MainTransferReceivingBackend> backend,
                                         IdMaker newId = tovera::newId, QObject* parent = nullptr);
    ~TransferReceivingController() override;

    static constexpr const char* kReview = "REVIEW";
    static constexpr const char* kExecuting = "EXECUTING";

    const std::optional<TransferReceivingView>& view() const noexcept { return view_; }
    const std::optional<TransferReceiptAction>& pending() const noexcept { return pending_; }
    // "REVIEW" or "EXECUTING" while an action is pending.
    const std::optional<std::string>& phase() const noexcept { return phase_; }
    const std::exception_ptr& error() const noexcept { return error_; }
    bool busy() const noexcept { return busy_; }
    bool loaded() const noexcept { return loaded_; }
    bool disposed() const noexcept { return disposed_; }
    // One entry per receipt carried out: "action" and "raw_result".
    const std::vector<Json>& history() const noexcept { return history_; }
    // This Main's transfer receipts, newest first, each with "sync_state".
    const std::vector<Json>& receipts() const noexcept { return receipts_; }

    QCoro::Task<void> load();
    // Not an operation: skipped while one runs; failures are only logged.
    QCoro::Task<void> refreshReceipts();
    // The transfers on their way to this Main; not an operation, and the
    // controller outlives it when released meanwhile.
    QCoro::Task<IncomingTransfers> incoming();
    QCoro::Task<void> inspect(std::string transferId);
    QCoro::Task<void> review(TransferReceivingDraft draft);
    QCoro::Task<void> cancelReview();
    QCoro::Task<void> confirm();
    QCoro::Task<void> recover();

    // New operations stop starting and nobody is told of changes any more.
    void dispose();
    // Disposes and deletes the controller once no operation runs.
    void release();

signals:
    void changed();

private:
    QCoro::Task<void> work(std::function<QCoro::Task<void>()> step);
    QCoro::Task<void> save();
    // Carries the pending action out when the controller stands in `phase`; a press in any other is dropped.
    QCoro::Task<void> executeFrom(std::string phase);
    // Saves the EXECUTING state, then carries the pending action out and records its result.
    QCoro::Task<void> execute();
    QCoro::Task<void> readReceipts();
    // Makes a new action pending; its object is decoded once, for every save and its history entry.
    void hold(TransferReceiptAction action);
    const Json& pendingObject();
    void requireLoaded() const;
    void notify();
    // Deletes a released controller once nothing of it runs any more.
    void deleteWhenReleasedAndIdle();

    std::unique_ptr<MainTransferReceivingBackend> backend_;
    IdMaker newId_;
    std::optional<TransferReceivingView> view_;
    std::optional<TransferReceiptAction> pending_;
    // The pending action's object once decoded; kept while the same action is put back.
    std::optional<Json> pendingObject_;
    std::optional<std::string> phase_;
    std::exception_ptr error_;
    bool busy_ = false;
    bool loaded_ = false;
    bool disposed_ = false;
    bool refreshing_ = false;
    int listings_ = 0;
    bool deleteWhenIdle_ = false;
    std::vector<Json> history_;
    std::vector<Json> receipts_;
};

}  // namespace tovera
