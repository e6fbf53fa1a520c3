/*
 * Takes a change from free to sending, then back to free or, when unconfirmed, to lost until
 * settle(); the fields are set before changed() so direct listeners read the finished state.
 */
#include "features/accounting/common/submit_lock.h"

namespace tovera {

bool SubmitLock::begin(const QString& key) {
    if (locked()) return false;
    sending_ = true;
    sender_ = key;
    failure_.reset();
    emit changed();
    return true;
}

void SubmitLock::end(std::optional<AccountingFailure> failure) {
    sending_ = false;
    lost_ = failure && failure->kind() == AccountingFailure::Kind::unconfirmed;
    failure_ = std::move(failure);
    emit changed();
}

void SubmitLock::settle() {
    if (!lost_) return;
    lost_ = false;
    failure_.reset();
    emit changed();
}

}  // namespace tovera
