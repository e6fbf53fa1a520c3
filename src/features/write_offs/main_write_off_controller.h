#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

#include "main_runtime/waste/write_off_log.h"

namespace tovera {

// The write-offs page's state for one runtime: reads the log at start and on
// each call, drops a call made while a read runs and a result that comes
// after its runtime stopped being current or the controller was disposed,
// and keeps the last good list when a read fails.
class MainWriteOffController : public QObject {
    Q_OBJECT
public:
    using ReadLog = std::function<QCoro::Task<std::vector<WriteOffRecord>>()>;

    MainWriteOffController(ReadLog readLog, std::function<bool()> isCurrent, QObject* parent = nullptr);

    // Completes when the read is over; never fails.
    QCoro::Task<void> load();
    // Later reads change nothing and notify nobody.
    void dispose();

    bool loading() const noexcept { return loading_; }
    bool failed() const noexcept { return failed_; }
    bool disposed() const noexcept { return disposed_; }
    const std::vector<WriteOffRecord>& records() const noexcept { return records_; }

signals:
    void changed();

private:
    ReadLog readLog_;
    std::function<bool()> isCurrent_;
    bool loading_ = false;
    bool failed_ = false;
    bool disposed_ = false;
    std::vector<WriteOffRecord> records_;
};

}  // namespace tovera
