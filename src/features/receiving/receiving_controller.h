#pragma once


#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/main/step_controller.h"
#include "features/receiving/main_receiving_backend.h"
#include "features/receiving/receiving_records.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"

namespace tovera {

// Purchase receiving on the Main: the view of the Main it shows, one
// operation at a time (a call while one runs is dropped), and a confirmed
// receipt saved in the screen's durable state before it is carried out, so a
// receipt whose outcome was not recorded is finished or cancelled after a
// restart and never committed twice. Operations keep their failure instead
// of throwing.
class ReceivingController final : public StepController {
    Q_OBJECT
public:
    // What the operation that failed was doing, so the page words what did not happen.
    enum class Step { reading, receipt, supplier };

    explicit ReceivingController(std::unique_ptr<MainReceivingBackend> backend, IdMaker newId = tovera::newId,
                                 QObject* parent = nullptr);
    ~ReceivingController() override;

    const std::optional<ReceivingView>& view() const noexcept { return view_; }
    const std::optional<ReceivingAction>& pending() const noexcept { return pending_; }
    const std::exception_ptr& failure() const noexcept { return failure_; }
    Step failedStep() const noexcept { return failedStep_; }
    const std::vector<Json>& history() const noexcept { return history_; }

    QCoro::Task<void> load();
    QCoro::Task<void> refresh();
    QCoro::Task<void> confirm(ReceivingDraft draft);
    QCoro::Task<void> recover();
    QCoro::Task<void> discardUncommitted();
    // The new supplier's id, or none when refused or failed.
    QCoro::Task<std::optional<std::string>> addSupplier(std::string name, std::optional<std::string> phone);

private:
    QCoro::Task<void> work(Step kind, std::function<QCoro::Task<void>()> step);
    QCoro::Task<void> save();
    QCoro::Task<void> execute();
    QCoro::Task<void> readView();

    std::unique_ptr<MainReceivingBackend> backend_;
    IdMaker newId_;
    std::optional<ReceivingView> view_;
    std::optional<ReceivingAction> pending_;
    std::exception_ptr failure_;
    Step failedStep_ = Step::reading;
    std::vector<Json> history_;
};

}  // namespace tovera
