#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "main_runtime/reports/shift_count.h"
#include "protocol/reports/closing_shift.h"

namespace tovera {

// Where the count of one shift stands, as the counted-cash panel shows it.
struct CountedCashStatus {
    // The business date of the Main's current sale context; empty when it could not be read.
    std::string today;
    // The shift's payouts were read from the cloud service just now.
    bool online = false;
    std::optional<SavedShiftCount> saved;
    // False only for a shift of today, read online, whose server counts could not be read.
    bool serverRead = true;
    // The shift's start lies after the present instant.
    bool notStarted = false;
    // Another count of the same business day, here or on the cloud service, shares a minute with it.
    bool overlaps = false;
};

// What the counted-cash panel asks of the Main: a shift's count status, a
// count's save, and a signal after every routine-sync cycle.
class CountedCashData : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<CountedCashStatus> status(ClosingShift shift) = 0;
    // The counted cash as typed.
    virtual QCoro::Task<CountSaveResult> save(ClosingShift shift, std::string counted) = 0;

signals:
    void changes();
};

}  // namespace tovera
