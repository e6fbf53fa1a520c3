#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/counter/counter_medical_advice.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "transport/counter_backend.h"

namespace tovera {

// One user step of the counter: the kind and what the user chose for it.
struct CounterStep {
    std::string kind;
    std::optional<std::string> customerId;
    std::optional<std::string> deliveryFeeId;
    std::vector<CounterCartLine> lines;
    std::optional<std::string> orderType;
    std::vector<PaymentLine> payments;
    std::optional<std::string> reviewedVersion;
};

// A new customer as the counter screen enters one.
struct CounterCustomerEntry {
    std::string name;
    std::vector<Json> addresses;
    std::optional<std::string> idNumber;
    std::optional<std::string> phone;
};

// Drives one counter through its backend: every action is written to the
// journal under "pending" before it runs and settled after, so an action in
// doubt after a failure or a restart is recovered under its own id or
// discarded once the backend confirms it never committed. User operations
// run one at a time: a call made while busy is dropped. The owner may delete
// the controller while a call waits on the backend: the call then ends at its
// next step without touching it.
class CounterController final : public QObject {
    Q_OBJECT

public:
    // Hands each refresh event to the callback until the connection is broken.
    using RefreshStream = std::function<QMetaObject::Connection(std::function<void()>)>;

    // Finished actions the journal keeps; only "pending" and "order_id" are read back.
    static constexpr std::size_t kHistoryKept = 200;

    CounterController(CounterBackend& backend, IdMaker newId, const RefreshStream& refreshes);
    ~CounterController() override;

    CounterBackend& backend() const noexcept { return backend_; }
    const std::shared_ptr<const CounterView>& view() const noexcept { return view_; }
    const std::optional<std::string>& orderId() const noexcept { return orderId_; }
    const std::optional<CounterAction>& pending() const noexcept { return pending_; }
    const std::exception_ptr& error() const noexcept { return error_; }
    bool busy() const noexcept { return busy_; }
    bool disposed() const noexcept { return disposed_; }
    const std::vector<Json>& history() const noexcept { return history_; }

    QCoro::Task<void> perform(CounterStep step);
    QCoro::Task<void> load();
    QCoro::Task<void> recover();
    QCoro::Task<void> discardUncommitted();
    QCoro::Task<void> refresh();
    QCoro::Task<void> refreshQuietly();
    QCoro::Task<void> newDraft();
    QCoro::Task<void> selectOrder(std::string orderId);
    QCoro::Task<std::vector<CatalogueHit>> searchCatalogue(std::string query);
    QCoro::Task<std::optional<std::string>> addCustomer(CounterCustomerEntry customer);
    QCoro::Task<AlternativesAnswer> alternatives(std::string productId);
    QCoro::Task<ProductMedical> productMedical(std::string productId);
    QCoro::Task<OrderWarnings> warningsOf(std::string orderId);
    // Immediate: no refresh is heard and no listener told afterwards.
    void dispose();
    // Whether no call of the controller is running; while one is, it still uses the backend.
    bool idle() const noexcept { return running_ == 0; }
    // Runs `then` once the last running call has ended; only while one runs.
    void whenIdle(std::function<void()> then);

signals:
    void changed();

private:
    // Counts one call of the controller for as long as it runs, or until the controller is gone.
    class RunningCall {
    public:
        explicit RunningCall(CounterController& controller);
        ~RunningCall();
        RunningCall(const RunningCall&) = delete;
        RunningCall& operator=(const RunningCall&) = delete;

    private:
        QPointer<CounterController> controller_;
    };

    // Sets busy and clears the error; false when the operation must not start.
    bool begin(bool blockedByPending);
    void finish();
    Json journal() const;
    QCoro::Task<void> saveJournal();
    QCoro::Task<void> readView();
    QCoro::Task<void> execute();
    QCoro::Task<bool> surelyRefused(std::exception_ptr failure);
    void appendHistory(Json entry);
    void notify();

    CounterBackend& backend_;
    IdMaker newId_;
    QMetaObject::Connection subscription_;
    std::shared_ptr<const CounterView> view_;
    std::optional<std::string> orderId_;
    std::optional<CounterAction> pending_;
    std::exception_ptr error_;
    bool busy_ = false;
    bool disposed_ = false;
    int running_ = 0;
    std::function<void()> onIdle_;
    std::vector<Json> history_;
};

}  // namespace tovera
