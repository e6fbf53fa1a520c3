#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/waste/main_waste_activity_read.h"

namespace tovera {

class MainStorage;

// Reads the Main's Waste evidence into activity rows, one load at a time: a
// load asked for while one runs is dropped, a result for a runtime that is no
// longer current is dropped, and a failed load is logged and leaves an empty
// list with the error "ACTIVITY_UNAVAILABLE".
class MainWasteActivityController : public QObject {
    Q_OBJECT
public:
    // Whether the Main still holds the runtime this controller was made for.
    using IsCurrent = std::function<bool()>;
    // One routine sync pass of the runtime; fails with its snapshot's error.
    using Synchronize = std::function<QCoro::Task<void>()>;

    MainWasteActivityController(MainStorage& storage, IsCurrent isCurrent, Synchronize synchronizeRuntime,
                                QObject* parent = nullptr);

    // Never fails; with `synchronize`, one sync pass comes before the read.
    QCoro::Task<void> load(bool synchronize = false);
    // Final: the records go and nothing loads or notifies any more.
    void dispose();

    bool loading() const noexcept { return loading_; }
    bool disposed() const noexcept { return disposed_; }
    const std::optional<std::string>& error() const noexcept { return error_; }
    // What failed the last load, kept so the page can say what holds it.
    const std::exception_ptr& failure() const noexcept { return failure_; }
    const std::vector<MainWasteActivityRecord>& records() const noexcept { return records_; }

signals:
    void changed();

private:
    MainStorage& storage_;
    IsCurrent isCurrent_;
    Synchronize synchronizeRuntime_;
    bool loading_ = false;
    bool disposed_ = false;
    std::optional<std::string> error_;
    std::exception_ptr failure_;
    std::vector<MainWasteActivityRecord> records_;
};

}  // namespace tovera
