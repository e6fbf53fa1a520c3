#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

#include "main_runtime/write/business_day.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/shift_to_close.h"

namespace tovera {

class MainStorage;
class RequiredWorkStore;

// Whether a shift must be closed before the new day may start. Without a
// recorded day there is none; a failing gate keeps the day from turning.
class MainShiftCloseCheck {
public:
    // Uploads pending work, then stores or clears the requirement and answers it.
    using Gate = std::function<QCoro::Task<std::optional<ShiftToClose>>(std::string businessDate,
                                                                       MainPharmacyClock clock)>;
    using Publish = std::function<QCoro::Task<void>()>;

    // An absent gate requires no shift to be closed.
    MainShiftCloseCheck(MainStorage& storage, MainBusinessDay days, MainExecutionAuthority execution, Gate gate,
                        Publish publish);

    QCoro::Task<bool> required() const;

private:
    MainStorage& storage_;
    MainBusinessDay days_;
    MainExecutionAuthority execution_;
    Gate gate_;
    Publish publish_;
};

// Whether unresolved required work blocks the branch: any directive, or any
// item that blocks sales.
class MainBlockingWorkCheck {
public:
    MainBlockingWorkCheck(const RequiredWorkStore& store, MainExecutionAuthority execution)
        : store_(store), execution_(std::move(execution)) {}

    QCoro::Task<bool> pending() const;

private:
    const RequiredWorkStore& store_;
    MainExecutionAuthority execution_;
};

}  // namespace tovera
