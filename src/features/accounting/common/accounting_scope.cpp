/*
 * Keeps the accounting state of one login and signals its changes to the pages. load and started
 * are the two writers of the settings; load also tells a failed read from accounting that is
 * simply not started. The chosen branch is independent of both.
 */
#include "features/accounting/common/accounting_scope.h"

#include <QPointer>

#include "features/accounting/common/accounting_session.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

AccountingWorkspace::AccountingWorkspace(AccountingSession& session, AccountingHttp client,
                                         std::function<void()> signOut, AccountingDevice device, QObject* parent)
    : QObject(parent), session_(session), client_(std::move(client)), signOut_(std::move(signOut)),
      device_(std::move(device)) {}

void AccountingWorkspace::signOut() const {
    if (signOut_) signOut_();
}

void AccountingWorkspace::setBranchId(std::optional<std::string> branchId) {
    if (branchId == branchId_) return;
    branchId_ = std::move(branchId);
    emit changed();
}

QString AccountingWorkspace::currency() const { return QString::fromStdString(pharmacyCurrency(session_.branches())); }

bool AccountingWorkspace::can(const std::string& permission) const { return session_.canAccounting(permission); }

QCoro::Task<void> AccountingWorkspace::load() {
    // A second caller returns at once and does not wait for the running read.
    if (loading_) co_return;
    // The workspace may be destroyed during the read; self is null then, and load ends without
    // touching a member.
    QPointer<AccountingWorkspace> self(this);
    loading_ = true;
    emit changed();
    std::exception_ptr error;
    try {
        QCoro::Task<Json> reading = client_.get("/settings");
        const Json answer = co_await std::move(reading);
        if (!self) co_return;
        settings_ = AccountingSettings::maybe(answer);
        failure_.reset();
        ready_ = true;
    } catch (const AccountingFailure& failure) {
        if (!self) co_return;
        // Not started is a valid result: ready, but without settings.
        if (failure.kind() == AccountingFailure::Kind::notSetUp) {
            settings_.reset();
            failure_.reset();
            ready_ = true;
        } else {
            // Settings from an earlier read stay in place beside the failure.
            failure_ = failure;
            ready_ = false;
        }
    } catch (...) {
        // Held back so that loading_ is cleared first; left set, it would turn every later load
        // away.
        error = std::current_exception();
    }
    if (!self) co_return;
    loading_ = false;
    emit changed();
    if (error) std::rethrow_exception(error);
}

void AccountingWorkspace::started(AccountingSettings settings) {
    settings_ = std::move(settings);
    failure_.reset();
    ready_ = true;
    emit changed();
}

}  // namespace tovera
