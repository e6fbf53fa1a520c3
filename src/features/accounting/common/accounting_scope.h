#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

#include "features/accounting/common/accounting_device.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_http.h"
#include "protocol/accounting/settings.h"

namespace tovera {

class AccountingSession;

// The accounting state of one login that every page and dialog reads: its
// client, the settings read once per login, the branch the pages cover and
// the user's accounting rights. A new login gets a new workspace; nothing
// survives a sign-out. Every change is told through `changed`.
class AccountingWorkspace : public QObject {
    Q_OBJECT
public:
    AccountingWorkspace(AccountingSession& session, AccountingHttp client, std::function<void()> signOut = {},
                        AccountingDevice device = {}, QObject* parent = nullptr);

    AccountingSession& session() const noexcept { return session_; }
    const AccountingHttp& client() const noexcept { return client_; }
    const AccountingDevice& device() const noexcept { return device_; }
    void signOut() const;

    // None until read, and none while accounting is not started.
    const std::optional<AccountingSettings>& settings() const noexcept { return settings_; }
    const std::optional<AccountingFailure>& failure() const noexcept { return failure_; }
    bool ready() const noexcept { return ready_; }
    bool loading() const noexcept { return loading_; }

    // None: all branches.
    const std::optional<std::string>& branchId() const noexcept { return branchId_; }
    void setBranchId(std::optional<std::string> branchId);
    // The first choice of a page, made before it loads, told to nobody.
    void presetBranchId(std::string branchId) { branchId_ = std::move(branchId); }

    // The currency of the first of the user's branches whose country is known, else "EGP".
    QString currency() const;
    bool can(const std::string& permission) const;

    // Reads the settings; does nothing while a read runs. A failure other
    // than an accounting one passes on.
    QCoro::Task<void> load();
    // The settings the service gave after a save or after accounting was started.
    void started(AccountingSettings settings);

signals:
    void changed();

private:
    AccountingSession& session_;
    AccountingHttp client_;
    std::function<void()> signOut_;
    AccountingDevice device_;
    std::optional<AccountingSettings> settings_;
    std::optional<AccountingFailure> failure_;
    bool ready_ = false;
    bool loading_ = false;
    std::optional<std::string> branchId_;
};

// What an accounting page or dialog is handed to reach its login's workspace;
// a dialog gets a scope of its own over its opener's workspace.
class AccountingScope {
public:
    explicit AccountingScope(AccountingWorkspace& workspace) : workspace_(&workspace) {}

    AccountingWorkspace& workspace() const noexcept { return *workspace_; }

private:
    AccountingWorkspace* workspace_;
};

}  // namespace tovera
