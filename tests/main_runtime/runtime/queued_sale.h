#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>

#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/sales/commercial_order.h"

namespace tovera::test {

// Counter sale `number` of one box, sold through a runtime's operation queue
// in three queued steps: its order is opened, approved, then paid in cash.
// Every sale has identifiers of its own, so sales of many runtimes and
// processes share one database; the steps of one sale may run on runtimes
// opened one after the other on that database.
class QueuedSale {
public:
    static constexpr int kSteps = 3;

    // Quotes the order on the runtime's catalogue; runs the event loop.
    QueuedSale(const MainRuntime& runtime, unsigned long long number);

    static std::string orderId(unsigned long long number);
    // The request of step 0 (open), 1 (approve) or 2 (pay) of sale `number`.
    static std::string requestId(unsigned long long number, int step);

    // Queues the step on the runtime; answers the snapshot published after it.
    QCoro::Task<MainRuntimeSnapshot> step(MainRuntime& runtime, int step) const;

private:
    static QCoro::Task<void> perform(MainRuntime* runtime, unsigned long long number, CommercialOrder order,
                                     std::shared_ptr<std::optional<std::string>> total, int step);

    unsigned long long number_;
    CommercialOrder order_;
    // The grand total, once the approval has fixed it.
    std::shared_ptr<std::optional<std::string>> total_ = std::make_shared<std::optional<std::string>>();
};

}  // namespace tovera::test
