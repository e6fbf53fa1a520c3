#pragma once

#include <QObject>
#include <QPromise>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "main_runtime/waste/near_expiry.h"
#include "protocol/core/business_days.h"

namespace tovera {

class MainRuntime;

// The near-expiry lots of one open Main runtime and those whose reminder was
// not shown yet, reloaded at most every 300 s unless forced; `changed` after
// each successful load and once `fresh` was marked shown. Failures go to the
// failure log only.
class NearExpiryWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPause{300};

    struct Operations {
        std::function<QCoro::Task<std::vector<NearExpiryLot>>()> read;
        std::function<QCoro::Task<std::vector<NearExpiryLot>>(std::vector<NearExpiryLot>)> notShown;
        std::function<QCoro::Task<void>(std::vector<NearExpiryLot>)> markShown;
        std::function<UtcDateTime()> now;
    };

    explicit NearExpiryWatch(Operations operations, QObject* parent = nullptr);

    // The runtime's one watch, made on first use; it lives as long as the
    // runtime. Defined with the runtime's wiring.
    static NearExpiryWatch& of(MainRuntime& runtime);

    // Reads unless the last load ended less than 300 s ago (a forced call
    // reads all the same); joins a load in progress. Never fails.
    QCoro::Task<void> refresh(bool force = false);
    // Marks every lot of `fresh` shown and empties it. Never fails.
    QCoro::Task<void> markShown();

    const std::vector<NearExpiryLot>& lots() const noexcept { return lots_; }
    const std::vector<NearExpiryLot>& fresh() const noexcept { return fresh_; }
    const std::optional<UtcDateTime>& checkedAt() const noexcept { return checkedAt_; }

signals:
    void changed();

private:
    QCoro::Task<void> load();

    Operations operations_;
    std::vector<NearExpiryLot> lots_;
    std::vector<NearExpiryLot> fresh_;
    std::optional<UtcDateTime> checkedAt_;
    std::shared_ptr<QPromise<void>> running_;
};

}  // namespace tovera
