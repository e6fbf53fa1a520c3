#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "features/accounting/common/accounting_failure.h"

namespace tovera {

// Where the one change of a page stands: sent and waiting, or sent with its
// reply lost. It belongs to the page's state, which outlives every rebuild of
// the page's widgets, so a button made again reads it instead of starting
// armed. While a change is in flight or lost every button on the lock is
// disarmed; a lost change stays so until the page's re-read settles it.
class SubmitLock : public QObject {
    Q_OBJECT
public:
    explicit SubmitLock(QObject* parent = nullptr) : QObject(parent) {}

    bool sending() const noexcept { return sending_; }
    bool lost() const noexcept { return lost_; }
    bool locked() const noexcept { return sending_ || lost_; }
    // The key of the button that sent the last change.
    const QString& sender() const noexcept { return sender_; }
    // How the last change failed, if it did.
    const std::optional<AccountingFailure>& failure() const noexcept { return failure_; }

    // The change of `key` goes out: false while another is in flight or lost.
    bool begin(const QString& key);
    // Its answer came (with the failure, if any); an unconfirmed one stays lost.
    void end(std::optional<AccountingFailure> failure);
    // The page has read what the service holds: the lost change is settled.
    void settle();

signals:
    void changed();

private:
    bool sending_ = false;
    bool lost_ = false;
    QString sender_;
    std::optional<AccountingFailure> failure_;
};

}  // namespace tovera
