#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/main/step_controller.h"
#include "features/returns/paid_return_backend.h"
#include "features/returns/return_note.h"

namespace tovera {

// The state of the Main's return screen and its only way to the backend: the
// latest view, the sale it holds in full, the active return, the draft of one
// sale's portions, the note of each return and the last failure. One operation runs at a time; one
// that arrives meanwhile is dropped, never queued. Every operation ends with
// a full refresh and keeps its failure instead of throwing.
class PaidReturnController final : public StepController {
    Q_OBJECT
public:
    explicit PaidReturnController(std::unique_ptr<PaidReturnBackend> backend, QObject* parent = nullptr);
    ~PaidReturnController() override;

    const std::optional<PaidReturnView>& view() const noexcept { return view_; }
    const std::optional<std::string>& activeId() const noexcept { return activeId_; }
    const std::optional<std::string>& rawResult() const noexcept { return rawResult_; }
    const std::exception_ptr& failure() const noexcept { return failure_; }
    const std::optional<std::string>& draftOrderId() const noexcept { return draftOrderId_; }
    // The sale whose lines, lots and payments every refresh reads.
    const std::optional<std::string>& openedOrderId() const noexcept { return openedOrderId_; }
    std::vector<ReturnDraftPortion> draftPortions() const { return portions_; }
    std::optional<ReturnNote> noteOf(const std::optional<std::string>& id) const;
    // The entry of the view's returns with the active id.
    const Json* activeReturn() const;

    QCoro::Task<void> load();
    // Reads the view again with this sale in full.
    QCoro::Task<void> open(std::string orderId);
    QCoro::Task<void> checkApproval();
    QCoro::Task<void> requestApproval(ReturnDraft draft, std::vector<Json> lines, std::optional<std::string> orderNumber);
    QCoro::Task<void> prepare(ReturnDraft draft, std::optional<ReturnNote> note);
    QCoro::Task<void> prepareApproved(std::optional<ReturnNote> note);
    QCoro::Task<void> execute(bool cashConfirmed);
    QCoro::Task<void> recover();
    QCoro::Task<void> cancel();
    QCoro::Task<void> selectOriginal(std::string id);
    QCoro::Task<void> clearResolved();
    QCoro::Task<void> dropApproval();

    void addDraftPortion(const std::string& orderId, ReturnDraftPortion portion);
    void removeDraftPortion(const std::string& saleAllocationId);
    void clearDraft();

    static bool resolvedStage(const std::string& stage);

private:
    QCoro::Task<void> work(std::function<QCoro::Task<void>()> step);
    QCoro::Task<void> refresh();
    QCoro::Task<void> save();
    bool activeResolved() const;
    bool mayStart() const;
    void putNote(const std::string& id, ReturnNote note);

    std::unique_ptr<PaidReturnBackend> backend_;
    std::optional<PaidReturnView> view_;
    std::optional<std::string> activeId_;
    std::optional<std::string> rawResult_;
    std::exception_ptr failure_;
    std::optional<std::string> draftOrderId_;
    std::optional<std::string> openedOrderId_;
    // In insertion order; entries are replaced in place, never removed.
    std::vector<std::pair<std::string, ReturnNote>> notes_;
    std::vector<ReturnDraftPortion> portions_;
    // A confirmed step that came while another ran: it runs as that one ends.
    std::function<QCoro::Task<void>()> queued_;
    // The refund's own step is running: a press meanwhile is that refund again.
    bool executeRunning_ = false;
};

}  // namespace tovera
